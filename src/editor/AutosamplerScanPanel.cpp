#include "editor/AutosamplerScanPanel.h"

#include "app/settings/AppSettings.h"
#include "pluginbridge/PluginFormatRegistration.h"

AutosamplerScanPanel::AutosamplerScanPanel (const juce::File& storeFolder)
    : hostLog (PluginHostLog::defaultDiagnosticsFile(), PluginHostLog::defaultLiveTraceFile()),
      stores (storeFolder == juce::File() ? getAppDataDirectory() : storeFolder, hostLog.storeLog()),
      effectCatalog (stores.fxCacheFile, stores.log, {}),
      scanTargets (knownPluginList, effectCatalog.fxList, stores, hostFlags),
      scanner (scanTargets),
      scanQueue (scanner, scanTargets, makeScanHooks()),
      scanRow (scanQueue, scanner, hostFlags, [this] { savePluginHostFlags (stores.hostFlagsFile, hostFlags, stores.log); })
{
    // The "AU" box is hidden here, so the flags start with it off.
    hostFlags.scanPluginFilterAu = false;
    PluginStartupState startup (stores, knownPluginList, effectCatalog, hostFlags);
    startup.scanStateFile = scanner.getStateFile();
    startup.afterValidationRemoval = [this] { postChooserRefresh(); };
    startup.rebuildPluginCatalogs = [this]
    { effectCatalog.rebuildPluginCatalogs (knownPluginList, stores.quarantine.quarantineEntries, {}, {}); };
    loadPluginStoresAtStartup (startup);
    nativeUiAllowList = startup.nativeUiAllowList;
    scanner.statusText = startup.statusText;

    scanTargets.replaceKnownEffectEntry = [this] (const juce::PluginDescription& d) { replaceKnownEffectEntry (effectCatalog.fxList, d); };
    scanTargets.saveKnownPluginListCache = [this] { effectCatalog.saveKnownPluginListCache(); };
    scanner.onDisplayChanged = [this] { scanRow.refresh(); };
    scanner.onQueueEnded = [this]
    {
        effectCatalog.dedupeFxCatalog();
        refreshPluginChooserLists();
        effectCatalog.rebuildPluginCatalogs (knownPluginList, stores.quarantine.quarantineEntries, {}, {});
    };
    scanRow.refresh();
    addAndMakeVisible (scanRow);

    pluginCacheValidationTicker.onTick = [this]
    {
        validateStoredPlugins (knownPluginList, scanner.isScanning(), stores.instrumentCacheFile, stores.log,
                               [this] { postChooserRefresh(); });
    };
    pluginCacheValidationTicker.startTimer (pluginCacheValidationIntervalMs);
    startTimer (33);
}

AutosamplerScanPanel::~AutosamplerScanPanel()
{
    *alive = false;
    stopTimer();
}

PluginScanQueueHooks AutosamplerScanPanel::makeScanHooks()
{
    PluginScanQueueHooks hooks;
    hooks.isCaptureOrSourceSwitchRunning = [this] { return isCaptureOrSourceSwitchRunning && isCaptureOrSourceSwitchRunning(); };
    hooks.registerPluginFormats = [this] { registerPluginFormats (pluginFormatManager, pluginFormatsRegistered); };
    hooks.refreshPluginChooserLists = [this] { refreshPluginChooserLists(); };
    hooks.onDisplayChanged = [this] { scanRow.refresh(); };
    return hooks;
}

void AutosamplerScanPanel::postChooserRefresh()
{
    std::weak_ptr<bool> weak = alive;
    juce::MessageManager::callAsync ([this, weak]
                                     {
                                         if (const auto owner = weak.lock(); owner != nullptr && *owner)
                                             refreshPluginChooserLists();
                                     });
}

void AutosamplerScanPanel::refreshPluginChooserLists()
{
    // No choosers yet; the real panel refills them here.
}

void AutosamplerScanPanel::timerCallback()
{
    if (scanner.isScanning())
        scanner.tick();
}

int AutosamplerScanPanel::getMinimumContentHeight() const
{
    return AutosamplerPlaceholderPanel::getMinimumContentHeight() + scanRow.getPreferredHeight();
}

void AutosamplerScanPanel::resized()
{
    AutosamplerPlaceholderPanel::resized();
    auto area = getLocalBounds().reduced (16);
    area.removeFromTop (28);
    const auto rowHeight = juce::jmin (area.getHeight() / 2 + 40, scanRow.getPreferredHeight());
    scanRow.setBounds (area.removeFromBottom (rowHeight));
    notice.setBounds (area.withSizeKeepingCentre (area.getWidth(), juce::jmin (area.getHeight(), 80)));
}
