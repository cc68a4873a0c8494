// The inline autosampler panel: creating it, opening it in place of the
// editor and taking its loop choice back when it closes.
#include "editor/MainComponent.h"
#include "tours/GuidedTours.h"

#include "settings/AppSettings.h"
#include "autosampler/panel/AutosamplerComponent.h"
#include "editor/PanelHardwareLink.h"
#include "editor/SampleCardComponent.h"

// Connects the editor to its inline autosampler panel. installAutosamplerPanel gives the panel
// callbacks into the editor, through which window placement, loop mode, easy mode and finished
// captures travel. openAutosampler copies the editor's loop choice into the panel and
// closeAutosampler reads it back, with selectedLoopAlgorithm and selectedHelixBlendPreset holding
// it in between. Both set autosamplerOpen before they refresh the MIDI route, the window limits
// and the layout, and both work without a panel.
PluginWindowSpot placePluginWindow (juce::Rectangle<int> anchor, juce::Rectangle<int> editor,
                                         std::optional<juce::Rectangle<int>> mainUserArea, int width, int height)
{
    int y = anchor.getBottom() + 2;
    if (mainUserArea.has_value())
    {
        // Only the lower edge is limited. With a user area from 0 to 1040 and a height of 600 the
        // limit is 436, so a window wanted at 502 moves up to 436. A height of 1200 would give
        // -164; the outer jmax keeps the top at 4 instead.
        const int bottomLimit = juce::jmax (mainUserArea->getY() + 4, mainUserArea->getBottom() - height - 4);
        y = juce::jmin (y, bottomLimit);
    }
    const int low = editor.getX() + 4;
    // Keeps high from falling below low, as jlimit needs ordered bounds. For an editor at x 100,
    // 800 wide, a 400 wide window may sit from 104 to 496 and is centred at 300; a 900 wide one
    // gets 104 for both bounds.
    const int high = juce::jmax (low, editor.getRight() - width - 4);
    const int x = juce::jlimit (low, high, editor.getX() + editor.getWidth() / 2 - width / 2);
    return { x, y };
}

void MainComponent::installAutosamplerPanel (std::unique_ptr<AutosamplerPanel> panel)
{
    if (autosampler != nullptr)
    {
        // The link was made from the old panel's parts, so it goes while that panel still exists.
        dropAutosamplerHardwareLink();
        removeChildComponent (autosampler.get());
    }
    {
        // The MIDI thread may be handing the old panel a note.
        const std::lock_guard lock (autosamplerMidiMutex);
        // The assignment also destroys the old panel, still under the lock. A null panel is
        // accepted and leaves the editor without one, hence the pointer tests in the other
        // methods.
        autosampler = std::move (panel);
    }
    if (autosampler == nullptr)
        return;

    float scale = 1.0f;
    // Two sizes only: a stored 110 percent stays at 1.0, while 112.5 and above gives 1.25.
    if (auto* settings = getUserSettings())
        scale = settings->getDoubleValue ("uiTextScalePct", 100.0) / 100.0 >= 1.125 ? 1.25f : 1.0f;
    autosampler->setUiScale (scale);
    autosampler->setVisible (false);
    addChildComponent (*autosampler);
    // The panel receives the addresses of these gains, not their values, so both sides work on the
    // same members.
    autosampler->setPreviewGains (&editorPreviewGain, &hardwareLivePreviewGain);
    autosampler->onMonitorGainChanged = [this] (float gain)
    { hardwareLivePreviewGainSlider.setValue (gain, juce::dontSendNotification); };
    autosampler->describeEditorOutputProblem = [this]
    { return playbackEngine.getInitState() == AudioInitState::Failed ? playbackEngine.getLastError() : juce::String(); };
    autosampler->setEditorDeviceManager (&playbackEngine);

    // Evaluated when the panel asks, so it uses where the editor is at that moment. Without a
    // primary display the height is not limited.
    autosampler->getPluginWindowPosition = [this] (int width, int height) -> std::optional<juce::Point<int>>
    {
        std::optional<juce::Rectangle<int>> userArea;
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            userArea = display->userArea;
        const auto p = placePluginWindow (midiInputBox.getScreenBounds(), getScreenBounds(), userArea, width, height);
        return juce::Point<int> (p.x, p.y);
    };
    autosampler->onEasyModeChanged = [this] (bool easy) { onAutosamplerEasyModeChanged (easy); };
    autosampler->onMinimumHeightChanged = [this] { updateWindowSizeLimits (this); };
    // Closing hides the panel and keeps the object, so the panel may still be inside its own code
    // when this returns.
    autosampler->onCloseRequested = [this] { closeAutosampler(); };
    // The panel's Loop / One Shot is the editor's too: a profile saves one mode,
    // and its load hands the editor's back to the panel.
    autosampler->onCaptureLoopModeChanged = [this] (bool loop)
    {
        // An unchanged value ends here, so a panel repeating the editor's own mode does not run
        // the whole set through applyLoopModeToSamples again.
        if (loopModeEnabled == loop)
            return;
        loopModeEnabled = loop;
        applyLoopModeToSamples();
        updateCaptureModeButtons();
    };
    autosampler->onOpenPreferences = [this] { showPreferencesDialog(); };
    // A capture run that starts ends the Easy autosampler tour.
    autosampler->onAutosamplingStarted = [this] { guidedTours->autosamplingStarted(); };
    autosampler->onAutosamplingRunReport = [this] (const juce::String& sentence) { pendingAutosampleRunReport = sentence; };
    autosampler->onAutosamplingComplete = [this] (std::vector<SampleModel> rendered, bool loopMode, juce::String algorithm)
    { onAutosamplesRendered (std::move (rendered), loopMode, std::move (algorithm)); };
    // Stored in the editor, so it can be called after the panel is gone; it tests the pointer on
    // each call and then answers 0.
    autosamplerMinimumContentHeight = [this] { return autosampler != nullptr ? autosampler->getMinimumContentHeight() : 0; };
    autosampler->applyThemeColours();

    // Preferences lists and opens MIDI ports through the panel's own outputs,
    // so both show the same ports; the panel owns them, the editor only borrows.
    if (auto* real = dynamic_cast<AutosamplerComponent*> (autosampler.get()))
    {
        autosamplerHardwareLink = makePanelHardwareLink (*real);
        // Sharing an empty shared_ptr gives a pointer with no owner count: it never deletes the
        // outputs, and it is valid only as long as the panel's own object lives.
        hardwareMidiOutputs = std::shared_ptr<platform::HardwareMidiOut> (std::shared_ptr<void>(),
                                                                          real->hardwareMidiOutputs.get());
    }
}

void MainComponent::stopAuditionForPanelSwitch()
{
    // Runs first on opening and on closing, before MIDI changes sides, since a key held across the
    // switch may send its release to the other side.
    playbackEngine.stopPreview();
    silenceLiveVoices();
    forgetLiveNotes();
}

void MainComponent::setChevronCollapsed (bool collapsed)
{
    headerCollapsed = collapsed;
    if (chevronButton.collapsed != collapsed)
    {
        chevronButton.collapsed = collapsed;
        chevronButton.repaint();
    }
}

void MainComponent::openAutosampler()
{
    closeEditorScreenKeyboard();
    stopAuditionForPanelSwitch();

    // Opening an already open panel must not record again: headerCollapsed is by then the true
    // that this method set itself. closeAutosampler clears the flag for the next opening.
    if (! headerCollapseSavedForAutosampler)
    {
        headerCollapseBeforeAutosampler = headerCollapsed;
        headerCollapseSavedForAutosampler = true;
    }
    setChevronCollapsed (true);

    if (autosampler != nullptr)
    {
        autosampler->setEasyWorkflowMode (! expertMode);
        juce::String name = "helix";
        if (expertMode)
        {
            name = selectedLoopAlgorithm == 0 ? "flux" : (selectedLoopAlgorithm == 1 ? "xray" : "helix");
        }
        else
        {
            // Easy mode has one recipe, Helix at full amount without crossfade. The sliders are
            // set silently, so updateCrossfadeControls has to be called by hand.
            selectedLoopAlgorithm = 2;
            selectedHelixAssistPercent = 100;
            helixAmountSlider.setValue (100.0, juce::dontSendNotification);
            globalCrossfadeSlider.setValue (0.0, juce::dontSendNotification);
            updateCrossfadeControls();
        }
        autosampler->setLoopFindAlgorithmFromName (name);
        autosampler->setHelixBlendPreset (juce::jlimit (1, 4, selectedHelixBlendPreset));
        autosampler->updateLoopAlgorithmButtons();
        autosampler->updateCaptureSummary();
        autosampler->attachPreviewAudio();
        if (! samples.empty())
            autosampler->adoptSingleAutosampledNote (samples);
    }

    autosamplerOpen = true;
    // MIDI goes to the panel now.
    applyMidiInputSelection();
    updateMidiRouteStatus();
    updateWindowSizeLimits (this);
    resized();
    repaint();
}

void MainComponent::closeAutosampler()
{
    stopAuditionForPanelSwitch();

    if (autosampler != nullptr)
    {
        const int choice = autosampler->getLoopAlgorithmChoiceId();
        // The panel counts from 1 and the editor from 0: 1 becomes 0 (Flux), 2 becomes 1 (X-ray),
        // and any other id falls to 2 (Helix).
        selectedLoopAlgorithm = choice == 1 ? 0 : (choice == 2 ? 1 : 2);
        if (selectedLoopAlgorithm == 2)
            globalCrossfadeSlider.setValue (0.0, juce::dontSendNotification);

        selectedHelixBlendPreset = juce::jlimit (1, 4, autosampler->getHelixBlendPreset());
        // Only samples that use Helix, or have it pending, take the new blend; the others keep
        // their stored preset and their cards are not refreshed.
        for (size_t i = 0; i < samples.size(); ++i)
            if (samples[i].helixMode || samples[i].helixManualPending)
            {
                samples[i].helixBlendPreset = selectedHelixBlendPreset;
                refreshCardOf ((int) i, true);
            }
        updateCrossfadeControls();
        autosampler->setVisible (false);
    }

    autosamplerOpen = false;
    headerCollapseSavedForAutosampler = false;
    setChevronCollapsed (false);
    updateLivePlayStatus (true);
    updateMidiRouteStatus();
    updateWindowSizeLimits (this);
    resized();
    repaint();
}

void MainComponent::startNewAutosample()
{
    // The session is reset before the panel opens, because openAutosampler reads the mode, the
    // loop choice and the samples to set the panel up.
    startNewSession();
    if (autosampler != nullptr)
        autosampler->resetStartButton();
    openAutosampler();
}

void MainComponent::onAutosamplerEasyModeChanged (bool easy)
{
    expertMode = ! easy;
    // Going to easy overwrites the loop choice with the recipe openAutosampler uses. Going back to
    // expert leaves those values standing; the earlier choice is not brought back.
    if (easy)
    {
        selectedLoopAlgorithm = 2;
        selectedHelixAssistPercent = 100;
        helixAmountSlider.setValue (100.0, juce::dontSendNotification);
        globalCrossfadeSlider.setValue (0.0, juce::dontSendNotification);
        updateCrossfadeControls();
    }
    easyModeButton.setEnabled (true);
    expertModeButton.setEnabled (true);
    styleToggleButton (easyModeButton, easy);
    styleToggleButton (expertModeButton, ! easy);
    // Set without notification, so showing the mode does not trigger the buttons' own handlers.
    easyModeButton.setToggleState (easy, juce::dontSendNotification);
    expertModeButton.setToggleState (! easy, juce::dontSendNotification);
    updateWindowSizeLimits (this);
    resized();
    repaint();
}
