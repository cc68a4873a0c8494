#include "autosampler/panel/AutosamplerPanelProfile.h"

#include "autosampler/panel/AutosamplerComponent.h"

SplitNoteSelection splitNoteSelection (int note, bool middleCIs4)
{
    const int n = juce::jlimit (0, 127, note);
    const int octave = n / 12 - (middleCIs4 ? 1 : 2);
    return { n % 12 + 1, octave < 0 ? 1 : juce::jmin (octave, 8) + 1 };
}

namespace
{
class PanelProfileTarget : public AutosamplerProfileTarget
{
public:
    explicit PanelProfileTarget (AutosamplerComponent& p) : panel (p) {}

    AutosamplerProfileSettings currentProfileSettings() const override
    {
        auto& p = panel;
        const auto& runtime = p.runtime;
        AutosamplerProfileSettings s;
        s.sourceIsHardwareMode = runtime.sourceIsHardwareMode.load();
        s.easyWorkflowMode = runtime.easyWorkflowMode.load();
        // Slider values truncated toward zero.
        s.rangeStart = (int) p.plan.rangeSlider.getMinValue();
        s.rangeEnd = (int) p.plan.rangeSlider.getMaxValue();
        s.noteStep = p.plan.noteStepBox.getSelectedId();
        s.customNoteSelectionActive = p.plan.customNoteSelectionActive;
        s.customSelectedMidiNotes = p.plan.customSelectedMidiNotes;
        s.middleCIs3 = p.plan.middleCBox.getSelectedId() != 2;
        s.sustainSeconds = p.options.sustainSlider.getValue();
        s.velocityLayersEnabled = p.plan.velocityLayersToggle.getToggleState();
        s.singleVelocity = (int) p.plan.singleVelocitySlider.getValue();
        s.velocityLayerValues = p.plan.velocityLayerValues.getText();
        s.tailFast = p.options.shortTailButton.getToggleState();
        s.shortTailFadeSeconds = p.options.releaseFadeSlider.getValue();
        s.offlineMidiLegacy095ListOnly = p.options.legacyMidiToggle.getToggleState();
        s.offlineSamplePlayerThrottle = p.options.extendedGapToggle.getToggleState();
        s.pluginOfflineMono = p.options.monoToggle.getToggleState();
        s.loopRenderMode = p.loopRenderMode;
        const int algorithm = p.options.loopAlgorithmChoiceId();
        s.loopFindAlgorithm = algorithm == 1 ? "flux" : (algorithm == 2 ? "xray" : "helix");
        s.helixBlendPreset = p.helixBlendPreset;
        s.midiChannel = p.hardware.midiChannelBox.getSelectedId();
        s.monitorEnabled = p.hardware.monitorToggle.getToggleState();
        s.hardwareMonoInput = p.hardware.monoInputToggle.getToggleState();
        s.pluginIdentifier = runtime.loadedPluginIdentifier;
        s.pluginName = p.loader.loadedPluginName;
        s.pluginInstrumentLayerEnabled = p.pluginLayers.secondLayerToggle.getToggleState();
        s.pluginIdentifierLayer2 = loadedPluginIdentifier (1);
        s.pluginLayer1Mix = p.pluginLayers.layer1LevelSlider.getValue();
        s.pluginLayer2Mix = p.pluginLayers.layer2LevelSlider.getValue();
        s.pluginLayer1Pan = p.pluginLayers.layer1PanSlider.getValue();
        s.pluginLayer2Pan = p.pluginLayers.layer2PanSlider.getValue();
        for (size_t i = 0; i < s.fxSlotLayerRoutes.size(); ++i)
            s.fxSlotLayerRoutes[i] = runtime.fxSlotLayerRoutes[i].load();
        s.dualLayerPlayMode = runtime.dualLayerPlayMode.load();
        s.dualLayerSplitMidi = runtime.dualLayerSplitMidi.load();
        const auto& l1 = p.splitRows.rows[0];
        const auto& l2 = p.splitRows.rows[1];
        s.dualLayerSplitSustainSecL1 = l1.sustain.getValue();
        s.dualLayerSplitSustainSecL2 = l2.sustain.getValue();
        s.dualLayerSplitLoopModeL1 = l1.loop.getToggleState();
        s.dualLayerSplitLoopModeL2 = l2.loop.getToggleState();
        s.dualLayerSplitTailFadeSecL1 = l1.fade.getValue();
        s.dualLayerSplitTailFadeSecL2 = l2.fade.getValue();
        s.dualLayerSplitBoundarySampleL1 = true;
        s.dualLayerSplitMonoL1 = l1.mono.getToggleState();
        s.dualLayerSplitMonoL2 = l2.mono.getToggleState();
        s.namingBase = p.plan.baseNameField.getText();
        s.namingSeparator = p.plan.separatorBox.getSelectedId();
        s.namingNoteSuffix = p.plan.suffixBox.getSelectedId();
        s.easyRangeStartNote = p.plan.easyStartNote.getSelectedId();
        s.easyRangeStartOctave = p.plan.easyStartOctave.getSelectedId();
        s.easyRangeEndNote = p.plan.easyEndNote.getSelectedId();
        s.easyRangeEndOctave = p.plan.easyEndOctave.getSelectedId();
        s.filterVst3 = p.pluginLayers.filterVst3.getToggleState();
        s.filterAu = p.pluginLayers.filterAu.getToggleState();
        s.filterClap = p.pluginLayers.filterClap.getToggleState();
        s.filterVst2 = p.pluginLayers.filterVst2.getToggleState();
        s.hidePluginsCatalogMode = p.quarantineControls.hidePluginsCatalogMode;
        s.experimentalVst3LoadGate = p.hostFlags.experimentalVst3LoadGate;
        s.experimentalVst3InitWorker = p.hostFlags.experimentalVst3InitWorker;
        s.pluginUiHalf = p.pluginControls.pluginUiHalfToggle.getToggleState();
        s.minimalAuHostUi = p.pluginLayers.minimalAuToggle.getToggleState();
        s.roundRobinEnabled = p.roundRobin.roundRobinToggle.getToggleState();
        s.roundRobinMode = p.roundRobin.roundRobinMode;
        s.roundRobinRealCount = p.roundRobin.roundRobinRealCount;
        s.roundRobinVelocityCombineMode = p.roundRobin.roundRobinVelocityCombineMode;
        s.zoneSmoothingEnabled = p.options.zoneSmoothingToggle.getToggleState();
        for (size_t i = 0; i < s.roundRobinSlots.size(); ++i)
            s.roundRobinSlots[i] = p.loader.roundRobinSlots[i];
        return s;
    }

    std::array<juce::MemoryBlock, 2> pluginStates() const override
    {
        std::array<juce::MemoryBlock, 2> states;
        auto& runtime = panel.runtime;
        const juce::ScopedLock lock (runtime.pluginAudioLock);
        for (int layer = 0; layer < 2; ++layer)
            if (auto* instance = (layer == 0 ? runtime.layer1Instance : runtime.layer2Instance).get())
            {
                // A plug-in that throws here saves no state; the profile still saves.
                try
                {
                    instance->getStateInformation (states[(size_t) layer]);
                }
                catch (...)
                {
                    states[(size_t) layer].reset();
                }
            }
        return states;
    }

    void applyProfileSettings (const AutosamplerProfileSettings& s, bool switchSource) override
    {
        auto& p = panel;
        auto& runtime = p.runtime;
        const auto quiet = juce::dontSendNotification;

        // Source (posted; the switch happens later) and workflow.
        if (switchSource && s.sourceIsHardwareMode != runtime.sourceIsHardwareMode.load())
            (s.sourceIsHardwareMode ? p.header.hardwareSourceButton : p.header.pluginSourceButton).triggerClick();
        p.setEasyWorkflowMode (s.easyWorkflowMode);
        // Middle C: posted every time.
        (s.middleCIs3 ? p.plan.c3Button : p.plan.c4Button).triggerClick();

        p.plan.rangeSlider.setMinAndMaxValues (s.rangeStart, s.rangeEnd, quiet);
        // Custom Notes turned off later goes back to the stored range.
        p.noteRange.rangeStartNote = s.rangeStart;
        p.noteRange.rangeEndNote = s.rangeEnd;
        p.plan.noteStepBox.setSelectedId (s.noteStep, quiet);
        p.plan.customNoteSelectionActive = s.customNoteSelectionActive;
        p.plan.customSelectedMidiNotes = s.customSelectedMidiNotes;
        p.plan.customNotesButton.setToggleState (s.customNoteSelectionActive, quiet);

        p.options.sustainSlider.setValue (s.sustainSeconds, quiet);
        // Its own click handling runs when the state changes.
        p.plan.velocityLayersToggle.setToggleState (s.velocityLayersEnabled, juce::sendNotificationSync);
        p.plan.singleVelocitySlider.setValue (s.singleVelocity, quiet);
        p.plan.velocityLayerValues.setText (s.velocityLayerValues, false);

        auto& tail = s.tailFast ? p.options.shortTailButton : p.options.trueZeroButton;
        if (! tail.getToggleState())
            tail.triggerClick();
        p.options.releaseFadeSlider.setValue (s.shortTailFadeSeconds, quiet);
        p.options.legacyMidiToggle.setToggleState (s.offlineMidiLegacy095ListOnly, quiet);
        p.options.extendedGapToggle.setToggleState (s.offlineSamplePlayerThrottle, quiet);
        p.options.monoToggle.setToggleState (s.pluginOfflineMono, quiet);
        runtime.pluginOfflineMono = s.pluginOfflineMono;

        p.setCaptureLoopMode (s.loopRenderMode);
        p.repaint();
        p.setLoopFindAlgorithmFromName (s.loopFindAlgorithm);
        p.setHelixBlendPreset (s.helixBlendPreset);
        p.updateLoopAlgorithmButtons();
        p.updateCaptureSummary();

        // Hardware; the flags monitoring and capture read follow the toggles.
        p.hardware.midiChannelBox.setSelectedId (s.midiChannel, quiet);
        p.notePreviews.midiChannelItemId = p.hardware.midiChannelBox.getSelectedId();
        p.hardware.monitorToggle.setToggleState (s.monitorEnabled, quiet);
        runtime.monitorEnabled = s.monitorEnabled;
        p.hardware.monoInputToggle.setToggleState (s.hardwareMonoInput, quiet);
        runtime.hardwareMonoInput = p.hardware.monoInputToggle.getToggleState();

        p.plan.baseNameField.setText (s.namingBase, false);
        p.plan.separatorBox.setSelectedId (s.namingSeparator, quiet);
        p.plan.suffixBox.setSelectedId (s.namingNoteSuffix, quiet);
        p.plan.easyStartNote.setSelectedId (s.easyRangeStartNote, quiet);
        p.plan.easyStartOctave.setSelectedId (s.easyRangeStartOctave, quiet);
        p.plan.easyEndNote.setSelectedId (s.easyRangeEndNote, quiet);
        p.plan.easyEndOctave.setSelectedId (s.easyRangeEndOctave, quiet);

        // Chooser filters and host flags, saved at once.
        p.pluginLayers.filterVst3.setToggleState (s.filterVst3, quiet);
        p.pluginLayers.filterAu.setToggleState (s.filterAu, quiet);
        p.pluginLayers.filterClap.setToggleState (s.filterClap, quiet);
        if (s.hidePluginsCatalogMode.has_value())
            p.quarantineControls.hidePluginsCatalogMode = *s.hidePluginsCatalogMode;
        if (s.experimentalVst3LoadGate.has_value())
            p.hostFlags.experimentalVst3LoadGate = *s.experimentalVst3LoadGate;
        if (s.experimentalVst3InitWorker.has_value())
            p.hostFlags.experimentalVst3InitWorker = *s.experimentalVst3InitWorker;
        p.pluginControls.pluginUiHalfToggle.setToggleState (s.pluginUiHalf, quiet);
        p.editorWindows.pluginUiHalf = s.pluginUiHalf;
        if (s.minimalAuHostUi.has_value())
        {
            p.pluginLayers.minimalAuToggle.setToggleState (*s.minimalAuHostUi, quiet);
            p.editorWindows.minimalAuHostUi = *s.minimalAuHostUi;
        }
        p.refreshPluginChooserLists();
        p.savePluginHostFlags();

        // Second layer, levels and pans, effect routes.
        if (s.pluginInstrumentLayerEnabled.has_value())
        {
            p.pluginLayers.secondLayerToggle.setToggleState (*s.pluginInstrumentLayerEnabled, quiet);
            runtime.pluginInstrumentLayerEnabled = *s.pluginInstrumentLayerEnabled;
            refreshLayer2Availability();
        }
        const auto setSlider = [quiet] (juce::Slider& slider, const std::optional<double>& value)
        {
            if (value.has_value())
                slider.setValue (*value, quiet);
        };
        setSlider (p.pluginLayers.layer1LevelSlider, s.pluginLayer1Mix);
        setSlider (p.pluginLayers.layer2LevelSlider, s.pluginLayer2Mix);
        setSlider (p.pluginLayers.layer1PanSlider, s.pluginLayer1Pan);
        setSlider (p.pluginLayers.layer2PanSlider, s.pluginLayer2Pan);
        for (size_t i = 0; i < s.fxSlotLayerRoutes.size(); ++i)
            if (s.fxSlotLayerRoutes[i].has_value())
                runtime.fxSlotLayerRoutes[i] = *s.fxSlotLayerRoutes[i];
        if (p.fxChainPopup.updateFxSlotLayerRouteButtons)
            p.fxChainPopup.updateFxSlotLayerRouteButtons();

        // Split settings.
        if (s.dualLayerPlayMode.has_value())
            runtime.dualLayerPlayMode = *s.dualLayerPlayMode;
        if (s.dualLayerSplitMidi.has_value())
            runtime.dualLayerSplitMidi = *s.dualLayerSplitMidi;
        auto& l1 = p.splitRows.rows[0];
        auto& l2 = p.splitRows.rows[1];
        setSlider (l1.sustain, s.dualLayerSplitSustainSecL1);
        setSlider (l2.sustain, s.dualLayerSplitSustainSecL2);
        setSlider (l1.fade, s.dualLayerSplitTailFadeSecL1);
        setSlider (l2.fade, s.dualLayerSplitTailFadeSecL2);
        for (auto [row, loop] : { std::pair { &l1, s.dualLayerSplitLoopModeL1 }, std::pair { &l2, s.dualLayerSplitLoopModeL2 } })
            if (loop.has_value())
            {
                row->loop.setToggleState (*loop, quiet);
                row->oneShot.setToggleState (! *loop, quiet);
            }
        if (s.dualLayerSplitBoundarySampleL1)
            p.splitRows.lastL1NoteToggle.setToggleState (true, quiet);
        if (s.dualLayerSplitMonoL1.has_value())
            l1.mono.setToggleState (*s.dualLayerSplitMonoL1, quiet);
        if (s.dualLayerSplitMonoL2.has_value())
            l2.mono.setToggleState (*s.dualLayerSplitMonoL2, quiet);
        runtime.dualLayerSplitMonoL1 = l1.mono.getToggleState();
        runtime.dualLayerSplitMonoL2 = l2.mono.getToggleState();
        p.updateSustainAndTailControls();
        // The middle-C selector as it is now: the posted click has not run.
        const auto split = splitNoteSelection (runtime.dualLayerSplitMidi.load(), p.plan.middleCBox.getSelectedId() == 2);
        p.pluginLayers.splitNoteBox.setSelectedId (split.noteId, quiet);
        p.pluginLayers.splitOctaveBox.setSelectedId (split.octaveId, quiet);
        const bool splitMode = runtime.dualLayerPlayMode.load() == 1;
        p.pluginLayers.layerModeButton.setToggleState (! splitMode, quiet);
        p.pluginLayers.splitModeButton.setToggleState (splitMode, quiet);
        p.copyLayerMixValues();
        refreshLayer2Availability();

        // Round robin.
        p.roundRobin.roundRobinToggle.setToggleState (s.roundRobinEnabled, quiet);
        p.notePreviews.roundRobinEnabled = s.roundRobinEnabled;
        p.roundRobin.roundRobinMode = s.roundRobinMode;
        p.roundRobin.roundRobinRealCount = s.roundRobinRealCount;
        p.roundRobin.realCountBox.setSelectedId (s.roundRobinRealCount, quiet);
        if (s.roundRobinVelocityCombineMode.has_value())
            p.roundRobin.roundRobinVelocityCombineMode = *s.roundRobinVelocityCombineMode;
        p.roundRobin.independentButton.setToggleState (p.roundRobin.roundRobinVelocityCombineMode == 0, quiet);
        p.roundRobin.linkedButton.setToggleState (p.roundRobin.roundRobinVelocityCombineMode == 1, quiet);
        p.options.zoneSmoothingToggle.setToggleState (s.zoneSmoothingEnabled, quiet);
        const bool hardwareSource = runtime.sourceIsHardwareMode.load();
        for (size_t i = 0; i < s.roundRobinSlots.size(); ++i)
        {
            if (! s.roundRobinSlots[i].has_value())
                continue;
            const auto& slot = *s.roundRobinSlots[i];
            p.loader.roundRobinSlots[i] = slot;
            auto& c = p.roundRobin.slotControls[i];
            p.roundRobinPopups.updateRoundRobinSlotLayerLabel ((int) i);
            c.parameterLabel.setText (! hardwareSource && slot.pluginMidiCc >= 0
                                          ? "(CC " + juce::String (slot.pluginMidiCc) + ")"
                                          : (slot.parameterName.isNotEmpty() ? slot.parameterName : juce::String ("(none)")),
                                      quiet);
            const int controller = hardwareSource ? slot.hardwareMidiCc : slot.pluginMidiCc;
            c.controllerField.setText (controller >= 0 ? juce::String (controller) : juce::String(), false);
            c.fromSlider.setValue (slot.midiFrom, quiet);
            c.toSlider.setValue (slot.midiTo, quiet);
            if (slot.steps >= 2 && slot.steps <= 10)
                c.stepsBox.setSelectedId (slot.steps, quiet);
        }
        // The round-robin controls for the workflow mode.
        if (p.pluginControls.refreshSourceModeUi)
            p.pluginControls.refreshSourceModeUi();
    }

    void finishProfileApply() override
    {
        auto& p = panel;
        if (p.plan.customNoteSelectionActive && ! p.plan.customSelectedMidiNotes.isEmpty())
        {
            auto notes = p.plan.customSelectedMidiNotes;
            notes.sort();
            p.plan.rangeSlider.setMinAndMaxValues (notes.getFirst(), notes.getLast(), juce::dontSendNotification);
        }
        p.noteRange.updateCustomNoteSelectionControls();
        p.noteRange.syncRangeCombosFromSlider();
        p.updateCaptureSummary();
        p.updateLoadPluginButton();
        if (p.pluginControls.layoutPanel)
            p.pluginControls.layoutPanel();
    }

    bool sourceIsHardwareMode() const override { return panel.runtime.sourceIsHardwareMode.load(); }

    bool pluginRunActive() const override
    {
        const auto& r = panel.runtime;
        return panel.captureControl.isRunning() || panel.captureControl.isRunActive() || r.autosampleJobRunning.load() || r.velocityCalibrationRunning.load()
               || r.noiseFloorRunning.load() || panel.velocityCalibration.isRunning() || panel.noiseFloor.isRunning();
    }

    int sourceSwitchGeneration() const override { return panel.sourceSwitch.sourceSwitchGeneration.load(); }
    bool sourceSwitchInProgress() const override { return panel.sourceSwitch.sourceSwitchInProgress.load(); }

    juce::String loadedPluginIdentifier (int layer) const override
    {
        const auto& runtime = panel.runtime;
        if (layer == 0)
            return runtime.layer1Instance != nullptr ? runtime.loadedPluginIdentifier : juce::String();
        return runtime.layer2Instance != nullptr ? runtime.findLoadedPluginDescription (1).createIdentifierString()
                                                 : juce::String();
    }

    bool selectPluginEntry (int layer, const juce::String& identifier) override
    {
        if (layer != 0)
        {
            // Quietly: the layer-2 load waits for layer 1.
            auto& layer2 = panel.pluginLayers.layer2Chooser;
            for (int i = 0; i < layer2.getNumItems(); ++i)
                if (const int id = layer2.getItemId (i); id >= 2 && panel.chooserLists.itemIdentifier (1, id) == identifier)
                {
                    layer2.setSelectedId (id, juce::dontSendNotification);
                    return true;
                }
            return false;
        }
        auto& controls = panel.pluginControls;
        auto& chooser = controls.layer1Chooser;
        for (int i = 0; i < chooser.getNumItems(); ++i)
        {
            const int id = chooser.getItemId (i);
            if (id < 2 || ! controls.layer1ItemIdentifier || controls.layer1ItemIdentifier (id) != identifier)
                continue;
            // An entry already shown (selected but not loaded) still goes
            // through the chooser's handler, as a fresh pick would.
            if (chooser.getSelectedId() == id)
                controls.layer1ChooserChanged();
            else
                chooser.setSelectedId (id, juce::sendNotificationSync);
            return true;
        }
        return false;
    }

    bool pluginLoadPending() const override { return panel.loader.isolatedStartPending(); }

    bool restorePluginState (int layer, const juce::MemoryBlock& state) override
    {
        auto& runtime = panel.runtime;
        const juce::ScopedLock lock (runtime.pluginAudioLock);
        auto* instance = (layer == 0 ? runtime.layer1Instance : runtime.layer2Instance).get();
        if (instance == nullptr)
            return false;
        try
        {
            instance->setStateInformation (state.getData(), (int) state.getSize());
            return true;
        }
        catch (...)
        {
            return false;
        }
    }

    bool secondLayerReady() const override
    {
        return panel.pluginLayers.secondLayerToggle.getToggleState() && panel.secondLayer.layer2Possible()
               && panel.pluginLayers.layer2Chooser.getSelectedId() >= 2;
    }

    void loadSelectedLayer2() override { panel.secondLayer.loadSelectedPluginLayer2(); }

    void refreshLoadButton() override { panel.updateLoadPluginButton(); }
    void reportProblems (const juce::String& text) override
    {
        if (text.isNotEmpty())
            panel.showStatus (text);
        if (panel.onProfileProblem)
            panel.onProfileProblem (text);
    }
    void logDiagnostics (const juce::String& line) override { panel.hostLog.appendPluginHostDiagnostics (line); }

private:
    void refreshLayer2Availability()
    {
        if (panel.loader.updateLayer2Availability)
            panel.loader.updateLayer2Availability();
    }

    AutosamplerComponent& panel;
};
} // namespace

std::unique_ptr<AutosamplerProfileTarget> makeAutosamplerPanelProfileTarget (AutosamplerComponent& panel)
{
    return std::make_unique<PanelProfileTarget> (panel);
}
