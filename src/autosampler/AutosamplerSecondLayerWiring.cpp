// The panel's second instrument layer: its row, loading, editor window and
// play mode (SecondInstrumentLayer), connected to the panel, the loader, the
// round-robin popups and the profile section.
#include "autosampler/AutosamplerComponent.h"

// Connects the second instrument layer with the panel, the loader, the plug-in controls and the
// round-robin popups. Calls run both ways: the layer asks the panel for refreshes and for the
// chosen plug-in, while buttons and loader events call back into the layer. The run lock is taken
// from dualLayer, so wireDualLayerAndFx must have filled it first.
void AutosamplerComponent::wireSecondLayer()
{
    auto& layer = secondLayer;
    layer.runLock = dualLayer.runLock;
    layer.showStatus = [this] (const juce::String& text) { showStatus (text); };
    layer.selectedLayer2Description = [this]() -> std::optional<juce::PluginDescription>
    {
        const int id = pluginLayers.layer2Chooser.getSelectedId();
        // Id 0 means no selection and 1 is "No Plugin", so entries start at 2: id 5 is entry 3.
        // The upper check covers an id beyond the current list.
        if (id < 2 || id - 2 >= layer2ChooserEntries.size())
            return std::nullopt;
        return layer2ChooserEntries.getReference (id - 2);
    };
    layer.updateLoadButtonState = [this] { updateLoadPluginButton(); };
    layer.refreshPluginChooserLists = [this] { refreshPluginChooserLists(); };
    // Stand-ins until the capture option rows: the provisional visibility
    // shows the split rows, the tail refresher dims the global rows.
    layer.updateSplitCaptureRows = [this] { refreshVisibility(); };
    layer.updateMonoCaptureControls = [this] { updateSustainAndTailControls(); };
    layer.updateFxChainButtonTooltip = [this] { fxChainPopup.updateFxChainButtonTooltip(); };
    layer.repreparePluginsForCaptureChannelLayout = [this] { repreparePluginsForCaptureChannelLayout(); };
    layer.updateCaptureSummary = [this] { updateCaptureSummary(); };
    layer.layoutPanel = [this] { layoutPanel(); };
    layer.refreshRoundRobinLayers = [this]
    {
        // The labels are updated before the popup is laid out again.
        for (int slot = 0; slot < (int) roundRobin.slotControls.size(); ++slot)
            roundRobinPopups.updateRoundRobinSlotLayerLabel (slot);
        roundRobinPopups.layoutRoundRobinPopup();
    };
    layer.releaseKeyboardNote = [this] { keyboard.releaseAllHeldNotes(); };
    layer.globalLoopMode = [this] { return loopRenderMode; };

    loader.updateLayer2Availability = [this] { secondLayer.updateLayer2Availability(); };
    // Only the layer's editor window is removed here.
    loader.releaseLayer2Plugin = [this] { secondLayer.deleteLayer2EditorWindow(); };
    pluginControls.loadSelectedPluginLayer2 = [this] { secondLayer.loadSelectedPluginLayer2(); };
    pluginLayers.layer2ShowUiButton.onClick = [this] { secondLayer.showPluginWindowLayer2(); };
    roundRobinLearn.showPluginWindowLayer2 = [this] { secondLayer.showPluginWindowLayer2(); };
    runtime.isPluginEditorWindowOpen = [this]
    {
        // Covers the first layer's two kinds of editor window as well as the second layer's.
        return editorWindows.pluginEditorWindow != nullptr || editorWindows.clapEditorWindow != nullptr
               || secondLayer.isLayer2EditorWindowOpen();
    };
    pluginControls.secondLayerSwitched = [this]
    {
        // The flag is stored first, so that a refresh below that reads it sees the new state; the
        // layout comes last, after the controls have been updated.
        runtime.pluginInstrumentLayerEnabled = pluginLayers.secondLayerToggle.getToggleState();
        secondLayer.updateLayer2Availability();
        updateLoadPluginButton();
        refreshPluginControls();
        secondLayer.refreshRoundRobinLayers();
        updateCaptureSummary();
        layoutPanel();
    };
}

void AutosamplerComponent::fillLayer2ChooserLikeLayer1()
{
    // Provisional: the layer-2 list offers the layer-1 list's instruments,
    // showing the loaded layer-2 instrument, else the earlier pick.
    auto& chooser = pluginLayers.layer2Chooser;
    // The id is only a position in the old list, so the pick is remembered by its identifier
    // before that list is replaced. An instrument at id 4 that moves to index 5 is found again and
    // selected as id 7.
    const int previousId = chooser.getSelectedId();
    const auto previous = previousId >= 2 && previousId - 2 < layer2ChooserEntries.size()
                              ? layer2ChooserEntries.getReference (previousId - 2).createIdentifierString()
                              : juce::String();
    layer2ChooserEntries = loader.instrumentCatalog;
    chooser.clear (juce::dontSendNotification);
    chooser.addItem ("No Plugin", 1);
    // 0 stands for not found; the first match of each kind wins.
    int loadedItem = 0, previousItem = 0;
    for (int k = 0; k < layer2ChooserEntries.size(); ++k)
    {
        const auto& d = layer2ChooserEntries.getReference (k);
        // The same offset of 2 that selectedLayer2Description subtracts; the two must change
        // together.
        chooser.addItem (d.name + " (" + d.pluginFormatName + ")", k + 2);
        if (loadedItem == 0 && pluginInstanceMatchesIdentifier (d, runtime.layer2Instance.get()))
            loadedItem = k + 2;
        if (previousItem == 0 && previous.isNotEmpty() && d.createIdentifierString() == previous)
            previousItem = k + 2;
    }
    // The loaded instrument goes before the earlier pick. With neither found, id 0 leaves the
    // chooser without a selection. No notification is sent, so refilling the list does not pass
    // for a user's choice.
    chooser.setSelectedId (loadedItem != 0 ? loadedItem : previousItem, juce::dontSendNotification);
}
