// The panel's round-robin popups: what they read of the panel, the loader's
// calls into them and the source switches' reopening of the setup popup.
#include "autosampler/panel/AutosamplerComponent.h"

// Every callback captures the panel and asks it when called, so the popups see the state of that
// moment and not the one at wiring.
void AutosamplerComponent::wireRoundRobinPopups()
{
    auto& popups = roundRobinPopups;
    popups.sourceIsHardwareMode = [this] { return runtime.sourceIsHardwareMode.load(); };
    popups.easyWorkflowMode = [this] { return runtime.easyWorkflowMode.load(); };
    popups.velocityLayersEnabled = [this] { return plan.velocityLayersToggle.getToggleState(); };
    popups.secondLayerOn = [this] { return pluginLayers.secondLayerToggle.getToggleState(); };
    // Either an instance or a runtime-host key counts as a loaded layer 1, since an isolated
    // plug-in is known by its key. The next callback tells the isolated case by the key alone.
    popups.layer1Loaded = [this]
    { return runtime.layer1Instance != nullptr || runtimeHost.getRuntimeHostPluginKey().isNotEmpty(); };
    popups.layer1Isolated = [this] { return runtimeHost.getRuntimeHostPluginKey().isNotEmpty(); };
    popups.layer2Loaded = [this] { return runtime.layer2Instance != nullptr; };
    // Parsed from settings gathered at the call, so an edited velocity text counts at once.
    popups.velocityCount = [this] { return (int) parseVelocityList (captureSettings()).size(); };
    popups.uiScale = [this] { return autoLookAndFeel.uiScale; };
    popups.showStatus = [this] (const juce::String& text) { showStatus (text); };
    popups.updateCaptureSummary = [this] { updateCaptureSummary(); };
    // Comes after the assignments, so the callbacks are set when it runs.
    popups.wire();

    auto& learn = roundRobinLearn;
    learn.layer1Processor = [this] { return static_cast<juce::AudioProcessor*> (runtime.layer1Instance.get()); };
    learn.layer2Processor = [this] { return static_cast<juce::AudioProcessor*> (runtime.layer2Instance.get()); };
    learn.activeClapPlugin = [this] { return editorWindows.getActiveClapPlugin(); };
    learn.showPluginWindow = [this] { editorWindows.showPluginWindow(); };
    // Copies the callback assigned above; moved before that assignment, it would copy one that is
    // still unset.
    learn.showStatus = popups.showStatus;
    learn.updateCaptureSummary = popups.updateCaptureSummary;
    learn.wire();

    loader.isRoundRobinPopupOpen = [this] { return roundRobinPopups.roundRobinSetupWindow != nullptr; };
    loader.refreshRoundRobinPopupTexts = [this] { roundRobinPopups.refreshRoundRobinPopupTexts(); };
    loader.layoutRoundRobinPopup = [this] { roundRobinPopups.layoutRoundRobinPopup(); };
    loader.endRoundRobinLearn = [this] { roundRobinPopups.endRoundRobinLearn(); };
    loader.updateRoundRobinSlotLayerLabel = [this] (int slot) { roundRobinPopups.updateRoundRobinSlotLayerLabel (slot); };
    loader.showRoundRobinParameterLabel = [this] (int slot, const juce::String& text)
    {
        // An index outside the array, such as -1, is ignored; cast to size_t it would become a
        // huge subscript.
        if (juce::isPositiveAndBelow (slot, (int) roundRobin.slotControls.size()))
            roundRobin.slotControls[(size_t) slot].parameterLabel.setText (text, juce::dontSendNotification);
    };

    // Both source switches end a learn and reopen an open setup popup for the
    // new source: the hardware one before its source-mode refresh, the
    // plug-in one in its interface step.
    hardwareRow.refreshRoundRobinAfterSourceSwitch = [this] { roundRobinPopups.reopenSetupAfterSourceSwitch(); };
    // The capture takes the handler present before this assignment, and the new one calls it last,
    // so that step stays in the chain. Wiring twice would nest the handlers and reopen the popup
    // twice per switch.
    sourceSwitch.showPluginSourceControls = [this, previous = sourceSwitch.showPluginSourceControls]
    {
        roundRobinPopups.reopenSetupAfterSourceSwitch();
        if (previous)
            previous();
    };

    // Brings the labels in line with the present layers, once the popups can ask the panel.
    for (int slot = 0; slot < (int) roundRobin.slotControls.size(); ++slot)
        roundRobinPopups.updateRoundRobinSlotLayerLabel (slot);
    roundRobinPopups.updateRoundRobinControlsForMode();
}
