/*
 * Feeds arbitrary bytes to one of the plug-in stores as its file and checks what loading and
 * saving do with them. readStoreInput clears the folder, writes the file under the store's own
 * name, loads it, changes or saves it and compares the result with a fresh read. writeStoreSeeds
 * goes the other way: it fills every store, then copies each file into the corpus behind one byte
 * for the store. The Store enum and storeFileName connect the two, so their order and names must
 * stay in step with the stores.
 */
#pragma once

// One input of the plug-in store fuzz target, shared with the GoogleTest that
// runs the kept regression inputs: the first byte picks a store, the rest is
// that store's file, read the way the panel reads it at start (or when a
// window opens, a plug-in is restored), then saved and read back. Whatever
// must hold is checked through `fail`: the fuzz target aborts, the test fails.

#include "autosampler/pluginknowledge/PluginHostFlags.h"
#include "autosampler/pluginknowledge/PluginLoadPolicy.h"
#include "autosampler/pluginknowledge/PluginQuarantineActions.h"
#include "autosampler/pluginknowledge/PluginScanResults.h"
#include "autosampler/pluginknowledge/PluginStores.h"
#include "autosampler/pluginknowledge/PluginStoreSync.h"
#include "ScreenChecks.h"

#include <functional>

namespace store_fuzz
{
using Fail = std::function<void (const juce::String&)>;

// The position is what a kept input's first byte refers to: stability is 0 and crashMarker is 10.
// A new store belongs just before `count`; placed earlier, it would shift the meaning of the
// inputs already kept.
enum class Store
{
    stability,
    hostFlags,
    listCache,
    uiSizes,
    formatPreferences,
    descriptions,
    quarantine,
    isolatedHosts,
    scanFailures,
    allowList,
    crashMarker,
    // Not a store but the number of them. It must stay last, because writeStoreSeeds casts each
    // number below it to a Store.
    count
};

// The names must be those PluginStores uses in its folder. With another name the input would lie
// beside the file that is really loaded, and the checks would pass without testing it. There is no
// default label, so a compiler can warn when a new enumerator has no case.
inline const char* storeFileName (Store store)
{
    switch (store)
    {
        case Store::stability: return "plugin-stability.xml";
        case Store::hostFlags: return "plugin-host-flags.xml";
        case Store::listCache: return "plugin-cache.xml";
        case Store::uiSizes: return "plugin-ui-sizes.xml";
        case Store::formatPreferences: return "plugin-format-preferences.xml";
        case Store::descriptions: return "plugin-quarantine-descriptions.xml";
        case Store::quarantine: return "plugin-quarantine.txt";
        case Store::isolatedHosts: return "plugin-isolated-host-list.txt";
        case Store::scanFailures: return "plugin-scan-failures.txt";
        case Store::allowList: return "plugin-native-ui-allow-list.txt";
        case Store::crashMarker: return "plugin-runtime-state.txt";
        case Store::count: break;
    }
    return "";
}

// A minimal plug-in description. The id is a hash of the path, so two calls with the same path
// describe the same plug-in, which the cases that add and then look up an entry depend on.
inline juce::PluginDescription fuzzDescription (const juce::String& name, const juce::String& file, bool instrument = true)
{
    juce::PluginDescription d;
    d.name = d.descriptiveName = name;
    d.pluginFormatName = "VST3";
    d.manufacturerName = "Maker";
    d.category = instrument ? "Instrument" : "Fx";
    d.version = "1.0";
    d.fileOrIdentifier = file;
    d.uniqueId = file.hashCode();
    d.isInstrument = instrument;
    d.numOutputChannels = 2;
    return d;
}

// The file's bytes were read as they stood, or were kept beside as a ".bak".
inline void checkNothingLost (const juce::File& file, const juce::MemoryBlock& original, const Fail& fail)
{
    // An empty input was never written to disk, so there is nothing that could be lost.
    if (original.isEmpty())
        return;
    juce::MemoryBlock now;
    // Call this after the load and before any save. A save may rightly rewrite the file, and the
    // comparison would then report a loss that is none.
    if (file.existsAsFile() && file.loadFileAsData (now) && now == original)
        return;
    juce::MemoryBlock aside;
    // The suffix goes after the full name, as in plugin-cache.xml.bak. A backup that is absent or
    // differs from the input does not count.
    if (file.getSiblingFile (file.getFileName() + ".bak").loadFileAsData (aside) && aside == original)
        return;
    fail (file.getFileName() + ": the file that was read is gone");
}

// Turns a map into text, one key=value line per entry, so two maps can be compared with one string
// test. The lines follow the map's own key order, so equal entries in another order count as
// different.
template <typename Map>
juce::String describeMap (const Map& map)
{
    juce::String text;
    for (const auto& key : map.getAllKeys())
        text << key << "=" << map.getValue (key, {}) << "\n";
    return text;
}

// `data` is the store's file alone; the byte that chose the store must already be removed.
// `folder` is deleted with everything in it, so it has to be private to the run.
inline void readStoreInput (Store store, const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    // A .bak file left by an earlier input could otherwise satisfy checkNothingLost for this one.
    folder.deleteRecursively();
    folder.createDirectory();
    const auto file = folder.getChildFile (storeFileName (store));
    if (file.hasFileExtension ("xml"))
        screen_checks::checkCutHexReferenceRefused (data, size, fail);
    juce::MemoryBlock original (data, size);
    // Size 0 leaves the file absent, which is the state of a first start.
    if (size > 0)
        file.replaceWithData (data, size);
    // Must come before the stores are built: the path is the same for successive inputs, and
    // entries remembered for it would mix into this one.
    forgetStoreEntries (file);

    juce::StringArray logged;
    // The log holds a reference to `logged`, which is therefore declared before the stores that
    // keep the log. The lines are collected but not checked.
    const PluginStoreLog log = [&logged] (const juce::String& line) { logged.add (line); };
    PluginStores stores (folder, log);

    switch (store)
    {
        case Store::stability:
        {
            stores.stability.loadPluginStabilityStore();
            checkNothingLost (file, original, fail);
            stores.stability.savePluginStabilityStore();
            // A second set of stores on the same folder has to read the file, so the comparison
            // covers what reached the disk, not what the first set still holds in memory.
            PluginStores again (folder, log);
            again.stability.loadPluginStabilityStore();
            const auto& a = stores.stability;
            const auto& b = again.stability;
            if (describeMap (a.pluginStabilityStates) != describeMap (b.pluginStabilityStates)
                || describeMap (a.pluginStabilityReasons) != describeMap (b.pluginStabilityReasons)
                || describeMap (a.pluginStabilityMtimes) != describeMap (b.pluginStabilityMtimes))
                fail ("the stability store reads differently after a save");
            break;
        }
        case Store::hostFlags:
        {
            PluginHostFlags flags;
            readPluginHostFlags (file, flags, log);
            checkNothingLost (file, original, fail);
            savePluginHostFlags (file, flags, log);
            PluginHostFlags reread;
            readPluginHostFlags (file, reread, log);
            // Compares raw bytes, which works only while PluginHostFlags consists of plain values
            // without padding. A string or other owning member would need a comparison field by
            // field.
            if (std::memcmp (&flags, &reread, sizeof (flags)) != 0)
                fail ("the host flags read differently after a save");
            break;
        }
        case Store::listCache:
        {
            juce::KnownPluginList list;
            loadPluginListCache (file, list, log);
            checkNothingLost (file, original, fail);
            savePluginListCache (file, list, log);
            juce::KnownPluginList reread;
            loadPluginListCache (file, reread, log);
            // The lists are compared through their formatted text. The input's own bytes may
            // differ from that text; only what was understood from them has to survive the save.
            if (formatPluginListCache (list) != formatPluginListCache (reread))
                fail ("the plug-in list cache reads differently after a save");
            break;
        }
        case Store::uiSizes:
        {
            // Remembers one window's size, or its absence, before another window's size is stored.
            // Saving the second must leave the first as it was.
            const auto before = stores.uiSizes.loadPluginUiSizes (true, "VST3-Synth-1-2");
            checkNothingLost (file, original, fail);
            stores.uiSizes.savePluginUiSize (true, "VST3-Other-3-4", { 10, 20, 300, 400 });
            if (stores.uiSizes.loadPluginUiSizes (true, "VST3-Other-3-4") != juce::Rectangle<int> (10, 20, 300, 400))
                fail ("a saved window size does not read back");
            if (file.existsAsFile() && stores.uiSizes.loadPluginUiSizes (true, "VST3-Synth-1-2") != before)
                fail ("saving one window's size changed another's");
            break;
        }
        case Store::formatPreferences:
        {
            stores.formatPreferences.loadPluginFormatPreferences();
            checkNothingLost (file, original, fail);
            // No save is called here, so the second set of stores sees the new entry only if
            // rememberLoadedFormat has written it to the file.
            stores.formatPreferences.rememberLoadedFormat (fuzzDescription ("Synth", "/p/Synth.vst3"));
            PluginStores again (folder, log);
            again.formatPreferences.loadPluginFormatPreferences();
            if (describeMap (stores.formatPreferences.pluginFormatPreferences)
                != describeMap (again.formatPreferences.pluginFormatPreferences))
                fail ("the format preferences read differently after a save");
            break;
        }
        case Store::descriptions:
        {
            const auto found = findQuarantinedDescription (file, "/p/Synth.vst3", log);
            checkNothingLost (file, original, fail);
            addQuarantinedDescriptions (file, { fuzzDescription ("Added", "/p/Added.vst3") }, log);
            if (! findQuarantinedDescription (file, "/p/Added.vst3", log).has_value())
                fail ("an added description does not read back");
            // Applies only when the input itself held a description for Synth; adding the
            // unrelated one must not push it out.
            if (found.has_value() && ! findQuarantinedDescription (file, "/p/Synth.vst3", log).has_value())
                fail ("adding a description lost another");
            break;
        }
        case Store::quarantine:
        {
            stores.quarantine.loadPluginQuarantineList();
            // A copy taken before the save, so the comparison is with what was loaded even if
            // saving changes the member. The file is then read back as plain lines, not through
            // the store.
            const auto entries = stores.quarantine.quarantineEntries;
            stores.quarantine.savePluginQuarantineList();
            if (const auto reread = readListFileLines (file); reread != entries)
                fail ("the quarantine list reads differently after a save: [" + entries.joinIntoString ("|") + "] became ["
                      + reread.joinIntoString ("|") + "]");
            break;
        }
        case Store::isolatedHosts:
        {
            stores.isolatedHosts.loadIsolatedHostList();
            // The addition has to reach the file by itself, as no save follows. The second set of
            // stores then shows whether the old entries and the new one both read back.
            stores.isolatedHosts.addToIsolatedHostList ("Added|Maker");
            PluginStores again (folder, log);
            again.isolatedHosts.loadIsolatedHostList();
            if (again.isolatedHosts.isolatedHostPlugins != stores.isolatedHosts.isolatedHostPlugins)
                fail ("the isolated-host list reads differently after an addition");
            break;
        }
        case Store::scanFailures:
        {
            const auto lines = readListFileLines (file);
            removePathFromListFile (file, "/p/Gone.vst3", log);
            // A one-sided check: lines may disappear, but each one left must have been there
            // before. An input without the path is therefore valid and should gain nothing.
            for (const auto& line : readListFileLines (file))
                if (! lines.contains (line))
                    fail ("removing a path from a list added a line");
            break;
        }
        case Store::allowList:
        {
            const auto list = loadNativeUiAllowList (file, log);
            // Holds for any input, including an empty or unreadable one, because the defaults have
            // to be there even then.
            if (list.isEmpty())
                fail ("the allow list has no entries, not even its defaults");
            break;
        }
        case Store::crashMarker:
        {
            stores.stability.loadPluginStabilityStore();
            // Recovery is handed the stability store, so that one is loaded first. The marker has
            // to be gone afterwards, or the next start would recover from the same run again.
            stores.crashRecoveryMarker.recoverFromPreviousRun (stores.stability);
            if (file.existsAsFile())
                fail ("the crash marker stays after the recovery");
            break;
        }
        case Store::count:
            break;
    }
}

// One seed per store, each a file the program's own writers made, the first
// byte naming the store.
inline void writeStoreSeeds (const juce::File& seedFolder, const juce::File& work)
{
    work.deleteRecursively();
    work.createDirectory();
    PluginStores stores (work, {});
    const auto synth = fuzzDescription ("Synth", "/p/Synth.vst3");
    const auto effect = fuzzDescription ("Echo", "/p/Echo.vst3", false);

    stores.stability.recordPluginStabilityOutcome (synth, "warn", "preflight-slow; history-crash");
    stores.stability.recordPluginStabilityOutcome (effect, "ok", {});
    // Set directly in the map, so the explicit save below is needed to bring it into the file.
    stores.stability.pluginStabilityMtimes.set ("/p/synth.vst3", "1700000000123");
    stores.stability.savePluginStabilityStore();
    PluginHostFlags flags;
    flags.scanPluginFilterAu = false;
    savePluginHostFlags (stores.hostFlagsFile, flags, {});
    juce::KnownPluginList list;
    list.addType (synth);
    list.addType (effect);
    // Puts a blacklisted path beside the two listed types, so the cache seed holds both kinds of
    // entry.
    list.addToBlacklist ("/p/Bad.vst3");
    savePluginListCache (stores.instrumentCacheFile, list, {});
    stores.uiSizes.savePluginUiSize (true, "VST3-Synth-1-2", { 1, 2, 640, 480 });
    stores.formatPreferences.rememberLoadedFormat (synth);
    addQuarantinedDescriptions (work.getChildFile ("plugin-quarantine-descriptions.xml"), { synth, effect }, {});
    // One entry comes from the program's formatter and one is spelled out with a path and a
    // reason. juce::Time counts months from 0, so the 0 is January.
    stores.quarantine.quarantineEntries = { userQuarantineEntry (synth, juce::Time (2024, 0, 1, 12, 0)), "/p/Other.vst3 | why" };
    stores.quarantine.savePluginQuarantineList();
    stores.isolatedHosts.loadIsolatedHostList();
    stores.isolatedHosts.addToIsolatedHostList ("require:Omnisphere|");
    writeListFile (work.getChildFile ("plugin-scan-failures.txt"), { "/p/Gone.vst3|no-types-found", "/p/Kept.vst3|sandbox-timeout" }, {});
    // The returned list is dropped; the call is made for the file, which the loop below picks up
    // under the allow list's name.
    loadNativeUiAllowList (stores.nativeUiAllowListFile, {});
    // Nothing recovers the marker in this function, so its file is still there when the seeds are
    // copied.
    stores.crashRecoveryMarker.markPluginLoadInProgress (synth);

    seedFolder.createDirectory();
    for (int i = 0; i < (int) Store::count; ++i)
    {
        juce::MemoryBlock bytes;
        // If a store left no file, the block stays empty and the seed is the store's byte alone,
        // which stands for a missing file.
        work.getChildFile (storeFileName ((Store) i)).loadFileAsData (bytes);
        // Puts the first byte of `i` in front of the file. On a little-endian machine that byte is
        // the number itself, as the values stay below 256: the quarantine seed starts with 6.
        bytes.insert (&i, 1, 0);
        seedFolder.getChildFile (juce::String (storeFileName ((Store) i))).replaceWithData (bytes.getData(), bytes.getSize());
    }
    work.deleteRecursively();
}
} // namespace store_fuzz
