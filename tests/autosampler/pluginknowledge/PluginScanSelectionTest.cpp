// Search folders, candidate selection, the scan actions and list upkeep over
// temporary trees: link loops, bundles reached twice, bundles inside bundles,
// quoted and "~" entries, and the stand-in scan program for Skip.
#include "ScanTestFixture.h"
#include "StoreTestSupport.h"
#include "autosampler/pluginknowledge/PluginListUpkeep.h"
#include "autosampler/pluginknowledge/PluginScanQueue.h"
#include "autosampler/pluginknowledge/PluginSearchFolders.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace
{
// Returns the folder so that it can be created inside an expression. Missing parent folders are
// created too.
juce::File makeFolder (const juce::File& f)
{
    f.createDirectory();
    return f;
}

juce::File makeFile (const juce::File& f, const juce::String& text = "x")
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText (text);
    return f;
}

// The link holds the target's full path, so it works from any folder. ASSERT_EQ needs a function
// that returns void, hence no returned file.
void link (const juce::File& target, const juce::File& at)
{
    ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
}

// Names relative to the root keep the expected lists free of the temporary folder's path.
juce::StringArray relativeNames (const juce::Array<juce::File>& files, const juce::File& root)
{
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getRelativePathFrom (root));
    return names;
}

// Takes a copy, so the caller's array keeps its order.
juce::StringArray sorted (juce::StringArray a)
{
    a.sort (false);
    return a;
}

// Builds a list entry whose file time the caller picks: the bundle's time on disk makes it look
// unchanged, an older one makes it look updated. The id comes from the name, so entries for
// different bundles are not taken for duplicates.
juce::PluginDescription listed (const juce::File& bundle, const juce::String& name, juce::int64 timeMs)
{
    auto d = store_test::describedPlugin (name, bundle.getFullPathName());
    d.lastFileModTime = juce::Time (timeMs);
    d.uniqueId = name.hashCode();
    return d;
}

// A tree of plug-in folders:
//   root/A/Synth.vst3/             a VST3 bundle (folder)
//   root/A/Fx.clap                 a CLAP bundle (file)
//   root/A/notes.txt               not a bundle
//   root/A/Suite.vst3/Inner.clap/  a CLAP bundle inside another bundle
//   root/A/Old.vst/Hidden.vst3/    a VST2 bundle, never descended into for VST3
//   root/A/Mac.component/          an Audio Unit (its box is hidden here)
//   root/A/sub/Deep.clap/          reached from A and as a search folder of its own
//   root/A/loop -> root            a link back up the tree
//   root/A/again -> root/A/sub     a second way to the same folder
struct Tree
{
    Tree() : root (testing_support::makeTempFolder ("scantree"))
    {
        a = makeFolder (root.getChildFile ("A"));
        makeFolder (a.getChildFile ("Synth.vst3"));
        makeFile (a.getChildFile ("Fx.clap"));
        makeFile (a.getChildFile ("notes.txt"));
        // One call makes both levels, so Suite.vst3 is a candidate itself and also holds one.
        makeFolder (a.getChildFile ("Suite.vst3/Inner.clap"));
        makeFolder (a.getChildFile ("Old.vst/Hidden.vst3"));
        makeFolder (a.getChildFile ("Mac.component"));
        makeFolder (a.getChildFile ("sub/Deep.clap"));
        // The link points above A. A walk that followed links without remembering where it had
        // been would go round through A/loop/A/loop without end.
        link (root, a.getChildFile ("loop"));
        link (a.getChildFile ("sub"), a.getChildFile ("again"));
    }

    // Describes a scan over this tree for one fixture. The result points into the fixture's lists
    // and stability store, so the fixture must outlive it.
    PluginScanCandidateInputs inputs (const ScanFixture& f) const
    {
        PluginScanCandidateInputs in;
        // The second search folder lies inside the first, so overlapping paths are part of every
        // test that uses these inputs.
        in.searchPathText = a.getFullPathName() + ";\n" + a.getChildFile ("sub").getFullPathName();
        in.home = root;
        in.instruments = &f.instruments;
        in.effects = &f.effects;
        in.stability = &f.stores.stability;
        in.failuresFile = f.folder.getChildFile ("plugin-scan-failures.txt");
        return in;
    }

    juce::File root, a;
};
} // namespace

TEST (PluginSearchFolders, TextIsSplitAndWrittenInItsNormalForm)
{
    // Semicolons, commas and line ends all separate entries, except inside quotes. The quotes stay
    // in the entry and "~" is not expanded, so splitting loses nothing the user typed except
    // blanks and empty entries.
    struct Case
    {
        const char* text;
        juce::StringArray entries;
    } const cases[] = {
        { "", {} },
        { " /a ;\n\n  /b,/c\r\n", { "/a", "/b", "/c" } },
        { "\"/with;semi\";/d", { "\"/with;semi\"", "/d" } },
        { "'/x,y'", { "'/x,y'" } },
        { "~/.clap", { "~/.clap" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (splitPluginSearchPathText (c.text), c.entries) << c.text;
    EXPECT_EQ (joinPluginSearchPaths ({ "/a", "/b" }), "/a;\n/b");
}

TEST (PluginSearchFolders, AddFolderListsEachPathOnceAndComparesExactly)
{
    const auto root = testing_support::makeTempFolder ("addfolder");
    const auto chosen = makeFolder (root.getChildFile ("Plugins"));
    const auto path = chosen.getFullPathName();
    // Paths are compared as plain text. An upper-case copy or one with a trailing "/" is a
    // different entry, so the chosen folder is added after it. A folder already listed is not
    // added again, but the text is still rewritten with ";" and a line end between entries.
    struct Case
    {
        const char* label;
        juce::String text, expected;
    } const cases[] = {
        { "appended", "/a", "/a;\n" + path },
        { "already listed: rewritten only", "  /a ,\n\n" + path + "  ", "/a;\n" + path },
        { "case differs: a new entry", path.toUpperCase(), path.toUpperCase() + ";\n" + path },
        { "trailing separator: a new entry", path + "/", path + "/;\n" + path },
        { "commas rewritten", "/a,/b", "/a;\n/b;\n" + path },
    };
    for (const auto& c : cases)
        EXPECT_EQ (addPluginSearchFolderToText (c.text, chosen), c.expected) << c.label;

    const auto twice = addPluginSearchFolderToText (addPluginSearchFolderToText ("", chosen), chosen);
    EXPECT_EQ (twice, path);
    // A cancelled chooser or a file leaves the text as it was.
    EXPECT_EQ (addPluginSearchFolderToText (" /a ,", juce::File()), " /a ,");
    EXPECT_EQ (addPluginSearchFolderToText (" /a ,", makeFile (root.getChildFile ("f.txt"))), " /a ,");
}

TEST (PluginSearchFolders, DefaultsFollowHomeAndClapPath)
{
    const auto home = testing_support::makeTempFolder ("home");
    // The CLAP path text starts with an empty part, has blanks around one folder, repeats two of
    // the defaults and names /opt/clap twice. Only /opt/clap is new, so it appears once, after the
    // defaults.
    const auto folders = defaultPluginScanFolders (home, ":/opt/clap: /usr/lib/clap :" + home.getFullPathName() + "/.clap:/opt/clap");
    const juce::StringArray expected { home.getFullPathName() + "/.vst3", "/usr/lib/vst3", "/usr/local/lib/vst3",
                                       home.getFullPathName() + "/.clap", "/usr/lib/clap", "/usr/local/lib/clap",
                                       "/opt/clap" };
    EXPECT_EQ (folders, expected);

    // The environment belongs to the whole test process, so HOME is remembered here and put back
    // right after the one call that needs the change, before the checks run.
    const auto oldHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("CLAP_PATH", "/opt/a:/opt/b", 1);
    const auto text = defaultPluginScanPathText();
    ::setenv ("HOME", oldHome.toRawUTF8(), 1);
    ::unsetenv ("CLAP_PATH");
    // The home folder is written out in full. Folders from CLAP_PATH follow the fixed ones, in the
    // order the variable gives them.
    EXPECT_FALSE (text.contains ("~"));
    EXPECT_TRUE (text.startsWith (home.getFullPathName() + "/.vst3;\n")) << text;
    EXPECT_TRUE (text.endsWith ("/usr/local/lib/clap;\n/opt/a;\n/opt/b")) << text;
}

TEST (PluginSearchFolders, TokensResolveToExistingFoldersOnce)
{
    const auto home = testing_support::makeTempFolder ("resolvehome");
    const auto plugins = makeFolder (home.getChildFile ("Plugins"));
    makeFile (home.getChildFile ("file.clap"));
    // Seven tokens give two folders. "~/Plugins", the plain path and the quoted path are the same
    // folder, the missing folder and the file are dropped, and "~" alone is the home folder.
    // Whatever "~Plugins" stands for, it must not add a third.
    const auto text = "~/Plugins;~Plugins;" + plugins.getFullPathName() + ";\"" + plugins.getFullPathName()
                      + "\";/does/not/exist;~/file.clap;~";
    const auto folders = resolvePluginSearchFolders (text, home);
    // The indexed checks below need both entries. Their order is that of first appearance, so
    // Plugins comes before the home folder that contains it.
    ASSERT_EQ (folders.size(), 2);
    EXPECT_EQ (folders[0], plugins);
    EXPECT_EQ (folders[1], home);
}

TEST (PluginScanCandidates, WalkVisitsEachRealFolderOnceAndFindsNestedClap)
{
    ScanFixture f;
    Tree t;
    // Suite.vst3 is a candidate of its own, and the CLAP bundle inside it is found only when CLAP
    // is on. Old.vst/Hidden.vst3 is expected in none of the cases, because the walk doesn't look
    // for VST3 inside a VST2 bundle.
    struct Case
    {
        const char* label;
        bool vst3, clap;
        juce::StringArray expected;
    } const cases[] = {
        { "both formats", true, true,
          { "A/Fx.clap", "A/Suite.vst3", "A/Suite.vst3/Inner.clap", "A/Synth.vst3", "A/sub/Deep.clap" } },
        { "VST3 only: nothing inside bundles", true, false, { "A/Suite.vst3", "A/Synth.vst3" } },
        { "CLAP only", false, true, { "A/Fx.clap", "A/Suite.vst3/Inner.clap", "A/sub/Deep.clap" } },
    };
    for (const auto& c : cases)
    {
        auto in = t.inputs (f);
        in.formatVst3 = c.vst3;
        in.formatClap = c.clap;
        // Audio Units are off in all the cases, so Mac.component must not turn up.
        in.formatAu = false;
        const auto& expected = c.expected;
        // A full rescan is asked for, so the result depends on the walk and the format boxes and
        // not on what the lists already know.
        const auto names = relativeNames (collectPluginScanCandidates (in, true), t.root);
        // Deep.clap is reached through A/sub, A/again, A/loop/A/sub and the second search folder.
        EXPECT_EQ (sorted (names), sorted (expected)) << c.label << ": " << names.joinIntoString (", ");
    }
}

TEST (PluginScanCandidates, IncrementalFullKindsQuarantineAndFailures)
{
    Tree t;
    const auto synth = t.a.getChildFile ("Synth.vst3");
    const auto fx = t.a.getChildFile ("Fx.clap");
    const auto deep = t.a.getChildFile ("sub/Deep.clap");
    const auto inner = t.a.getChildFile ("Suite.vst3/Inner.clap");
    const auto suite = t.a.getChildFile ("Suite.vst3");
    // Uses the same time function as the other tests here, so a listed entry can match the disk to
    // the millisecond.
    const auto timeOf = [] (const juce::File& file) { return fileModificationMs (file); };

    // The flags are those of the scan being chosen, followed by what the last scan included. The
    // setup fills the fresh fixture's lists and stores before the candidates are collected.
    struct Case
    {
        const char* label;
        bool full = false, instruments = true, effects = true, lastInstruments = false, lastFx = false;
        std::function<void (ScanFixture&)> setup;
        juce::StringArray expected; // in order when `ordered`
        bool ordered = false;
    };
    // Neighbouring cases often differ in one input, which shows what decides. Where one kind is
    // switched off, a stability reason that rules out the other kind drops the bundle: with FX
    // off, Fx.clap marked "not-an-instrument" is left out. The marker may be one part of a longer
    // reason, and the key may be the path in lower case or as it is.
    const std::vector<Case> cases = {
        { "nothing known: all due", false, true, true, false, false, [] (ScanFixture&) {},
          { "A/Fx.clap", "A/Suite.vst3", "A/Suite.vst3/Inner.clap", "A/Synth.vst3", "A/sub/Deep.clap" } },
        { "every bundle in both lists, unchanged: nothing", false, true, true, false, false,
          [&] (ScanFixture& f)
          {
              // Both lists hold these bundles with their time on disk, so neither the instrument
              // side nor the effect side has anything to do.
              for (const auto& b : { synth, fx, deep, inner, suite })
              {
                  f.instruments.addType (listed (b, b.getFileName(), timeOf (b)));
                  f.effects.addType (listed (b, b.getFileName(), timeOf (b)));
              }
          },
          {} },
        { "a full rescan takes them all the same", true, true, true, false, false,
          [&] (ScanFixture& f)
          {
              // Entries that are up to date don't hold a full rescan back.
              for (const auto& b : { synth, fx, deep, inner, suite })
                  f.instruments.addType (listed (b, b.getFileName(), timeOf (b)));
          },
          { "A/Fx.clap", "A/Suite.vst3", "A/Suite.vst3/Inner.clap", "A/Synth.vst3", "A/sub/Deep.clap" } },
        { "a changed time makes a listed bundle due", false, true, false, false, false,
          [&] (ScanFixture& f)
          {
              // Only the synth's listed time is 5000 ms behind the disk. Effects are off in this
              // case, so the empty effects list doesn't make the other four due.
              for (const auto& b : { synth, fx, deep, inner, suite })
                  f.instruments.addType (listed (b, b.getFileName(), timeOf (b) - (b == synth ? 5000 : 0)));
          },
          { "A/Synth.vst3" } },
        { "instrument only, no scan kept effects yet: effect side due", false, true, true, false, false,
          [&] (ScanFixture& f)
          {
              // No earlier scan kept effects, so the missing effect entries prove nothing and all
              // five bundles have to be looked at again.
              for (const auto& b : { synth, fx, deep, inner, suite })
                  f.instruments.addType (listed (b, b.getFileName(), timeOf (b)));
          },
          { "A/Fx.clap", "A/Suite.vst3", "A/Suite.vst3/Inner.clap", "A/Synth.vst3", "A/sub/Deep.clap" } },
        { "instrument only, a scan kept effects: not due", false, true, true, false, true,
          [&] (ScanFixture& f)
          {
              // The lists are the same as in the case before. Only the last scan's FX flag
              // differs: effects were kept then, so their absence now means that there are none.
              for (const auto& b : { synth, fx, deep, inner, suite })
                  f.instruments.addType (listed (b, b.getFileName(), timeOf (b)));
          },
          {} },
        { "the newest of the list and stability times counts", false, true, true, true, true,
          [&] (ScanFixture& f)
          {
              // The synth is left out here, since its times are set separately below.
              for (const auto& b : { fx, deep, inner, suite })
                  f.instruments.addType (listed (b, b.getFileName(), timeOf (b)));
              // Taken alone, this listed time is 5000 ms too old and would make the synth due.
              f.effects.addType (listed (synth, "Synth", timeOf (synth) - 5000));
              // The stability store holds the current time under the lower-case path. The newer of
              // the two counts, so the synth is unchanged.
              f.stores.stability.pluginStabilityMtimes.set (synth.getFullPathName().toLowerCase(), juce::String (timeOf (synth)));
          },
          {} },
        { "FX off: a new bundle that is no instrument is left out", false, true, false, false, false,
          [&] (ScanFixture& f) { f.stores.stability.pluginStabilityReasons.set (fx.getFullPathName().toLowerCase(), "scan; not-an-instrument"); },
          { "A/Suite.vst3", "A/Suite.vst3/Inner.clap", "A/Synth.vst3", "A/sub/Deep.clap" } },
        { "instruments off: a bundle that is no effect is left out", false, false, true, false, false,
          [&] (ScanFixture& f) { f.stores.stability.pluginStabilityReasons.set (synth.getFullPathName(), "instrument-or-non-effect"); },
          { "A/Fx.clap", "A/Suite.vst3", "A/Suite.vst3/Inner.clap", "A/sub/Deep.clap" } },
        { "quarantined: never selected, full rescan included", true, true, true, false, false,
          [&] (ScanFixture& f)
          {
              // The path is in upper case and has a reason after the bar, and must still match the
              // bundle.
              f.stores.quarantine.quarantineEntries.add (synth.getFullPathName().toUpperCase() + " | plugin-crash");
              // A leading blank and no reason at all must match as well.
              f.stores.quarantine.quarantineEntries.add (" " + fx.getFullPathName());
          },
          { "A/Suite.vst3", "A/Suite.vst3/Inner.clap", "A/sub/Deep.clap" } },
    };
    for (const auto& c : cases)
    {
        // A new fixture for each case keeps lists, stability and quarantine from leaking into the
        // next. The tree is shared, as no case changes it.
        ScanFixture f;
        c.setup (f);
        auto in = t.inputs (f);
        in.includeInstruments = c.instruments;
        in.includeFx = c.effects;
        in.lastIncludedInstruments = c.lastInstruments;
        in.lastIncludedFx = c.lastFx;
        // Handed over after the setup has run, so entries added there are included.
        in.quarantineEntries = f.stores.quarantine.quarantineEntries;
        const auto names = relativeNames (collectPluginScanCandidates (in, c.full), t.root);
        // Order is not compared here; the next test does that.
        EXPECT_EQ (sorted (names), sorted (c.expected)) << c.label << ": " << names.joinIntoString (", ");
    }
}

TEST (PluginScanCandidates, BundlesThatFailedBeforeComeLastInTheirOrder)
{
    ScanFixture f;
    Tree t;
    auto in = t.inputs (f);
    // With empty lists everything is due, which gives the walk's own order. It is used as the base
    // below, so the test doesn't depend on how the file system orders a folder.
    const auto plain = collectPluginScanCandidates (in, false);
    ASSERT_EQ (plain.size(), 5);

    // Mark the first and the third of the walk order as failed (one upper case,
    // one with a reason), plus a line for a bundle that is not there.
    makeFile (in.failuresFile, "\n" + plain[0].getFullPathName().toUpperCase() + "\r\n  " + plain[2].getFullPathName()
                                   + " | exit-3\n/gone/X.vst3\n");
    const auto ordered = collectPluginScanCandidates (in, false);
    // The bundles that have not failed keep their walk order, 1, 3, 4, and the failed ones, 0 and
    // 2, follow. The line for a bundle that doesn't exist adds nothing.
    const juce::Array<juce::File> expected { plain[1], plain[3], plain[4], plain[0], plain[2] };
    EXPECT_EQ (relativeNames (ordered, t.root), relativeNames (expected, t.root));

    // In a full rescan a failed bundle that is not due is left out.
    for (const auto& b : plain)
    {
        // Both lists now hold all five bundles with their time on disk, so none is due any more.
        f.instruments.addType (listed (b, b.getFileName(), fileModificationMs (b)));
        f.effects.addType (listed (b, b.getFileName(), fileModificationMs (b)));
    }
    // Bundles 1, 3 and 4 are taken though unchanged, because the rescan is full. Bundles 0 and 2
    // are still in the failures file and unchanged since, so they are not tried again.
    const auto full = collectPluginScanCandidates (in, true);
    EXPECT_EQ (relativeNames (full, t.root), relativeNames (juce::Array<juce::File> { plain[1], plain[3], plain[4] }, t.root));
}

namespace
{
struct QueueFixture : ScanFixture
{
    QueueFixture()
    {
        PluginScannerSettings settings;
        settings.program = juce::File (BRINDLEX_FAKE_PLUGIN_SCAN);
        scanner = std::make_unique<PluginScanner> (targets, settings);
        PluginScanQueueHooks hooks;
        // The hooks capture this, so the fixture must not be copied or moved. The flag is read at
        // the time of the call, so a test can change it later.
        hooks.isCaptureOrSourceSwitchRunning = [this] { return busy; };
        // The question is kept instead of answered, which lets a test look at the state between
        // asking and choosing.
        hooks.askScanKind = [this] (std::function<void (int)> answer) { pendingAnswer = std::move (answer); };
        hooks.registerPluginFormats = [this] { ++registrations; };
        hooks.unloadInstruments = [this] { ++unloads; };
        hooks.closeEditorWindow = [this] { ++editorCloses; };
        hooks.refreshPluginChooserLists = [this] { ++chooserRefreshes; };
        queue = std::make_unique<PluginScanQueue> (*scanner, targets, hooks);
        plugins = makeFolder (folder.getChildFile ("plugins"));
        // Only this folder is searched, so plug-ins installed on the machine don't affect the
        // counts.
        queue->searchPathText = plugins.getFullPathName();
    }

    juce::File fakeBundle (const juce::String& name, const juce::String& commands) const
    {
        return makeFile (plugins.getChildFile (name), commands);
    }

    // The callback is moved out and the member cleared before the call, so a question asked from
    // inside the answer would be stored and not wiped. Clearing is explicit because a moved-from
    // std::function has no defined content.
    void answer (int choice)
    {
        ASSERT_TRUE (pendingAnswer != nullptr);
        auto a = std::move (pendingAnswer);
        pendingAnswer = nullptr;
        a (choice);
    }

    // Returns false if the scan is still running at the deadline, so a caller can treat a stuck
    // child as a failure. The scan advances only through the tick() calls made here.
    bool runToEnd (double seconds = 60.0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
        while (scanner->isScanning() && std::chrono::steady_clock::now() < deadline)
        {
            scanner->tick();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        return ! scanner->isScanning();
    }

    juce::File plugins;
    bool busy = false;
    int registrations = 0, unloads = 0, editorCloses = 0, chooserRefreshes = 0;
    std::function<void (int)> pendingAnswer;
    // Declared before the queue and so destroyed after it, since the queue holds a reference to
    // the scanner.
    std::unique_ptr<PluginScanner> scanner;
    std::unique_ptr<PluginScanQueue> queue;
};

// Commands for a successful result: one instrument with two outputs under the given name. The
// format written is VST3 even where the fake file ends in .clap.
juce::String resultCommandsInPluginScanSelection (const juce::String& name)
{
    return "write status=ok\nwrite instrument=true\nwrite name=" + name + "\nwrite format=VST3\nwrite uniqueId=7\nwrite numOutputs=2\n";
}
} // namespace

TEST (PluginScanQueue, ChoicesAndTheTwoSkippedTexts)
{
    QueueFixture f;
    // This only asks which kind of scan is wanted. Nothing starts until the answer arrives.
    f.queue->scanPlugins();
    f.answer (0); // Cancel and Escape
    EXPECT_EQ (f.unloads, 0);
    EXPECT_FALSE (f.scanner->isScanning());

    // Choice 1 is the incremental scan and 2 the full rescan. The plugins folder is empty, so both
    // end at once, with a text for the status and another for the progress.
    struct Case
    {
        int choice;
        const char* status;
        const char* progress;
    } const cases[] = {
        { 1, "No new plugins found. Use Full Rescan if you expect sub-instruments inside a bundle.",
          "Incremental scan skipped: no new or updated candidates." },
        { 2, "Full rescan found no plugins. Check your scan paths.", "Full rescan skipped: scan paths are empty." },
    };
    for (const auto& c : cases)
    {
        f.queue->scanPlugins();
        f.answer (c.choice);
        EXPECT_EQ (f.scanner->statusText, c.status);
        EXPECT_EQ (f.scanner->progressText, c.progress);
        EXPECT_FALSE (f.scanner->isScanning());
    }
    // The loaded instruments are unloaded even when nothing is due.
    EXPECT_EQ (f.unloads, 2);
    // The count matches the two answered choices, so the formats are registered once for each scan
    // that was begun.
    EXPECT_EQ (f.registrations, 2);

    // A full rescan over listed folders none of which exists says so; one
    // over no folder at all finds the paths empty.
    const auto listedFolders = f.queue->searchPathText;
    // The first pair spells out its type because the loop can't work one out from nested braces
    // alone. It lists two folders that don't exist, while the second text has separators only and
    // so names no folder at all.
    for (const auto& [paths, progress] : { std::pair<juce::String, juce::String> {
                                               f.folder.getChildFile ("gone").getFullPathName() + ";\n~/.no-such-plugins",
                                               "Full rescan skipped: none of the listed folders exists." },
                                           { " ;\n", "Full rescan skipped: scan paths are empty." } })
    {
        f.queue->searchPathText = paths;
        // Starts a full rescan directly, without the question that scanPlugins() asks.
        f.queue->beginPluginScan (true);
        EXPECT_EQ (f.scanner->progressText, progress) << paths;
        EXPECT_FALSE (f.scanner->isScanning());
    }
    f.queue->searchPathText = listedFolders;
    EXPECT_TRUE (f.folder.isDirectory());
    EXPECT_EQ (f.targets.failuresFile, f.folder.getChildFile ("plugin-scan-failures.txt"));
}

TEST (PluginScanQueue, BothBoxesOffScanBothAndAScanRunsToItsSummary)
{
    QueueFixture f;
    f.fakeBundle ("One.clap", resultCommandsInPluginScanSelection ("One"));
    // With neither kind wanted a scan could keep nothing, so starting one turns both boxes back
    // on, as checked just below.
    f.flags.scanIncludeInstruments = f.flags.scanIncludeFx = false;
    f.queue->beginPluginScan (false);
    EXPECT_TRUE (f.flags.scanIncludeInstruments && f.flags.scanIncludeFx);
    ASSERT_TRUE (f.scanner->isScanning());
    // The editor window is closed once, by the time the scan is running.
    EXPECT_EQ (f.editorCloses, 1);

    // While it runs every start is refused with the same text and nothing changes.
    for (const auto& start : std::vector<std::function<void()>> { [&] { f.queue->scanPlugins(); },
                                                                  [&] { f.queue->retryQuarantinedPlugins(); } })
    {
        // Cleared first, so the text found afterwards must come from this attempt and not from the
        // one before.
        f.scanner->progressText = {};
        start();
        EXPECT_EQ (f.scanner->progressText, PluginScanQueue::alreadyRunningText);
        // A refused start must not put up the question either.
        EXPECT_TRUE (f.pendingAnswer == nullptr);
    }
    ASSERT_TRUE (f.runToEnd());
    EXPECT_TRUE (f.scanner->progressText.startsWith ("Plugin scan complete: 1 instruments")) << f.scanner->progressText;
    // The flags record which kinds this scan covered. Later incremental scans use them to judge
    // whether a bundle missing from one list still has to be looked at.
    EXPECT_TRUE (f.flags.pluginScanLastIncludedInstruments && f.flags.pluginScanLastIncludedFx);

    // Scanned and unchanged: the next incremental scan starts no child.
    f.queue->beginPluginScan (false);
    // The bundle is now listed with its present time, and the last scan covered both kinds, so
    // nothing is due.
    EXPECT_FALSE (f.scanner->isScanning());
    EXPECT_EQ (f.scanner->progressText, "Incremental scan skipped: no new or updated candidates.");
}

TEST (PluginScanQueue, RefusedWhileACaptureOrSourceSwitchRuns)
{
    QueueFixture f;
    // A bundle is there to be scanned, so it is the refusal and not an empty folder that keeps the
    // scanner idle.
    f.fakeBundle ("One.clap", resultCommandsInPluginScanSelection ("One"));
    f.busy = true;
    f.queue->scanPlugins();
    f.queue->beginPluginScan (true);
    f.queue->retryQuarantinedPlugins();
    EXPECT_EQ (f.scanner->statusText, PluginScanQueue::refusedText);
    // All three ways to start were tried above. None asked the question, and as the next check
    // shows, none got as far as unloading the instruments.
    EXPECT_TRUE (f.pendingAnswer == nullptr);
    EXPECT_EQ (f.unloads, 0);
    EXPECT_FALSE (f.scanner->isScanning());
}

TEST (PluginScanQueue, RetryQueuesQuarantinedAndFailedBundlesThatExist)
{
    QueueFixture f;
    const auto kept = f.fakeBundle ("Kept.clap", resultCommandsInPluginScanSelection ("Kept"));
    // Only the path is made, not the file. Its quarantine entry therefore names a bundle that
    // doesn't exist, and the retry has nothing to queue.
    const auto gone = f.plugins.getChildFile ("Gone.vst3");
    f.stores.quarantine.quarantineEntries.add (gone.getFullPathName() + " | plugin-crash");
    f.queue->retryQuarantinedPlugins();
    EXPECT_EQ (f.scanner->progressText, "No quarantined plugins to retry.");
    EXPECT_FALSE (f.scanner->isScanning());
    // The retry does not create the folder's failures file path before it is needed.
    EXPECT_EQ (f.targets.failuresFile, f.folder.getChildFile ("plugin-scan-failures.txt"));

    // The same bundle stands here twice, once with a reason joined by a bar without blanks, next
    // to a line that is no full path.
    makeFile (f.targets.failuresFile, kept.getFullPathName() + "|exit-3\n" + kept.getFullPathName() + "\nrelative.clap\n");
    // Quarantined bundles are never queued by a normal scan...
    f.stores.quarantine.quarantineEntries.add (kept.getFullPathName() + " | plugin-crash");
    // Even a full rescan leaves the quarantined bundle out, although it has never been scanned and
    // its file exists.
    EXPECT_TRUE (f.queue->collectPluginScanCandidates (true).isEmpty());
    // ...and a retry queues each once.
    f.queue->retryQuarantinedPlugins();
    ASSERT_TRUE (f.scanner->isScanning());
    // Kept.clap is named three times, twice in the failures file and once in quarantine. It counts
    // once, and the missing bundle and the relative path don't count.
    EXPECT_EQ (f.scanner->getQueueTotal(), 1);
    ASSERT_TRUE (f.runToEnd());
}

TEST (PluginScanQueue, SkipEndsASleepingChildButNotOneThatEnded)
{
    QueueFixture f;
    // The child sleeps for longer than the 10 seconds that the run below is given, so the test can
    // pass only if Skip ends it.
    f.fakeBundle ("Sleeps.clap", "sleep 20000\n");
    f.queue->beginPluginScan (true);
    ASSERT_TRUE (f.scanner->isChildRunning());
    // The text for the user is set at once, while the scan itself still needs ticks to finish, as
    // the run below shows.
    f.queue->skipCurrentScanItem();
    EXPECT_EQ (f.scanner->progressText,
               "Skipped scan for this plugin - it stays in the list; use Hide Plugins if you want it removed from the list.");
    ASSERT_TRUE (f.runToEnd (10));
    // A skipped bundle stays among the instruments as a placeholder named after its file, with the
    // skip noted in the stability store.
    const auto placeholder = ScanFixture::find (f.instruments, "Sleeps");
    ASSERT_TRUE (placeholder.has_value());
    EXPECT_TRUE (f.stores.stability.getPluginStabilityReason (*placeholder).contains ("manually-skipped-scan"));

    // A second fixture gives the other half its own scanner, lists and folder, so the earlier skip
    // can't show up in its results.
    QueueFixture g;
    g.fakeBundle ("Quick.clap", resultCommandsInPluginScanSelection ("Quick"));
    g.queue->beginPluginScan (true);
    ASSERT_TRUE (g.scanner->isChildRunning());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    // No tick() is called while waiting, so the scanner hasn't yet taken in the result when Skip
    // is pressed. That is the moment this half tests: the child is done but its result still has
    // to be read.
    while (! g.scanner->getResultFile().existsAsFile() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    // The result file can appear shortly before the process exits, so a short extra wait lets the
    // child end.
    std::this_thread::sleep_for (std::chrono::milliseconds (200)); // the child has ended
    g.queue->skipCurrentScanItem();
    // The first seven characters are enough to recognise the skip message, because "Skipped" has
    // seven letters.
    EXPECT_NE (g.scanner->progressText.substring (0, 7), "Skipped");
    ASSERT_TRUE (g.runToEnd());
    // The finished result is used as normal: the plug-in is listed under the name the child wrote,
    // and no skip is noted against it.
    const auto quick = ScanFixture::find (g.instruments, "Quick");
    ASSERT_TRUE (quick.has_value());
    EXPECT_FALSE (g.stores.stability.getPluginStabilityReason (*quick).contains ("manually-skipped-scan"));
}
