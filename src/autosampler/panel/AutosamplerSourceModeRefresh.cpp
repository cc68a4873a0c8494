// The scan area's buttons, the source and workflow switches, and the refresh
// that brings the controls in line with the source, the workflow and the
// scan area.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/PluginRowVisibility.h"

#include "looks/ComponentColours.h"
#include "looks/ThemePalette.h"
#include "autosampler/panel/SegmentButtonStyle.h"
#include "autosampler/panel/ChangeIfDifferent.h"

namespace
{
} // namespace

// Sets the properties of these controls that do not depend on the current source or workflow, and
// shows or hides nothing. The colours are starting values: with the light palette,
// refreshSourceModeUi() later paints over some of them, such as this button's in easy mode.
void AutosamplerComponent::configureScanAndSourceSwitches()
{
    auto& toggle = pluginControls.scanAreaButton;
    toggle.setTooltip ("Show or hide the plugin scan area (paths, scan-format switches beside Skip, scan buttons, "
                       "quarantine). The switches above \"Choose Plugin\" only narrow the instrument list; the "
                       "scan-row switches choose which bundle types are scanned on disk. \"Plugin scan...\" opens "
                       "downward; \"Hide plugin scan\" collapses like Close inside the panel.");
    const bool dark = darkThemeEnabled;
    const auto& palette = getThemePalette();
    setColourOf (toggle, juce::TextButton::buttonColourId, juce::Colour (dark ? palette.controlBackground : 0xffffffff));
    const juce::Colour toggleText (dark ? palette.textPrimary : 0xff1a1a1a);
    // Off and on text share one colour, so the toggle state cannot change how the caption looks.
    setColours (toggle, { { juce::TextButton::textColourOffId, toggleText },
                          { juce::TextButton::textColourOnId, toggleText } });
    auto& collapse = pluginControls.collapseScanPanelButton;
    collapse.setTooltip ("Collapse the plugin scan panel (same as the triangle control above).");
    // Without keyboard focus, a click here does not take the caret away from a text field in use.
    collapse.setWantsKeyboardFocus (false);
    // The title is the name a screen reader announces for the button.
    collapse.setTitle ("Collapse plugin scan panel");
    collapse.setEdgeIndent (2);

    // The states show by colour only: a click never toggles these.
    for (auto* b : { &header.hardwareSourceButton, &header.pluginSourceButton, &header.easyButton, &header.expertButton })
        b->setClickingTogglesState (false);
    // The four buttons form two pairs, hardware with plug-in and easy with expert. Each left
    // button joins on its right edge and its partner on its left, so a pair is drawn as one strip;
    // swapping the order on screen means swapping these flags as well.
    header.hardwareSourceButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    header.pluginSourceButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    header.easyButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    header.expertButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    // The scan area's captions and its folder field (the theme pass recolours them).
    setColourOf (scanTabs.titleLabel, juce::Label::textColourId, juce::Colour (0xff1a1a18));
    setColourOf (scanTabs.pluginLoadHostLabel, juce::Label::textColourId, juce::Colour (0xff1a1a18));
    setColourOf (scanTabs.scanFormatsLabel, juce::Label::textColourId, juce::Colour (0xff2872cc));
    setColourOf (scanTabs.scanPathsCaption, juce::Label::textColourId, juce::Colour (0xff5a5955));
    auto& paths = scanRow.scanPathsEditor;
    paths.setScrollbarsShown (true);
    setColours (paths, { { juce::TextEditor::backgroundColourId, juce::Colour (0xfff7f6f3) },
                         { juce::TextEditor::outlineColourId, juce::Colour (0xffc8c7c3) },
                         { juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff2872cc) },
                         { juce::TextEditor::textColourId, juce::Colour (0xff1a1a18) } });
}

// Decides visibility from the two runtime flags alone and sets it afresh on each call, so it can
// be called repeatedly in any state. It does not move or resize anything.
void refreshPluginRowVisibility (AutosamplerComponent& panel)
{
    auto& scanRow = panel.scanRow;
    auto& pluginLayers = panel.pluginLayers;
    // Both flags must be false: expert with plug-ins shows the six controls below, while easy
    // mode, the hardware source or both hide them.
    const bool expertWithPlugins = ! panel.runtime.easyWorkflowMode.load() && ! panel.runtime.sourceIsHardwareMode.load();
    // The casts give the list a single element type; pointers to different control classes would
    // not deduce to one initializer list.
    for (juce::Component* c : { (juce::Component*) &scanRow.quarantineSelectedButton, (juce::Component*) &scanRow.showQuarantineButton,
                                (juce::Component*) &scanRow.clearQuarantineButton, (juce::Component*) &scanRow.retryButton,
                                (juce::Component*) &pluginLayers.filterVst3, (juce::Component*) &pluginLayers.filterClap })
        c->setVisible (expertWithPlugins);
    // Never shown: no legacy VST2 here, the half-size editor switch is off, and
    // the chooser's call-out carries the layer-1 search.
    for (juce::Component* c : { (juce::Component*) &pluginLayers.filterVst2, (juce::Component*) &scanRow.vst2Box,
                                (juce::Component*) &panel.pluginControls.pluginUiHalfToggle,
                                (juce::Component*) &pluginLayers.layer1SearchButton })
        c->setVisible (false);
}

// Works for the light palette only, and leaves that check to the caller. The expert branch
// recolours the combo boxes and the scan path field and returns; buttons, toggles and the other
// two text fields keep whatever colours they have. A control added to the easy part therefore
// needs its expert colours set somewhere too.
void applyLightWorkflowColours (AutosamplerComponent& panel, bool easy)
{
    auto& h = panel.hardware;
    auto& p = panel.plan;
    auto& l = panel.pluginLayers;
    auto& pluginControls = panel.pluginControls;
    auto& scanRow = panel.scanRow;
    auto& options = panel.options;
    const auto white = juce::Colours::white;
    if (! easy)
    {
        // Ten boxes here against nine in the easy list: the second layer's chooser is recoloured
        // for expert only.
        for (auto* box : { &pluginControls.layer1Chooser, &l.layer2Chooser, &p.noteStepBox, &p.middleCBox, &p.separatorBox,
                           &p.suffixBox, &h.midiOutputBox, &h.audioInputBox, &h.channelPairBox, &h.midiChannelBox })
        {
            setColours (*box, { { juce::ComboBox::backgroundColourId, juce::Colour (0xfff7f6f3) },
                                { juce::ComboBox::outlineColourId, juce::Colour (0xffc8c7c3) },
                                { juce::ComboBox::focusedOutlineColourId, juce::Colour (0xff2872cc) },
                                { juce::ComboBox::textColourId, juce::Colour (0xff1a1a18) },
                                { juce::ComboBox::buttonColourId, juce::Colour (0xfff2f1ed) },
                                { juce::ComboBox::arrowColourId, juce::Colour (0xff5a5955) } });
        }
        applyThemeTextEditorColours (scanRow.scanPathsEditor);
        return;
    }

    for (auto* box : { &pluginControls.layer1Chooser, &p.noteStepBox, &p.middleCBox, &p.separatorBox, &p.suffixBox,
                       &h.midiOutputBox, &h.audioInputBox, &h.channelPairBox, &h.midiChannelBox })
        applyThemeComboColours (*box);
    for (auto* editor : { &p.baseNameField, &pluginControls.pluginSearchField, &scanRow.scanPathsEditor })
    {
        // One constant feeds both the colour id, which new text takes, and the recolouring of
        // existing text, so the two cannot differ. The outline 0x33000000 is black at alpha 0x33,
        // 51 of 255, which is 20 percent.
        const juce::Colour text (0xff1a1a1a);
        setColours (*editor, { { juce::TextEditor::backgroundColourId, white },
                               { juce::TextEditor::outlineColourId, juce::Colour (0x33000000) },
                               { juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff2a7de1) },
                               { juce::TextEditor::textColourId, text } });
        // Text set before keeps the colour it was set in unless recoloured.
        editor->applyColourToAllText (text, false);
    }
    // Sets three colour ids and leaves buttonOnColourId alone, so a button that can be toggled on
    // needs that one set separately, as the search close button does next.
    const auto colourButton = [] (juce::TextButton& button, juce::Colour background, juce::Colour textOff, juce::Colour textOn)
    {
        setColours (button, { { juce::TextButton::buttonColourId, background },
                              { juce::TextButton::textColourOffId, textOff },
                              { juce::TextButton::textColourOnId, textOn } });
    };
    auto& clear = pluginControls.pluginSearchCloseButton;
    colourButton (clear, white, juce::Colour (0xff6b6b68), juce::Colour (0xff1a1a1a));
    setColourOf (clear, juce::TextButton::buttonOnColourId, white);
    colourButton (pluginControls.scanAreaButton, white, juce::Colour (0xff1a1a1a), juce::Colour (0xff1a1a1a));
    for (auto* primary : { &scanRow.scanButton, &options.startAutosamplingButton })
        colourButton (*primary, juce::Colour (0xff2a7de1), white, white);
    // The spelled-out list type lets each pointer convert to juce::TextButton*, whatever button
    // class the member has.
    for (juce::TextButton* button : std::initializer_list<juce::TextButton*> {
             &pluginControls.loadButton, &l.layer2LoadButton, &l.layer2ShowUiButton, &l.layer1ShowUiButton,
             &l.layer1SearchButton, &l.layer2SearchButton, &scanRow.quarantineSelectedButton, &scanRow.retryButton,
             &scanRow.skipButton, &scanRow.addFolderButton, &scanRow.useDefaultsButton, &scanRow.showQuarantineButton,
             &scanRow.clearQuarantineButton, &h.testMidiAudioButton, &h.refreshDevicesButton, &options.loopButton,
             &options.oneShotButton, &h.calibrationButton, &h.noiseFloorButton })
        applyThemeSecondaryButtonColours (*button);
    // Both buttons are also in the list above, so these calls must follow it for the segment style
    // to win. The second takes the negated flag, so exactly one of the pair is styled as chosen.
    styleSegmentButton (options.loopButton, panel.loopRenderMode);
    styleSegmentButton (options.oneShotButton, ! panel.loopRenderMode);
    for (auto* toggle : { &h.monitorToggle, &h.monoInputToggle })
    {
        setColours (*toggle, { { juce::ToggleButton::textColourId, juce::Colour (0xff1a1a1a) },
                               { juce::ToggleButton::tickColourId, juce::Colour (0xff2a7de1) },
                               { juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff9e9e9a) } });
    }
}

// Reads the run state at the moment of the call and does not watch it, so it has to be called both
// when a run starts and when it ends. The workflow buttons are not locked here.
void AutosamplerComponent::syncSourceButtonsWithRun()
{
    const bool free = ! isCaptureOrMeasurementRunning();
    header.hardwareSourceButton.setEnabled (free);
    header.pluginSourceButton.setEnabled (free);
}

// Does more than redraw: it can close the search, force the short tail and clear the mono setting.
// Controls are changed without notification, so their callbacks do not run. Visibility comes
// first, then colours, then the state of single controls, and later steps override earlier ones.
void AutosamplerComponent::refreshSourceModeUi()
{
    const bool easy = runtime.easyWorkflowMode.load();
    const bool hardwareSource = runtime.sourceIsHardwareMode.load();

    // With the hardware source the plug-in search closes and stays closed.
    if (hardwareSource && pluginControls.pluginSearchFieldOpen)
        pluginControls.closePluginSearchField();
    refreshVisibility();
    secondLayer.updateLayer2Availability();
    pluginControls.updateSearchCloseButtons();
    // The section's own flag is left as it is, so with the section open the button hides for the
    // hardware source and returns with the plug-in source.
    pluginControls.collapseScanPanelButton.setVisible (pluginControls.pluginScanSectionVisible && ! hardwareSource);
    // The round-robin hint follows the mode's link state.
    updateRoundRobinLinkControls();

    // Easy mode always captures with a short tail.
    options.fadeCaption.setText (easy ? "Release tail" : "Fade", juce::dontSendNotification);
    if (easy)
    {
        // With notifications off, neither button reacts to the other, so both are set by hand. The
        // earlier choice is not stored: a user who had true zero on comes back from easy mode with
        // the short tail.
        if (! options.shortTailButton.getToggleState())
        {
            options.shortTailButton.setToggleState (true, juce::dontSendNotification);
            options.trueZeroButton.setToggleState (false, juce::dontSendNotification);
        }
        setAlphaIfChanged (options.fadeCaption, 1.0f);
        setAlphaIfChanged (options.releaseFadeSlider, 1.0f);
        options.releaseFadeSlider.setEnabled (true);
        options.releaseFadeSlider.setTooltip (easyFadeTooltip);
    }
    else
    {
        // Easy mode does not reach this line, so there the toggle keeps the visibility it had from
        // the steps before.
        options.extendedGapToggle.setVisible (! hardwareSource);
    }

    // Plug-in capture mono means nothing with the hardware source.
    options.monoToggle.setVisible (! hardwareSource);
    // Hiding the toggle would not switch it off, and the silent change runs no callback, so the
    // runtime flag is cleared here as well. Going back to the plug-in source shows the toggle
    // again, switched off.
    if (hardwareSource && options.monoToggle.getToggleState())
    {
        options.monoToggle.setToggleState (false, juce::dontSendNotification);
        runtime.pluginOfflineMono = false;
    }

    auto& hide = scanRow.quarantineSelectedButton;
    if (hide.getButtonText() != "Hide Plugins")
    {
        hide.setButtonText ("Hide Plugins");
        hide.repaint();
    }
    hide.setTooltip ("Opens a list of all scanned plugins. Tick one or more entries, then Move to quarantine to remove "
                     "them from the instrument list (nothing is uninstalled). Restore from the Quarantine window.");

    // The light palette has fixed colours for each workflow.
    if (! darkThemeEnabled)
        applyLightWorkflowColours (*this, easy);

    // The noise-floor button's text and state (with the calibration button's).
    hardwareRow.updateCalibrationAndNoiseFloorButtons();
    // The scan close cross is drawn in the workflow's colours; the dark
    // palette's control colours depend on which controls show.
    applyPanelThemeAccents();
    // The chooser overlays follow the choosers, the source and "Second Layer".
    updateChooserOverlayButtons();
    // Must stay below the visibility changes, since the colours depend on them.
    // sendLookAndFeelChange() repaints the panel and passes the change to all its child
    // components, which makes this the costly part of a refresh.
    if (darkThemeEnabled)
    {
        applyControlThemeColours();
        sendLookAndFeelChange();
    }

    // The remaining calls set the state of single controls and come after the palette passes, so
    // that a general recolouring does not cover their styling.
    updateLoadPluginButton();
    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
        updateFxSlotControls (slot);
    styleStateButtons();
    // Exactly one of the two tail updates runs, chosen by the workflow value read at the top. It
    // comes last, so the tail buttons already hold the state forced for easy mode.
    if (easy)
        updateSustainAndTailControls();
    else
        applyReleaseTailMode();
}
