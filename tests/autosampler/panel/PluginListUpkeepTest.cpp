// List upkeep between scans (validation, the quarantine applied, scan flag
// seeding) and the start-up load of every plug-in store, in its order.
#include "autosampler/pluginknowledge/ScanTestFixture.h"
#include "autosampler/pluginknowledge/StoreTestSupport.h"
#include "autosampler/panel/EffectCatalog.h"
#include "autosampler/pluginknowledge/PluginListUpkeep.h"

namespace
{
// The id comes from the name, so the same name and file give an equal description each time. Tests
// depend on this when they build a description again to look up its stability entry.
juce::PluginDescription plugin (const juce::String& name, const juce::String& file, juce::int64 timeMs = 0)
{
    auto d = store_test::describedPlugin (name, file);
    d.uniqueId = name.hashCode();
    d.lastFileModTime = juce::Time (timeMs);
    return d;
}

juce::StringArray namesInOrder (const juce::KnownPluginList& list)
{
    juce::StringArray names;
    for (const auto& d : list.getTypes())
        names.add (d.name);
    return names;
}

// KnownPluginList puts a new type at the front, so adding from the last entry to the first leaves
// the list in the order given. The order checks on names and log lines need this.
void fill (juce::KnownPluginList& list, const juce::Array<juce::PluginDescription>& entries)
{
    for (int i = entries.size(); --i >= 0;)
        list.addType (entries.getReference (i));
}
} // namespace

TEST (PluginListUpkeep, ScanFlagSeedingFollowsTheLists)
{
    // The instrument flag follows the instrument list. The effects flag is set when effects are
    // listed, or when instruments are listed and the scan includes effects. With both lists empty
    // that option alone sets nothing, as the first row shows.
    struct Case
    {
        const char* label;
        bool instrument, effect, scanIncludeFx, lastInstruments, lastFx;
    } const cases[] = {
        { "both empty", false, false, true, false, false },
        { "instruments only, FX scanned", true, false, true, true, true },
        { "instruments only, FX not scanned", true, false, false, true, false },
        { "effects only", false, true, false, false, true },
        { "effects only, FX scanned", false, true, true, false, true },
    };
    for (const auto& c : cases)
    {
        ScanFixture f;
        if (c.instrument)
            f.instruments.addType (plugin ("Synth", f.bundle ("Synth.vst3").getFullPathName()));
        if (c.effect)
            f.effects.addType (plugin ("Verb", f.bundle ("Verb.vst3").getFullPathName()));
        refreshStoredPluginScanFlags (c.scanIncludeFx, f.instruments, f.effects, f.flags, f.stores);
        EXPECT_EQ (f.flags.pluginScanLastIncludedInstruments, c.lastInstruments) << c.label;
        EXPECT_EQ (f.flags.pluginScanLastIncludedFx, c.lastFx) << c.label;
        // Read back into a fresh object, so the check proves that the flags were written and not
        // merely changed in memory. An empty optional from the read means there was no error.
        PluginHostFlags reread;
        EXPECT_FALSE (readPluginHostFlags (f.stores.hostFlagsFile, reread).has_value()) << c.label;
        EXPECT_EQ (reread.pluginScanLastIncludedFx, c.lastFx) << c.label;
        EXPECT_TRUE (f.stores.stability.file().existsAsFile()) << c.label;
    }
}

TEST (PluginListUpkeep, FileTimesAreSeededOnceAndNeverOverwritten)
{
    ScanFixture f;
    const auto spaced = f.bundle ("Spaced.vst3");
    const auto zero = f.bundle ("Zero.vst3");
    const auto stored = f.bundle ("Stored.vst3");
    const auto kept = f.bundle ("Kept.vst3");
    // Stored in upper case and later looked up in lower case: keys must match whatever their case,
    // or this bundle would get a second entry.
    f.stores.stability.pluginStabilityMtimes.set (kept.getFullPathName().toUpperCase(), "123");

    auto& s = f.stores.stability;
    // Spaced has blanks to trim, and like Zero it has no recorded time, so both take the time of
    // the file on disk. Stored brings 4242 of its own. Kept offers 999 but already has 123, which
    // must stay. Gone has no file and Au is not a path, so neither gets an entry, which leaves
    // four.
    for (const auto& d : { plugin ("Spaced", " " + spaced.getFullPathName() + " ", 0), plugin ("Zero", zero.getFullPathName(), 0),
                           plugin ("Stored", stored.getFullPathName(), 4242), plugin ("Kept", kept.getFullPathName(), 999),
                           plugin ("Gone", "/gone/Gone.vst3", 1), plugin ("Au", "AudioUnit:aumu,abcd,efgh", 1) })
        recordKnownPluginFileTime (s, d);

    EXPECT_EQ (s.pluginStabilityMtimes.getValue (spaced.getFullPathName().toLowerCase(), {}), juce::String (fileModificationMs (spaced)));
    EXPECT_EQ (s.pluginStabilityMtimes.getValue (zero.getFullPathName().toLowerCase(), {}), juce::String (fileModificationMs (zero)));
    EXPECT_EQ (s.pluginStabilityMtimes.getValue (stored.getFullPathName().toLowerCase(), {}), "4242");
    EXPECT_EQ (s.pluginStabilityMtimes.getValue (kept.getFullPathName().toLowerCase(), {}), "123");
    EXPECT_EQ (s.pluginStabilityMtimes.size(), 4);
}

TEST (PluginListUpkeep, ValidationRemovesMissingBundlesAndWritesTheCacheOncePerPass)
{
    ScanFixture f;
    const auto there = f.bundle ("There.vst3");
    // GoneA and GoneB are the entries to be removed. Au names no file, and the leading blank keeps
    // Spaced from counting as a path, so both must survive though nothing can be found on disk for
    // them.
    fill (f.instruments, { plugin ("There", there.getFullPathName()), plugin ("GoneA", "/gone/A.vst3"),
                           plugin ("Au", "AudioUnit:aumu,abcd,efgh"), plugin ("Spaced", " /gone/S.vst3"),
                           plugin ("GoneB", "/gone/B.clap") });
    f.effects.addType (plugin ("FxGone", "/gone/Fx.vst3"));
    int refreshes = 0;

    // A tick during a scan changes nothing.
    EXPECT_EQ (validateStoredPlugins (f.instruments, true, f.stores.instrumentCacheFile, f.stores.log, [&] { ++refreshes; }), 0);
    EXPECT_EQ (f.instruments.getNumTypes(), 5);
    EXPECT_FALSE (f.stores.instrumentCacheFile.exists());

    EXPECT_EQ (validateStoredPlugins (f.instruments, false, f.stores.instrumentCacheFile, f.stores.log, [&] { ++refreshes; }), 2);
    EXPECT_EQ (namesInOrder (f.instruments), juce::StringArray ({ "There", "Au", "Spaced" }));
    // Only the list that is passed in is checked; the missing effect stays, as this call was given
    // the instruments.
    EXPECT_EQ (f.effects.getNumTypes(), 1);
    // Two entries went but there was one refresh: the callback belongs to the pass, not to the
    // entry.
    EXPECT_EQ (refreshes, 1);
    // The text in brackets comes from the description, which is why B.clap is logged as VST3.
    EXPECT_EQ (f.logged, juce::StringArray ({ "validateStoredPlugins: removed missing entry /gone/A.vst3 (VST3 / GoneA)",
                                              "validateStoredPlugins: removed missing entry /gone/B.clap (VST3 / GoneB)" }));
    juce::KnownPluginList reread;
    loadPluginListCache (f.stores.instrumentCacheFile, reread);
    EXPECT_EQ (namesInOrder (reread), namesInOrder (f.instruments));

    // Nothing missing: no write, no refresh.
    f.stores.instrumentCacheFile.deleteFile();
    EXPECT_EQ (validateStoredPlugins (f.instruments, false, f.stores.instrumentCacheFile, f.stores.log, [&] { ++refreshes; }), 0);
    EXPECT_FALSE (f.stores.instrumentCacheFile.exists());
    EXPECT_EQ (refreshes, 1);
}

TEST (PluginListUpkeep, TickerCallsItsTickUntilItGoes)
{
    int ticks = 0;
    {
        PluginCacheValidationTicker ticker;
        ticker.timerCallback(); // no tick set: nothing
        ticker.onTick = [&] { ++ticks; };
        ticker.startTimer (5);
        // JUCE timers fire from the message loop, so without running it here the count would stay
        // at zero.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        EXPECT_GT (ticks, 0);
    }
    // Read after the block has closed, when the ticker's destructor has stopped the timer. Running
    // the loop again must then leave the count as it is.
    const auto after = ticks;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (ticks, after);
}

TEST (PluginListUpkeep, QuarantineIsAppliedInOrderAndWritesOnlyOnChange)
{
    ScanFixture f;
    fill (f.instruments, { plugin ("A", "/p/A.vst3"), plugin ("B", "/p/B.vst3"), plugin ("C", "/p/C.vst3") });
    // No listed plug-in has this path, so the list stays the same and no cache file may appear.
    // This has to come before the matching call, which creates the file.
    applyPersistedQuarantineToKnownPluginList (f.instruments, { "/p/X.vst3 | chosen" }, f.stores.instrumentCacheFile, f.stores.log);
    EXPECT_FALSE (f.stores.instrumentCacheFile.exists());
    // The entry is a path, a bar and a reason. It matches B although its case differs, and A and C
    // keep their order.
    applyPersistedQuarantineToKnownPluginList (f.instruments, { "/P/B.VST3 | chosen" }, f.stores.instrumentCacheFile, f.stores.log);
    EXPECT_EQ (namesInOrder (f.instruments), juce::StringArray ({ "A", "C" }));
    EXPECT_TRUE (f.stores.instrumentCacheFile.existsAsFile());
}

namespace
{
// The base is built before the catalog member, so the stores that the catalog takes its file and
// log from already exist.
struct StartupFixture : ScanFixture
{
    StartupFixture() : catalog (stores.fxCacheFile, stores.log, {}) {}

    // Runs the whole start-up load on the fixture's own stores and lists, so a test reads results
    // from both the fixture and the returned state. The rebuild callback captures this, so the
    // state must not outlive the fixture.
    PluginStartupState load()
    {
        PluginStartupState state (stores, instruments, catalog, flags);
        state.scanStateFile = folder.getChildFile ("plugin-scan-state.txt");
        state.rebuildPluginCatalogs = [this] { ++rebuilds; };
        loadPluginStoresAtStartup (state);
        return state;
    }

    void writeInstrumentCache (const juce::Array<juce::PluginDescription>& entries)
    {
        juce::KnownPluginList list;
        fill (list, entries);
        // A failed ASSERT leaves this helper only, and the calling test goes on, though it is
        // marked as failed.
        ASSERT_TRUE (savePluginListCache (stores.instrumentCacheFile, list, {}));
    }

    EffectCatalog catalog;
    int rebuilds = 0;
};
} // namespace

TEST (PluginStartup, AnEmptyFolderGainsBothListsDefaultFiles)
{
    StartupFixture f;
    const auto state = f.load();
    // Both files must be written out with their defaults, and the allow list must also be in
    // memory after this same load, not just after the next one.
    EXPECT_TRUE (f.stores.isolatedHosts.file().loadFileAsString().contains ("Modular|Softube"));
    EXPECT_TRUE (f.stores.nativeUiAllowListFile.loadFileAsString().contains ("MiniFreak|Arturia"));
    EXPECT_EQ (state.nativeUiAllowList, juce::StringArray ({ "MiniFreak|Arturia", "Vital|" }));
    EXPECT_EQ (f.rebuilds, 0);
    EXPECT_TRUE (state.statusText.isEmpty());
    // No host-flags file: the flags are worked out and written.
    EXPECT_TRUE (f.stores.hostFlagsFile.existsAsFile());
}

TEST (PluginStartup, WithoutHostFlagsTheStabilityStoreKeepsItsEntries)
{
    StartupFixture f;
    const auto synth = f.bundle ("Synth.vst3");
    f.writeInstrumentCache ({ plugin ("Synth", synth.getFullPathName(), 777) });
    // Without a host flags file the scan flags are seeded from the lists, and that seeding also
    // writes the stability file. The store must therefore be loaded first, or the write would
    // replace these two entries with an almost empty file.
    f.stores.stability.file().replaceWithText ("<PLUGIN_STABILITY>\n<ENTRY key=\"/p/Other.vst3\" state=\"warn\" reason=\"history-crash\"/>\n"
                                               "<ENTRY key=\"/p/Flaky.vst3\" state=\"unstable\" reason=\"sandbox-timeout\"/>\n</PLUGIN_STABILITY>\n");
    f.load();

    // A second store on the same file sees only what reached the disk, not what the fixture's
    // store has in memory.
    PluginStabilityStore reread (f.stores.stability.file(), {});
    reread.loadPluginStabilityStore();
    EXPECT_EQ (reread.pluginStabilityStates.getValue ("/p/Other.vst3", {}), "warn");
    EXPECT_EQ (reread.pluginStabilityReasons.getValue ("/p/Other.vst3", {}), "history-crash");
    // Written as "unstable" with a time-out as its reason, this entry comes back as "warn", so
    // loading softens it, while the "warn" entry above keeps its state and reason.
    EXPECT_EQ (reread.pluginStabilityStates.getValue ("/p/Flaky.vst3", {}), "warn");
    // The time comes from the cached description, 777, and not from the file, which exists and has
    // its own time.
    EXPECT_EQ (reread.pluginStabilityMtimes.getValue (synth.getFullPathName().toLowerCase(), {}), "777");
    EXPECT_TRUE (f.flags.pluginScanLastIncludedInstruments);
    EXPECT_TRUE (f.flags.pluginScanLastIncludedFx);
}

TEST (PluginStartup, LegacyQuarantineCrashMarkerAndLeftovers)
{
    StartupFixture f;
    const auto synth = f.bundle ("Synth.vst3");
    const auto kept = f.bundle ("Kept.vst3");
    // The entry left by a scan time-out must be dropped and the one chosen by the user kept, both
    // in memory and in the file.
    f.stores.quarantine.file().replaceWithText ("/p/A.vst3 | sandbox scan TIMEOUT\n" + synth.getFullPathName() + " | chosen by user\n");
    // Each entry meets a different fate. Synth exists on disk, so only the quarantine can remove
    // it; Gone is missing and falls to validation; Kept must remain, though the crash marker names
    // it.
    f.writeInstrumentCache ({ plugin ("Synth", synth.getFullPathName()), plugin ("Gone", "/gone/G.vst3"),
                              plugin ("Kept", kept.getFullPathName()) });
    f.folder.getChildFile ("plugin-scan-state.txt").replaceWithText ("/p/Half.vst3");
    f.stores.crashRecoveryMarker.file().replaceWithText (kept.getFullPathName());
    // Its scan found it working (under both its keys).
    const auto keptIdentifier = plugin ("Kept", kept.getFullPathName()).createIdentifierString();
    // The state is held under the identifier and under the path, and the crash must turn both to
    // "warn". If one were missed, a lookup by that key would still answer "ok".
    f.stores.stability.file().replaceWithText ("<PLUGIN_STABILITY>\n<ENTRY key=\"" + keptIdentifier + "\" state=\"ok\" reason=\"\"/>\n"
                                               "<ENTRY key=\"" + kept.getFullPathName() + "\" state=\"ok\" reason=\"\"/>\n</PLUGIN_STABILITY>\n");
    // The host flags already hold the scan flags: no seeding.
    PluginHostFlags stored;
    // Only the instrument flag is set. Seeding would work the flags out from the lists again, so
    // an effects flag that is still false at the end agrees with the stored value being kept.
    stored.pluginScanLastIncludedInstruments = true;
    ASSERT_TRUE (savePluginHostFlags (f.stores.hostFlagsFile, stored, {}));

    const auto state = f.load();
    EXPECT_EQ (f.stores.quarantine.quarantineEntries, juce::StringArray ({ synth.getFullPathName() + " | chosen by user" }));
    EXPECT_FALSE (f.stores.quarantine.file().loadFileAsString().contains ("TIMEOUT"));
    EXPECT_FALSE (f.folder.getChildFile ("plugin-scan-state.txt").exists());
    EXPECT_EQ (namesInOrder (f.instruments), juce::StringArray ({ "Kept" }));
    // The cache on disk must match the cleaned list, or the removed entries would be back at the
    // next start.
    juce::KnownPluginList reread;
    loadPluginListCache (f.stores.instrumentCacheFile, reread);
    EXPECT_EQ (namesInOrder (reread), juce::StringArray ({ "Kept" }));
    EXPECT_EQ (state.statusText, "Recovered from previous plugin crash: Kept.vst3. Marked as warn.");
    EXPECT_EQ (f.stores.stability.getPluginStabilityState (plugin ("Kept", kept.getFullPathName())), "warn");
    EXPECT_EQ (f.stores.stability.pluginStabilityStates.getValue (keptIdentifier, {}), "warn");
    // The marker is used up by the recovery; if it stayed, the next start would report the same
    // crash again.
    EXPECT_FALSE (f.stores.crashRecoveryMarker.file().exists());
    EXPECT_TRUE (f.flags.pluginScanLastIncludedInstruments);
    EXPECT_FALSE (f.flags.pluginScanLastIncludedFx);
}
