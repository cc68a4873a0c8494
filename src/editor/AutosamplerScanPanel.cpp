/*
 * Ties the plug-in stores, lists, scanner and quarantine controls to one row of controls.
 * Construction loads the stores, then installs the callbacks through which scanner, queue and
 * quarantine controls ask for row refreshes, catalog rebuilds and saves. From then on a repeating
 * timer drives a running scan, while status and progress text is kept in the scanner and followed
 * by a row refresh.
 */
#include "editor/AutosamplerScanPanel.h"

#include "app/settings/AppSettings.h"
#include "pluginbridge/PluginFormatRegistration.h"

// Members are built in the order the header declares them, so moving a declaration can hand a
// constructor a member that does not exist yet. The scan hooks are made before scanRow exists;
// they capture only this and look members up when they run.
AutosamplerScanPanel::AutosamplerScanPanel (const juce::File& storeFolder)
    : hostLog (PluginHostLog::defaultDiagnosticsFile(), PluginHostLog::defaultLiveTraceFile()),
      stores (storeFolder == juce::File() ? getAppDataDirectory() : storeFolder, hostLog.storeLog()),
      effectCatalog (stores.fxCacheFile, stores.log, {}),
      scanTargets (knownPluginList, effectCatalog.fxList, stores, hostFlags),
      scanner (scanTargets),
      scanQueue (scanner, scanTargets, makeScanHooks()),
      scanRow (scanQueue, scanner, hostFlags, [this] { savePluginHostFlags (stores.hostFlagsFile, hostFlags, stores.log); }),
      quarantineControls (*this, stores, knownPluginList, effectCatalog)
{
    // The "AU" box is hidden here, so the flags start with it off.
    hostFlags.scanPluginFilterAu = false;
    PluginStartupState startup (stores, knownPluginList, effectCatalog, hostFlags);
    startup.scanStateFile = scanner.getStateFile();
    // Posted, not called: the refresh runs from the message loop, after this constructor has
    // returned.
    startup.afterValidationRemoval = [this] { postChooserRefresh(); };
    startup.rebuildPluginCatalogs = [this]
    { effectCatalog.rebuildPluginCatalogs (knownPluginList, stores.quarantine.quarantineEntries, {}, {}); };
    // Needs the fields set above; the allow list and status text are read back from startup
    // afterwards, since it is a local that ends with the constructor.
    loadPluginStoresAtStartup (startup);
    nativeUiAllowList = startup.nativeUiAllowList;
    scanner.statusText = startup.statusText;

    scanTargets.replaceKnownEffectEntry = [this] (const juce::PluginDescription& d) { replaceKnownEffectEntry (effectCatalog.fxList, d); };
    scanTargets.saveKnownPluginListCache = [this] { effectCatalog.saveKnownPluginListCache(); };
    scanner.onDisplayChanged = [this] { scanRow.refresh(); };
    scanner.onQueueEnded = [this]
    {
        // Duplicates go first, so the refresh and the rebuild start from the cleaned-up catalog.
        effectCatalog.dedupeFxCatalog();
        refreshPluginChooserLists();
        effectCatalog.rebuildPluginCatalogs (knownPluginList, stores.quarantine.quarantineEntries, {}, {});
    };
    wireQuarantine();
    scanRow.refresh();
    addAndMakeVisible (scanRow);

    pluginCacheValidationTicker.onTick = [this]
    {
        validateStoredPlugins (knownPluginList, scanner.isScanning(), stores.instrumentCacheFile, stores.log,
                               [this] { postChooserRefresh(); });
    };
    pluginCacheValidationTicker.startTimer (pluginCacheValidationIntervalMs);
    // About 30 calls a second (1000 / 33), each advancing a running scan by one tick.
    startTimer (33);
}

AutosamplerScanPanel::~AutosamplerScanPanel()
{
    *alive = false;
    // The Timer base is destroyed after the members, so it is stopped here, while the scanner that
    // timerCallback() uses still exists.
    stopTimer();
}

PluginScanQueueHooks AutosamplerScanPanel::makeScanHooks()
{
    PluginScanQueueHooks hooks;
    // An unset callback counts as "not running". It is looked up at each call, so the owner may
    // assign it after construction.
    hooks.isCaptureOrSourceSwitchRunning = [this] { return isCaptureOrSourceSwitchRunning && isCaptureOrSourceSwitchRunning(); };
    hooks.registerPluginFormats = [this] { registerPluginFormats (pluginFormatManager, pluginFormatsRegistered); };
    hooks.refreshPluginChooserLists = [this] { refreshPluginChooserLists(); };
    hooks.onDisplayChanged = [this] { scanRow.refresh(); };
    return hooks;
}

void AutosamplerScanPanel::wireQuarantine()
{
    auto& actions = quarantineControls.actions;
    actions.showStatus = [this] (const juce::String& text) { showStatus (text); };
    actions.showProgress = [this] (const juce::String& text) { showProgress (text); };
    actions.refreshPluginChooserLists = [this] { refreshPluginChooserLists(); };
    actions.rebuildPluginCatalogs = [this]
    { effectCatalog.rebuildPluginCatalogs (knownPluginList, stores.quarantine.quarantineEntries, {}, {}); };
    // No Load button yet: the row enables "Quarantine Selected".
    actions.updateLoadPluginButton = [this] { scanRow.refresh(); };
    // Calls resized() directly, because the row's preferred height can change while the panel's
    // own bounds, which would otherwise trigger a layout, stay the same.
    actions.layoutPanel = [this]
    {
        resized();
        repaint();
    };
    actions.scanFailuresFile = [this] { return scanTargets.failuresFile; };
    quarantineControls.retryQuarantinedPlugin = [this] (const juce::String& path) { return scanQueue.retryQuarantinedPlugin (path); };
    scanRow.quarantineSelectedButton.onClick = [this] { quarantineControls.showHidePluginsDialog(); };
    scanRow.showQuarantineButton.onClick = [this] { quarantineControls.showQuarantineWindow(); };
    scanRow.clearQuarantineButton.onClick = [this] { quarantineControls.clearQuarantine(); };
}

void AutosamplerScanPanel::showStatus (const juce::String& text)
{
    scanner.statusText = text;
    scanRow.refresh();
}

void AutosamplerScanPanel::showProgress (const juce::String& text)
{
    scanner.progressText = text;
    scanRow.refresh();
}

juce::var AutosamplerScanPanel::writeProfileState() const
{
    const auto kept = AutosamplerPlaceholderPanel::writeProfileState();
    // A var shares its object by reference, so the kept state is cloned before the property is
    // added; otherwise the base class's copy would change too. Without a kept object a new one is
    // started.
    auto state = kept.isObject() ? kept.clone() : juce::var (new juce::DynamicObject());
    state.getDynamicObject()->setProperty ("hidePluginsCatalogMode", quarantineControls.hidePluginsCatalogMode);
    return state;
}

void AutosamplerScanPanel::applyProfileState (const juce::var& state)
{
    AutosamplerPlaceholderPanel::applyProfileState (state);
    // State that is no object, or lacks the key, leaves the current mode as it is.
    if (const auto* object = state.getDynamicObject(); object != nullptr && object->hasProperty ("hidePluginsCatalogMode"))
    {
        const int mode = object->getProperty ("hidePluginsCatalogMode");
        // Limits the stored number to -1..2: 7 becomes 2, -5 becomes -1 and 1 stays 1.
        quarantineControls.hidePluginsCatalogMode = mode > 2 ? 2 : mode < 0 ? -1 : mode;
    }
}

void AutosamplerScanPanel::postChooserRefresh()
{
    // The message may arrive after the panel is gone, so it carries only a weak reference to the
    // flag. The lock fails once the member is destroyed, and a false flag covers the time while
    // the destructor runs.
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
    // The row gets its preferred height up to half the area plus 40. In a panel 400 high, 340
    // remain after the margins and the top strip, so the row takes at most 210 and leaves at least
    // 130 for the notice. Below 80 the limit exceeds the area, and a tall row takes it all.
    const auto rowHeight = juce::jmin (area.getHeight() / 2 + 40, scanRow.getPreferredHeight());
    scanRow.setBounds (area.removeFromBottom (rowHeight));
    notice.setBounds (area.withSizeKeepingCentre (area.getWidth(), juce::jmin (area.getHeight(), 80)));
}
