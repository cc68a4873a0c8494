/*
 * Follows what is remembered about a plug-in between runs, through files in fresh temporary
 * folders. Load times over a limit leave a tag in the stability store, and faster loads take it
 * away again. A marker file names the plug-in being loaded or re-prepared; if the next start still
 * finds it, the plug-in is marked "warn" in the store and the marker is deleted once that mark is
 * saved. A separate XML file keeps the last loaded format for each name. Results are often read
 * back through a second object, which proves that they reached the disk.
 */
#include "autosampler/pluginknowledge/PluginKeys.h"
#include "autosampler/pluginknowledge/PluginLoadHistory.h"

#include "StoreTestSupport.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
juce::PluginDescription makeInPluginLoadHistory (const char* format, const char* name)
{
    return store_test::describedPlugin (name, "/p/x", format);
}
} // namespace

TEST (LoadHistory, SlowLoadTagIsRemovedWhateverItsCase)
{
    struct Case { const char* reason; const char* expected; };
    // Only a whole tag is removed: "history-slow-loads" stays, and so does the tag text inside
    // quotes, because the quoted part is one tag of its own. What remains is joined again with ";
    // ", which also drops empty pieces, so "a;; b" style input comes back tidied.
    const Case cases[] = {
        { "history-crash; HISTORY-Slow-Load;; license-prompt", "history-crash; license-prompt" },
        { "history-slow-load", "" },
        { "", "" },
        { "history-slow-loads; x", "history-slow-loads; x" },
        { " a ;\"b; history-slow-load\"; history-slow-load", "a; \"b; history-slow-load\"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (removeSlowLoadHistoryTag (c.reason), c.expected) << c.reason;
}

TEST (LoadHistory, LoadsOver15000MsAreRememberedAndFasterOnesForgotten)
{
    const auto file = testing_support::makeTempFolder ("slow-load").getChildFile ("plugin-stability.xml");
    const auto synth = store_test::describedPlugin ("Synth", "/p/Synth.vst3");
    const auto id = pluginIdentifierKey (synth);
    PluginStabilityStore stability (file, {});
    // The log callback collects lines by reference, so a test step can clear the list and then see
    // just the lines of the next call.
    juce::StringArray lines;
    const PluginStoreLog diagnostics = [&lines] (const juce::String& line) { lines.add (line); };

    // No start time: nothing happens.
    EXPECT_TRUE (recordLoadDuration (stability, synth, 0, 20000, diagnostics));
    EXPECT_FALSE (file.exists());

    // The two numbers are start and end in milliseconds: 16001 - 1000 = 15001, the first value
    // over the limit.
    EXPECT_TRUE (recordLoadDuration (stability, synth, 1000, 16001, diagnostics));
    EXPECT_EQ (stability.pluginStabilityReasons[id], "history-slow-load");
    // The tag is stored under the file path as well as the identifier. The lower-case path finds
    // it because the map's keys ignore case.
    EXPECT_EQ (stability.pluginStabilityReasons["/p/synth.vst3"], "history-slow-load");
    EXPECT_EQ (lines, juce::StringArray ("loadSelectedPlugin: slow-load history recorded (15001ms)"));
    PluginStabilityStore reread (file, {});
    reread.loadPluginStabilityStore();
    EXPECT_EQ (reread.getPluginStabilityReason (synth), "history-slow-load");

    // Exactly 15000 ms is not slow: the tag goes from both keys, other tags stay.
    stability.pluginStabilityReasons.set (id, "history-crash; History-Slow-Load");
    lines.clear();
    EXPECT_TRUE (recordLoadDuration (stability, synth, 1000, 16000, diagnostics));
    EXPECT_EQ (stability.pluginStabilityReasons[id], "history-crash");
    EXPECT_EQ (stability.pluginStabilityReasons["/p/Synth.vst3"], "");
    EXPECT_EQ (lines, juce::StringArray ("loadSelectedPlugin: removed stale history-slow-load tag (load 15000ms)"));
    reread.loadPluginStabilityStore();
    EXPECT_EQ (reread.pluginStabilityReasons[id], "history-crash");

    // Nothing to remove: no save, no line.
    const auto written = store_test::bytesOf (file);
    // A fixed time in the past is put on the file, so that even a save with identical bytes would
    // be noticed by its new time stamp.
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (1000000000000)));
    lines.clear();
    EXPECT_TRUE (recordLoadDuration (stability, synth, 1000, 2000, diagnostics));
    EXPECT_TRUE (lines.isEmpty());
    EXPECT_EQ (file.getLastModificationTime(), juce::Time (1000000000000));
    EXPECT_EQ (store_test::bytesOf (file), written);
}

TEST (CrashRecoveryMarker, HoldsOneKeyWithoutLineEnd)
{
    const auto folder = testing_support::makeTempFolder ("marker");
    const auto file = folder.getChildFile ("plugin-runtime-state.txt");
    // The marker object is used for several writes in a row. Each write replaces the file's whole
    // content, so the file holds one key at a time.
    CrashRecoveryMarker marker (file, {});

    // The path is trimmed before it is written, and the in-memory key has to equal the file's
    // content.
    marker.markPluginLoadInProgress (store_test::describedPlugin ("Synth", "  /p/Synth.vst3  "));
    EXPECT_EQ (store_test::bytesOf (file), "/p/Synth.vst3");
    EXPECT_EQ (marker.crashRecoveryMarkerKey, "/p/Synth.vst3");

    // No file field: the identifier string names the plug-in.
    const auto au = store_test::describedPlugin ("Pad", "  ", "AudioUnit");
    marker.markPluginLoadInProgress (au);
    EXPECT_EQ (store_test::bytesOf (file), au.createIdentifierString().toStdString());

    // A re-prepare uses the same file with "reprepare|" in front of the key. The prefix is what
    // later tells the two kinds of interrupted work apart.
    marker.markReprepareInProgress (au);
    EXPECT_EQ (store_test::bytesOf (file), "reprepare|" + au.createIdentifierString().toStdString());

    marker.clearPluginLoadInProgress();
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (marker.crashRecoveryMarkerKey, "");
    marker.clearPluginLoadInProgress(); // nothing left to delete
    // An empty folder also shows that writing the marker left no temporary file behind.
    EXPECT_TRUE (testing_support::namesIn (folder).isEmpty());
}

TEST (CrashRecoveryMarker, RepreparedMarkerGoesOnlyForItsPlugin)
{
    const auto file = testing_support::makeTempFolder ("marker-reprepare").getChildFile ("plugin-runtime-state.txt");
    const auto synth = store_test::describedPlugin ("Synth", "/p/Synth.vst3");
    CrashRecoveryMarker marker (file, {});

    struct Case { const char* content; bool removed; };
    // The marker goes when it has the prefix, the bar and this plug-in's key; letter case and
    // outer blanks do not matter. A plain load marker for the same plug-in stays, because
    // finishing a re-prepare says nothing about a load still in progress.
    const Case cases[] = {
        { "reprepare|/p/Synth.vst3", true },
        { "  REPREPARE| /P/SYNTH.VST3 \r\n", true },
        { "reprepare|/p/Other.vst3", false },
        { "/p/Synth.vst3", false },
        { "reprepare /p/Synth.vst3", false },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.content, false, false, nullptr));
        marker.clearReprepareMarker (synth);
        EXPECT_EQ (! file.exists(), c.removed) << c.content;
    }
    // With no marker file, clearing must do nothing, and in particular must not create the file.
    file.deleteFile();
    marker.clearReprepareMarker (synth);
    EXPECT_FALSE (file.exists());
}

TEST (CrashRecoveryMarker, AMarkerFoundAtStartMarksItsPluginWarn)
{
    struct Case { const char* content; const char* key; const char* reason; const char* status; };
    // A null key stands for a marker that names no plug-in, either blank or a prefix with nothing
    // after it. Status texts show the last part of a path, so "/p/Synth.vst3" appears as
    // "Synth.vst3", while an identifier without slashes is shown whole.
    const Case cases[] = {
        { "/p/Synth.vst3", "/p/Synth.vst3", "recovered-after-previous-host-crash",
          "Recovered from previous plugin crash: Synth.vst3. Marked as warn." },
        { "  Reprepare| /p/Synth.vst3 \n", "/p/Synth.vst3", "recovered-after-reprepare-crash",
          "Recovered from previous plugin crash during callback re-prepare: Synth.vst3. Marked as warn." },
        { "AudioUnit-Pad-1-2", "AudioUnit-Pad-1-2", "recovered-after-previous-host-crash",
          "Recovered from previous plugin crash: AudioUnit-Pad-1-2. Marked as warn." },
        { "reprepare|  ", nullptr, nullptr, "" },
        { " \r\n", nullptr, nullptr, "" },
    };
    for (const auto& c : cases)
    {
        const auto folder = testing_support::makeTempFolder ("marker-recover");
        const auto file = folder.getChildFile ("plugin-runtime-state.txt");
        ASSERT_TRUE (file.replaceWithText (c.content, false, false, nullptr));
        PluginStabilityStore stability (folder.getChildFile ("plugin-stability.xml"), {});
        // The store starts with "ok" and two older tags, so the checks below show that recovery
        // replaces the state and the whole reason rather than adding to them.
        stability.pluginStabilityStates.set ("/p/Synth.vst3", "ok");
        stability.pluginStabilityReasons.set ("/p/Synth.vst3", "history-slow-load; license-prompt");

        CrashRecoveryMarker marker (file, {});
        EXPECT_EQ (marker.recoverFromPreviousRun (stability), c.status) << c.content;
        EXPECT_FALSE (file.exists()) << c.content;
        // A marker without a key is still deleted, or it would be looked at again on each start.
        // There is no plug-in to mark, so no store file may appear.
        if (c.key == nullptr)
        {
            EXPECT_FALSE (stability.file().exists()) << c.content;
            continue;
        }
        // A new store reads the file from disk; looking at the first store would also pass if the
        // mark lived in memory alone.
        PluginStabilityStore saved (stability.file(), {});
        saved.loadPluginStabilityStore();
        EXPECT_EQ (saved.pluginStabilityStates[c.key], "warn") << c.content;
        EXPECT_EQ (saved.pluginStabilityReasons[c.key], c.reason) << c.content;
    }

    // No marker, or a folder by its name: nothing is recovered or removed.
    const auto folder = testing_support::makeTempFolder ("marker-none");
    PluginStabilityStore stability (folder.getChildFile ("plugin-stability.xml"), {});
    CrashRecoveryMarker none (folder.getChildFile ("plugin-runtime-state.txt"), {});
    EXPECT_EQ (none.recoverFromPreviousRun (stability), "");
    // A folder now sits where the marker file would be. It must be treated as no marker, and must
    // survive.
    ASSERT_TRUE (none.file().createDirectory());
    EXPECT_EQ (none.recoverFromPreviousRun (stability), "");
    EXPECT_TRUE (none.file().isDirectory());
    EXPECT_FALSE (stability.file().exists());
}

// A mark that could not be saved is not reported as made, and the marker
// stays so that the next start marks the plug-in again.
TEST (CrashRecoveryMarker, AMarkTheFullDiskCouldNotKeepIsToldAndMadeAgainNextStart)
{
    // The small disk needs support from the system, so the test is skipped with the reason where
    // it cannot be mounted.
    testing_support::SmallDisk disk ("marker-full-disk", 64 * 1024);
    if (! disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    // The marker lives in an ordinary temporary folder and just the store's file is on the full
    // disk. That way the save of the mark is the step that fails, not the reading or deleting of
    // the marker.
    const auto folder = testing_support::makeTempFolder ("marker-full-disk");
    const auto file = folder.getChildFile ("plugin-runtime-state.txt");
    ASSERT_TRUE (file.replaceWithText ("/p/Synth.vst3", false, false, nullptr));
    disk.fill();

    PluginStabilityStore stability (disk.folder().getChildFile ("plugin-stability.xml"), {});
    EXPECT_EQ (CrashRecoveryMarker (file, {}).recoverFromPreviousRun (stability),
               "Recovered from previous plugin crash: Synth.vst3. Marked as warn for this session only: "
               "the plugin stability store could not be saved.");
    // The mark still holds in memory for this session, although it could not be written.
    EXPECT_EQ (stability.pluginStabilityStates["/p/Synth.vst3"], "warn");
    EXPECT_TRUE (file.existsAsFile());

    // The next start is played by a new store on a disk with room. It finds the marker that was
    // kept, makes the mark, saves it and only then lets the marker go.
    PluginStabilityStore nextStart (folder.getChildFile ("plugin-stability.xml"), {});
    EXPECT_EQ (CrashRecoveryMarker (file, {}).recoverFromPreviousRun (nextStart),
               "Recovered from previous plugin crash: Synth.vst3. Marked as warn.");
    EXPECT_FALSE (file.exists());
    PluginStabilityStore saved (nextStart.file(), {});
    saved.loadPluginStabilityStore();
    EXPECT_EQ (saved.pluginStabilityStates["/p/Synth.vst3"], "warn");
}

// A scan writes "ok" under a plug-in's identifier string and its file, and
// the store is read by the identifier first: the recovery marks every listed
// plug-in of the marked file under its identifier too, so the plug-in reads
// "warn" with the recovery's reason, and leaves a plug-in of another file alone.
TEST (CrashRecoveryMarker, AScannedPluginReadsWarnAfterItsRecovery)
{
    const auto folder = testing_support::makeTempFolder ("marker-scanned");
    // Three plug-ins cover the ways a match can go wrong. "sameName" shares the crashed plug-in's
    // name but not its file, and "secondInBundle" shares its file, written in other letter case,
    // but not its name. The first must stay "ok" and the second must become "warn".
    auto crashed = store_test::describedPlugin ("Sine", "/p/Exits.clap", "CLAP");
    crashed.uniqueId = 11;
    auto sameName = store_test::describedPlugin ("Sine", "/p/Good.clap", "CLAP");
    sameName.uniqueId = 22;
    auto secondInBundle = store_test::describedPlugin ("Sine Pad", "/P/EXITS.CLAP", "CLAP");
    secondInBundle.uniqueId = 33;
    PluginStabilityStore stability (folder.getChildFile ("plugin-stability.xml"), {});
    for (const auto& d : { crashed, sameName, secondInBundle })
        ASSERT_TRUE (stability.recordPluginStabilityOutcome (d, "ok", "history-slow-load"));
    // Confirms the starting point: without an "ok" that is really read for this plug-in, the later
    // "warn" would prove little.
    ASSERT_EQ (stability.getPluginStabilityState (crashed), "ok");

    struct Case { const char* content; const char* reason; const char* status; };
    // Both rounds use the same store, so the second starts from the first round's "warn" and has
    // to replace that reason with the re-prepare one. The marker is written anew in each round
    // because recovery deletes it.
    for (const auto& c : { Case { "/p/Exits.clap", "recovered-after-previous-host-crash",
                                  "Recovered from previous plugin crash: Exits.clap. Marked as warn." },
                           Case { "reprepare|/p/Exits.clap", "recovered-after-reprepare-crash",
                                  "Recovered from previous plugin crash during callback re-prepare: Exits.clap. Marked as warn." } })
    {
        SCOPED_TRACE (c.content);
        const auto marker = folder.getChildFile ("plugin-runtime-state.txt");
        ASSERT_TRUE (marker.replaceWithText (c.content, false, false, nullptr));
        EXPECT_EQ (CrashRecoveryMarker (marker, {}).recoverFromPreviousRun (stability, { sameName, crashed, secondInBundle }),
                   c.status);

        PluginStabilityStore saved (stability.file(), {});
        saved.loadPluginStabilityStore();
        for (const auto& d : { crashed, secondInBundle })
        {
            EXPECT_EQ (saved.getPluginStabilityState (d), "warn") << d.name;
            EXPECT_EQ (saved.getPluginStabilityReason (d), c.reason) << d.name;
            // The state and its reason are judged together for display, so the recovery reasons
            // must also be ones that let the warn tag show.
            EXPECT_TRUE (showsWarnTag (saved.getPluginStabilityState (d), saved.getPluginStabilityReason (d))) << d.name;
        }
        EXPECT_EQ (saved.getPluginStabilityState (sameName), "ok");
        EXPECT_EQ (saved.getPluginStabilityReason (sameName), "history-slow-load");
    }
}

TEST (FormatPreferences, KeepsTheLastFormatPerNameAndReadsBackTheSameBytes)
{
    const auto file = testing_support::makeTempFolder ("format-prefs").getChildFile ("plugin-format-preferences.xml");
    PluginFormatPreferences preferences (file, {});
    // Names are trimmed and lower-cased to form the key, so "  Big Synth " and "big SYNTH" share
    // one entry. The later "AudioUnit" replaces "VST3", and the entry keeps its first place in the
    // file.
    EXPECT_TRUE (preferences.rememberLoadedFormat (makeInPluginLoadHistory ("VST3", "  Big Synth ")));
    EXPECT_TRUE (preferences.rememberLoadedFormat (makeInPluginLoadHistory ("VST3", "Pad <&\"> ")));
    EXPECT_TRUE (preferences.rememberLoadedFormat (makeInPluginLoadHistory (" AudioUnit ", "big SYNTH")));
    // A blank name or an empty format is not stored, yet the call returns true: there was nothing
    // to save, which is not a failure.
    EXPECT_TRUE (preferences.rememberLoadedFormat (makeInPluginLoadHistory ("VST3", "   ")));
    EXPECT_TRUE (preferences.rememberLoadedFormat (makeInPluginLoadHistory ("", "Nameless format")));

    EXPECT_EQ (store_test::xmllintErrors (file), "");
    // The exact bytes are compared, including the line ends, the blank line after the header and
    // the escaped characters in the second name.
    const auto written = store_test::bytesOf (file);
    EXPECT_EQ (written, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PLUGIN_FORMAT_PREFERENCES>\r\n"
                        "  <ENTRY name=\"big synth\" format=\"AudioUnit\"/>\r\n"
                        "  <ENTRY name=\"pad &lt;&amp;&quot;&gt;\" format=\"VST3\"/>\r\n"
                        "</PLUGIN_FORMAT_PREFERENCES>\r\n");

    PluginFormatPreferences reread (file, {});
    reread.loadPluginFormatPreferences();
    EXPECT_EQ (reread.pluginFormatPreferences.getAllKeys(), juce::StringArray ({ "big synth", "pad <&\">" }));
    EXPECT_EQ (reread.pluginFormatPreferences["big synth"], "AudioUnit");
    // Loading and saving without a change must give the same file, which also shows that escaped
    // characters survive the round trip.
    ASSERT_TRUE (reread.savePluginFormatPreferences());
    EXPECT_EQ (store_test::bytesOf (file), written);
}

TEST (FormatPreferences, ReadsOnlyCompletePairs)
{
    const auto file = testing_support::makeTempFolder ("format-prefs-read").getChildFile ("plugin-format-preferences.xml");
    PluginFormatPreferences preferences (file, {});
    // This entry is in memory but not in the file. Loading must replace the map rather than merge
    // into it, so the entry has to be gone afterwards.
    preferences.pluginFormatPreferences.set ("stale", "VST3");
    // Element names match in any letter case, and values are trimmed. Pairs with an empty name or
    // a blank format are skipped, as is the element with another name. The last "big synth" entry
    // wins, so "VST3" replaces "CLAP".
    ASSERT_TRUE (file.replaceWithText ("<plugin_format_preferences>"
                                       "<entry name=\" Big Synth \" format=\" CLAP \"/>"
                                       "<ENTRY name=\"\" format=\"VST3\"/><ENTRY name=\"No format\" format=\"  \"/>"
                                       "<OTHER name=\"Other\" format=\"VST3\"/>"
                                       "<ENTRY name=\"BIG SYNTH\" format=\"VST3\"/>"
                                       "</plugin_format_preferences>"));
    preferences.loadPluginFormatPreferences();
    EXPECT_EQ (preferences.pluginFormatPreferences.getAllKeys(), juce::StringArray ("big synth"));
    EXPECT_EQ (preferences.pluginFormatPreferences["big synth"], "VST3");

    // A wrong root, broken XML and an empty file each have to end with an empty map. The first of
    // them starts with the entry loaded above, so a failed read must clear what was there.
    for (const auto* text : { "<OTHER><ENTRY name=\"a\" format=\"VST3\"/></OTHER>", "<PLUGIN_FORMAT_PREFERENCES><ENTRY", "" })
    {
        ASSERT_TRUE (file.replaceWithText (text));
        preferences.loadPluginFormatPreferences();
        EXPECT_EQ (preferences.pluginFormatPreferences.size(), 0) << text;
    }
}
