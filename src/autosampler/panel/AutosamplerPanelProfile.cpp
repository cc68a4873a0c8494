/*
 * Gives the profile section live access to the autosampler panel. Saving runs the settings table's
 * save hooks over the panel and takes the plug-in states under the audio lock; loading runs the
 * load hooks step by step and refreshes dependent controls in between. The section calls
 * applyProfileSettings first, then selects plug-ins and restores their states, and calls
 * finishProfileApply for the range and button refresh. A source switch is posted as a click, so it
 * happens after applyProfileSettings has returned; the generation and progress getters let the
 * section wait for it.
 */
#include "autosampler/panel/AutosamplerPanelProfile.h"

#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/AutosamplerSettingsTable.h"

// Note 60 gives 60 / 12 = 5: octave 3 with ids 1 and 4 when middle C is C3, octave 4 with ids 1
// and 5 when it is C4. Both ends are squeezed into the selector: with C3, notes 0, 12 and 24 share
// ids 1 and 1; with C4, note 127 would be octave 9 but shows octave 8, id 9. The ids therefore
// cannot always be turned back into the note.
SplitNoteSelection splitNoteSelection (int note, bool middleCIs4)
{
    // Clamping first keeps the remainder from going negative, so the note id stays within 1 to 12.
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

    // Starts from default settings; an entry without a save hook leaves its default in place.
    // Plug-in states are not settled here: AutosamplerProfileSection::write clears them and
    // refills them from pluginStates.
    AutosamplerProfileSettings currentProfileSettings() const override
    {
        AutosamplerProfileSettings s;
        for (const auto& setting : autosamplerSettings())
            if (setting.save)
                setting.save (panel, s);
        return s;
    }

    // A layer without an instance keeps an empty block, which the section takes as no state to
    // write. One lock covers the reads of both layers.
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
                    // Drops bytes written before the throw, so half a state does not reach the
                    // profile.
                    states[(size_t) layer].reset();
                }
            }
        return states;
    }

    // The refreshes work on what the load steps before them have set, so a step and its refresh
    // must stay in this order. The section passes `switchSource` as false while a run is active,
    // and the source then stays as it is.
    void applyProfileSettings (const AutosamplerProfileSettings& s, bool switchSource) override
    {
        auto& p = panel;
        auto& runtime = p.runtime;
        const auto quiet = juce::dontSendNotification;

        // Source (posted; the switch happens later), then workflow, plan,
        // tail, loop and algorithm.
        if (switchSource && s.sourceIsHardwareMode != runtime.sourceIsHardwareMode.load())
            (s.sourceIsHardwareMode ? p.header.hardwareSourceButton : p.header.pluginSourceButton).triggerClick();
        load (s, ProfileLoadStep::capture);
        p.updateLoopAlgorithmButtons();
        p.updateCaptureSummary();

        load (s, ProfileLoadStep::hardware);
        load (s, ProfileLoadStep::naming);

        // Chooser filters and host flags, saved at once.
        load (s, ProfileLoadStep::chooser);
        p.refreshPluginChooserLists();
        p.savePluginHostFlags();

        // Second layer, levels and pans, effect routes.
        load (s, ProfileLoadStep::layers);
        if (p.fxChainPopup.updateFxSlotLayerRouteButtons)
            p.fxChainPopup.updateFxSlotLayerRouteButtons();

        load (s, ProfileLoadStep::split);
        auto& l1 = p.splitRows.rows[0];
        auto& l2 = p.splitRows.rows[1];
        // The runtime has its own mono flags, so they are copied from the row toggles once the
        // split settings are loaded.
        runtime.dualLayerSplitMonoL1 = l1.mono.getToggleState();
        runtime.dualLayerSplitMonoL2 = l2.mono.getToggleState();
        p.updateSustainAndTailControls();
        // The middle-C selector as it is now: the posted click has not run.
        const auto split = splitNoteSelection (runtime.dualLayerSplitMidi.load(), p.plan.middleCBox.getSelectedId() == 2);
        p.pluginLayers.splitNoteBox.setSelectedId (split.noteId, quiet);
        p.pluginLayers.splitOctaveBox.setSelectedId (split.octaveId, quiet);
        const bool splitMode = runtime.dualLayerPlayMode.load() == 1;
        // Both buttons come from one flag, so exactly one is on: split for play mode 1, layer for
        // any other value.
        p.pluginLayers.layerModeButton.setToggleState (! splitMode, quiet);
        p.pluginLayers.splitModeButton.setToggleState (splitMode, quiet);
        p.copyLayerMixValues();
        refreshLayer2Availability();

        load (s, ProfileLoadStep::roundRobin);
        // The round-robin controls for the workflow mode.
        if (p.pluginControls.refreshSourceModeUi)
            p.pluginControls.refreshSourceModeUi();
    }

    // The section calls this again after a deferred source switch, so it must stay repeatable.
    void finishProfileApply() override
    {
        auto& p = panel;
        if (p.plan.customNoteSelectionActive && ! p.plan.customSelectedMidiNotes.isEmpty())
        {
            auto notes = p.plan.customSelectedMidiNotes;
            // Sorts a copy, which leaves the panel's own list in its order. Notes 64, 48 and 60
            // set the slider to 48 and 64.
            notes.sort();
            p.plan.rangeSlider.setMinAndMaxValues (notes.getFirst(), notes.getLast(), juce::dontSendNotification);
        }
        p.noteRange.updateCustomNoteSelectionControls();
        // Takes its values from the slider, so it has to follow the range set above.
        p.noteRange.syncRangeCombosFromSlider();
        p.updateCaptureSummary();
        p.updateLoadPluginButton();
        if (p.pluginControls.layoutPanel)
            p.pluginControls.layoutPanel();
    }

    bool sourceIsHardwareMode() const override { return panel.runtime.sourceIsHardwareMode.load(); }

    // True if either the runtime flags or the panel's own objects report a capture, a velocity
    // calibration or a noise floor measurement. The section then leaves source and plug-ins alone.
    bool pluginRunActive() const override
    {
        const auto& r = panel.runtime;
        return panel.captureControl.isRunning() || panel.captureControl.isRunActive() || r.autosampleJobRunning.load() || r.velocityCalibrationRunning.load()
               || r.noiseFloorRunning.load() || panel.velocityCalibration.isRunning() || panel.noiseFloor.isRunning();
    }

    int sourceSwitchGeneration() const override { return panel.sourceSwitch.sourceSwitchGeneration.load(); }
    bool sourceSwitchInProgress() const override { return panel.sourceSwitch.sourceSwitchInProgress.load(); }

    juce::String loadedPluginIdentifier (int layer) const override { return loadedInstrumentIdentifier (panel, layer); }

    // Returns whether an entry with this identifier was found, not whether the plug-in loaded; the
    // caller compares loadedPluginIdentifier for that. Plug-in entries have ids from 2 up, and the
    // first match wins.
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
            // The chooser's handler has been called synchronously in either branch, so the caller
            // can check the loaded identifier as soon as this returns.
            return true;
        }
        return false;
    }

    bool pluginLoadPending() const override { return panel.loader.isolatedStartPending(); }

    // False means no instance in that layer or a plug-in that threw; the section reports both as a
    // state not restored.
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
    // An empty text leaves the status line as it is but still reaches onProfileProblem, so a
    // listener also learns of a finish without problems.
    void reportProblems (const juce::String& text) override
    {
        if (text.isNotEmpty())
            panel.showStatus (text);
        if (panel.onProfileProblem)
            panel.onProfileProblem (text);
    }
    void logDiagnostics (const juce::String& line) override { panel.hostLog.appendPluginHostDiagnostics (line); }

private:
    // The settings of one step of the load, in the order of their keys.
    void load (const AutosamplerProfileSettings& s, ProfileLoadStep step)
    {
        for (const auto& setting : autosamplerSettings())
            if (setting.loadStep == step && setting.load)
                setting.load (panel, s);
    }

    void refreshLayer2Availability()
    {
        if (panel.loader.updateLayer2Availability)
            panel.loader.updateLayer2Availability();
    }

    // Not owned: the panel must outlive this target.
    AutosamplerComponent& panel;
};
} // namespace

std::unique_ptr<AutosamplerProfileTarget> makeAutosamplerPanelProfileTarget (AutosamplerComponent& panel)
{
    return std::make_unique<PanelProfileTarget> (panel);
}
