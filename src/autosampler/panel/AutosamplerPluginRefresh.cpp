// The plug-in rows' refreshers: both instrument choosers' content, the load
// buttons of both layers and the four effect slots, the choosers and their
// overlay buttons, and the path status line. They read the panel's state and
// write control properties only; none loads, unloads or re-prepares.
#include "autosampler/panel/AutosamplerComponent.h"

#include "autosampler/panel/PluginControlRefresh.h"

namespace
{
juce::String layerLoadedKey (const AutosamplerRuntime& runtime, int layer)
{
    if (layer == 0)
        return runtime.layer1Instance != nullptr ? runtime.loadedPluginIdentifier : juce::String();
    return runtime.layer2Instance != nullptr ? runtime.findLoadedPluginDescription (1).createIdentifierString()
                                             : juce::String();
}
} // namespace

void AutosamplerComponent::refreshPluginChooserLists()
{
    auto& c = pluginControls;
    PluginChooserLists::Inputs in;
    in.listSearchText = c.pluginSearchField.getText();
    in.layer1SearchText = c.layer1SearchFilter;
    in.layer2SearchText = c.layer2SearchFilter;
    in.layer1LoadedKey = layerLoadedKey (runtime, 0);
    in.layer2LoadedKey = layerLoadedKey (runtime, 1);
    in.formats.vst3 = pluginLayers.filterVst3.getToggleState();
    in.formats.au = pluginLayers.filterAu.getToggleState();
    in.formats.clap = pluginLayers.filterClap.getToggleState();

    // The rebuild sends no change notification, and a late one is ignored too.
    c.chooserUpdateInProgress = true;
    const bool offered = chooserLists.refreshPluginChooserLists (in);
    c.chooserUpdateInProgress = false;
    if (! offered)
    {
        c.loadButton.setEnabled (false);
        pluginLayers.layer2LoadButton.setEnabled (false);
    }
    updateLoadPluginButton();
    updateLoadButtonState();
}

void AutosamplerComponent::loadInstrumentByIdentifier (const juce::String& identifier)
{
    const auto& map = chooserLists.layer1ChooserIndexMap;
    for (int k = 0; k < map.size(); ++k)
        if (chooserLists.itemIdentifier (0, k + 2) == identifier)
        {
            loader.loadSelectedPlugin (k + 2);
            return;
        }
}

void AutosamplerComponent::refreshPluginControls()
{
    // A running scan keeps the choosers unusable unless a tour step needs
    // them; a run holds the instrument, so its choosers, loads and the
    // switches that reload stay unusable whatever the tour says.
    const bool runHolds = isCaptureOrMeasurementRunning();
    const bool scanActive = scanner.isScanning();
    pluginControlsShowRun = runHolds;
    const bool choosersUsable = (! scanActive || tourKeepsPluginChoosersEnabled) && ! runHolds;
    pluginControls.layer1Chooser.setEnabled (choosersUsable);
    pluginLayers.layer2Chooser.setEnabled (choosersUsable);
    pluginLayers.secondLayerToggle.setEnabled (! runHolds);
    pluginControls.pluginUiHalfToggle.setEnabled (! runHolds);
    // Scan for Plugins, Retry Quarantined and the scan row's other buttons.
    scanRow.refresh();

    updateLoadPluginButton();
    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
        updateFxSlotControls (slot);
    if (loader.updateLayer2Availability)
        loader.updateLayer2Availability();
    updateChooserOverlayButtons();
}

void AutosamplerComponent::updateLoadPluginButton()
{
    auto& load = pluginControls.loadButton;
    auto& quarantine = scanRow.quarantineSelectedButton;
    const bool scanActive = scanner.isScanning();
    // Show UI needs an instrument and no scan; kept with the load button, so
    // the panel's first state and every list rebuild have it right too.
    pluginLayers.layer1ShowUiButton.setEnabled (runtime.layer1Instance != nullptr && ! scanActive);
    // The editor windows name the instrument by what was loaded.
    editorWindows.loadedPluginName = loader.loadedPluginName;
    editorWindows.loadedPluginFormat = loader.loadedPluginFormat;
    fxChainPopup.updateFxChainButtonTooltip();

    const auto* selected = chooserLists.selectedDescription (0);
    if (selected == nullptr)
    {
        // "Loaded" with nothing loaded ("No Plugin" unloads) would name what
        // is gone: the disabled button offers the load instead.
        if (runtime.layer1Instance == nullptr && load.getButtonText() == "Loaded")
            showLoadButtonLook (load, false, "Load Plugin");
        load.setEnabled (false);
        quarantine.setEnabled (! scanActive);
        return;
    }
    // A run holds the instrument as a scan holds the lists: nothing loads now.
    if (scanActive || isCaptureOrMeasurementRunning())
    {
        load.setEnabled (false);
        quarantine.setEnabled (! scanActive);
        updateLoadButtonState();
        return;
    }
    // After the isolated host's restarts gave up, Load offers the reload.
    showLoadButtonLook (load,
                        instrumentRowShowsLoaded (*selected, runtime.layer1Instance.get(), layerLoadedKey (runtime, 0))
                            && ! runtimeSupervision.restartsGaveUp(),
                        "Load Plugin");
    quarantine.setEnabled (true);
    updateLoadButtonState();
}

void AutosamplerComponent::updateLoadButtonState()
{
    auto& load = pluginLayers.layer2LoadButton;
    const auto* selected = chooserLists.selectedDescription (1);
    const auto* layer1 = runtime.layer1Instance.get();
    // Layer 2 plays beside an in-process, non-CLAP layer 1 only.
    const bool usable = pluginLayers.secondLayerToggle.getToggleState() && selected != nullptr && layer1 != nullptr
                        && ! layer1->getPluginDescription().pluginFormatName.equalsIgnoreCase ("CLAP")
                        && runtimeHost.getRuntimeHostPluginKey().isEmpty() && ! runtime.isolatedRequested.load()
                        && ! isCaptureOrMeasurementRunning();
    if (! usable)
    {
        load.setEnabled (false);
        return;
    }
    showLoadButtonLook (load, instrumentRowShowsLoaded (*selected, runtime.layer2Instance.get(), layerLoadedKey (runtime, 1)),
                        "Load Plugin");
}

void AutosamplerComponent::updateFxSlotControls (int slot)
{
    if (! juce::isPositiveAndBelow (slot, EffectSlots::slotCount))
        return;
    auto& row = fxChainPopup.rows[(size_t)slot];
    auto& load = row.load;
    const auto* effect = runtime.fxSlotPlugins[(size_t)slot].get();
    row.showUi.setEnabled (effect != nullptr);

    juce::PluginDescription selected;
    if (scanner.isScanning()
        || ! effectCatalog.getSelectedFxDescription (effectSlots.fxSlotChoosers[(size_t)slot],
                                                     effectCatalog.fxSlotCatalogIndices[(size_t)slot], selected))
    {
        // An emptied slot must not keep the "Loaded" colours it had.
        if (load.getButtonText() != "Load")
            load.setButtonText ("Load");
        load.setEnabled (false);
        applyLoadedButtonStyle (load, false);
        return;
    }
    const bool loaded = effect != nullptr
                        && (pluginInstanceMatchesIdentifier (selected, effect) || pluginInstanceMatchesNameAndFormat (selected, effect));
    showLoadButtonLook (load, loaded, "Load");
    // The slot's effect stays while a run renders through it.
    if (isCaptureOrMeasurementRunning())
        load.setEnabled (false);
}

void AutosamplerComponent::updateChooserOverlayButtons()
{
    pluginControls.layer1ChooserButton.refreshEnabledState();
    pluginControls.layer2ChooserButton.refreshEnabledState();
}

void AutosamplerComponent::updatePluginPathStatusLabel()
{
    PluginPathStatusInputs in;
    in.hardwareSource = runtime.sourceIsHardwareMode.load();
    in.uiOpening = runtime.editorOpening.load();
    in.autoBypassed = runtime.pluginAutoBypassed[0].load() || runtime.pluginAutoBypassed[1].load();
    // Only the isolated host's start runs across timer ticks; a load in this
    // process finishes before the line is shown again.
    in.loadRunning = panelTimer.loadWatch.pluginLoadRunning.load();
    in.instrumentLoaded = runtime.layer1Instance != nullptr;
    in.playbackEnabled = runtime.pluginProcessingEnabled.load();
    in.isolatedRequested = runtime.isolatedRequested.load();
    in.runtimeHostState = runtimeHost.getRuntimeHostState();
    in.preparedForRealtime = runtime.preparedForRealtime.load();
    in.isolatedHostRunning = runtimeHost.getRuntimeHostPluginKey().isNotEmpty() && runtimeHost.isRuntimeHostRunning();
    in.previewOutputOpen = sourceSwitch.previewOutputProblem().isEmpty();
    showPluginPathStatus (options.pluginPathStatusLabel, describePluginPathStatus (in, darkThemeEnabled, getThemePalette()));
}

void AutosamplerComponent::wirePluginRefresh()
{
    auto& c = pluginControls;
    loader.updateLoadButtonState = [this] { updateLoadButtonState(); };
    c.updateLoadButtonState = [this] { updateLoadButtonState(); };
    // The overlays open the choosers only with the plug-in source; the
    // layer-2 one only while "Second Layer" shows and is on.
    c.layer1ChooserButton.enabledWhen = [this]
    { return ! runtime.sourceIsHardwareMode.load() && isEnabledAllTheWay (pluginControls.layer1Chooser); };
    c.layer2ChooserButton.enabledWhen = [this]
    {
        const auto& secondLayer = pluginLayers.secondLayerToggle;
        return ! runtime.sourceIsHardwareMode.load() && secondLayer.isVisible() && secondLayer.getToggleState()
               && isEnabledAllTheWay (pluginLayers.layer2Chooser);
    };
}
