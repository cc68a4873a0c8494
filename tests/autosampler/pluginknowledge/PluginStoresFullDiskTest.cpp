// Every file the plug-in stores write, on a full and on a read-only disk: the
// write is reported as failed (in the log), the earlier file stays byte for
// byte and nothing is left beside it.
#include "autosampler/pluginknowledge/PluginLoadPolicy.h"
#include "autosampler/pluginknowledge/PluginQuarantineActions.h"
#include "autosampler/pluginknowledge/PluginScanResults.h"
#include "autosampler/pluginknowledge/PluginStores.h"
#include "StoreTestSupport.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// One row of the table that the test runs three times: round 0 writes the earlier files while
// there is room, round 1 tries to replace them on the full disk and again on the read-only one.
struct StoreWrite
{
    // Plain file name inside the stores' folder. The test uses it to find the bytes to compare and
    // to look up the full path in the log, so it must match the file that `write` touches.
    const char* file;
    // Writes the store's next version, with `round` making it differ; false
    // when the writer said it failed (writers without a result give true).
    std::function<bool (PluginStores&, int round)> write;
};

// The round goes into both name and path, so round 0 gives /p/Synth0.vst3 and round 1 gives
// /p/Synth1.vst3: a different plug-in, not a new state of the same one.
juce::PluginDescription pluginOfRound (int round)
{
    // Long names, so each version outgrows the room a full disk has left.
    return store_test::describedPlugin ("Synth " + juce::String::repeatedString ("x", 300) + juce::String (round),
                                        "/p/Synth" + juce::String (round) + ".vst3");
}

std::vector<StoreWrite> storeWrites()
{
    // The lambdas capture nothing and take the stores as an argument, so one table serves the
    // healthy stores and later the fresh ones of both attempts.
    return {
        { "plugin-stability.xml", [] (PluginStores& s, int r) { return s.stability.recordPluginStabilityOutcome (pluginOfRound (r), "ok", {}); } },
        { "plugin-host-flags.xml", [] (PluginStores& s, int r)
          {
              PluginHostFlags flags;
              // Off in round 0 and on in round 1, so the second save has something to change.
              flags.scanPluginFilterVst2 = r % 2 == 1;
              return savePluginHostFlags (s.hostFlagsFile, flags, s.log);
          } },
        { "plugin-cache.xml", [] (PluginStores& s, int r)
          {
              juce::KnownPluginList list;
              // Round r lists r + 1 plug-ins: one in round 0, two in round 1.
              for (int i = 0; i <= r; ++i)
                  list.addType (pluginOfRound (i));
              return savePluginListCache (s.instrumentCacheFile, list, s.log);
          } },
        { "plugin-fx-cache.xml", [] (PluginStores& s, int r)
          {
              juce::KnownPluginList list;
              for (int i = 0; i <= r; ++i)
                  list.addType (pluginOfRound (i));
              return savePluginListCache (s.fxCacheFile, list, s.log);
          } },
        { "plugin-format-preferences.xml", [] (PluginStores& s, int r) { return s.formatPreferences.rememberLoadedFormat (pluginOfRound (r)); } },
        { "plugin-ui-sizes.xml", [] (PluginStores& s, int r)
          { return s.uiSizes.savePluginUiSize (true, pluginOfRound (r).name, { r, r, 300, 200 }); } },
        { "plugin-quarantine-descriptions.xml", [] (PluginStores& s, int r)
          { return addQuarantinedDescriptions (s.folder.getChildFile ("plugin-quarantine-descriptions.xml"), { pluginOfRound (r) }, s.log); } },
        { "plugin-quarantine.txt", [] (PluginStores& s, int r)
          {
              s.quarantine.quarantineEntries.add (pluginOfRound (r).fileOrIdentifier + " | " + pluginOfRound (r).name);
              return s.quarantine.savePluginQuarantineList();
          } },
        { "plugin-isolated-host-list.txt", [] (PluginStores& s, int r) { return s.isolatedHosts.addToIsolatedHostList (pluginOfRound (r).name); } },
        { "plugin-scan-failures.txt", [] (PluginStores& s, int r)
          {
              const auto file = s.folder.getChildFile ("plugin-scan-failures.txt");
              // Round 1 depends on the file from round 0, since it removes the Gone line from it.
              // The Kept line carries the long name, so even the shortened list needs real room.
              if (r == 0)
                  return writeListFile (file, { "/p/Gone.vst3|x", "/p/Kept.vst3|" + pluginOfRound (r).name }, s.log);
              return removePathFromListFile (file, "/p/Gone.vst3", s.log);
          } },
        { "plugin-native-ui-allow-list.txt", [] (PluginStores& s, int r)
          {
              // Only a list without entries is written: it gains the defaults.
              if (r == 0)
                  return writeListFile (s.nativeUiAllowListFile, { "# " + pluginOfRound (r).name }, s.log);
              // The call gives back the list, not the outcome of the write, so this row returns
              // true and a failure can show in the log alone.
              loadNativeUiAllowList (s.nativeUiAllowListFile, s.log);
              return true;
          } },
        { "plugin-runtime-state.txt", [] (PluginStores& s, int r)
          {
              // No result is taken from the marker either; the log has to tell.
              s.crashRecoveryMarker.markPluginLoadInProgress (pluginOfRound (r));
              return true;
          } },
    };
}
} // namespace

TEST (PluginStoresFullDisk, EveryStoreWriteFailsCleanlyOnAFullOrReadOnlyDisk)
{
    // Small enough to be filled quickly. Where such a disk can't be mounted the test is skipped,
    // not failed.
    testing_support::SmallDisk disk ("stores-disk", 512 * 1024);
    if (! disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    const auto folder = disk.folder();
    const auto writes = storeWrites();

    {
        // These stores get an empty log callback and are gone before the files are read back. Rows
        // that return true regardless are covered by the check for non-empty files below.
        PluginStores stores (folder, {});
        for (const auto& w : writes)
            ASSERT_TRUE (w.write (stores, 0)) << w.file;
    }
    std::map<juce::String, std::string> before;
    for (const auto& w : writes)
    {
        before[w.file] = store_test::bytesOf (folder.getChildFile (w.file));
        ASSERT_FALSE (before[w.file].empty()) << w.file;
    }
    const auto names = testing_support::namesIn (folder);

    // The parameter hides the SmallDisk of the same name; in here `disk` is just the label shown
    // in failure messages.
    const auto attempt = [&] (const char* disk, const juce::StringArray& expectedNames)
    {
        SCOPED_TRACE (disk);
        juce::StringArray log;
        // New stores for each attempt, so nothing from round 0 is in memory unless a writer reads
        // it from disk.
        PluginStores stores (folder, [&log] (const juce::String& line) { log.add (line); });
        for (const auto& w : writes)
        {
            SCOPED_TRACE (w.file);
            // Cleared per row, so a line about one store can't stand in for a silent failure of
            // the next.
            log.clear();
            const bool reported = w.write (stores, 1);
            // Either signal will do: a false result or a log line. For rows that return true
            // regardless, this comes down to the log having a line.
            EXPECT_FALSE (reported && log.isEmpty()) << "a failed write was reported as success";
            EXPECT_TRUE (log.joinIntoString ("\n").contains (folder.getChildFile (w.file).getFullPathName()))
                << log.joinIntoString ("\n");
            EXPECT_TRUE (store_test::bytesOf (folder.getChildFile (w.file)) == before[w.file]);
        }
        // Compared once after all rows, so a temporary file left by any of them shows up as an
        // extra name.
        EXPECT_EQ (testing_support::namesIn (folder), expectedNames);
    };

    disk.fill();
    // fill() leaves filler.bin in the same folder, so it belongs to the expected names. The list
    // is sorted again because comparing string arrays depends on order.
    auto withFiller = names;
    withFiller.add ("filler.bin");
    withFiller.sort (false);
    attempt ("full", withFiller);

    // The filler has to go while the disk can still be written. It also gives the space back, so
    // the second attempt fails for being read-only and not for lack of room.
    ASSERT_TRUE (folder.getChildFile ("filler.bin").deleteFile());
    ASSERT_TRUE (disk.setReadOnly (true));
    attempt ("read-only", names);
    ASSERT_TRUE (disk.setReadOnly (false));
}
