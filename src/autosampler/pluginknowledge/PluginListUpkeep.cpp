/*
 * Trims the stored instrument list and brings the plug-in stores up at start. Removals go through
 * removeKnownPlugins with a test per plug-in, and the instrument cache is saved when something
 * went. loadPluginStoresAtStartup fills the state its caller passes by reference and calls the
 * other functions here on the way; later steps use lists and stores that earlier ones loaded, so
 * its order matters.
 */
#include "autosampler/pluginknowledge/PluginListUpkeep.h"

#include "autosampler/pluginknowledge/PluginKeys.h"
#include "autosampler/pluginknowledge/PluginScanCandidates.h"

int validateStoredPlugins (juce::KnownPluginList& instruments, bool scanRunning, const juce::File& instrumentCacheFile,
                           const PluginStoreLog& log, const std::function<void()>& afterRemoval)
{
    if (scanRunning)
        return 0;
    const auto removed = removeKnownPlugins (instruments, [&log] (const juce::PluginDescription& d)
    {
        // Only an absolute path can be looked up on disk, so an entry with another kind of
        // identifier is kept. A bundle directory counts as existing.
        if (! d.fileOrIdentifier.startsWithChar ('/') || juce::File (d.fileOrIdentifier).exists())
            return false;
        writePluginStoreLogLine (log, "validateStoredPlugins: removed missing entry " + d.fileOrIdentifier + " ("
                                          + d.pluginFormatName + " / " + d.name + ")");
        return true;
    });
    if (removed > 0)
    {
        // The cache save comes before the callback, which then finds the list already trimmed.
        saveInstrumentPluginListCache (instrumentCacheFile, instruments, log);
        if (afterRemoval)
            afterRemoval();
    }
    return removed;
}

void applyPersistedQuarantineToKnownPluginList (juce::KnownPluginList& instruments, const juce::StringArray& quarantineEntries,
                                                const juce::File& instrumentCacheFile, const PluginStoreLog& log)
{
    // Nothing to look up: a large list costs the start nothing.
    if (instruments.getNumTypes() == 0)
        return;
    const QuarantineKeyIndex quarantined (quarantineEntries);
    if (removeKnownPlugins (instruments, [&quarantined] (const juce::PluginDescription& d) { return quarantined.contains (d); }) > 0)
        saveInstrumentPluginListCache (instrumentCacheFile, instruments, log);
}

void recordKnownPluginFileTime (PluginStabilityStore& stability, const juce::PluginDescription& description)
{
    const auto path = description.fileOrIdentifier.trim();
    if (! path.startsWithChar ('/'))
        return;
    const juce::File file (path);
    if (file.getFullPathName().isEmpty() || ! file.exists())
        return;
    const auto key = file.getFullPathName().trim().toLowerCase();
    // A time already held is kept, even when the file has changed since, so seeding does not
    // overwrite it.
    if (key.isEmpty() || stability.pluginStabilityMtimes.getValue (key, {}).isNotEmpty())
        return;
    // The list's own time wins; a time of 0 or less, as in a description without one, falls back
    // to the file's current time.
    const auto stored = description.lastFileModTime.toMilliseconds();
    stability.pluginStabilityMtimes.set (key, juce::String (stored > 0 ? stored : fileModificationMs (file)));
}

void refreshStoredPluginScanFlags (bool scanIncludeFx, const juce::KnownPluginList& instruments,
                                   const juce::KnownPluginList& effects, PluginHostFlags& flags, PluginStores& stores)
{
    flags.pluginScanLastIncludedInstruments = instruments.getNumTypes() > 0;
    // With no effects listed, the setting counts only beside instruments: true with 5 instruments
    // gives true, true with none gives false.
    flags.pluginScanLastIncludedFx = effects.getNumTypes() > 0 || (scanIncludeFx && flags.pluginScanLastIncludedInstruments);
    for (const auto& d : instruments.getTypes())
        recordKnownPluginFileTime (stores.stability, d);
    for (const auto& d : effects.getTypes())
        recordKnownPluginFileTime (stores.stability, d);
    savePluginHostFlags (stores.hostFlagsFile, flags, stores.log);
    stores.stability.savePluginStabilityStore();
}

void loadPluginStoresAtStartup (PluginStartupState& state)
{
    auto& stores = state.stores;
    stores.isolatedHosts.loadIsolatedHostList();
    state.nativeUiAllowList = loadNativeUiAllowList (stores.nativeUiAllowListFile, stores.log);
    stores.quarantine.loadPluginQuarantineList();
    stores.quarantine.refreshQuarantineView();
    if (state.scanStateFile != juce::File() && state.scanStateFile.existsAsFile())
        state.scanStateFile.deleteFile();

    loadPluginListCache (stores.instrumentCacheFile, state.instruments, stores.log);
    state.effects.loadKnownPluginListCache();
    if (state.effects.fxList.getNumTypes() > 0 && state.rebuildPluginCatalogs)
        state.rebuildPluginCatalogs();

    validateStoredPlugins (state.instruments, false, stores.instrumentCacheFile, stores.log, state.afterValidationRemoval);
    applyPersistedQuarantineToKnownPluginList (state.instruments, stores.quarantine.quarantineEntries, stores.instrumentCacheFile,
                                               stores.log);

    stores.stability.loadPluginStabilityStore();
    stores.formatPreferences.loadPluginFormatPreferences();
    // A value comes back when the flags need seeding, and it is handed on as scanIncludeFx. The
    // stability store is loaded above because this call saves it.
    if (const auto seedWith = readPluginHostFlags (stores.hostFlagsFile, state.flags, stores.log))
        refreshStoredPluginScanFlags (*seedWith, state.instruments, state.effects.fxList, state.flags, stores);

    // Runs last since it marks and saves the loaded stability store. It sees the instruments left
    // after validation and quarantine; effects are not passed.
    state.statusText = stores.crashRecoveryMarker.recoverFromPreviousRun (stores.stability, state.instruments.getTypes());
}
