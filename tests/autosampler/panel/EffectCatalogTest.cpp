/*
 * Checks how the effect catalog filters, sorts, dedupes and caches plugin descriptions, and how it
 * shows them in the chooser boxes of the effect slots. Data runs from the known-plugin list
 * through buildFxCatalog into fxCatalog, and from there through an array of catalog indices into
 * the combo box items. A pick runs the other way: item id 1 is "(none)", and an id n from 2 up
 * stands for entry n - 2 of the index array. Most cases therefore compare ids, names and files at
 * both ends of that path. Helpers build descriptions by hand and collect the catalog's log lines,
 * so no real plugin is loaded. Tests that need files work in a temporary folder.
 */
#include "autosampler/panel/EffectCatalog.h"

#include "autosampler/pluginknowledge/PluginHostFlags.h"
#include "autosampler/pluginknowledge/StoreTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{
// Leaving uid at 0 gives an entry the dedupe treats as having no id, so tests where the id should
// decide pass a non-zero one. isInstrument keeps its default of false, and two inputs mark the
// entry as something that processes audio.
juce::PluginDescription effect (const juce::String& name, const juce::String& file, const juce::String& format = "VST3",
                                int uid = 0)
{
    juce::PluginDescription d;
    d.name = name;
    d.descriptiveName = name;
    d.pluginFormatName = format;
    d.category = "Fx";
    d.manufacturerName = "Maker";
    d.fileOrIdentifier = file;
    d.uniqueId = uid;
    d.numInputChannels = 2;
    d.numOutputChannels = 2;
    return d;
}

// Changes only category, flag and input count, so an instrument and an effect made with the same
// name and file still agree on name, file and format. That agreement is what makes them twins in
// the filter test.
juce::PluginDescription instrument (const juce::String& name, const juce::String& file)
{
    auto d = effect (name, file);
    d.category = "Instrument";
    d.isInstrument = true;
    d.numInputChannels = 0;
    return d;
}

// An effect instance that only describes itself.
class FakeEffect final : public juce::AudioPluginInstance
{
public:
    explicit FakeEffect (juce::PluginDescription d) : description (std::move (d)) {}

    // JUCE's getPluginDescription() is filled through this override, so the catalog sees exactly
    // the description the test handed in.
    void fillInPluginDescription (juce::PluginDescription& d) const override { d = description; }
    // Differs from any description name on purpose: a chooser that showed the instance's own name
    // instead of the described one would fail the text checks.
    const juce::String getName() const override { return "instance name"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::PluginDescription description;
};

// Stand-in matching rules: same format and name (ignoring case); a bundle path
// is an existing absolute path, lower-cased. Enough to tell which duplicate
// the catalog keeps.
PluginDescriptionMatching sameFormatAndName()
{
    // Maker, file and unique id are not compared, so two entries named "Verb" and "VERB" of one
    // format count as duplicates whatever else differs.
    return { [] (const juce::PluginDescription& a, const juce::PluginDescription& b)
             { return a.pluginFormatName.equalsIgnoreCase (b.pluginFormatName) && a.name.equalsIgnoreCase (b.name); },
             [] (const juce::String& file)
             {
                 // An empty result means there is no bundle on disk. Paths such as "/a" and Audio
                 // Unit identifiers, which do not start with "/", end up there, and the dedupe
                 // then has to decide by id and time.
                 const auto path = file.trim();
                 return path.startsWith ("/") && juce::File (path).exists() ? path.toLowerCase() : juce::String();
             } };
}

// Couples a catalog with the lines it logs. The log callback holds a pointer to this object, so it
// has to stay where it was constructed: a copy would still write into the first one's lines.
struct LoggedCatalog
{
    // Without an argument the catalog has no cache file, which suits the tests that only look at
    // memory.
    explicit LoggedCatalog (const juce::File& file = {})
        : catalog (file, [this] (const juce::String& line) { lines.add (line); }, sameFormatAndName())
    {
    }

    // KnownPluginList::addType puts a new entry at the front. Adding from the back therefore
    // leaves the list in the order given: for { A, B } it adds B, then A, and the list reads A, B.
    // Entries sharing both file and unique id would collapse into one, so callers vary at least
    // one of them.
    void setEntries (const juce::Array<juce::PluginDescription>& entries)
    {
        catalog.fxList.clear();
        for (int i = entries.size(); --i >= 0;)
            catalog.fxList.addType (entries.getReference (i));
    }

    // Declared before the catalog, so the callback's target is built first and destroyed last.
    juce::StringArray lines;
    EffectCatalog catalog;
};

juce::StringArray namesOf (const juce::Array<juce::PluginDescription>& entries)
{
    juce::StringArray names;
    for (const auto& d : entries)
        names.add (d.name);
    return names;
}

// Writes each item as "id:text", for example "2:Echo (VST3)", so one comparison covers ids, texts
// and order together.
juce::StringArray itemsOf (const juce::ComboBox& chooser)
{
    juce::StringArray items;
    for (int i = 0; i < chooser.getNumItems(); ++i)
        items.add (juce::String (chooser.getItemId (i)) + ":" + chooser.getItemText (i));
    return items;
}
} // namespace

// Runs entries through the filter one at a time, so a wrong verdict points at a single rule.
TEST (EffectCatalog, OffersOnlyEffectsThatAreNotTwinsQuarantinedOrSwitchedOff)
{
    // "Plain" sits in the instrument list without the instrument flag, so an effect of the same
    // name and file must stay on offer. The other three have the flag set and differ in name,
    // which lets the cases tell the ordinary twin from the exceptions.
    const juce::Array<juce::PluginDescription> instruments { instrument ("Twin", "/p/Twin.vst3"), instrument ("OB-Xd", "/p/OBXd.vst3"),
                                                             instrument ("Holder", "/p/Holder.vst3"), effect ("Plain", "/p/Plain.vst3") };
    // Two forms of quarantine line. The first is a bundle path followed by " | " and a reason, and
    // only the path part is matched. The second names a plugin instead of a file and matches
    // whatever the case, as "named away" shows below.
    const juce::StringArray quarantine { "/p/Hidden.vst3 | chosen by user", "__BX_QNAME__:Named Away" };

    struct Case
    {
        const char* what;
        juce::PluginDescription entry;
        bool offered;
        // The values stand for VST3, AU and CLAP in that order, so { true, false, true } switches
        // off AU alone. Cases that give none rely on the defaults, under which VST3 entries are
        // offered.
        FxFormatSwitches switches {};
    };
    // Makes entries that claim to be instruments but may still be effects, so the verdict has to
    // come from category, name, maker or input count.
    const auto flagged = [] (juce::PluginDescription d, const juce::String& category, int inputs)
    {
        d.isInstrument = true;
        d.category = category;
        d.numInputChannels = inputs;
        return d;
    };
    const auto withCategory = [] (juce::PluginDescription d, const juce::String& category)
    {
        d.category = category;
        return d;
    };
    const auto madeBy = [] (juce::PluginDescription d, const juce::String& maker)
    {
        d.manufacturerName = maker;
        return d;
    };
    // The two "Vocal EQ" rows differ only in inputs: with 0 the entry is refused, with 1 it is
    // offered. "Pad Machine" has 2 inputs and is still refused, so inputs alone do not make a
    // flagged entry an effect. The first row also shows that twins are matched after trimming and
    // without regard to case. The scan placeholder is offered here because a placeholder is
    // dropped when the cache is loaded, not by this filter.
    const Case cases[] = {
        { "instrument twin, same name and file", effect ("TWIN", " /P/twin.vst3 "), false },
        { "twin of an entry not marked as an instrument", effect ("Plain", "/p/Plain.vst3"), true },
        { "same name, other file", effect ("Twin", "/q/Twin.vst3"), true },
        { "twin named OB-Xd", effect ("ob-xd", "/p/OBXd.vst3"), true },
        { "twin that is a permissive scan placeholder", withCategory (effect ("Holder", "/p/Holder.vst3"), "Instrument (Permissive Scan)"), true },
        { "instrument flag, category Fx|Delay", flagged (effect ("Echo", "/p/Echo.vst3"), "Fx|Delay", 0), true },
        { "instrument flag, category Synth|FX", flagged (effect ("Tail", "/p/Tail.vst3"), "Synth|FX", 0), true },
        { "instrument flag, maker says music effect", flagged (madeBy (effect ("Box", "/p/Box.vst3"), "Music Effect Labs"), "Synth", 0), true },
        { "instrument flag, Vocal EQ without inputs", flagged (effect ("Vocal EQ", "/p/VocalEq.vst3"), "Instrument", 0), false },
        { "instrument flag, Vocal EQ with inputs", flagged (effect ("Vocal EQ", "/p/VocalEq.vst3"), "Instrument", 1), true },
        { "instrument flag, plain synth with inputs", flagged (effect ("Pad Machine", "/p/Pad.vst3"), "Instrument", 2), false },
        { "quarantined by file", effect ("Hidden", "/p/Hidden.vst3"), false },
        { "quarantined by name", effect ("named away", "/p/Named.vst3"), false },
        { "AudioUnit with AU off", effect ("Unit", "aufx:abcd:Maker", "AudioUnit"), false, { true, false, true } },
        { "audiounit (any case) with AU off", effect ("Unit", "aufx:abcd:Maker", "audiounit"), false, { true, false, true } },
        { "AudioUnit with VST3 and CLAP off", effect ("Unit", "aufx:abcd:Maker", "AudioUnit"), true, { false, true, false } },
        { "VST3 with VST3 off", effect ("Three", "/p/Three.vst3"), false, { false, true, true } },
        { "CLAP with CLAP off", effect ("Clapped", "/p/Clapped.clap", "CLAP"), false, { true, true, false } },
        { "VST whatever the switches", effect ("Two", "/p/Two.so", "VST"), true, { false, false, false } },
    };
    // With a single entry in the list, the size of the result is the verdict: 1 for offered, 0 for
    // left out.
    for (const auto& c : cases)
        EXPECT_EQ (buildFxCatalog ({ c.entry }, instruments, quarantine, c.switches).size(), c.offered ? 1 : 0) << c.what;
}

TEST (EffectCatalog, SortsByUpperCasedNameKeepingTheListOrderOfEqualNames)
{
    // Three spellings of one name sit at list positions 3, 5 and 6 and share the sort key "ALPHA",
    // so only a stable sort keeps them in that order. Lower-casing instead would put "_" (0x5F)
    // before "a" (0x61) and move "_under" to the front.
    const juce::Array<juce::PluginDescription> entries { effect ("beta", "/p/1"), effect ("_under", "/p/2"), effect ("Alpha", "/p/3"),
                                                         effect ("Zed", "/p/4"), effect ("ALPHA", "/p/5"), effect ("alpha", "/p/6") };
    const auto catalog = buildFxCatalog (entries, {}, {}, {});
    // After upper-casing "_" (0x5F) sorts after "Z" (0x5A).
    EXPECT_EQ (namesOf (catalog).joinIntoString (","), "Alpha,ALPHA,alpha,beta,Zed,_under");
    // Looks at the file as well as the name, to show the whole entry moved with its key.
    EXPECT_EQ (catalog[1].fileOrIdentifier, "/p/5");
}

// Gives the dedupe pairs that disagree on bundle, id or time, and checks the surviving entry in
// memory, in the log and in the written cache file.
TEST (EffectCatalog, DedupeKeepsTheExistingBundleThenAnIdThenTheNewerFile)
{
    const auto folder = testing_support::makeTempFolder ("fx-dedupe");
    const auto present = folder.getChildFile ("Present.vst3");
    // A plain folder is enough for a bundle, since the matching rules only ask whether the path
    // exists.
    ASSERT_TRUE (present.createDirectory());
    // Lies in the same folder but is not created, so the two paths differ in existence and not in
    // form.
    const auto missing = folder.getChildFile ("Missing.vst3").getFullPathName();
    // Descriptions from effect() carry the time 0; this sets the file time for the cases that
    // compare ages.
    const auto at = [] (juce::PluginDescription d, juce::int64 time)
    {
        d.lastFileModTime = juce::Time (time);
        return d;
    };

    struct Case
    {
        const char* what;
        juce::Array<juce::PluginDescription> entries;
        juce::StringArray kept; // "name@file#uid" in list order
    };
    const auto key = [] (const juce::PluginDescription& d) { return d.name + "@" + d.fileOrIdentifier + "#" + juce::String (d.uniqueId); };
    // A later rule counts only when the earlier ones tie. In the first case the missing file has
    // id 7 and time 9 against id 0 and time 1, and still loses to the bundle that exists. In the
    // last case "/b" with id 4 beats "/a" with id 0 and moves into position 0, ahead of Delay;
    // "/c" with id 0 then loses to "/b". Four entries become two.
    const Case cases[] = {
        { "the existing bundle wins over an older id and time", { at (effect ("Verb", missing, "VST3", 7), 9), at (effect ("Verb", present.getFullPathName(), "VST3", 0), 1) },
          { "Verb@" + present.getFullPathName() + "#0" } },
        { "an existing bundle is kept", { effect ("Verb", present.getFullPathName(), "VST3", 0), at (effect ("VERB", missing, "VST3", 7), 9) },
          { "Verb@" + present.getFullPathName() + "#0" } },
        { "then a non-zero id", { at (effect ("Verb", "/a", "VST3", 0), 9), at (effect ("Verb", "/b", "VST3", 7), 1) }, { "Verb@/b#7" } },
        { "a non-zero id beats a newer file", { at (effect ("Verb", "/a", "VST3", 7), 1), at (effect ("Verb", "/b", "VST3", 0), 9) }, { "Verb@/a#7" } },
        { "then the newer file", { at (effect ("Verb", "/a", "VST3", 7), 1), at (effect ("Verb", "/b", "VST3", 8), 2) }, { "Verb@/b#8" } },
        { "an equal time keeps the first", { at (effect ("Verb", "/a", "VST3", 7), 2), at (effect ("Verb", "/b", "VST3", 8), 2) }, { "Verb@/a#7" } },
        { "the replacement takes the first one's place",
          { effect ("Verb", "/a", "VST3", 0), effect ("Delay", "/d", "VST3", 3), effect ("Verb", "/b", "VST3", 4), effect ("Verb", "/c", "VST3", 0) },
          { "Verb@/b#4", "Delay@/d#3" } },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("plugin-fx-cache.xml");
        // Clears what the previous case saved, so the file read back further down can only come
        // from this case's dedupe.
        file.deleteFile();
        LoggedCatalog logged (file);
        logged.setEntries (c.entries);
        logged.catalog.dedupeFxCatalog();

        juce::StringArray kept;
        for (const auto& d : logged.catalog.fxList.getTypes())
            kept.add (key (d));
        EXPECT_EQ (kept, c.kept) << c.what;
        // Exactly one line is expected, with the counts before and after, such as "4 -> 2" for the
        // last case. A failed save would add another line and show up here too.
        EXPECT_EQ (logged.lines, juce::StringArray ("FX catalog dedupe: " + juce::String (c.entries.size()) + " -> " + juce::String (c.kept.size())))
            << c.what;

        juce::KnownPluginList written;
        // Reading the file into a separate list proves the result was saved, in the same order as
        // in memory, and not merely held in the catalog.
        loadPluginListCache (file, written);
        juce::StringArray writtenKeys;
        for (const auto& d : written.getTypes())
            writtenKeys.add (key (d));
        EXPECT_EQ (writtenKeys, c.kept) << c.what;
    }
}

TEST (EffectCatalog, DedupeByDefaultUsesTheSharedDescriptionMatching)
{
    // The same effect found twice under one id, and another maker's effect of the same name.
    juce::StringArray lines;
    // The empty third argument selects the default matching rules. There is no cache file either,
    // and the check for a single log line shows that the dedupe does not report this as a failure.
    EffectCatalog catalog ({}, [&] (const juce::String& line) { lines.add (line); }, {});
    // Under the name-and-format rules of the other tests this entry would be merged as well and
    // leave one. The default rules keep it because of its maker.
    auto other = effect ("Verb", "/c", "VST3", 0);
    other.manufacturerName = "Someone Else";
    // The first two share an id but not a file, so addType accepts both and the dedupe really
    // starts from three entries.
    for (const auto& d : { effect ("Verb", "/a", "VST3", 7), effect ("Verb", "/b", "VST3", 7), other })
        catalog.fxList.addType (d);
    catalog.dedupeFxCatalog();
    EXPECT_EQ (catalog.fxList.getNumTypes(), 2);
    EXPECT_EQ (lines, juce::StringArray ("FX catalog dedupe: 3 -> 2"));
}

// With nothing to merge, the dedupe must not save or log, so a run on a clean list costs no write.
TEST (EffectCatalog, DedupeWithoutDuplicatesLeavesListFileAndLogAlone)
{
    const auto file = testing_support::makeTempFolder ("fx-no-dupes").getChildFile ("plugin-fx-cache.xml");
    // The text is no valid cache, so any save would replace it and be noticed at the end.
    ASSERT_TRUE (file.replaceWithText ("earlier"));
    LoggedCatalog logged (file);
    // One product as VST3 and as Audio Unit is two effects.
    logged.setEntries ({ effect ("Verb", "/p/Verb.vst3", "VST3", 5), effect ("Verb", "aufx:verb:Makr", "AudioUnit", 5), effect ("Echo", "/p/Echo.vst3") });
    logged.catalog.dedupeFxCatalog();
    EXPECT_EQ (logged.catalog.fxList.getNumTypes(), 3);
    EXPECT_TRUE (logged.lines.isEmpty());
    EXPECT_EQ (file.loadFileAsString(), "earlier");
}

TEST (EffectCatalog, ChoosersListTheCatalogAndCarryAPickOverByItsIdentifier)
{
    LoggedCatalog logged;
    auto& catalog = logged.catalog;
    juce::ComboBox chooser;
    // Starts with leftover values to show that a refill empties the array before filling it.
    juce::Array<int> indices { 7, 8 };

    catalog.refillFxSlotChooser (chooser, indices, nullptr);
    EXPECT_EQ (itemsOf (chooser), juce::StringArray ("1:(none)"));
    // An empty catalog still leaves "(none)" to choose, and with no loaded effect and no pick it
    // is the selected item.
    EXPECT_EQ (chooser.getSelectedId(), 1);
    EXPECT_TRUE (indices.isEmpty());

    const auto echo = effect ("Echo", "/p/Echo.vst3"), unit = effect ("Unit", "aufx:x:y", "AudioUnit"),
               verb = effect ("Verb", "/p/Verb.clap", "CLAP");
    // Set directly, past filter and sort, so positions are known: Echo is index 0 and item 2, Unit
    // is item 3, Verb is item 4.
    catalog.fxCatalog = { echo, unit, verb };
    struct Case
    {
        juce::String pick;
        int selected;
    };
    // Item ids are positions: an old id would name whatever sits there now.
    for (const auto& c : { Case { {}, 1 }, Case { unit.createIdentifierString(), 3 },
                           Case { verb.createIdentifierString().toUpperCase(), 4 },
                           Case { effect ("Gone", "/p/Gone.vst3").createIdentifierString(), 0 } })
    {
        // None of the cases expects id 2, so a refill that simply kept the old id would fail. An
        // empty pick gives "(none)", a known identifier gives its item even when upper-cased, and
        // an unknown one gives 0, which is no selection at all.
        chooser.setSelectedId (2, juce::dontSendNotification);
        catalog.refillFxSlotChooser (chooser, indices, nullptr, c.pick);
        EXPECT_EQ (chooser.getSelectedId(), c.selected) << c.pick;
    }
    EXPECT_EQ (itemsOf (chooser), juce::StringArray ({ "1:(none)", "2:Echo (VST3)", "3:Unit (AudioUnit)", "4:Verb (CLAP)" }));
    // Item id n belongs to indices[n - 2]; "(none)" has no entry here, which is why the array is
    // one shorter than the item list.
    EXPECT_EQ (indices, juce::Array<int> ({ 0, 1, 2 }));

    // A vanished pick leaves nothing to load.
    catalog.refillFxSlotChooser (chooser, indices, nullptr, effect ("Gone", "/p/Gone.vst3").createIdentifierString());
    EXPECT_FALSE (catalog.describeFxSlotLoadButton (chooser, indices, nullptr, false).enabled);

    // A loaded effect selects its own entry wherever the rebuild put it, its
    // identifier compared ignoring case.
    const FakeEffect loadedVerb (effect ("VERB", "/p/Verb.clap", "clap"));
    // Selects Echo first, so reaching item 4 must come from the loaded effect and not from an
    // earlier selection.
    chooser.setSelectedId (2, juce::dontSendNotification);
    catalog.refillFxSlotChooser (chooser, indices, &loadedVerb);
    EXPECT_EQ (chooser.getSelectedId(), 4);
    juce::PluginDescription selected;
    ASSERT_TRUE (catalog.getSelectedFxDescription (chooser, indices, selected));
    // The name reads "Verb" and not "VERB": the description comes from the catalog entry, not from
    // the loaded instance.
    EXPECT_EQ (selected.name, "Verb");
}

// Follows one loaded effect out of the catalog and back in. The slot keeps playing it, so the
// chooser has to name it without pretending that an item is selected.
TEST (EffectCatalog, AnEffectThatLeftTheCatalogShowsItsOwnNameWithNothingSelected)
{
    LoggedCatalog logged;
    auto& catalog = logged.catalog;
    const auto echo = effect ("Echo", "/p/Echo.vst3");
    const auto verb = effect ("Verb", "/p/Verb.vst3");
    const auto wide = effect ("Wide", "/p/Wide.vst3");
    const FakeEffect loadedVerb (verb);

    juce::ComboBox chooser;
    juce::Array<int> indices;
    catalog.fxCatalog = { echo, verb };
    catalog.refillFxSlotChooser (chooser, indices, &loadedVerb);
    ASSERT_EQ (chooser.getSelectedId(), 3);
    // The selected item is the loaded effect itself, so the button offers nothing more to do.
    EXPECT_EQ (catalog.describeFxSlotLoadButton (chooser, indices, &loadedVerb, false).text, "Loaded");

    // Verb is quarantined; id 3 now names Wide.
    catalog.fxCatalog = { echo, wide };
    catalog.refillFxSlotChooser (chooser, indices, &loadedVerb);
    EXPECT_EQ (chooser.getSelectedId(), 0);
    // The text is the described name, set without an item behind it. It tells the user what plays
    // while the selected id stays 0.
    EXPECT_EQ (chooser.getText(), "Verb");
    juce::PluginDescription selected;
    // With no item selected there must be no description, otherwise a load could pick up Wide,
    // which took over id 3.
    EXPECT_FALSE (catalog.getSelectedFxDescription (chooser, indices, selected));
    const auto button = catalog.describeFxSlotLoadButton (chooser, indices, &loadedVerb, false);
    EXPECT_EQ (button.text, "Loaded");
    // The button stays disabled although nothing is selected: the loaded effect has no entry to
    // load again from.
    EXPECT_FALSE (button.enabled);

    // Back in the catalog, the effect is selected again.
    catalog.fxCatalog = { echo, verb, wide };
    catalog.refillFxSlotChooser (chooser, indices, &loadedVerb);
    EXPECT_EQ (chooser.getSelectedId(), 3);

    // A name that reads like a catalog item must not select that item.
    const FakeEffect lookalike (effect ("Echo (VST3)", "/q/Other.vst3"));
    catalog.refillFxSlotChooser (chooser, indices, &lookalike);
    EXPECT_EQ (chooser.getSelectedId(), 0);
    // ComboBox::setText selects an item whose text is the same. The catalog has an item "Echo
    // (VST3)", so the added " (loaded)" is what keeps this foreign effect from selecting it.
    EXPECT_EQ (chooser.getText(), "Echo (VST3) (loaded)");

    // The slot emptied: the chooser falls back to "(none)".
    catalog.refillFxSlotChooser (chooser, indices, nullptr);
    EXPECT_EQ (chooser.getSelectedId(), 1);
}

// Runs the button through selection, loaded effect and scan state. It can be pressed only for a
// real item that is not the loaded one, and only while no scan is running.
TEST (EffectCatalog, LoadButtonFollowsTheChoiceAndTheLoadedEffect)
{
    LoggedCatalog logged;
    auto& catalog = logged.catalog;
    const auto echo = effect ("Echo", "/p/Echo.vst3");
    const auto verb = effect ("Verb", "/p/Verb.vst3");
    catalog.fxCatalog = { echo, verb };
    const FakeEffect loadedEcho (echo);

    juce::ComboBox chooser;
    juce::Array<int> indices;
    // Gives the ids used in the table: 1 is "(none)", 2 is Echo, 3 is Verb.
    catalog.refillFxSlotChooser (chooser, indices, nullptr);

    struct Case
    {
        int selectedId;
        const juce::AudioPluginInstance* effect;
        bool scanRunning;
        const char* text;
        bool enabled;
    };
    // With Echo loaded, id 3 can be loaded until a scan starts, which disables the button but
    // leaves its text alone. Id 2 reads "Loaded" with or without a scan. Ids 0 and 1 have nothing
    // to load, so the button stays disabled even while an effect is in the slot.
    const Case cases[] = {
        { 1, nullptr, false, "Load", false },  { 1, &loadedEcho, false, "Load", false }, { 2, nullptr, false, "Load", true },
        { 3, &loadedEcho, false, "Load", true }, { 3, &loadedEcho, true, "Load", false }, { 2, &loadedEcho, false, "Loaded", false },
        { 2, &loadedEcho, true, "Loaded", false }, { 0, nullptr, false, "Load", false },
    };
    for (const auto& c : cases)
    {
        chooser.setSelectedId (c.selectedId, juce::dontSendNotification);
        const auto button = catalog.describeFxSlotLoadButton (chooser, indices, c.effect, c.scanRunning);
        EXPECT_EQ (button.text, c.text) << c.selectedId << " " << (c.effect != nullptr) << " " << c.scanRunning;
        EXPECT_EQ (button.enabled, c.enabled) << c.selectedId << " " << (c.effect != nullptr) << " " << c.scanRunning;
    }
}

// Covers the whole rebuild over four slots, including one without a chooser, and then what later
// rebuilds do to picks already made.
TEST (EffectCatalog, RebuildRefillsEverySlotThenRefreshesTheRows)
{
    LoggedCatalog logged;
    auto& catalog = logged.catalog;
    // Of these four, Unit falls to the AU switch and Gone to the quarantine; the remaining two are
    // sorted, so Echo is item 2 and Verb item 3.
    logged.setEntries ({ effect ("Verb", "/p/Verb.vst3"), effect ("Echo", "/p/Echo.vst3"), effect ("Unit", "aufx:x:y", "AudioUnit"),
                         effect ("Gone", "/p/Gone.vst3") });
    catalog.formatSwitches.au = false;
    juce::KnownPluginList instruments;
    const FakeEffect loadedVerb (effect ("Verb", "/p/Verb.vst3"));

    std::array<juce::ComboBox, EffectCatalog::fxSlotCount> choosers;
    // Counts change callbacks. A rebuild must not cause any, since a change handler would take the
    // refill for a choice made by the user.
    int changes = 0;
    for (auto& chooser : choosers)
        chooser.onChange = [&changes] { ++changes; };
    // Records each refreshed slot together with the suppression flag as it stood during that call.
    std::vector<std::pair<int, bool>> refreshed;
    // The third slot has no chooser: its indices stay empty and nothing is filled, yet its row is
    // still refreshed.
    catalog.rebuildPluginCatalogs (instruments, { "/p/Gone.vst3" },
                                   { EffectCatalog::FxSlotView { &choosers[0], nullptr }, { &choosers[1], &loadedVerb }, { nullptr, nullptr },
                                     { &choosers[3], nullptr } },
                                   [&] (int slot) { refreshed.emplace_back (slot, catalog.suppressFxChooserChange); });

    EXPECT_EQ (namesOf (catalog.fxCatalog), juce::StringArray ({ "Echo", "Verb" }));
    EXPECT_EQ (choosers[0].getSelectedId(), 1);
    EXPECT_EQ (choosers[1].getSelectedId(), 3);
    EXPECT_EQ (choosers[2].getNumItems(), 0);
    EXPECT_EQ (choosers[3].getNumItems(), 3);
    EXPECT_EQ (catalog.fxSlotCatalogIndices[3], juce::Array<int> ({ 0, 1 }));
    EXPECT_TRUE (catalog.fxSlotCatalogIndices[2].isEmpty());
    // Combo box notifications may be posted to the message loop. Without running it for a moment,
    // a count of 0 would prove nothing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (changes, 0);
    // All four rows are refreshed in slot order, with the flag already false, so the callback sees
    // choosers that react to changes again.
    EXPECT_EQ (refreshed, (std::vector<std::pair<int, bool>> { { 0, false }, { 1, false }, { 2, false }, { 3, false } }));

    // A pick not loaded yet follows its effect when a new entry moves it down.
    choosers[3].setSelectedId (3, juce::dontSendNotification);
    // Alpha sorts first and moves Verb from index 1 to 2, so item 3 now names Echo's neighbour
    // differently: the pick has to end on item 4 to still be Verb.
    logged.setEntries ({ effect ("Verb", "/p/Verb.vst3"), effect ("Echo", "/p/Echo.vst3"), effect ("Alpha", "/p/Alpha.vst3") });
    // Slots may come without a view and the refresh callback may be empty; the rebuild skips both.
    catalog.rebuildPluginCatalogs (instruments, {}, { EffectCatalog::FxSlotView { &choosers[0], nullptr }, {}, {}, { &choosers[3], nullptr } }, {});
    juce::PluginDescription picked;
    ASSERT_TRUE (catalog.getSelectedFxDescription (choosers[3], catalog.fxSlotCatalogIndices[3], picked));
    EXPECT_EQ (picked.name, "Verb");
    EXPECT_EQ (choosers[0].getSelectedId(), 1);

    // Rebuilt with nothing changed, the choosers keep their items and picks.
    choosers[0].setSelectedId (2, juce::dontSendNotification);
    const auto itemsBefore = itemsOf (choosers[0]);
    // Same list, quarantine and switches as in the call before, so this takes the path where
    // nothing has to be worked out again.
    catalog.rebuildPluginCatalogs (instruments, {}, { EffectCatalog::FxSlotView { &choosers[0], nullptr }, {}, {}, { &choosers[3], nullptr } }, {});
    EXPECT_EQ (itemsOf (choosers[0]), itemsBefore);
    EXPECT_EQ (choosers[0].getSelectedId(), 2);
    ASSERT_TRUE (catalog.getSelectedFxDescription (choosers[3], catalog.fxSlotCatalogIndices[3], picked));
    EXPECT_EQ (picked.name, "Verb");
    // A chooser this rebuild did not fill last time is filled afresh.
    juce::ComboBox fresh;
    // The inputs are unchanged but slot 0 now shows another box. Remembering only that the slot
    // was filled would leave this one empty.
    catalog.rebuildPluginCatalogs (instruments, {}, { EffectCatalog::FxSlotView { &fresh, nullptr }, {}, {}, {} }, {});
    EXPECT_EQ (itemsOf (fresh), itemsBefore);
}

// A rebuild reuses what the last one worked out while its inputs stay the
// same: every change of an input must still reach the catalog and the items.
TEST (EffectCatalog, RebuildFollowsEveryChangeOfItsInputs)
{
    LoggedCatalog logged;
    auto& catalog = logged.catalog;
    auto& list = catalog.fxList;
    juce::KnownPluginList instruments;
    juce::StringArray quarantine;
    juce::ComboBox chooser;
    // Names repeat in steps of five and every third entry is a CLAP, so the list has equal names
    // across formats while files and ids stay distinct.
    for (int i = 0; i < 12; ++i)
        list.addType (effect ("Fx " + juce::String (i % 5), "/p/Fx" + juce::String (i) + ".vst3", i % 3 == 0 ? "CLAP" : "VST3", i + 1));
    // addType puts the newest in front, so index 4 is the entry made with i = 7. Keeping the
    // description lets a later step remove it although a new entry has shifted the positions by
    // then.
    const auto fourth = list.getTypes()[4];

    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    // Steps run in order on shared state, so each index refers to the list as earlier steps left
    // it. By the twin step, entry 5 is "/p/Fx6.vst3" named "Fx 1", which matches the added
    // instrument in name and file. The step that cuts fxCatalog by hand leaves all inputs alone,
    // so comparing inputs only would miss it.
    const Step steps[] = {
        { "first build", [] {} },
        { "nothing changed", [] {} },
        { "an entry added at the front", [&] { list.addType (effect ("Aaa", "/p/Aaa.vst3", "VST3", 100)); } },
        { "an entry removed from the middle", [&] { list.removeType (fourth); } },
        { "an entry renamed in place", [&]
          {
              // getTypes() returns a copy, so the edit takes effect only once setEntries puts the
              // array back, in the same order.
              auto entries = list.getTypes();
              entries.getReference (6).name = "Zzz";
              logged.setEntries (entries);
          } },
        { "an entry turned instrument", [&]
          {
              auto entries = list.getTypes();
              entries.getReference (2).isInstrument = true;
              entries.getReference (2).category = "Instrument";
              logged.setEntries (entries);
          } },
        { "only a field the items do not show", [&]
          {
              auto entries = list.getTypes();
              // The version appears in neither the item text nor the identifier, so only the
              // version check in the loop below can notice a stale entry.
              entries.getReference (3).version = "9.9";
              logged.setEntries (entries);
          } },
        { "a twin in the instrument list", [&] { instruments.addType (instrument ("Fx 1", list.getTypes()[5].fileOrIdentifier)); } },
        { "the twin leaves", [&] { instruments.clear(); } },
        { "a quarantined bundle", [&] { quarantine.add (list.getTypes()[1].fileOrIdentifier + " | x"); } },
        { "CLAP switched off", [&] { catalog.formatSwitches.clap = false; } },
        { "CLAP back on, the quarantine emptied", [&]
          {
              catalog.formatSwitches.clap = true;
              quarantine.clear();
          } },
        { "the catalog changed by hand", [&] { catalog.fxCatalog.removeLast(); } },
        { "the list emptied", [&] { list.clear(); } },
    };
    for (const auto& step : steps)
    {
        step.change();
        catalog.rebuildPluginCatalogs (instruments, quarantine, { EffectCatalog::FxSlotView { &chooser, nullptr }, {}, {}, {} }, {});
        // Works the answer out from scratch with the same inputs and uses it as the measure for
        // what the rebuild reused.
        const auto expected = buildFxCatalog (list.getTypes(), instruments.getTypes(), quarantine, catalog.formatSwitches);
        // Has to stop the test on a mismatch, because the loop below reads both arrays by one
        // index.
        ASSERT_EQ (catalog.fxCatalog.size(), expected.size()) << step.what;
        juce::StringArray expectedItems ("1:(none)");
        for (int i = 0; i < expected.size(); ++i)
        {
            const auto& d = expected.getReference (i);
            EXPECT_EQ (catalog.fxCatalog[i].createIdentifierString(), d.createIdentifierString()) << step.what;
            EXPECT_EQ (catalog.fxCatalog[i].version, d.version) << step.what;
            expectedItems.add (juce::String (i + 2) + ":" + d.name + " (" + d.pluginFormatName + ")");
        }
        EXPECT_EQ (itemsOf (chooser), expectedItems) << step.what;
    }
}

TEST (EffectCatalog, CacheLoadDropsPermissivePlaceholdersAndDuplicates)
{
    const auto folder = testing_support::makeTempFolder ("fx-cache-load");
    const auto file = folder.getChildFile ("plugin-fx-cache.xml");

    // The two placeholders spell the marker in different cases, so the load has to find it without
    // regard to case.
    auto placeholder = effect ("Strange", "/p/Strange.vst3");
    placeholder.category = "Instrument (permissive scan)";
    auto otherPlaceholder = placeholder;
    otherPlaceholder.name = "Odd";
    otherPlaceholder.fileOrIdentifier = "/p/Odd.vst3";
    otherPlaceholder.category = "Instrument (PERMISSIVE SCAN)";

    // Written in the order Zeta, Odd, Alpha, Strange, the list reads the other way round. With the
    // placeholders gone, Alpha and Zeta remain.
    juce::KnownPluginList written;
    for (const auto& d : { effect ("Zeta", "/p/Zeta.vst3", "VST3", 1), otherPlaceholder, effect ("Alpha", "/p/Alpha.vst3", "VST3", 2), placeholder })
        written.addType (d);
    written.addToBlacklist ("/p/Crashy.vst3");
    ASSERT_TRUE (savePluginListCache (file, written, {}));

    LoggedCatalog logged (file);
    logged.catalog.loadKnownPluginListCache();
    EXPECT_EQ (logged.lines, juce::StringArray ("FX cache migration: clearing 2 permissive placeholders (use Plugin Scan with FX enabled)."));
    // The cache's order (addType put the last one added first).
    EXPECT_EQ (namesOf (logged.catalog.fxList.getTypes()), juce::StringArray ({ "Alpha", "Zeta" }));
    // The migration removes types only; the record of crashed files must survive it.
    EXPECT_EQ (logged.catalog.fxList.getBlacklistedFiles(), juce::StringArray ("/p/Crashy.vst3"));
    EXPECT_EQ (store_test::xmllintErrors (file), "");

    // What the program wrote reads back and saves to the same bytes, untouched by a second load.
    const auto bytes = file.loadFileAsString();
    // Shows that the migration was saved to disk, so the next load has nothing to clear and logs
    // nothing.
    EXPECT_FALSE (bytes.contains ("permissive"));
    LoggedCatalog again (file);
    again.catalog.loadKnownPluginListCache();
    EXPECT_TRUE (again.lines.isEmpty());
    EXPECT_EQ (file.loadFileAsString(), bytes);
    ASSERT_TRUE (again.catalog.saveKnownPluginListCache());
    EXPECT_EQ (file.loadFileAsString(), bytes);

    // Duplicates in the cache go at load, with one dedupe line.
    again.catalog.fxList.addType (effect ("ALPHA", "/q/Alpha.vst3", "VST3", 0));
    // Saving does not dedupe, so the file now holds three entries.
    ASSERT_TRUE (again.catalog.saveKnownPluginListCache());
    LoggedCatalog deduped (file);
    deduped.catalog.loadKnownPluginListCache();
    EXPECT_EQ (deduped.lines, juce::StringArray ("FX catalog dedupe: 3 -> 2"));
    // The added ALPHA sits in front with id 0 and loses to Alpha with id 2, which takes its place.
    // The order is Alpha, Zeta again, and the file returns to the same bytes.
    EXPECT_EQ (file.loadFileAsString(), bytes);

    // A missing file gives an empty list; no file at all writes nothing.
    LoggedCatalog none (folder.getChildFile ("absent.xml"));
    none.catalog.loadKnownPluginListCache();
    EXPECT_EQ (none.catalog.fxList.getNumTypes(), 0);
    // Loading must not create the file it failed to find.
    EXPECT_FALSE (folder.getChildFile ("absent.xml").exists());
    LoggedCatalog fileless;
    // Having no file counts as not saved, but it is no error worth a log line.
    EXPECT_FALSE (fileless.catalog.saveKnownPluginListCache());
    EXPECT_TRUE (fileless.lines.isEmpty());
}

// Makes each save run into a file size limit and checks that the earlier file, the in-memory list
// and the log all come out as they should.
TEST (EffectCatalog, AFailedCacheWriteKeepsTheOldFileAndIsLogged)
{
    const auto folder = testing_support::makeTempFolder ("fx-cache-fail");
    const auto file = folder.getChildFile ("plugin-fx-cache.xml");
    ASSERT_TRUE (file.replaceWithText ("earlier fx cache"));

    // Checks inside the callback report through childLog, and the assertions are made on the
    // returned text afterwards.
    const auto log = store_test::logOfSavesOverFileSizeLimit (200, [&] (const PluginStoreLog& childLog)
    {
        EffectCatalog catalog (file, childLog, sameFormatAndName());
        for (int i = 0; i < 4; ++i)
            catalog.fxList.addType (effect ("Effect" + juce::String (i), "/p/Effect" + juce::String (i) + ".vst3", "VST3", i + 1));
        if (catalog.saveKnownPluginListCache())
            childLog ("fx cache save reported success");
        // The dedupe's own save fails the same way; the list in memory stays deduplicated.
        catalog.fxList.addType (effect ("EFFECT0", "/q/Effect0.vst3"));
        catalog.dedupeFxCatalog();
        // EFFECT0 duplicates Effect0, so five entries become four, and that must hold even though
        // the save after it fails.
        if (catalog.fxList.getNumTypes() != 4)
            childLog ("dedupe kept " + juce::String (catalog.fxList.getNumTypes()));
    });
    EXPECT_FALSE (log.contains ("child:") || log.contains ("reported success") || log.contains ("dedupe kept")) << log;
    // Three lines: the direct save's failure, the dedupe's count and the failure of the dedupe's
    // own save.
    EXPECT_EQ (juce::StringArray::fromLines (log.trimEnd()).size(), 3) << log;
    EXPECT_TRUE (log.contains ("Could not save " + file.getFullPathName())) << log;
    EXPECT_TRUE (log.contains ("FX catalog dedupe: 5 -> 4")) << log;
    EXPECT_EQ (file.loadFileAsString(), "earlier fx cache");
    // One entry in the folder means the failed writes left no visible partial file beside the old
    // cache.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
}
