// Several instances may run on one data folder. Each saves the stores it
// holds; neither may undo the other's entries.
#include "autosampler/pluginknowledge/PluginLoadPolicy.h"
#include "autosampler/pluginknowledge/PluginQuarantineActions.h"
#include "autosampler/pluginknowledge/PluginStores.h"
#include "autosampler/pluginknowledge/PluginStoreSync.h"
#include "StoreTestSupport.h"
#include "support/ChildProcess.h"
#include "support/OutsidePrograms.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <spawn.h>
#include <thread>
#include <sys/wait.h>

// POSIX leaves it to the program to declare this variable; it hands the test's own environment to
// the spawned process.
extern char** environ;

namespace
{
// The key is used as the name as well, so a pair is enough to build an entry.
StoreEntries entries (std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    StoreEntries list;
    for (const auto& [key, text] : pairs)
        list.push_back ({ key, key, text });
    return list;
}

// Turns a list into one line such as "a=1 b=2", so a failed comparison prints readable text and a
// wrong order counts as a difference.
juce::String describeInPluginStoresTwoInstances (const StoreEntries& list)
{
    juce::StringArray parts;
    for (const auto& e : list)
        parts.add (e.name + "=" + e.text);
    return parts.joinIntoString (" ");
}

// Starts the saver program on `folder` without waiting for it. Gives its process id, or -1 when
// the start is not permitted or fails; a caller must check this before passing it to exitOf.
pid_t startStoreSaver (const juce::File& folder, const char* tag, int count)
{
    const std::string program = BRINDLEX_STORE_SAVER;
    const std::string path = folder.getFullPathName().toStdString();
    const std::string times = std::to_string (count);
    // posix_spawn wants an array of non-const pointers closed by a null. The strings above are
    // named locals because the pointers must stay valid until the call returns.
    char* argv[] = { const_cast<char*> (program.c_str()), const_cast<char*> (path.c_str()), const_cast<char*> (tag),
                     const_cast<char*> (times.c_str()), nullptr };
    if (! testing_support::mayStart (std::vector<std::string> { program }))
        return -1;
    pid_t pid = -1;
    // posix_spawn returns 0 on success and an error number otherwise; the id is meaningful just in
    // the first case.
    return ::posix_spawn (&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

// Blocks until the process has ended. A process ended by a signal gives 128 plus the signal's
// number, for example 137 for signal 9, so it can't pass for exit code 0. `pid` must be a real id:
// waitpid takes -1 to mean any child.
int exitOf (pid_t pid)
{
    int status = 0;
    ::waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}
} // namespace

// Three-way merge: `base` is the state last known to both sides, `ours` the one in memory and
// `disk` what the file holds now. A side that differs from `base` has made a change, and that
// change is carried over.
TEST (PluginStoreMerge, KeepsTheOtherInstancesChangesAndOurOwn)
{
    const struct
    {
        const char* name;
        // An entry missing from `ours` counts as removed by us if `base` has it and the disk still
        // holds it unchanged; once the other side has given it a new text, that text stays. With
        // an empty `base` nothing can count as removed, so z=0 survives in the last case. Entries
        // found on the disk alone follow after ours.
        StoreEntries base, ours, disk, merged;
    } cases[] = {
        { "both added", entries ({ { "a", "1" } }), entries ({ { "a", "1" }, { "b", "2" } }), entries ({ { "a", "1" }, { "c", "3" } }),
          entries ({ { "a", "1" }, { "b", "2" }, { "c", "3" } }) },
        { "ours changed", entries ({ { "a", "1" } }), entries ({ { "a", "9" } }), entries ({ { "a", "1" } }), entries ({ { "a", "9" } }) },
        { "theirs changed", entries ({ { "a", "1" } }), entries ({ { "a", "1" } }), entries ({ { "a", "5" } }), entries ({ { "a", "5" } }) },
        { "both changed: ours wins", entries ({ { "a", "1" } }), entries ({ { "a", "9" } }), entries ({ { "a", "5" } }),
          entries ({ { "a", "9" } }) },
        { "ours removed", entries ({ { "a", "1" }, { "b", "2" } }), entries ({ { "b", "2" } }), entries ({ { "a", "1" }, { "b", "2" } }),
          entries ({ { "b", "2" } }) },
        { "theirs removed", entries ({ { "a", "1" }, { "b", "2" } }), entries ({ { "a", "1" }, { "b", "2" } }),
          entries ({ { "b", "2" } }), entries ({ { "b", "2" } }) },
        { "ours removed what theirs changed", entries ({ { "a", "1" } }), entries ({}), entries ({ { "a", "5" } }),
          entries ({ { "a", "5" } }) },
        { "never read: the disk's others stay", entries ({}), entries ({ { "a", "9" } }), entries ({ { "a", "1" }, { "z", "0" } }),
          entries ({ { "a", "9" }, { "z", "0" } }) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (describeInPluginStoresTwoInstances (mergeStoreEntries (c.base, c.ours, c.disk)), describeInPluginStoresTwoInstances (c.merged)) << c.name;
}

TEST (PluginStoresTwoInstances, AnotherInstancesSavesBetweenOursAreKept)
{
    // The other instance is a forked child with stores of its own; this one
    // read the folder before it ran.
    const auto folder = testing_support::makeTempFolder ("two-instances");
    PluginStores ours (folder, {});
    // Reading before the child runs fixes what this instance knows of the folder: nothing yet.
    // Whatever the child adds later is therefore unknown to it.
    ours.stability.loadPluginStabilityStore();
    ours.quarantine.loadPluginQuarantineList();
    // The one quarantine entry both instances will know, which makes its later removal by this one
    // recognisable as such.
    ours.quarantine.quarantineEntries = { "/p/Shared.vst3 | both" };
    ASSERT_TRUE (ours.quarantine.savePluginQuarantineList());
    ours.stability.recordPluginStabilityOutcome (store_test::describedPlugin ("Shared", "/p/Shared.vst3"), "ok", {});
    juce::KnownPluginList instruments;
    instruments.addType (store_test::describedPlugin ("Shared", "/p/Shared.vst3"));
    ASSERT_TRUE (savePluginListCache (ours.instrumentCacheFile, instruments, {}));

    // The limit of 1 << 30 bytes is far beyond what these saves write. The helper serves here to
    // run the block in a child and bring back its log, where a failed save would leave a line.
    const auto log = store_test::logOfSavesOverFileSizeLimit (1 << 30, [&folder] (const PluginStoreLog& childLog)
    {
        PluginStores theirs (folder, childLog);
        // The child loads first, so the shared entry is part of its starting point and its save
        // adds to the file.
        theirs.stability.loadPluginStabilityStore();
        theirs.stability.recordPluginStabilityOutcome (store_test::describedPlugin ("Theirs", "/p/Theirs.vst3"), "warn", "x");
        theirs.quarantine.loadPluginQuarantineList();
        theirs.quarantine.quarantineEntries.add ("/p/Theirs.vst3 | theirs");
        theirs.quarantine.savePluginQuarantineList();
        juce::KnownPluginList list;
        loadPluginListCache (theirs.instrumentCacheFile, list, childLog);
        list.addType (store_test::describedPlugin ("Theirs", "/p/Theirs.vst3"));
        savePluginListCache (theirs.instrumentCacheFile, list, childLog);
    });
    // If a save had failed in the child, the checks below would blame the merge for entries that
    // were never written.
    ASSERT_EQ (log, "");

    // Ours add, and take the shared entry out of the quarantine.
    ours.stability.recordPluginStabilityOutcome (store_test::describedPlugin ("Ours", "/p/Ours.vst3"), "ok", {});
    // The assignment drops Shared and never mentions Theirs. Shared was in this instance's last
    // save, so it is a removal; Theirs was not, so it has to stay. From Shared and Theirs on disk
    // the save must therefore make Ours and Theirs.
    ours.quarantine.quarantineEntries = { "/p/Ours.vst3 | ours" };
    ASSERT_TRUE (ours.quarantine.savePluginQuarantineList());
    // This list holds Shared and Ours and was never reloaded, so the child's plug-in can reach the
    // final file just by the merge.
    instruments.addType (store_test::describedPlugin ("Ours", "/p/Ours.vst3"));
    ASSERT_TRUE (savePluginListCache (ours.instrumentCacheFile, instruments, {}));

    // New stores, so the checks see what is on disk and not what `ours` has in memory.
    PluginStores reread (folder, {});
    reread.stability.loadPluginStabilityStore();
    for (const auto* key : { "/p/Shared.vst3", "/p/Theirs.vst3", "/p/Ours.vst3" })
        EXPECT_TRUE (reread.stability.pluginStabilityStates.containsKey (key)) << key;
    // The value matters too: keeping the key but losing the child's outcome would be a lost
    // change.
    EXPECT_EQ (reread.stability.pluginStabilityStates["/p/Theirs.vst3"], "warn");
    EXPECT_EQ (readListFileLines (reread.quarantine.file()), juce::StringArray ({ "/p/Ours.vst3 | ours", "/p/Theirs.vst3 | theirs" }));
    juce::KnownPluginList cached;
    loadPluginListCache (reread.instrumentCacheFile, cached);
    // Shared, Theirs and Ours, with no duplicate of Shared although both instances saved it.
    EXPECT_EQ (cached.getNumTypes(), 3);
}

// A file that is gone or can't be parsed must not be merged as an empty store. A and B are in the
// last saved state, so by the merge rule their absence on disk would count as a removal by another
// instance, and just C would be left.
TEST (PluginStoresTwoInstances, AStoreGoneOrDamagedWhileRunningIsWrittenWhole)
{
    const auto folder = testing_support::makeTempFolder ("store-gone");
    PluginStores stores (folder, {});
    stores.stability.loadPluginStabilityStore();
    stores.quarantine.loadPluginQuarantineList();
    for (const auto* name : { "A", "B" })
        stores.stability.recordPluginStabilityOutcome (store_test::describedPlugin (name, "/p/" + juce::String (name) + ".vst3"), "ok", {});
    stores.quarantine.quarantineEntries = { "/p/A.vst3 | a", "/p/B.vst3 | b" };
    ASSERT_TRUE (stores.quarantine.savePluginQuarantineList());

    // Removed by hand, or damaged, between two saves: nothing there is taken
    // for a removal of ours (the damaged file is kept beside).
    ASSERT_TRUE (stores.quarantine.file().deleteFile());
    // The text after the root element makes this invalid XML. It names A alone, so reading it as
    // valid would look like a removal of B. The escaped question mark keeps the compiler from
    // seeing a trigraph; the file gets plain question marks.
    ASSERT_TRUE (stores.stability.file().replaceWithText ("<PLUGIN_STABILITY><ENTRY key=\"/p/A.vst3\"/><?\?>x"));
    stores.stability.recordPluginStabilityOutcome (store_test::describedPlugin ("C", "/p/C.vst3"), "ok", {});
    stores.quarantine.quarantineEntries.add ("/p/C.vst3 | c");
    ASSERT_TRUE (stores.quarantine.savePluginQuarantineList());

    PluginStores reread (folder, {});
    reread.stability.loadPluginStabilityStore();
    for (const auto* key : { "/p/A.vst3", "/p/B.vst3", "/p/C.vst3" })
        EXPECT_TRUE (reread.stability.pluginStabilityStates.containsKey (key)) << key;
    EXPECT_EQ (readListFileLines (reread.quarantine.file()).size(), 3);
    // The damaged text is moved aside under this name before the store is written anew.
    EXPECT_TRUE (folder.getChildFile ("plugin-stability.xml.bak").existsAsFile());
}

// Two real processes save to one folder at the same time, then the test looks for each entry of
// both. An entry is lost if one process reads a file, the other writes it, and the first then
// writes back its older view.
TEST (PluginStoresTwoInstances, TwoRunningInstancesSavingEachStoreFortyTimesKeepEveryEntry)
{
    const auto folder = testing_support::makeTempFolder ("two-savers");
    constexpr int count = 40;
    // Lines of a scan-failures file that each instance removes its own of.
    juce::StringArray failures { "/p/Kept.vst3|no-types-found" };
    // Makes 80 lines, 40 per instance, next to the one that must remain. The file has to exist
    // before the savers start, as they take lines out of it.
    for (const auto* tag : { "A", "B" })
        for (int i = 0; i < count; ++i)
            failures.add ("/p/" + juce::String (tag) + "-" + juce::String (i) + ".vst3|sandbox-timeout");
    ASSERT_TRUE (writeListFile (folder.getChildFile ("plugin-scan-failures.txt"), failures, {}));

    // Both are started before either is waited for; otherwise they would run one after the other
    // and never compete for a file.
    const auto a = startStoreSaver (folder, "A", count);
    const auto b = startStoreSaver (folder, "B", count);
    // Ends the test before exitOf could be handed -1.
    ASSERT_GT (a, 0);
    ASSERT_GT (b, 0);
    // Both must have ended before the stores are read, or entries still to come would count as
    // missing.
    EXPECT_EQ (exitOf (a), 0);
    EXPECT_EQ (exitOf (b), 0);

    PluginStores stores (folder, {});
    stores.stability.loadPluginStabilityStore();
    stores.formatPreferences.loadPluginFormatPreferences();
    stores.quarantine.loadPluginQuarantineList();
    stores.isolatedHosts.loadIsolatedHostList();
    juce::KnownPluginList instruments, effects;
    loadPluginListCache (stores.instrumentCacheFile, instruments);
    loadPluginListCache (stores.fxCacheFile, effects);
    const auto quarantine = stores.quarantine.quarantineEntries.joinIntoString ("\n");
    const auto descriptions = folder.getChildFile ("plugin-quarantine-descriptions.xml");

    // Counts lost entries over all stores, to stop a run with many losses from flooding the
    // output.
    int missing = 0;
    for (const auto* tag : { "A", "B" })
    {
        for (int i = 0; i < count; ++i)
        {
            // Must match the names the saver program gives its plug-ins: tag A and number 7 make
            // A-7 and /p/A-7.vst3.
            const auto name = juce::String (tag) + "-" + juce::String (i);
            const auto path = "/p/" + name + ".vst3";
            // ADD_FAILURE doesn't end the test, so the other stores are still checked for the same
            // plug-in.
            const auto lost = [&missing, &name] (const char* store)
            {
                ADD_FAILURE() << name << " is missing from " << store;
                ++missing;
            };
            // The empty default differs from "ok", so a missing entry and a wrong outcome are both
            // caught.
            if (stores.stability.pluginStabilityStates.getValue (path, {}) != "ok")
                lost ("the stability store");
            // The preferences are keyed by the name in lower case, so A-7 is looked up as a-7.
            if (! stores.formatPreferences.pluginFormatPreferences.containsKey (name.toLowerCase()))
                lost ("the format preferences");
            // The numbers depend on i, so for 7 the size must be (7, 7, 307, 207); an entry that
            // took over another's rectangle fails as well.
            if (stores.uiSizes.loadPluginUiSizes (true, "VST3-" + name) != juce::Rectangle<int> (i, i, 300 + i, 200 + i))
                lost ("the window sizes");
            // The search is for part of the joined text, but the .vst3 after the number keeps A-1
            // from matching A-10.
            if (! quarantine.contains (path + " | " + tag))
                lost ("the quarantine list");
            if (! findQuarantinedDescription (descriptions, path).has_value())
                lost ("the quarantine descriptions");
            if (! stores.isolatedHosts.isolatedHostPlugins.contains (name + "|" + tag))
                lost ("the isolated-host list");
            // Searches by path, since two entries in a cache may differ in other fields.
            const auto listed = [&path] (const juce::KnownPluginList& list)
            {
                for (const auto& d : list.getTypes())
                    if (d.fileOrIdentifier == path)
                        return true;
                return false;
            };
            if (! listed (instruments))
                lost ("the instrument cache");
            if (! listed (effects))
                lost ("the effect cache");
            // Looked at after all eight stores of a plug-in, so at most 28 failures are printed
            // before the test gives up, skipping the checks below too.
            if (missing > 20)
                return;
        }
    }
    // Both instances removed their own 40 lines; a line that comes back would show that one of
    // them wrote an older copy.
    EXPECT_EQ (readListFileLines (folder.getChildFile ("plugin-scan-failures.txt")),
               juce::StringArray ("/p/Kept.vst3|no-types-found"));
    // Both started on a folder without the user lists: their defaults once.
    const auto isolatedText = stores.isolatedHosts.file().loadFileAsString();
    // Equal first and last positions mean that no second copy of the entry was added; the next
    // check does the same for the header.
    EXPECT_EQ (isolatedText.indexOf ("Modular|Softube"), isolatedText.lastIndexOf ("Modular|Softube"));
    EXPECT_EQ (isolatedText.indexOf ("# Plugins"), isolatedText.lastIndexOf ("# Plugins"));
    EXPECT_EQ (readUserListEntries (stores.nativeUiAllowListFile), juce::StringArray ({ "MiniFreak|Arturia", "Vital|" }));
    // Each instance turns on a different switch in the same file. Had either written all flags
    // from its own memory, the other's switch would be off again.
    PluginHostFlags flags;
    readPluginHostFlags (stores.hostFlagsFile, flags);
    EXPECT_TRUE (flags.scanPluginFilterVst2) << "instance A's switch";
    EXPECT_TRUE (flags.minimalAuHostUiForAll) << "instance B's switch";
    // The saves of both have to leave well-formed XML, whichever came last.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.xml"))
        EXPECT_EQ (store_test::xmllintErrors (file), "") << file.getFileName();
    // A store that can't be parsed is kept as a .bak file, so one here would mean that a saver had
    // come upon a half-written file of the other.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.bak").size(), 0);
}

// Starts at the same moment on a fresh data folder, each reading the lists a
// start reads (threads that wait for each other, so that every one reads
// before any has written): each list holds its default block once.
TEST (PluginStoresTwoInstances, FirstStartsAtOnceWriteEachListsDefaultsOnce)
{
    constexpr int starts = 4;
    // Which thread gets to write first is up to the scheduler, so the race is tried 25 times, each
    // in a new folder because the defaults are due just on a first start.
    for (int round = 0; round < 25; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const auto folder = testing_support::makeTempFolder ("first-starts");
        // Acts as a starting gate: each thread counts it down once its stores exist and goes on
        // when it reaches 0, so no list is loaded until all four are ready.
        std::atomic<int> waiting { starts };
        // Sized before the threads start, so each writes to a slot of its own and the vectors
        // never move; no lock is needed.
        std::vector<juce::StringArray> allowLists (starts), isolated (starts);
        std::vector<std::thread> threads;
        // `i` is captured by value because the loop changes it while threads run. The rest is
        // captured by reference, which holds since all threads are joined within this round.
        for (int i = 0; i < starts; ++i)
            threads.emplace_back ([&, i]
            {
                PluginStores stores (folder, {});
                --waiting;
                while (waiting.load() > 0)
                    std::this_thread::yield();
                allowLists[(size_t) i] = loadNativeUiAllowList (stores.nativeUiAllowListFile, {});
                stores.isolatedHosts.loadIsolatedHostList();
                isolated[(size_t) i] = stores.isolatedHosts.isolatedHostPlugins;
            });
        // Joining makes the threads' results visible here, and a thread that is still joinable
        // when destroyed would end the program.
        for (auto& t : threads)
            t.join();

        // The whole text is compared, so a repeated header, a doubled entry or a block cut short
        // all fail.
        EXPECT_EQ (folder.getChildFile ("plugin-native-ui-allow-list.txt").loadFileAsString(),
                   "# Plugins that should always use native editor UI (one per line)\n"
                   "# Format: Name|Manufacturer (contains match) OR full plugin identifier\n"
                   "MiniFreak|Arturia\nVital|\n");
        EXPECT_EQ (folder.getChildFile ("plugin-isolated-host-list.txt").loadFileAsString(),
                   "# Plugins that should run in isolated host (one per line)\nModular|Softube\n");
        // A start that found the file already written by another must end up with the same
        // defaults in memory as the one that wrote it.
        for (int i = 0; i < starts; ++i)
        {
            EXPECT_EQ (allowLists[(size_t) i], juce::StringArray ({ "MiniFreak|Arturia", "Vital|" }));
            EXPECT_EQ (isolated[(size_t) i], juce::StringArray ("Modular|Softube"));
        }
        // One failing round is enough; the others would just repeat the message.
        if (::testing::Test::HasFailure())
            return;
    }
}
