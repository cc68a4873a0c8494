/*
 * Checks where the stores keep their files and what a failed save leaves behind. The first test
 * blocks the data folder with a plain file and collects the lines of all stores through one
 * callback. The other two put short earlier files in place and then run larger saves under a file
 * size limit in a child, which can report back through log text alone. Afterwards the parent
 * checks that no save claimed success, that the log names the full path of each file, and that the
 * earlier contents are unchanged. In the last test the lines pass through PluginHostLog into a
 * file of its own.
 */
#include "autosampler/pluginknowledge/PluginStores.h"
#include "autosampler/pluginknowledge/PluginHostLog.h"

#include "settings/AppSettings.h"
#include "StoreTestSupport.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST (PluginStores, LiveInTheDataFolderAndShareOneLog)
{
    // These stores point at the real data folder, so the test just compares paths and calls no
    // load or save on them.
    const PluginStores defaults;
    EXPECT_EQ (defaults.folder, getAppDataDirectory());
    EXPECT_EQ (defaults.quarantine.file(), getAppDataDirectory().getChildFile ("plugin-quarantine.txt"));
    EXPECT_EQ (defaults.fxCacheFile, getAppDataDirectory().getChildFile ("plugin-fx-cache.xml"));

    // A folder that cannot be created (a file stands in its way): each store
    // says so through the shared log and keeps its state.
    const auto blocker = testing_support::makeTempFolder ("stores").getChildFile ("Brindlex");
    // With a plain file at this path, no folder can be made there and none of the store files
    // below it can be opened for writing.
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    juce::StringArray lines;
    // The callback holds `lines` by reference, so `lines` is declared first and outlives the
    // stores.
    PluginStores stores (blocker, [&lines] (const juce::String& line) { lines.add (line); });
    stores.quarantine.quarantineEntries.add ("/p/A.vst3");
    EXPECT_FALSE (stores.quarantine.savePluginQuarantineList());
    EXPECT_FALSE (stores.stability.savePluginStabilityStore());
    // Loading can fail on a write too: without a file, the list's defaults are to be saved. The
    // default entry still has to be in memory, as checked two lines down.
    EXPECT_FALSE (stores.isolatedHosts.loadIsolatedHostList());
    EXPECT_FALSE (savePluginHostFlags (stores.hostFlagsFile, {}, stores.log));
    EXPECT_EQ (stores.isolatedHosts.isolatedHostPlugins, juce::StringArray ("Modular|Softube"));
    // Four failing calls, four lines: a store that logs twice or stays silent breaks the count.
    ASSERT_EQ (lines.size(), 4) << lines.joinIntoString ("\n");
    for (const auto* name : { "plugin-quarantine.txt", "plugin-stability.xml", "plugin-isolated-host-list.txt", "plugin-host-flags.xml" })
        EXPECT_TRUE (lines.joinIntoString ("\n").contains (blocker.getChildFile (name).getFullPathName())) << name;
    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
}

TEST (PluginStores, FailedWritesOfTheLoadStoresKeepTheOldFilesAndAreLogged)
{
    const auto folder = testing_support::makeTempFolder ("stores-fail");
    // Used for the file locations alone; the child builds its own stores on the same folder.
    const PluginStores paths (folder, {});
    const auto markerFile = paths.crashRecoveryMarker.file();
    const auto preferencesFile = paths.formatPreferences.file();
    const auto sizesFile = paths.uiSizes.file();
    const auto allowListFile = paths.nativeUiAllowListFile;
    EXPECT_EQ (markerFile.getFileName(), "plugin-runtime-state.txt");
    EXPECT_EQ (preferencesFile.getFileName(), "plugin-format-preferences.xml");
    EXPECT_EQ (sizesFile.getFileName(), "plugin-ui-sizes.xml");

    // All of these texts fit within the 80 bytes allowed later. The allow list holds just a
    // comment, so loading it makes the store try to add its defaults.
    const std::pair<juce::File, const char*> earlier[] = {
        { markerFile, "/p/Earlier.vst3" },
        { preferencesFile, "<PLUGIN_FORMAT_PREFERENCES/>" },
        { sizesFile, "<PLUGIN_UI_SIZES/>" },
        { allowListFile, "# only my notes\n" },
    };
    // The null line-ending argument keeps the text as given, so it can be compared unchanged at
    // the end.
    for (const auto& [file, text] : earlier)
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));

    // Checks inside the child can't fail the parent's test, so the lambda logs a phrase for each
    // wrong outcome and the parent searches the returned text for it.
    const auto log = store_test::logOfSavesOverFileSizeLimit (80, [&] (const PluginStoreLog& childLog)
    {
        PluginStores stores (folder, childLog);
        // The path alone has 87 characters, which is already over the limit of 80. No result is
        // taken here, so the failure must appear in the log.
        stores.crashRecoveryMarker.markPluginLoadInProgress (
            store_test::describedPlugin ("Synth", "/Library/Audio/Plug-Ins/VST3/A Synth With A Rather Long Bundle Name Past The Limit.vst3"));
        if (stores.formatPreferences.rememberLoadedFormat (store_test::describedPlugin ("A synth", "/p/a.vst3")))
            childLog ("preferences save reported success");
        if (stores.uiSizes.savePluginUiSize (true, "VST3-A synth", { 1, 2, 3, 4 }))
            childLog ("sizes save reported success");
        // The two defaults must be in the returned list even though they could not be written to
        // the file.
        if (loadNativeUiAllowList (stores.nativeUiAllowListFile, stores.log).size() != 2)
            childLog ("allow list lost its defaults");
    });
    EXPECT_FALSE (log.contains ("child:") || log.contains ("reported success") || log.contains ("lost")) << log;
    for (const auto& [file, text] : earlier)
    {
        EXPECT_TRUE (log.contains ("Could not save " + file.getFullPathName())) << log;
        EXPECT_EQ (file.loadFileAsString(), text);
    }
    // The four earlier files and nothing else: no partly written file stays beside them.
    EXPECT_EQ (testing_support::namesIn (folder).size(), 4);
}

TEST (PluginStores, FailedWritesReachTheHostDiagnosticsLog)
{
    // The stores' folder and the log's folder; every store write outgrows the
    // child's file size limit, the log's few lines stay far below it.
    const auto folder = testing_support::makeTempFolder ("stores-full");
    // Kept in a second folder so that the log is not counted among the stores' files at the end.
    const auto logFile = testing_support::makeTempFolder ("stores-log").getChildFile ("plugin-host-diagnostics.log");
    const auto quarantineFile = folder.getChildFile ("plugin-quarantine.txt");
    const auto stabilityFile = folder.getChildFile ("plugin-stability.xml");
    const auto listFile = folder.getChildFile ("plugin-isolated-host-list.txt");
    const std::string nearlyFullList = "# Plugins that should run in isolated host (one per line)\n" + std::string (930, 'x') + "\n";
    for (const auto& [file, text] : { std::pair { quarantineFile, std::string ("/p/Old.vst3") },
                                      std::pair { stabilityFile, std::string ("earlier store") },
                                      std::pair { listFile, nearlyFullList } })
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

    const auto childLog = store_test::logOfSavesOverFileSizeLimit (1000, [&] (const PluginStoreLog&)
    {
        // Declared before the stores, so it is destroyed after them and their log callback stays
        // usable. The child's own log is ignored here and must come back empty.
        PluginHostLog hostLog (logFile, {});
        PluginStores stores (folder, hostLog.storeLog());
        // Each path has at least 41 characters, so 100 of them come to more than 4000 and the 50
        // below to more than 2000.
        for (int i = 0; i < 100; ++i)
            stores.quarantine.quarantineEntries.add ("/Library/Audio/Plug-Ins/VST3/Plugin" + juce::String (i) + ".vst3");
        for (int i = 0; i < 50; ++i)
            stores.stability.pluginStabilityStates.set ("/Library/Audio/Plug-Ins/VST3/Plugin" + juce::String (i) + ".vst3", "ok");
        // A save that returned true would skip the ones after it. With all three failing as
        // expected, all three run, and the path checks below need a line from each.
        if (stores.quarantine.savePluginQuarantineList() || stores.stability.savePluginStabilityStore()
            || stores.isolatedHosts.addToIsolatedHostList ("A longer entry|Maker"))
            hostLog.appendPluginHostDiagnostics ("a save reported success");
    });
    EXPECT_EQ (childLog, "");

    const auto log = logFile.loadFileAsString();
    EXPECT_FALSE (log.contains ("reported success")) << log;
    for (const auto& file : { quarantineFile, stabilityFile, listFile })
        EXPECT_TRUE (log.contains (file.getFullPathName())) << log;
    // Removing a CR LF takes two characters, so the lengths must differ by twice the number of
    // lines: "a\r\nb\r\n" has 6 = 2 + 2 * 2. A line ending in a bare LF breaks the sum. trimEnd
    // keeps the last line end from counting as another line.
    EXPECT_EQ (log.length(), log.replace ("\r\n", "").length() + 2 * juce::StringArray::fromLines (log.trimEnd()).size())
        << "every line ends in CR LF";
    EXPECT_EQ (quarantineFile.loadFileAsString(), "/p/Old.vst3");
    EXPECT_EQ (stabilityFile.loadFileAsString(), "earlier store");
    EXPECT_EQ (listFile.loadFileAsString().toStdString(), nearlyFullList);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 3);
}
