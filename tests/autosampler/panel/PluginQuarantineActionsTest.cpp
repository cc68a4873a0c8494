// Hiding chosen plug-ins: the quarantine entries and the descriptions file
// (each written once per confirmation), the lists, and what is unloaded
// through the seam; restoring one entry (an effect goes back to the FX list);
// the quarantine window's retry texts.
#include "autosampler/pluginknowledge/ScanTestFixture.h"
#include "autosampler/pluginknowledge/StoreTestSupport.h"
#include "autosampler/panel/EffectCatalog.h"
#include "autosampler/pluginknowledge/PluginKeys.h"
#include "autosampler/pluginknowledge/PluginQuarantineActions.h"
#include "autosampler/pluginknowledge/PluginScanQueue.h"

#include <array>
#include <map>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{
using store_test::bytesOf;
using store_test::xmllintErrors;

// What the panel has loaded, with every unload recorded.
struct RecordingSeam
{
    // Identifier strings stand in for loaded plug-ins, and an empty string means nothing is loaded
    // there. A test fills them before the action and afterwards reads what is left.
    juce::String layer1, layer2;
    std::array<juce::String, 4> slots;
    juce::StringArray calls;

    // The callbacks capture this object by pointer, so it must stay where it is for as long as the
    // returned seam can be called. The fixture keeps it as a member declared before the actions,
    // so it is also destroyed after them.
    LoadedPluginSeam make()
    {
        LoadedPluginSeam seam;
        seam.layer1Identifier = [this] { return layer1; };
        seam.layer2Identifier = [this] { return layer2; };
        // Unloading empties the identifier as well as recording the call, so a later query sees
        // the layer as gone, and a second unload of the same layer would show up as a second entry
        // in calls.
        seam.unloadPlugin = [this] { calls.add ("unload layer 1"); layer1 = {}; };
        seam.unloadLayer2Plugin = [this] { calls.add ("unload layer 2"); layer2 = {}; };
        // The index goes into a four-element array without a range check, so callers must stay
        // within 0 to 3.
        seam.fxSlotIdentifier = [this] (int slot) { return slots[(size_t) slot]; };
        seam.clearFxSlot = [this] (int slot) { calls.add ("clear fx " + juce::String (slot)); slots[(size_t) slot] = {}; };
        return seam;
    }
};

struct QuarantineFixture : ScanFixture
{
    // The actions work on this same catalog, which is declared before them and so exists first.
    // The stores and the instrument list belong to the base class and are ready before either.
    // Moving the members around would change that order.
    QuarantineFixture() : catalog (stores.fxCacheFile, stores.log, {}), actions (stores, instruments, catalog)
    {
        actions.seam = seam.make();
        actions.showStatus = [this] (const juce::String& t) { status = t; };
        actions.showProgress = [this] (const juce::String& t) { progress = t; };
        // The rebuild reads the quarantine entries at the moment of the call, so the catalogs
        // reflect whatever the action has already put in that list. The counter lets a test tell
        // one rebuild per action from one per plug-in.
        actions.rebuildPluginCatalogs = [this]
        {
            ++catalogRebuilds;
            catalog.rebuildPluginCatalogs (instruments, stores.quarantine.quarantineEntries, {}, {});
        };
        actions.refreshPluginChooserLists = [this] { ++chooserRefreshes; };
        // A fixed clock makes the stamp in the entries predictable. juce::Time counts months from
        // 0, so month 2 is March and the stamp reads 2026-03-09 08:07:06.
        actions.now = [] { return juce::Time (2026, 2, 9, 8, 7, 6); };
    }

    // The path is derived from the name, so two different names give two different bundles: "Synth
    // 0" lies in "Synth 0.vst3". A test that needs several plug-ins in one bundle overwrites
    // fileOrIdentifier afterwards.
    juce::PluginDescription plugin (const juce::String& name, bool instrument, int uid)
    {
        auto d = store_test::describedPlugin (name, bundle (name + ".vst3").getFullPathName());
        d.isInstrument = instrument;
        d.uniqueId = uid;
        d.manufacturerName = "Maker";
        return d;
    }

    // Reads the entries back from disk rather than from the list in memory, so a check through
    // this method also proves that the file was written.
    juce::StringArray storedEntries() const { return readListFileLines (stores.quarantine.file()); }

    EffectCatalog catalog;
    RecordingSeam seam;
    PluginQuarantineActions actions;
    juce::String status, progress;
    int catalogRebuilds = 0, chooserRefreshes = 0;
};

// Counts the replacements of files in a folder (a safe replace renames its
// part file over the target).
class ReplaceCounter
{
public:
    // The watch needs the descriptor, which works because fd is declared before watch. IN_MOVED_TO
    // reports the name a file has after a rename into the folder, so writing the part file itself
    // is not counted. The folder must exist by now, or the watch fails.
    explicit ReplaceCounter (const juce::File& folder)
        : fd (inotify_init1 (IN_NONBLOCK)), watch (inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_MOVED_TO))
    {
    }
    ~ReplaceCounter() { ::close (fd); }

    // Reading takes the events out of the kernel's queue, so a second call would report only the
    // replacements made since the first one.
    std::map<juce::String, int> counts() const
    {
        std::map<juce::String, int> result;
        // The buffer is read through inotify_event pointers, hence the alignment. One read returns
        // as many whole events as fit, and the outer loop fetches the rest.
        alignas (inotify_event) char buffer[64 * 1024];
        for (;;)
        {
            const auto got = ::read (fd, buffer, sizeof (buffer));
            // The descriptor does not block, so an empty queue makes read return -1 and ends the
            // loop. With a blocking descriptor the test would hang here.
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                // The name is optional in an event, and len is 0 when there is none.
                if (event->len > 0)
                    ++result[juce::String (event->name)];
                // Events vary in length: a 16-byte header, then len bytes that hold the name and
                // its padding. "plugin-quarantine.txt" takes 22 bytes with its terminator, is
                // padded to 32, and so moves the position on by 48.
                at += (ssize_t) sizeof (inotify_event) + event->len;
            }
        }
        return result;
    }

    // To be checked before counting: with a failed descriptor or watch, counts() returns an empty
    // map, which looks just like a folder where nothing was replaced.
    bool ok() const { return fd >= 0 && watch >= 0; }

private:
    int fd, watch;
};
} // namespace

// Runs the same confirmation with one and with three plug-ins. The number of entries grows with
// the selection, while the file replacements and the catalog rebuild stay at one.
TEST (PluginQuarantineActions, CountsAndEntriesAreWrittenOncePerConfirmation)
{
    struct Case
    {
        int plugins;
        const char* status;
    };
    for (const auto& c : { Case { 1, "Quarantined 1 plugin." }, Case { 3, "Quarantined 3 plugins." } })
    {
        SCOPED_TRACE (c.plugins);
        QuarantineFixture f;
        // The watch further down can only be placed on a folder that exists, so the folder is made
        // before anything is stored in it.
        ASSERT_TRUE (f.stores.folder.createDirectory());
        juce::Array<juce::PluginDescription> selection;
        for (int i = 0; i < c.plugins; ++i)
        {
            auto d = f.plugin ("Synth " + juce::String (i), true, 100 + i);
            f.instruments.addType (d);
            selection.add (d);
        }
        // Listed but not selected, so the test can tell removing the selection from emptying the
        // whole list.
        f.instruments.addType (f.plugin ("Kept", true, 7));

        // Watching starts after the setup, so only the replacements made by the action are
        // counted.
        ReplaceCounter replaces (f.stores.folder);
        ASSERT_TRUE (replaces.ok());
        EXPECT_EQ (f.actions.quarantineSelectedPlugins (selection), c.plugins);
        EXPECT_EQ (f.status, c.status);

        // One write of each file, however many plug-ins went.
        const auto written = replaces.counts();
        // The map is const, so operator[] is not available. A file that was never replaced counts
        // as 0 here, which gives a readable mismatch instead of an exception from at().
        EXPECT_EQ (written.count ("plugin-quarantine.txt") ? written.at ("plugin-quarantine.txt") : 0, 1);
        EXPECT_EQ (written.count ("plugin-quarantine-descriptions.xml") ? written.at ("plugin-quarantine-descriptions.xml") : 0, 1);

        juce::StringArray expected;
        // An entry has four fields: path, time, name with format, and where the request came from.
        // Entries follow the order of the selection.
        for (const auto& d : selection)
            expected.add (d.fileOrIdentifier + " | 2026-03-09 08:07:06 | " + d.name + " (VST3) | Hide plugins dialog");
        // Compares raw bytes to pin the line ends: CRLF between two entries and nothing after the
        // last one, as joinIntoString builds it.
        EXPECT_EQ (bytesOf (f.stores.quarantine.file()), expected.joinIntoString ("\r\n").toStdString());
        EXPECT_EQ (ScanFixture::names (f.instruments), juce::StringArray ("Kept"));
        // Both caches were saved without the quarantined plug-ins.
        juce::KnownPluginList reread;
        loadPluginListCache (f.stores.instrumentCacheFile, reread);
        EXPECT_EQ (reread.getNumTypes(), 1);
        // No effect was selected or listed, yet the effect cache is written too, so the two caches
        // are saved together.
        EXPECT_TRUE (f.stores.fxCacheFile.existsAsFile());
        EXPECT_EQ (f.catalogRebuilds, 1);
        EXPECT_EQ (xmllintErrors (f.actions.descriptionsFile), "");
    }
}

TEST (PluginQuarantineActions, APluginTickedInBothListsIsOneEntry)
{
    QuarantineFixture f;
    auto d = f.plugin ("Both Ways", false, 42);
    f.instruments.addType (d);
    f.catalog.fxList.addType (d);
    // The same description is passed twice, as when it is ticked once in each list. The result and
    // the status text count distinct plug-ins, so both say 1, while the removal covers both lists.
    EXPECT_EQ (f.actions.quarantineSelectedPlugins ({ d, d }), 1);
    EXPECT_EQ (f.status, "Quarantined 1 plugin.");
    EXPECT_EQ (f.storedEntries().size(), 1);
    EXPECT_EQ (f.instruments.getNumTypes(), 0);
    EXPECT_EQ (f.catalog.fxList.getNumTypes(), 0);
}

TEST (PluginQuarantineActions, OnlyEntriesWithTheChosenPathAndIdsLeaveAndTheRestKeepTheirOrder)
{
    QuarantineFixture f;
    // Returns the names in list order, because this test is about order. ScanFixture::names is of
    // no use for that, as it sorts.
    const auto listed = [] (const juce::KnownPluginList& list)
    {
        juce::StringArray names;
        for (const auto& d : list.getTypes())
            names.add (d.name);
        return names;
    };
    const auto path = f.bundle ("Multi.vst3").getFullPathName();
    const auto inBundle = [&] (const juce::String& name, bool instrument, int uid, const juce::String& file)
    {
        auto d = f.plugin (name, instrument, uid);
        d.fileOrIdentifier = file;
        return d;
    };
    // Three plug-ins of one bundle, the bundle's path in other case (another
    // entry to the list), and an unrelated plug-in, in both lists.
    const auto first = inBundle ("Multi One", true, 1, path), second = inBundle ("Multi Two", true, 2, path),
               third = inBundle ("Multi Three", true, 3, path);
    // Has the same id as the first plug-in and differs only in the case of its path. It must stay
    // when the first one goes, which shows that removal from the lists compares paths with their
    // case.
    const auto upper = inBundle ("Multi Upper", true, 1, path.replace ("Multi.vst3", "MULTI.vst3"));
    const auto other = f.plugin ("Other", true, 9);
    // KnownPluginList puts each new type at the front, so adding them in reverse yields the order
    // asserted below, from "Multi One" to "Other".
    for (const auto& d : { other, upper, third, second, first })
        f.instruments.addType (d);
    const auto effect = inBundle ("Multi Fx", false, 3, path), keptEffect = f.plugin ("Kept Fx", false, 8);
    for (const auto& d : { keptEffect, effect })
        f.catalog.fxList.addType (d);
    ASSERT_EQ (listed (f.instruments), juce::StringArray ({ "Multi One", "Multi Two", "Multi Three", "Multi Upper", "Other" }));

    // Chosen in reverse list order to show that the selection's order does not disturb the rest.
    // The result is 2, the number of chosen plug-ins, although three list entries go once the
    // effect is included. "Multi Two" stays although it shares the path, because its id differs.
    EXPECT_EQ (f.actions.quarantineSelectedPlugins ({ third, first }), 2);
    EXPECT_EQ (listed (f.instruments), juce::StringArray ({ "Multi Two", "Multi Upper", "Other" }));
    // The effect shares the third plug-in's path and ids, so it goes as well.
    EXPECT_EQ (listed (f.catalog.fxList), juce::StringArray ("Kept Fx"));

    // The caches hold what the lists hold, in the same order.
    juce::KnownPluginList reread;
    loadPluginListCache (f.stores.instrumentCacheFile, reread);
    EXPECT_EQ (listed (reread), listed (f.instruments));

    // Nothing listed under the chosen keys: the lists stay as they are.
    EXPECT_EQ (f.actions.quarantineSelectedPlugins ({ f.plugin ("Unlisted", true, 77) }), 1);
    EXPECT_EQ (listed (f.instruments), juce::StringArray ({ "Multi Two", "Multi Upper", "Other" }));
    EXPECT_EQ (f.catalog.fxList.getNumTypes(), 1);
}

TEST (PluginQuarantineActions, OnlyEmptyFileFieldsChangeNothing)
{
    QuarantineFixture f;
    auto blank = f.plugin ("Blank", true, 1);
    // Blanks only: the field is not empty, but nothing is left once it is trimmed, so it must be
    // treated like the empty one below.
    blank.fileOrIdentifier = "   ";
    auto empty = f.plugin ("Empty", true, 2);
    empty.fileOrIdentifier = {};
    f.instruments.addType (blank);
    EXPECT_EQ (f.actions.quarantineSelectedPlugins ({ blank, empty }), 0);
    EXPECT_EQ (f.status, "No valid plugins selected to quarantine.");
    // With no valid path the action stops before it writes, so neither file comes into being and
    // the blank plug-in stays listed.
    EXPECT_FALSE (f.stores.quarantine.file().exists());
    EXPECT_FALSE (f.actions.descriptionsFile.exists());
    EXPECT_EQ (f.instruments.getNumTypes(), 1);
    EXPECT_TRUE (f.seam.calls.isEmpty());

    // An empty selection says nothing at all.
    f.status = "before";
    EXPECT_EQ (f.actions.quarantineSelectedPlugins ({}), 0);
    EXPECT_EQ (f.status, "before");
}

TEST (PluginQuarantineActions, UnloadsTheLoadedLayerAndOnlyTheMatchingFxSlot)
{
    QuarantineFixture f;
    const auto chosen = f.plugin ("Chosen", true, 5);
    const auto other = f.plugin ("Other", false, 6);
    // The loaded identifiers are given in upper case here and in lower case in slot 1, so both
    // match only if the comparison ignores case.
    f.seam.layer1 = chosen.createIdentifierString().toUpperCase();
    f.seam.layer2 = other.createIdentifierString();
    // Slot 1 holds the chosen plug-in, slots 0 and 3 another one, and slot 2 is empty. Only slot 1
    // may be cleared; an empty slot must not count as a match.
    f.seam.slots = { other.createIdentifierString(), chosen.createIdentifierString().toLowerCase(), {}, other.createIdentifierString() };
    f.actions.quarantineSelectedPlugins ({ chosen });
    // The order is part of the check: the layer is unloaded before the effect slot is cleared. The
    // chosen plug-in is in neither list, so unloading does not depend on its being listed.
    EXPECT_EQ (f.seam.calls, juce::StringArray ({ "unload layer 1", "clear fx 1" }));
    EXPECT_EQ (f.seam.layer2, other.createIdentifierString());
    EXPECT_EQ (f.seam.slots[0], other.createIdentifierString());
    EXPECT_EQ (f.seam.slots[3], other.createIdentifierString());
}

TEST (PluginQuarantineActions, TheDescriptionsFileKeepsItsRootAndOnePathOnce)
{
    struct Case
    {
        const char* name;
        // A function rather than a text, because the path is known only once the case's fixture
        // has made its folder.
        std::function<juce::String (const juce::String& path)> before;
        bool unchanged;
        const char* rootAfter;
    };
    // A path already in the file counts as stored whatever its case or the element's tag, so the
    // first file is not touched. A root of another name is kept along with its child. A text that
    // does not parse is replaced by a new root.
    const Case cases[] = {
        { "path there in other case",
          [] (const juce::String& path)
          { return "<?xml version=\"1.0\"?>\n<QUARANTINED_PLUGINS><OTHER file=\"" + path.toUpperCase() + "\"/></QUARANTINED_PLUGINS>\n"; },
          true, "QUARANTINED_PLUGINS" },
        { "foreign root", [] (const juce::String&) { return juce::String ("<MINE keep=\"1\"><A file=\"/x\"/></MINE>"); }, false, "MINE" },
        { "unparsable", [] (const juce::String&) { return juce::String ("<QUARANTINED_PLUGINS><PLUGIN_DESC"); }, false,
          "QUARANTINED_PLUGINS" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        QuarantineFixture f;
        const auto d = f.plugin ("Stored", true, 9);
        ASSERT_TRUE (f.actions.descriptionsFile.replaceWithText (c.before (d.fileOrIdentifier)));
        const auto before = bytesOf (f.actions.descriptionsFile);
        EXPECT_EQ (f.actions.quarantineSelectedPlugins ({ d }), 1);
        // The quarantine list gains the entry whatever the descriptions file held.
        EXPECT_EQ (f.storedEntries().size(), 1);
        if (c.unchanged)
        {
            EXPECT_EQ (bytesOf (f.actions.descriptionsFile), before);
            continue;
        }
        EXPECT_EQ (xmllintErrors (f.actions.descriptionsFile), "");
        const auto root = juce::parseXML (f.actions.descriptionsFile);
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getTagName(), c.rootAfter);
        // The path sits in the file attribute of the outer PLUGIN_DESC element, and JUCE's own
        // description is the PLUGIN element inside it. Looking up a stored description relies on
        // both levels.
        const auto* added = root->getChildByAttribute ("file", d.fileOrIdentifier);
        ASSERT_NE (added, nullptr);
        EXPECT_EQ (added->getTagName(), "PLUGIN_DESC");
        ASSERT_NE (added->getChildByName ("PLUGIN"), nullptr);
        EXPECT_EQ (added->getChildByName ("PLUGIN")->getStringAttribute ("name"), "Stored");
        // The foreign root keeps its one child and gains the new one, which makes 2. The
        // unparsable file leaves nothing to keep, so the new element is alone.
        EXPECT_EQ (root->getNumChildElements(), juce::String (c.name) == "foreign root" ? 2 : 1);
        EXPECT_TRUE (bytesOf (f.actions.descriptionsFile).find ("\r\n") != std::string::npos);
    }
}

TEST (PluginQuarantineActions, AFileFieldWithBlanksIsKeyedByTheTrimmedPath)
{
    QuarantineFixture f;
    auto d = f.plugin ("Padded", true, 3);
    const auto path = d.fileOrIdentifier;
    // One trailing blank is enough: an untrimmed key would start the entry with the path and two
    // blanks before the bar, and the startsWith check below would fail.
    d.fileOrIdentifier = path + " ";
    f.instruments.addType (d);
    f.actions.quarantineSelectedPlugins ({ d });
    ASSERT_EQ (f.storedEntries().size(), 1);
    EXPECT_TRUE (f.storedEntries()[0].startsWith (path + " | "));
    // The lookup is made with the padded description, so the key has to be trimmed when searching
    // as well as when storing.
    EXPECT_TRUE (listContainsPluginKey (f.stores.quarantine.quarantineEntries, d));
    const auto stored = findQuarantinedDescription (f.actions.descriptionsFile, path);
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->name, "Padded");
}

TEST (PluginQuarantineActions, RestoreBringsAnInstrumentAndAnEffectBackWhereTheyBelong)
{
    QuarantineFixture f;
    const auto synth = f.plugin ("Synth", true, 11);
    const auto effect = f.plugin ("Echo", false, 12);
    f.instruments.addType (synth);
    f.catalog.fxList.addType (effect);
    // Fills the effect catalog first. Without this it would be empty from the start, and the check
    // after quarantining would prove nothing.
    f.catalog.rebuildPluginCatalogs (f.instruments, {}, {}, {});
    ASSERT_EQ (f.actions.quarantineSelectedPlugins ({ synth, effect }), 2);
    ASSERT_TRUE (f.catalog.fxCatalog.isEmpty());

    // Only the path is passed in. The name, the format and the choice of list come from the
    // description stored when the plug-in was quarantined.
    EXPECT_TRUE (f.actions.restoreQuarantinedPlugin (synth.fileOrIdentifier));
    EXPECT_EQ (f.progress, "Restored: Synth (VST3)");
    EXPECT_EQ (ScanFixture::names (f.instruments), juce::StringArray ("Synth"));
    juce::KnownPluginList instrumentCache;
    loadPluginListCache (f.stores.instrumentCacheFile, instrumentCache);
    EXPECT_EQ (ScanFixture::names (instrumentCache), juce::StringArray ("Synth"));

    // A scan listed the effect again meanwhile, under another spelling of its
    // path: it is replaced, not doubled.
    auto rescanned = effect;
    rescanned.fileOrIdentifier = effect.fileOrIdentifier.toUpperCase();
    f.catalog.fxList.addType (rescanned);
    // The restored description replaces the entry with the upper-case path, so the spelling is
    // ignored here, unlike when plug-ins are removed from the lists. Otherwise "Echo" would be
    // listed twice.
    EXPECT_TRUE (f.actions.restoreQuarantinedPlugin (effect.fileOrIdentifier));
    EXPECT_EQ (f.progress, "Restored: Echo (VST3)");
    EXPECT_EQ (ScanFixture::names (f.catalog.fxList), juce::StringArray ("Echo"));
    EXPECT_EQ (f.instruments.getNumTypes(), 1) << "an effect never goes to the instrument list";
    ASSERT_EQ (f.catalog.fxCatalog.size(), 1);
    EXPECT_EQ (f.catalog.fxCatalog[0].name, "Echo");
    EffectCatalog reread (f.stores.fxCacheFile, {}, {});
    reread.loadKnownPluginListCache();
    EXPECT_EQ (ScanFixture::names (reread.fxList), juce::StringArray ("Echo"));
    EXPECT_TRUE (f.stores.quarantine.quarantineEntries.isEmpty());

    // A path no longer there: false, nothing changes.
    f.progress = {};
    // The first restore removed the entry, so a second one for the same path finds nothing. A
    // blank path is refused too, and neither reports any progress.
    EXPECT_FALSE (f.actions.restoreQuarantinedPlugin (effect.fileOrIdentifier));
    EXPECT_FALSE (f.actions.restoreQuarantinedPlugin ("  "));
    EXPECT_EQ (f.progress, "");
}

// No description was ever stored for this path, so restoring cannot list the plug-in. It can only
// lift the quarantine, forget the earlier failure and ask for a scan.
TEST (PluginQuarantineActions, RestoreWithoutADescriptionDropsTheStoredStateButKeepsTimes)
{
    QuarantineFixture f;
    const auto path = f.bundle ("Gone Synth.vst3").getFullPathName();
    auto& stability = f.stores.stability;
    stability.pluginStabilityStates.set (path, "warn");
    stability.pluginStabilityReasons.set (path, "sandbox-timeout");
    stability.pluginStabilityStates.set ("/other.vst3", "ok");
    // States and reasons are keyed by the path as written, but times by the path in lower case, so
    // the same bundle has two different keys in one store.
    stability.pluginStabilityMtimes.set (path.toLowerCase(), "1234");
    // Two of the three entries mean the path: one with a note after the bar, one with a leading
    // blank and no bar. Both must go, since one left behind would keep the bundle in quarantine.
    f.stores.quarantine.quarantineEntries = { path + " | user", "/other.vst3 | user", " " + path };
    const auto failures = f.folder.getChildFile ("plugin-scan-failures.txt");
    ASSERT_TRUE (failures.replaceWithText (path + "|sandbox-timeout\r\n/other.vst3|no-types-found"));
    f.actions.scanFailuresFile = [failures] { return failures; };

    EXPECT_TRUE (f.actions.restoreQuarantinedPlugin (path));
    EXPECT_EQ (f.progress, "Restored from quarantine: Gone Synth.vst3 - run Scan to re-import.");
    EXPECT_EQ (f.stores.quarantine.quarantineEntries, juce::StringArray ("/other.vst3 | user"));
    EXPECT_EQ (f.storedEntries(), juce::StringArray ("/other.vst3 | user"));
    EXPECT_EQ (f.instruments.getNumTypes(), 0);

    // A second store reads the file again, so the checks below cover what was saved and not just
    // the maps in memory.
    PluginStabilityStore reread (stability.file(), {});
    reread.loadPluginStabilityStore();
    EXPECT_EQ (reread.pluginStabilityReasons.getValue (path, {}), "");
    EXPECT_NE (reread.pluginStabilityStates.getValue (path, {}), "warn");
    EXPECT_EQ (reread.pluginStabilityStates.getValue ("/other.vst3", {}), "ok");
    // The bundle time stays: it is written back with the state "ok".
    EXPECT_EQ (reread.pluginStabilityMtimes.getValue (path.toLowerCase(), {}), "1234");
    EXPECT_EQ (readListFileLines (failures), juce::StringArray ("/other.vst3|no-types-found"));
}

TEST (PluginQuarantineActions, ClearEmptiesTheListAndLeavesTheDescriptions)
{
    QuarantineFixture f;
    const auto d = f.plugin ("Synth", true, 1);
    f.actions.quarantineSelectedPlugins ({ d });
    // Taken after the quarantine, so the later comparison is against a file that already holds the
    // description.
    const auto descriptions = bytesOf (f.actions.descriptionsFile);
    f.actions.clearQuarantine();
    EXPECT_EQ (f.status, "Quarantine cleared.");
    EXPECT_TRUE (f.stores.quarantine.quarantineEntries.isEmpty());
    EXPECT_EQ (bytesOf (f.stores.quarantine.file()), "");
    EXPECT_EQ (bytesOf (f.actions.descriptionsFile), descriptions);
    EXPECT_EQ (f.stores.quarantine.quarantineViewText, "No quarantined plugins.");
}

TEST (PluginQuarantineActions, RetryOfOneEntrySaysWhyNothingStarted)
{
    ScanFixture f;
    PluginScannerSettings settings;
    settings.program = juce::File (BRINDLEX_FAKE_PLUGIN_SCAN);
    PluginScanner scanner (f.targets, settings);
    PluginScanQueue queue (scanner, f.targets, {});

    const auto vst = f.bundle ("Old.vst");
    struct Case
    {
        juce::String path;
        const char* progress;
    };
    // The checks run in a fixed order: a blank path first, then whether the file is there, then
    // its kind. "Old.vst" exists and gets as far as the last one, and a relative path counts as
    // not found.
    const Case cases[] = {
        { "  ", "No quarantined plugin selected." },
        { f.folder.getChildFile ("Missing.vst3").getFullPathName(), "Selected quarantined plugin file was not found." },
        { "relative/Thing.vst3", "Selected quarantined plugin file was not found." },
        { vst.getFullPathName(), "Selected entry is not a supported plugin bundle." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // Two cases in a row expect the same text, so without this reset the second could pass on
        // the message left by the first.
        scanner.progressText = {};
        EXPECT_FALSE (queue.retryQuarantinedPlugin (c.path));
        EXPECT_EQ (scanner.progressText, c.progress);
        EXPECT_FALSE (scanner.isScanning());
    }

    const auto slow = f.bundle ("Slow.vst3", false);
    ASSERT_TRUE (slow.replaceWithText ("sleep 3000\n"));
    ASSERT_TRUE (queue.retryQuarantinedPlugin (slow.getFullPathName()));
    EXPECT_TRUE (scanner.isScanning());
    EXPECT_EQ (scanner.getQueueTotal(), 1);
    // The first retry is still in progress, so this one is refused even though the path is valid,
    // and the message says why.
    EXPECT_FALSE (queue.retryQuarantinedPlugin (slow.getFullPathName()));
    EXPECT_EQ (scanner.progressText, "Plugin scan is already running...");
}
