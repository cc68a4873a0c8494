// The autosampler panel's theme and text scale: its looks, the colouring
// passes for the light and dark themes, the labels with fonts of their own,
// and the logo.
#include "autosampler/panel/AutosamplerComponent.h"

#include "looks/ComponentColours.h"
#include "looks/ThemePalette.h"

namespace
{
juce::Colour themedColour (juce::uint32 light, juce::uint32 ThemePalette::*dark)
{
    return darkThemeEnabled ? juce::Colour (getThemePalette().*dark) : juce::Colour (light);
}

void colourLabels (std::initializer_list<juce::Label*> labels, juce::Colour colour)
{
    for (auto* label : labels)
        setColourOf (*label, juce::Label::textColourId, colour);
}

void setFontIfDifferent (juce::Label& label, const juce::Font& font)
{
    if (label.getFont() != font)
        label.setFont (font);
}
} // namespace

void AutosamplerComponent::installLooks()
{
    applyLightAutoLookAndFeelColours (autoLookAndFeel);
    // In the light theme the controls built next read the theme's colours
    // already, and the start's theme pass has no change to send them.
    if (! darkThemeEnabled)
    {
        applyThemePaletteToLookAndFeel (appLookAndFeel, getThemePalette());
        rememberLooksTheme (false);
    }
    setLookAndFeel (&autoLookAndFeel);
    // The FX chain popup shows controls of the panel in a window of its own;
    // they take the look when it opens.
    fxChainPopup.contentLook = &autoLookAndFeel;
    plan.rangeSlider.setLookAndFeel (&rangeSliderLookAndFeel);
    fxChainPopup.updateFxChainButtonColours = [this] { updateFxChainButtonColours(); };
    effectSlots.updateFxChainButtonColours = fxChainPopup.updateFxChainButtonColours;
    header.titleLabel.setText ("Brindlex", juce::dontSendNotification);
    setColourOf (header.titleLabel, juce::Label::textColourId, juce::Colour (0xff1a1a18));
}

void AutosamplerComponent::loadLogo (const PanelLogoLookup& lookup)
{
    if (logoDrawable != nullptr)
        removeChildComponent (logoDrawable.get());
    logoDrawable = loadPanelLogo (lookup);
    if (logoDrawable != nullptr)
    {
        logoDrawable->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*logoDrawable);
    }
    header.titleLabel.setVisible (logoDrawable == nullptr);
    resized();
}

void AutosamplerComponent::detachLooks()
{
    const auto isPanelLook = [this] (const juce::LookAndFeel& look)
    {
        return &look == &autoLookAndFeel || &look == &appLookAndFeel || &look == &rangeSliderLookAndFeel;
    };
    setLookAndFeel (nullptr);
    // Parents before children: a control still on a panel look after its
    // parent let go holds the look itself.
    std::function<void (juce::Component&)> detach = [&] (juce::Component& c)
    {
        if (isPanelLook (c.getLookAndFeel()))
            c.setLookAndFeel (nullptr);
        for (auto* child : c.getChildren())
            detach (*child);
    };
    detach (*this);
    detach (fxChainPopup.fxPopupContentPanel);
}

void AutosamplerComponent::setUiScale (float scale)
{
    const float s = clampPanelUiScale (scale);
    autoLookAndFeel.uiScale = s;
    const auto plain = [s] (float base) { return juce::Font (base * s, juce::Font::plain); };
    const auto italic = [s] (float base) { return juce::Font (base * s, juce::Font::italic); };
    setFontIfDifferent (header.titleLabel, juce::Font (13.0f * s, juce::Font::bold));
    setFontIfDifferent (roundRobin.multipleRoundsCaption, italic (12.0f));
    setFontIfDifferent (roundRobin.randomizeCaption, italic (12.0f));
    setFontIfDifferent (roundRobin.setupInstructionLabel, plain (13.0f));
    setFontIfDifferent (options.loopDetectionCaption, plain (12.0f));
    setFontIfDifferent (roundRobin.fromCaption, italic (12.0f));
    setFontIfDifferent (roundRobin.toCaption, italic (12.0f));
    setFontIfDifferent (roundRobin.stepsCaption, italic (12.0f));
    for (auto& slot : roundRobin.slotControls)
        setFontIfDifferent (slot.controllerCaption, plain (12.0f));
    sendLookAndFeelChange();
    fxChainPopup.lookChanged();
    layoutPanel();
}

void AutosamplerComponent::applyThemeColours()
{
    const bool dark = darkThemeEnabled;
    // 1., 2. The looks.
    if (dark)
        applyDarkAutoLookAndFeelColours (autoLookAndFeel);
    else
        applyLightAutoLookAndFeelColours (autoLookAndFeel);
    applyThemePaletteToLookAndFeel (appLookAndFeel, getThemePalette());

    // 3. The scan panel's tabs, and the page behind the scan row.
    const auto tabBackground = themedColour (PluginScanTabs::tabColour, &ThemePalette::windowBackground);
    setColours (scanTabs, { { juce::TabbedComponent::backgroundColourId, tabBackground },
                            { juce::TabbedComponent::outlineColourId, themedColour (0xffc8c7c3, &ThemePalette::border) } });
    for (int i = 0; i < scanTabs.getNumTabs(); ++i)
        scanTabs.setTabBackgroundColour (i, tabBackground);

    // 4. Labels by group.
    auto& l = pluginLayers;
    auto& h = hardware;
    auto& rows = splitRows.rows;
    colourLabels ({ &options.sustainCaption, &plan.velCaption, &plan.nameCaption, &plan.separatorCaption,
                    &plan.suffixCaption, &plan.everyCaption, &plan.semitonesCaption, &options.loopDetectionCaption,
                    &options.helixBlendCaption, &options.fadeCaption, &options.releaseTailCaption, &options.statusLabel,
                    &plan.rangeLabel, &h.monitorVolumeCaption, &l.layer1Caption, &l.layer2Caption, &l.routingCaption,
                    &scanTabs.scanPathsCaption, &options.inputMeterLabel, &h.tailCaption, &notePlan.middleCLabel,
                    &notePlan.middleCButtonsLabel, &captureMode.loopModeLabel },
                  themedColour (0xff5a5955, &ThemePalette::textSecondary));
    colourLabels ({ &h.midiCaption, &h.audioCaption, &h.inputCaption, &h.channelCaption, &l.pluginCaption,
                    &l.statusCaption, &l.gainCaption, &l.panCaption, &splitRows.lengthCaption, &splitRows.loopModeCaption,
                    &splitRows.monoCaption, &splitRows.releaseFadeCaption },
                  themedColour (0xff8a8985, &ThemePalette::textSecondary));
    colourLabels ({ &scanTabs.titleLabel, &scanTabs.pluginLoadHostLabel }, themedColour (0xff1a1a18, &ThemePalette::textSecondary));
    colourLabels ({ &plan.layersCaption, &l.splitNoteCaption, &rows[0].caption, &rows[1].caption, &rows[0].sustainCaption,
                    &rows[1].sustainCaption, &rows[0].fadeCaption, &rows[1].fadeCaption },
                  themedColour (0xff5a5955, &ThemePalette::textPrimary));
    colourLabels ({ &header.titleLabel }, themedColour (0xff1a1a18, &ThemePalette::textPrimary));
    colourLabels ({ &scanTabs.scanFormatsLabel }, themedColour (0xff2872cc, &ThemePalette::accent));
    colourLabels ({ &roundRobin.multipleRoundsCaption, &roundRobin.randomizeCaption },
                  themedColour (0xff8a8985, &ThemePalette::textMuted));
    // The Expert layout mutes the loop detection caption; a theme pass
    // between two layouts must not give it another colour until the next.
    if (! runtime.easyWorkflowMode.load())
        colourLabels ({ &options.loopDetectionCaption }, themedColour (0xff8a8985, &ThemePalette::textMuted));

    // 5. Single controls.
    roundRobin.roundRobinToggle.setColour (juce::ToggleButton::textColourId,
                                           themedColour (0xff5a5955, &ThemePalette::textPrimary));
    for (auto* chooser : { &pluginControls.layer1Chooser, &l.layer2Chooser })
        setColours (*chooser, { { juce::ComboBox::textColourId, themedColour (0xff1a1a18, &ThemePalette::textPrimary) },
                                { juce::ComboBox::backgroundColourId,
                                  themedColour (0xfff7f6f3, &ThemePalette::controlBackground) } });
    for (auto* editor : { &plan.baseNameField, &scanRow.scanPathsEditor })
    {
        setColours (*editor, { { juce::TextEditor::textColourId, themedColour (0xff1a1a18, &ThemePalette::textPrimary) },
                               { juce::TextEditor::backgroundColourId, themedColour (0xfff7f6f3, &ThemePalette::controlBackground) },
                               { juce::TextEditor::outlineColourId, themedColour (0xffc8c7c3, &ThemePalette::border) } });
    }

    // 6. - 8. The buttons that show a state.
    styleStateButtons();
    applyReleaseTailMode();
    updateLoopAlgorithmButtons();
    noteRange.updateCustomNoteSelectionControls();

    // 9. The controls, the value sliders, the scan close button.
    applyControlThemeColours();
    applySliderLookAndFeels();
    applyPanelThemeAccents();
    fxChainPopup.applyFxPopupColours();
    updatePluginPathStatusLabel();

    // 10. Every child re-reads its colours. The looks' colours follow the
    // theme alone, and a control given a colour of its own above was told
    // then: a pass that keeps the theme of the last one leaves the tree be
    // (each change rebuilds every combo box's and slider's text box).
    const auto& palette = getThemePalette();
    if (! looksThemeSent || looksThemeSentDark != dark || looksThemeSentPalette != palette)
    {
        sendLookAndFeelChange();
        // The FX chain popup's controls live outside the panel's tree.
        fxChainPopup.lookChanged();
        rememberLooksTheme (dark);
    }
    repaint();
}

void AutosamplerComponent::rememberLooksTheme (bool dark)
{
    looksThemeSent = true;
    looksThemeSentDark = dark;
    looksThemeSentPalette = getThemePalette();
}

void AutosamplerComponent::styleStateButtons()
{
    const bool hardwareSource = runtime.sourceIsHardwareMode.load();
    styleSecondaryToggleButton (header.pluginSourceButton, ! hardwareSource);
    styleSecondaryToggleButton (header.hardwareSourceButton, hardwareSource);
    const auto pair = [] (juce::TextButton& first, juce::TextButton& second, bool firstOn)
    {
        styleSegmentButton (first, firstOn);
        styleSegmentButton (second, ! firstOn);
    };
    pair (header.easyButton, header.expertButton, runtime.easyWorkflowMode.load());
    pair (plan.c3Button, plan.c4Button, plan.middleCIs3());
    // Neutral while the split rows choose per layer.
    captureOptionRows.styleGlobalLoopPair();
    pair (roundRobin.independentButton, roundRobin.linkedButton, roundRobin.roundRobinVelocityCombineMode == 0);
    pair (options.shortTailButton, options.trueZeroButton, options.shortTailButton.getToggleState());
    pair (pluginLayers.layerModeButton, pluginLayers.splitModeButton, runtime.dualLayerPlayMode.load() == 0);
    for (auto& row : splitRows.rows)
        pair (row.loop, row.oneShot, row.loop.getToggleState());
    // The loop algorithm, the blends and Custom Notes are styled by their own
    // refreshers (updateLoopAlgorithmButtons, the note range controls).
}

void AutosamplerComponent::applyControlThemeColours()
{
    auto& h = hardware;
    auto& p = plan;
    auto& l = pluginLayers;
    auto& r = roundRobin;
    // 1. Combo boxes.
    for (auto* box : { &h.midiOutputBox, &h.audioInputBox, &h.channelPairBox, &h.midiChannelBox, &p.noteStepBox,
                       &p.middleCBox, &p.separatorBox, &p.suffixBox, &pluginControls.layer1Chooser, &l.layer2Chooser,
                       &r.realCountBox, &p.easyStartNote, &p.easyStartOctave, &p.easyEndNote, &p.easyEndOctave,
                       &r.slotControls[0].stepsBox, &r.slotControls[1].stepsBox })
        applyComboBoxThemeColours (*box);
    // 2. Plain buttons.
    for (juce::TextButton* button : std::initializer_list<juce::TextButton*> { &pluginControls.loadButton, &l.layer2LoadButton, &l.layer1ShowUiButton, &l.layer2ShowUiButton,
                          &l.layer1SearchButton, &l.layer2SearchButton, &scanRow.quarantineSelectedButton,
                          &scanRow.retryButton, &scanRow.skipButton, &scanRow.addFolderButton, &scanRow.useDefaultsButton,
                          &scanRow.showQuarantineButton, &scanRow.clearQuarantineButton, &h.testMidiAudioButton,
                          &h.refreshDevicesButton, &header.settingsButton,
                          &r.setupButton, &r.realRoundRobinButton, &pluginControls.scanAreaButton, &h.noiseFloorButton })
        applyThemedButtonColours (*button);
    // 3. The calibration button keeps its texts; its colours are the plain ones.
    applyThemedButtonColours (h.calibrationButton);
    // 4. Primary actions.
    applyPrimaryButtonColours (scanRow.scanButton);
    applyPrimaryButtonColours (options.startAutosamplingButton);
    // 5. Switches.
    for (auto* toggle : { &l.filterVst3, &l.filterAu, &l.filterClap, &l.filterVst2, &scanRow.instrumentsBox,
                          &scanRow.fxBox, &scanRow.vst3Box, &scanRow.auBox, &scanRow.clapBox, &scanRow.vst2Box,
                          &l.minimalAuToggle, &h.monitorToggle, &h.monoInputToggle, &p.velocityLayersToggle,
                          &r.roundRobinToggle, &options.zoneSmoothingToggle, &options.extendedGapToggle,
                          &options.monoToggle, &l.secondLayerToggle, &splitRows.lastL1NoteToggle,
                          &splitRows.rows[0].mono, &splitRows.rows[1].mono, &fxChainPopup.vst3Switch,
                          &fxChainPopup.auSwitch, &fxChainPopup.clapSwitch })
        applyToggleButtonThemeColours (*toggle);
    // 6. Text fields.
    for (auto* editor : { &p.baseNameField, &scanRow.scanPathsEditor, &pluginControls.pluginSearchField,
                          &p.velocityLayerValues })
        applyThemeTextEditorColours (*editor);
    // 7. The monitor volume.
    setColours (h.monitorVolumeSlider,
                { { juce::Slider::thumbColourId, themedColour (0xff111114, &ThemePalette::controlRaised) },
                  { juce::Slider::textBoxTextColourId, themedColour (0xff111114, &ThemePalette::textPrimary) },
                  { juce::Slider::textBoxBackgroundColourId, themedColour (0xffffffff, &ThemePalette::controlBackground) },
                  { juce::Slider::textBoxOutlineColourId, themedColour (0xffcbd5e1, &ThemePalette::border) } });
    // 8. Independent / Linked.
    styleSegmentButton (r.independentButton, r.roundRobinVelocityCombineMode == 0);
    styleSegmentButton (r.linkedButton, r.roundRobinVelocityCombineMode == 1);
    // 9. The refreshers that colour by state.
    roundRobinPopups.updateRoundRobinSetupButtons();
    updateLoadPluginButton();
    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
        updateFxSlotControls (slot);
    updateFxChainButtonColours();
}

void AutosamplerComponent::updateFxChainButtonColours()
{
    bool anyEffect = false;
    for (const auto& effect : runtime.fxSlotPlugins)
        anyEffect = anyEffect || effect != nullptr;
    auto& button = fxChainPopup.fxChainButton;
    if (! anyEffect)
    {
        applyThemedButtonColours (button);
        return;
    }
    const auto accent = themedColour (0xff2872cc, &ThemePalette::accent);
    setColours (button, { { juce::TextButton::buttonColourId, accent },
                          { juce::TextButton::buttonOnColourId, accent },
                          { juce::TextButton::textColourOffId, juce::Colours::white },
                          { juce::TextButton::textColourOnId, juce::Colours::white } });
}

void AutosamplerComponent::applyPanelThemeAccents()
{
    const auto colours = scanCloseButtonColours (darkThemeEnabled, runtime.easyWorkflowMode.load());
    auto& button = pluginControls.collapseScanPanelButton;
    // Every source refresh and theme pass comes here; the icons are drawn
    // again only when their colours change.
    if (colours == scanCloseIconColours && button.getNormalImage() != nullptr)
        return;
    scanCloseIconColours = colours;
    const auto normal = makeCrossIconDrawable (colours.normal);
    const auto over = makeCrossIconDrawable (colours.over);
    const auto down = makeCrossIconDrawable (colours.down);
    button.setButtonStyle (juce::DrawableButton::ImageOnButtonBackground);
    button.setEdgeIndent (2);
    button.setImages (normal.get(), over.get(), down.get());
    setColours (button, { { juce::TextButton::buttonColourId, colours.background },
                          { juce::TextButton::buttonOnColourId, colours.backgroundOn } });
}
