// The panel's second instrument layer: its row, loading, editor window and
// play mode (SecondInstrumentLayer), connected to the panel, the loader, the
// round-robin popups and the profile section.
#include "autosampler/panel/AutosamplerComponent.h"

void AutosamplerComponent::wireSecondLayer()
{
    auto& layer = secondLayer;
    layer.runLock = dualLayer.runLock;
    layer.showStatus = [this] (const juce::String& text) { showStatus (text); };
    // Index 1 is the second layer, counted from zero. The chooser's pointer is null without a
    // pick, which becomes an empty optional; otherwise the caller gets its own copy of the
    // description.
    layer.selectedLayer2Description = [this]() -> std::optional<juce::PluginDescription>
    {
        if (const auto* selected = chooserLists.selectedDescription (1))
            return *selected;
        return std::nullopt;
    };
    layer.updateLoadButtonState = [this] { updateLoadPluginButton(); };
    layer.refreshPluginChooserLists = [this] { refreshPluginChooserLists(); };
    layer.updateSplitCaptureRows = [this] { updateSplitCaptureRows(); };
    layer.updateMonoCaptureControls = [this] { updateMonoCaptureControls(); };
    layer.updateFxChainButtonTooltip = [this] { fxChainPopup.updateFxChainButtonTooltip(); };
    layer.repreparePluginsForCaptureChannelLayout = [this] { repreparePluginsForCaptureChannelLayout(); };
    layer.updateCaptureSummary = [this] { updateCaptureSummary(); };
    layer.layoutPanel = [this] { layoutPanel(); };
    // Labels first, then the layout, so the popup is laid out with the new texts.
    layer.refreshRoundRobinLayers = [this]
    {
        for (int slot = 0; slot < (int) roundRobin.slotControls.size(); ++slot)
            roundRobinPopups.updateRoundRobinSlotLayerLabel (slot);
        roundRobinPopups.layoutRoundRobinPopup();
    };
    layer.releaseKeyboardNote = [this] { keyboard.releaseAllHeldNotes(); };
    layer.globalLoopMode = [this] { return loopRenderMode; };

    // A profile load reaches this callback through the settings table when it sets the
    // second-layer toggle.
    loader.updateLayer2Availability = [this] { secondLayer.updateLayer2Availability(); };
    loader.releaseLayer2Plugin = [this] { secondLayer.deleteLayer2EditorWindow(); };
    pluginControls.loadSelectedPluginLayer2 = [this] { secondLayer.loadSelectedPluginLayer2(); };
    pluginLayers.layer2ShowUiButton.onClick = [this] { secondLayer.showPluginWindowLayer2(); };
    roundRobinLearn.showPluginWindowLayer2 = [this] { secondLayer.showPluginWindowLayer2(); };
    // One open window of the three is enough: layer 1's ordinary or CLAP editor, or layer 2's
    // editor.
    runtime.isPluginEditorWindowOpen = [this]
    {
        return editorWindows.pluginEditorWindow != nullptr || editorWindows.clapEditorWindow != nullptr
               || secondLayer.isLayer2EditorWindowOpen();
    };
    pluginControls.secondLayerSwitched = [this]
    {
        // Set before the refreshes, because the capture plan reads this flag and not the toggle.
        // In the other order, whatever they build from the plan would show the previous choice.
        runtime.pluginInstrumentLayerEnabled = pluginLayers.secondLayerToggle.getToggleState();
        // The refresh runs the load button and the layer-2 availability itself.
        refreshPluginControls();
        // Reuses the callback assigned above for labels and popup layout, so a switch of the layer
        // and a change within it refresh the same things.
        secondLayer.refreshRoundRobinLayers();
        updateCaptureSummary();
        layoutPanel();
    };
}
