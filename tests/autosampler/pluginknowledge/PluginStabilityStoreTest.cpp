/*
 * Checks how stability tags are merged, how PluginStabilityStore records, loads and saves plug-in
 * outcomes, and how IsolatedHostList maintains its text file. The store keeps states, reasons and
 * bundle times in three maps that share keys; tests often fill these maps directly, then save and
 * load with a second store to see what survives the file. Small helpers write exact bytes and
 * flatten the saved XML into comparable text. Loading can itself write, when old entries are
 * migrated or a list has no entry, so several tests compare the file before and after.
 */
#include "autosampler/pluginknowledge/PluginKeys.h"
#include "autosampler/pluginknowledge/PluginStabilityStore.h"

#include "StoreTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// The marker default keeps a key that is absent apart from one whose reason is empty.
juce::String tagsOf (const PluginStabilityStore& store, const juce::String& key)
{
    return store.pluginStabilityReasons.getValue (key, "<none>");
}

// Exact bytes (replaceWithText would turn each LF into CR LF).
bool writeRawInPluginStabilityStore (const juce::File& file, const juce::String& text)
{
    return file.replaceWithText (text, false, false, nullptr);
}

// Returns a path in a temporary folder without writing the file, so a store can also be tested
// with its file missing.
juce::File storeFile (const juce::String& name) { return testing_support::makeTempFolder (name).getChildFile ("plugin-stability.xml"); }

// Gives one line per entry, such as "key=k state=ok reason=", in file order, so comparisons also
// cover the order of entries and attributes. A file that cannot be parsed gives an empty string.
juce::String entriesOf (const juce::File& file)
{
    juce::StringArray lines;
    if (auto xml = juce::parseXML (file))
        for (const auto* e : xml->getChildIterator())
        {
            juce::StringArray attributes;
            for (int i = 0; i < e->getNumAttributes(); ++i)
                attributes.add (e->getAttributeName (i) + "=" + e->getAttributeValue (i));
            lines.add (attributes.joinIntoString (" "));
        }
    return lines.joinIntoString ("\n");
}
} // namespace

TEST (StabilityTags, MergeAndAppendRules)
{
    struct Merge { const char* stored; const char* incoming; const char* expected; };
    // In these rows only history-crash is carried over from the stored reason; sandbox-timeout is
    // dropped. An added tag goes last in lower case, but one already present in the incoming text
    // keeps its spelling. The incoming text is split and rejoined only when something is added:
    // "a;;b" becomes "a; b; history-crash" in one row and stays "a;;b" in another. A semicolon
    // inside double quotes does not split.
    const Merge merges[] = {
        { "history-crash; sandbox-timeout", "", "history-crash" },
        { "HISTORY-Crash", "ok-tag", "ok-tag; history-crash" },
        { "history-crash", "a; HISTORY-CRASH", "a; HISTORY-CRASH" },
        { "history-crash", "a;;b", "a; b; history-crash" },
        { "sandbox-timeout", "a;;b", "a;;b" },
        { "history-crash", "x \"q;r\"; y", "x \"q;r\"; y; history-crash" },
    };
    for (const auto& m : merges)
    {
        juce::String reason (m.incoming);
        // The merge works in place: the second argument goes in as the new reason and comes out
        // with the carried tag.
        mergeStabilityReasonTags (m.stored, reason);
        EXPECT_EQ (reason, m.expected) << m.stored << " + " << m.incoming;
    }

    struct Append { const char* existing; const char* tag; const char* scanResult; const char* hostResult; };
    // The two functions also differ in tidying: for "a;;b" plus "c" the scan rule extends the text
    // as it stands, while the host rule splits it, drops the empty tag and rejoins the rest.
    const Append appends[] = {
        { "", "history-crash", "history-crash", "history-crash" },
        { "license-prompt", "history-crash", "license-prompt; history-crash", "license-prompt; history-crash" },
        { "History-Crash", "history-crash", "History-Crash", "History-Crash" },
        // The scan rule looks for the text, the host rule for a whole tag.
        { "preflight-timeout-long", "preflight-timeout", "preflight-timeout-long", "preflight-timeout-long; preflight-timeout" },
        { "a;;b", "c", "a;;b; c", "a; b; c" },
        { "a", "", "a", "a" },
    };
    for (const auto& a : appends)
    {
        EXPECT_EQ (appendReasonTag (a.existing, a.tag), a.scanResult) << a.existing << " + " << a.tag;
        // The row with an empty tag goes through the scan rule only.
        if (juce::String (a.tag).isNotEmpty())
        {
            EXPECT_EQ (appendStabilityReasonTag (a.existing, a.tag), a.hostResult) << a.existing << " + " << a.tag;
        }
    }
}

TEST (StabilityStore, OutcomesCarryTheCrashTagPerKey)
{
    // The spaces around the path are deliberate: the outcome must land on the entry for the
    // trimmed path, not on a second one.
    const auto synth = store_test::describedPlugin ("Synth", " /p/Synth.vst3 ");
    const auto id = pluginIdentifierKey (synth);

    PluginStabilityStore store (storeFile ("stability-outcome"), {});
    store.pluginStabilityReasons.set (id, "history-crash; sandbox-timeout");
    store.pluginStabilityReasons.set ("/p/Synth.vst3", "sandbox-timeout; HISTORY-CRASH");
    // The new reason is empty, so sandbox-timeout disappears under both keys. Each key gets
    // history-crash back from its own earlier reason.
    ASSERT_TRUE (store.recordPluginStabilityOutcome (synth, "ok", ""));
    EXPECT_EQ (tagsOf (store, id), "history-crash");
    EXPECT_EQ (tagsOf (store, "/P/SYNTH.vst3"), "history-crash");
    EXPECT_EQ (store.getPluginStabilityState (synth), "ok");

    // Only the file entry held it: the identifier entry ends without it.
    PluginStabilityStore second (storeFile ("stability-outcome2"), {});
    second.pluginStabilityReasons.set ("/p/Synth.vst3", "history-crash");
    // A blank state is stored as "untested" and the reason is trimmed. The outcome goes under two
    // keys, the identifier and the file, hence the two states counted below.
    ASSERT_TRUE (second.recordPluginStabilityOutcome (synth, "  ", " license-prompt "));
    EXPECT_EQ (tagsOf (second, id), "license-prompt");
    EXPECT_EQ (tagsOf (second, "/p/Synth.vst3"), "license-prompt; history-crash");
    EXPECT_EQ (second.pluginStabilityStates[id], "untested");
    EXPECT_EQ (second.pluginStabilityStates.size(), 2);

    // No file: the identifier string only.
    PluginStabilityStore third (storeFile ("stability-outcome3"), {});
    ASSERT_TRUE (third.recordPluginStabilityOutcome (store_test::describedPlugin ("AU thing", ""), "warn", "x"));
    EXPECT_EQ (third.pluginStabilityStates.getAllKeys(), juce::StringArray (pluginIdentifierKey (store_test::describedPlugin ("AU thing", ""))));
}

TEST (StabilityStore, NotingTagsForBundlePaths)
{
    const auto folder = testing_support::makeTempFolder ("stability-note");
    const auto bundle = folder.getChildFile ("Fx.vst3");
    ASSERT_TRUE (bundle.createDirectory());
    // A fixed time makes the stored value predictable. It is a whole number of seconds, so a file
    // system with coarser times than milliseconds still returns it unchanged.
    ASSERT_TRUE (bundle.setLastModificationTime (juce::Time (1600000000000)));
    const auto path = bundle.getFullPathName();

    PluginStabilityStore store (folder.getChildFile ("plugin-stability.xml"), {});
    store.noteStabilityReasonForPath (path, "effect-or-non-instrument");
    // Only the parent folders change case, so on a case-sensitive file system this path does not
    // exist and the tag "x" must not appear below.
    store.noteStabilityReasonForPath (" " + path.toUpperCase().replace ("/FX.VST3", "/Fx.vst3") + " ", "x"); // missing path
    // The trailing slash must lead to the same entry, where the tag is already present and is not
    // added twice.
    store.noteStabilityReasonForPath (path + "/", "effect-or-non-instrument");
    store.noteStabilityReasonForPath (path, "instrument-or-non-effect");
    EXPECT_EQ (tagsOf (store, path), "effect-or-non-instrument; instrument-or-non-effect");
    // No state had been set for this bundle; noting a tag filled in "ok". The next step shows that
    // a state already there is kept.
    EXPECT_EQ (store.pluginStabilityStates[path], "ok");
    // The bundle time is kept under the lower-case path and holds the folder's modification time
    // in milliseconds, as text.
    EXPECT_EQ (store.pluginStabilityMtimes[path.toLowerCase()], "1600000000000");

    store.pluginStabilityStates.set (path, "warn");
    store.noteStabilityReasonForPath (path, "later");
    EXPECT_EQ (store.pluginStabilityStates[path], "warn");

    // An empty path, a relative one and one that does not exist are passed over, so the sizes
    // below stay at one entry.
    for (const auto* ignored : { "", "relative/Fx.vst3", "/no/such/bundle.vst3" })
        store.noteStabilityReasonForPath (ignored, "tag");
    EXPECT_EQ (store.pluginStabilityStates.size(), 1);
    EXPECT_EQ (store.pluginStabilityMtimes.size(), 1);
}

TEST (StabilityStore, LoadsEntriesByTheFileRules)
{
    const auto file = storeFile ("stability-load");
    // Each line tests one rule: a blank key is skipped, a lower-case element name is accepted,
    // keys and values are trimmed, a missing state becomes "untested", and an element with another
    // name is ignored.
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?>\n<plugin_stability>\n"
                                       "<ENTRY key=\"  \" state=\"ok\"/>\n"
                                       "<entry key=\" VST3-A-1-2 \" reason=\" license-prompt \"/>\n"
                                       "<ENTRY key=\"/p/B.vst3\" state=\" warn \" reason=\"\" mtimeMs=\"42\"/>\n"
                                       "<ENTRY key=\"com.maker.au\" state=\"ok\" mtimeMs=\"7\"/>\n"
                                       "<OTHER key=\"/p/C.vst3\" state=\"ok\"/>\n"
                                       "</plugin_stability>\n"));
    const auto before = file.loadFileAsString();
    PluginStabilityStore store (file, {});
    store.loadPluginStabilityStore();
    EXPECT_EQ (store.pluginStabilityStates.getAllKeys(), juce::StringArray ({ "VST3-A-1-2", "/p/B.vst3", "com.maker.au" }));
    EXPECT_EQ (store.pluginStabilityStates["vst3-a-1-2"], "untested");
    EXPECT_EQ (store.pluginStabilityReasons["VST3-A-1-2"], "license-prompt");
    EXPECT_EQ (store.pluginStabilityStates["/P/b.VST3"], "warn");
    // The time of com.maker.au is dropped because that key is not a file path; the one that stays
    // is stored in lower case.
    EXPECT_EQ (store.pluginStabilityMtimes.getAllKeys(), juce::StringArray ("/p/b.vst3"));
    EXPECT_EQ (file.loadFileAsString(), before); // nothing migrated, nothing written

    PluginStabilityStore missing (storeFile ("stability-missing"), {});
    // A missing file is not an error: the store is simply empty, and saving it writes a document
    // with an empty root.
    missing.loadPluginStabilityStore();
    EXPECT_EQ (missing.pluginStabilityStates.size(), 0);
    ASSERT_TRUE (missing.savePluginStabilityStore());
    EXPECT_EQ (missing.file().loadFileAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PLUGIN_STABILITY/>\r\n");
}

// The fields of an entry are joined by line breaks on their way to the file:
// one inside a reason moved the rest of it into the bundle time and lost that.
TEST (StabilityStore, LineBreaksInAReasonKeepTheFieldsApartThroughASave)
{
    const auto file = storeFile ("stability-line-breaks");
    // Two ways a break can arrive: as a raw CR LF inside the attribute and as a character
    // reference, which the parser turns into a line feed.
    ASSERT_TRUE (writeRawInPluginStabilityStore (file, "<?xml version=\"1.0\"?>\n<PLUGIN_STABILITY>\n"
                                                       "<ENTRY key=\"/p/B.vst3\" state=\"warn\" reason=\"preflight-slow;\r\nhistory-crash\" mtimeMs=\"42\"/>\n"
                                                       "<ENTRY key=\"/p/C.vst3\" state=\"ok\" reason=\"a&#10;b\" mtimeMs=\"7\"/>\n"
                                                       "</PLUGIN_STABILITY>\n"));
    PluginStabilityStore store (file, {});
    store.loadPluginStabilityStore();
    const auto synth = store_test::describedPlugin ("Synth", "/p/Synth.vst3");
    // The third way in is a recorded outcome. The inner line feed turns into a space and the
    // carriage return at the end is trimmed away.
    ASSERT_TRUE (store.recordPluginStabilityOutcome (synth, "warn", "the plug-in said:\nno licence\r"));
    ASSERT_TRUE (store.savePluginStabilityStore());

    PluginStabilityStore again (file, {});
    again.loadPluginStabilityStore();
    EXPECT_EQ (again.pluginStabilityStates["/p/B.vst3"], "warn");
    // CR LF counts as a single break: it turns into one space, not two.
    EXPECT_EQ (again.pluginStabilityReasons["/p/B.vst3"], "preflight-slow; history-crash");
    EXPECT_EQ (again.pluginStabilityMtimes["/p/b.vst3"], "42");
    EXPECT_EQ (again.pluginStabilityReasons["/p/C.vst3"], "a b");
    EXPECT_EQ (again.pluginStabilityMtimes["/p/c.vst3"], "7");
    EXPECT_EQ (again.pluginStabilityReasons["/p/Synth.vst3"], "the plug-in said: no licence");
    EXPECT_EQ (again.pluginStabilityStates["/p/Synth.vst3"], "warn");
    for (const auto* map : { &again.pluginStabilityStates, &again.pluginStabilityReasons, &again.pluginStabilityMtimes })
        for (const auto& key : map->getAllKeys())
            EXPECT_FALSE ((*map)[key].containsAnyOf ("\r\n")) << key;
}

TEST (StabilityStore, MigratesScanFindingsAndSavesOnlyOnChange)
{
    struct Case { const char* reason; const char* state; };
    // An "unstable" entry whose reason is a scan finding is lowered to "warn". A crash tag
    // anywhere in the reason prevents that, and the match is case-sensitive: "exit-9" migrates and
    // "Exit-9" does not.
    const Case cases[] = {
        { "preflight-timeout", "warn" }, { "exit-9", "warn" }, { "create-instance-failed x", "warn" },
        { "exception-during-preflight", "warn" }, { "sandbox-timeout", "warn" }, { "no-scan-output", "warn" },
        { "recovered-after-previous-host-crash", "warn" }, { "manually-skipped", "warn" }, { "license-prompt", "warn" },
        { "history-crash", "unstable" }, { "Exit-9", "unstable" }, { "sandbox-timeout; history-crash", "unstable" },
    };
    for (const auto& c : cases)
    {
        const auto file = storeFile ("stability-migrate");
        const auto text = juce::String ("<PLUGIN_STABILITY>\n<ENTRY key=\"k\" state=\" unstable \" reason=\"") + c.reason + "\"/>\n</PLUGIN_STABILITY>\n";
        ASSERT_TRUE (writeRawInPluginStabilityStore (file, text));
        PluginStabilityStore store (file, {});
        store.loadPluginStabilityStore();
        // Trimmed here, so the check does not depend on whether an entry that was not migrated
        // keeps the spaces around its state.
        EXPECT_EQ (store.pluginStabilityStates["k"].trim(), c.state) << c.reason;
        // Loading writes the file only if some state changed. The comparison is with the exact
        // text written above, so even a save with equal content but other formatting would show.
        const bool rewritten = file.loadFileAsString() != text;
        EXPECT_EQ (rewritten, juce::String (c.state) == "warn") << c.reason;
    }
}

TEST (StabilityStore, SavesEveryKeyAndReadsBackToTheSameBytes)
{
    const auto file = storeFile ("stability-save");
    PluginStabilityStore store (file, {});
    const auto synth = store_test::describedPlugin ("Synth", "/p/Synth.vst3");
    store.pluginStabilityStates.set ("/p/Synth.vst3", "warn");
    // The lower-case spelling is matched with the state's key, so both end up in one entry,
    // written as the state's key is spelled.
    store.pluginStabilityMtimes.set ("/p/synth.vst3", "100");
    // An entry with nothing but a time is saved with the state "ok" and an empty reason.
    store.pluginStabilityMtimes.set ("/p/only-time.vst3", "200");
    // A host tag for a plug-in no scan has seen: only a reason.
    ASSERT_TRUE (store.addPluginStabilityReasonTag (store_test::describedPlugin ("Never Scanned", "com.maker.au", "AudioUnit"), " History-Crash "));
    // Quotes, the semicolon between them and the markup characters must come through escaping
    // unchanged.
    store.pluginStabilityReasons.set ("/p/Synth.vst3", "x \"a;b\" <&>");

    ASSERT_TRUE (store.savePluginStabilityStore());
    EXPECT_EQ (store_test::xmllintErrors (file), "");
    const auto neverId = pluginIdentifierKey (store_test::describedPlugin ("Never Scanned", "com.maker.au", "AudioUnit"));
    // The order is part of the check: keys with a state come first, then those known only by a
    // time, then those known only by a reason.
    EXPECT_EQ (entriesOf (file), "key=/p/Synth.vst3 state=warn reason=x \"a;b\" <&> mtimeMs=100\n"
                                 "key=/p/only-time.vst3 state=ok reason= mtimeMs=200\n"
                                 "key=" + neverId + " state=untested reason=history-crash\n"
                                 "key=com.maker.au state=untested reason=history-crash");

    const auto written = file.loadFileAsString();
    PluginStabilityStore reloaded (file, {});
    reloaded.loadPluginStabilityStore();
    EXPECT_TRUE (reloaded.hasCrashHistory (store_test::describedPlugin ("Never Scanned", "com.maker.au", "AudioUnit")));
    EXPECT_EQ (reloaded.getPluginStabilityState (synth), "warn");
    ASSERT_TRUE (reloaded.savePluginStabilityStore());
    // Loading and saving again must give the same bytes; otherwise a file would change although
    // nothing in it was edited.
    EXPECT_EQ (file.loadFileAsString(), written);
}

TEST (StabilityStore, KeysDifferingOnlyInCaseShareOneEntryInFirstSeenOrder)
{
    const auto file = storeFile ("stability-case");
    // Each key appears twice in different case. The later entry's values win, while the first
    // spelling and position stay: /p/Synth.vst3 ends with warn, b and 5.
    ASSERT_TRUE (writeRawInPluginStabilityStore (file, "<PLUGIN_STABILITY>\n"
                                 "<ENTRY key=\"/p/Synth.vst3\" state=\"ok\" reason=\"a\"/>\n"
                                 "<ENTRY key=\"com.maker.x\" state=\"fail\" reason=\"\"/>\n"
                                 "<ENTRY key=\"/P/SYNTH.VST3\" state=\"warn\" reason=\"b\" mtimeMs=\"5\"/>\n"
                                 "<ENTRY key=\"COM.Maker.X\" state=\"ok\" reason=\"c\"/>\n"
                                 "</PLUGIN_STABILITY>\n"));
    PluginStabilityStore store (file, {});
    store.loadPluginStabilityStore();
    EXPECT_EQ (store.pluginStabilityStates.getAllKeys(), juce::StringArray ({ "/p/Synth.vst3", "com.maker.x" }));
    EXPECT_EQ (store.pluginStabilityStates["/p/synth.vst3"], "warn");
    EXPECT_EQ (store.pluginStabilityReasons["Com.Maker.X"], "c");
    // Reading an unknown key gives an empty string and adds nothing, as the size of 2 below
    // confirms.
    EXPECT_EQ (store.pluginStabilityStates["/p/other.vst3"], "");
    // Setting a value through another spelling replaces it in the existing entry, and the saved
    // key keeps its first spelling.
    store.pluginStabilityStates.set ("/p/SYNTH.vst3", "fail");
    EXPECT_EQ (store.pluginStabilityStates.size(), 2);

    ASSERT_TRUE (store.savePluginStabilityStore());
    EXPECT_EQ (entriesOf (file), "key=/p/Synth.vst3 state=fail reason=b mtimeMs=5\n"
                                 "key=com.maker.x state=ok reason=c");
    const auto written = file.loadFileAsString();
    PluginStabilityStore reloaded (file, {});
    reloaded.loadPluginStabilityStore();
    ASSERT_TRUE (reloaded.savePluginStabilityStore());
    EXPECT_EQ (file.loadFileAsString(), written);
}

TEST (StabilityStore, LookupsTryTheIdentifierThenTheFile)
{
    // Built with an empty file because this test works on the maps alone and neither loads nor
    // saves.
    PluginStabilityStore store ({}, {});
    const auto synth = store_test::describedPlugin ("Synth", "/p/Synth.vst3");
    EXPECT_EQ (store.getPluginStabilityState (synth), "untested");
    store.pluginStabilityStates.set ("/P/SYNTH.VST3", "fail");
    store.pluginStabilityReasons.set ("/P/SYNTH.VST3", "runtime-probe-failed");
    EXPECT_EQ (store.getPluginStabilityState (synth), "fail");
    // The tag runtime-probe-failed counts as crash history too, not just history-crash.
    EXPECT_TRUE (store.hasCrashHistory (synth));
    store.pluginStabilityStates.set (pluginIdentifierKey (synth), "ok");
    store.pluginStabilityReasons.set (pluginIdentifierKey (synth), "sandbox-timeout");
    EXPECT_EQ (store.getPluginStabilityState (synth), "ok");
    EXPECT_EQ (store.getPluginStabilityReason (synth), "sandbox-timeout");
    // The file entry still holds runtime-probe-failed, but the identifier's own entry is found
    // first and hides it.
    EXPECT_FALSE (store.hasCrashHistory (synth));
}

TEST (IsolatedHostList, AppendsAndKeepsTheUsersLines)
{
    const auto folder = testing_support::makeTempFolder ("isolated");
    const auto file = folder.getChildFile ("plugin-isolated-host-list.txt");
    const juce::String header ("# Plugins that should run in isolated host (one per line)\n");

    IsolatedHostList fresh (file, {});
    // With no file, loading creates one: the header followed by the default entry, which is also
    // in the list in memory.
    ASSERT_TRUE (fresh.loadIsolatedHostList());
    EXPECT_EQ (fresh.isolatedHostPlugins, juce::StringArray ("Modular|Softube"));
    EXPECT_EQ (file.loadFileAsString(), header + "Modular|Softube\n");

    // The last line has no line break, and the others end in CR LF. A break must be added before
    // the appended entry, or it would become part of the comment, and the existing endings must
    // stay.
    const char* commentsOnly = "# mine\r\n\r\n  # also mine";
    ASSERT_TRUE (writeRawInPluginStabilityStore (file, commentsOnly));
    IsolatedHostList commented (file, {});
    ASSERT_TRUE (commented.loadIsolatedHostList());
    EXPECT_EQ (commented.isolatedHostPlugins, juce::StringArray ("Modular|Softube"));
    EXPECT_EQ (file.loadFileAsString(), juce::String (commentsOnly) + "\nModular|Softube\n");

    ASSERT_TRUE (writeRawInPluginStabilityStore (file, "# keep\n  Alpha|Maker  \nAlpha|Maker\n"));
    IsolatedHostList list (file, {});
    ASSERT_TRUE (list.loadIsolatedHostList());
    // Entries are trimmed in memory and duplicates are kept, while the file retains its own
    // spacing.
    EXPECT_EQ (list.isolatedHostPlugins, juce::StringArray ({ "Alpha|Maker", "Alpha|Maker" }));
    // Matching ignores case and outer spaces, so an entry already listed counts as success without
    // being written again. A blank one also returns true and adds nothing.
    EXPECT_TRUE (list.addToIsolatedHostList (" alpha|MAKER "));
    EXPECT_TRUE (list.addToIsolatedHostList ("   "));
    EXPECT_TRUE (list.addToIsolatedHostList ("VST3-Beta-1-2"));
    EXPECT_EQ (file.loadFileAsString(), "# keep\n  Alpha|Maker  \nAlpha|Maker\nVST3-Beta-1-2\n");
}

TEST (StabilityStore, FailedWritesKeepTheOldFilesAndAreLogged)
{
    const auto folder = testing_support::makeTempFolder ("stability-fail");
    const auto stabilityFile = folder.getChildFile ("plugin-stability.xml");
    const auto listFile = folder.getChildFile ("plugin-isolated-host-list.txt");
    ASSERT_TRUE (stabilityFile.replaceWithText ("earlier store"));
    juce::String earlierList ("# user notes\n");
    for (int i = 0; i < 20; ++i)
        earlierList << "Plugin number " << i << "|Some Maker\n";
    ASSERT_TRUE (writeRawInPluginStabilityStore (listFile, earlierList));

    // The limit is the length of the old list plus 8 bytes, here 563 + 8 = 571. The list would fit
    // as it is, but not with a new entry of 43 characters, and the store's twenty paths alone take
    // more than 800.
    const auto log = store_test::logOfSavesOverFileSizeLimit (static_cast<long> (earlierList.length() + 8), [&] (const PluginStoreLog& childLog)
    {
        PluginStabilityStore store (stabilityFile, childLog);
        for (int i = 0; i < 20; ++i)
            store.pluginStabilityStates.set ("/Library/Audio/Plug-Ins/VST3/Plugin" + juce::String (i) + ".vst3", "ok");
        // A save that wrongly claims success is reported as a log line, which the checks after the
        // block search for.
        if (store.recordPluginStabilityOutcome (store_test::describedPlugin ("Synth", "/p/Synth.vst3"), "warn", "history-slow-load"))
            childLog ("stability save reported success");
        IsolatedHostList list (listFile, childLog);
        list.loadIsolatedHostList();
        if (list.addToIsolatedHostList ("A much longer entry that does not fit|Maker"))
            childLog ("list save reported success");
    });
    EXPECT_FALSE (log.contains ("child:") || log.contains ("reported success")) << log;
    EXPECT_TRUE (log.contains (stabilityFile.getFullPathName())) << log;
    EXPECT_TRUE (log.contains (listFile.getFullPathName())) << log;
    EXPECT_EQ (stabilityFile.loadFileAsString(), "earlier store");
    EXPECT_EQ (listFile.loadFileAsString(), earlierList);
    // Only the two original files may remain, so a failed save must also remove any temporary file
    // it wrote.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}
