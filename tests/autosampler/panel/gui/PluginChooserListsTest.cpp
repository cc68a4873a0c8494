// The instrument choosers' content: which scanned plug-ins are offered (no
// effects, no quarantined ones, the formats the switches let through, the
// search), their order and tags, the placeholders and the selections a
// rebuild keeps.
#include "autosampler/panel/PluginChooserLists.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Checks what the instrument choosers offer after a scan: the rows left, their order, tags and
// placeholders, and what a rebuild keeps selected. Each case fills a ListsRig with descriptions
// built by the helper below, adjusts its stores or inputs, calls refresh and reads the combo boxes
// back. The scanned list, the stores and the inputs must be set before refresh, because the
// choosers change only on a rebuild. A description made without a file gets a path from its name
// and format, and its id hashes both, so "Synth" as VST3 and as CLAP stay two entries in the
// scanned list. The last test leaves the rig aside and calls the identifier pre-test directly.
juce::PluginDescription describeInPluginChooserLists (const juce::String& name, const juce::String& format, const juce::String& file = {},
                                  const juce::String& category = {}, const juce::String& maker = {})
{
    juce::PluginDescription d;
    d.name = name;
    d.pluginFormatName = format;
    d.category = category;
    d.manufacturerName = maker;
    d.fileOrIdentifier = file.isNotEmpty() ? file : "/plugins/" + name + "." + format.toLowerCase();
    d.isInstrument = true;
    d.uniqueId = (name + format).hashCode();
    return d;
}

// The lists over their own scanned list, stores and two choosers.
struct ListsRig
{
    explicit ListsRig (const juce::String& name) : stores (testing_support::makeTempFolder (name), {}) {}

    // Reads the rows by index. JUCE leaves separators out of getNumItems, so the separator after
    // "No Plugin" takes no place in the result.
    juce::StringArray items (const juce::ComboBox& chooser) const
    {
        juce::StringArray texts;
        for (int i = 0; i < chooser.getNumItems(); ++i)
            texts.add (chooser.getItemText (i));
        return texts;
    }
    juce::StringArray layer1Items() const { return items (layer1); }
    // Turns the selected id into a row index before reading the text, as ids and indices differ:
    // with "No Plugin", "Lead", "Pad", id 3 is index 2. Id 0 is JUCE's "nothing selected" and
    // gives an empty string.
    juce::String selectedText (const juce::ComboBox& chooser) const
    {
        return chooser.getSelectedId() == 0 ? juce::String() : chooser.getItemText (chooser.indexOfItemId (chooser.getSelectedId()));
    }
    // Rebuilds both choosers from the present state of known, stores and inputs. The result tells
    // whether anything is offered.
    bool refresh() { return lists.refreshPluginChooserLists (inputs); }

    // Members are built in the order they are declared, so what the lists work on must stand above
    // them. A new member that is handed to the lists' constructor belongs there too.
    juce::KnownPluginList known;
    PluginStores stores;
    juce::ComboBox layer1, layer2;
    juce::Array<juce::PluginDescription> list;
    // Links the layer-1 rows to the list: row k + 1 shows list[layer1Map[k]], because row 0 is "No
    // Plugin". Item ids start at 1, so that row has id k + 2; id 3 is row 2 and reads
    // layer1Map[1].
    juce::Array<int> layer1Map;
    PluginChooserLists lists { known, stores, layer1, layer2, list, layer1Map };
    PluginChooserLists::Inputs inputs;
};
} // namespace

// Which scanned plug-ins each case leaves in the layer-1 chooser, in order.
TEST (PluginChooserLists, OffersTheEligibleInstrumentsInNameAndFormatOrder)
{
    struct Case
    {
        const char* label;
        std::vector<juce::PluginDescription> scanned;
        // Runs once the plug-ins are scanned and before the rebuild. It may stay empty when a case
        // needs no stores or switches changed.
        std::function<void (ListsRig&)> setUp;
        juce::StringArray expected; // after "No Plugin"
    };
    // The name holds no effect word and the format is allowed, so only the cleared instrument flag
    // can keep this one out.
    auto effect = describeInPluginChooserLists ("Pad Machine", "VST3");
    effect.isInstrument = false;
    // In the first case "Sequencer" stays although it contains "eq", while "EQ" as a word of its
    // own drops "Bass EQ". "Delayed Keys" goes although "delay" is only part of a word there.
    // "Keys" and "Tone" go by their category alone, with the instrument flag set. Without a
    // preference one name is listed as VST3, AudioUnit, CLAP; a stored preference moves its format
    // to the front and leaves the other two in that order. The search text "  ACME " matches with
    // its spaces trimmed and its case ignored.
    const std::vector<Case> cases {
        { "effect names and kinds", { describeInPluginChooserLists ("Bass EQ", "VST3"), describeInPluginChooserLists ("EQ", "VST3"), describeInPluginChooserLists ("Sequencer", "VST3"),
                                      describeInPluginChooserLists ("Delayed Keys", "VST3"), describeInPluginChooserLists ("Mega Reverb Synth", "CLAP"),
                                      describeInPluginChooserLists ("Keys", "VST3", {}, "Fx|Audio Effect"), describeInPluginChooserLists ("Tone", "VST3", {}, "non-instrument"),
                                      describeInPluginChooserLists ("OB-Xd 3", "VST3"), describeInPluginChooserLists ("ob-xd", "CLAP"), effect },
          {}, { "Sequencer (VST3)" } },
        { "formats without a preference", { describeInPluginChooserLists ("Synth", "CLAP"), describeInPluginChooserLists ("Synth", "AudioUnit"), describeInPluginChooserLists ("Synth", "VST3") },
          {}, { "Synth (VST3)", "Synth (AudioUnit)", "Synth (CLAP)" } },
        { "a stored CLAP preference", { describeInPluginChooserLists ("Synth", "CLAP"), describeInPluginChooserLists ("Synth", "AudioUnit"), describeInPluginChooserLists ("Synth", "VST3") },
          [] (ListsRig& r) { r.stores.formatPreferences.pluginFormatPreferences.set ("synth", "CLAP"); },
          { "Synth (CLAP)", "Synth (VST3)", "Synth (AudioUnit)" } },
        { "names equal but for case sort by format", { describeInPluginChooserLists ("alpha", "CLAP"), describeInPluginChooserLists ("Alpha", "VST3"), describeInPluginChooserLists ("Beta", "VST3") },
          {}, { "Alpha (VST3)", "alpha (CLAP)", "Beta (VST3)" } },
        { "VST and VST2 never, other formats always", { describeInPluginChooserLists ("A", "VST"), describeInPluginChooserLists ("B", "VST2"), describeInPluginChooserLists ("C", "LV2") },
          {}, { "C (LV2)" } },
        { "the VST3 switch off", { describeInPluginChooserLists ("A", "VST3"), describeInPluginChooserLists ("B", "CLAP") },
          [] (ListsRig& r) { r.inputs.formats.vst3 = false; }, { "B (CLAP)" } },
        { "the CLAP switch off", { describeInPluginChooserLists ("A", "VST3"), describeInPluginChooserLists ("B", "CLAP") },
          [] (ListsRig& r) { r.inputs.formats.clap = false; }, { "A (VST3)" } },
        // The stores' key look-up compares whole keys, so the same bundle
        // name in another folder is another plug-in.
        { "a bundle quarantined in another folder", { describeInPluginChooserLists ("Synth", "VST3", "/usr/lib/vst3/Synth.vst3"),
                                                     describeInPluginChooserLists ("Other", "VST3", "/opt/vst3/Other.vst3") },
          [] (ListsRig& r) { r.stores.quarantine.quarantineEntries.add ("/home/me/.vst3/Synth.vst3 | crashed on open"); },
          { "Other (VST3)", "Synth (VST3)" } },
        { "the same bundle quarantined", { describeInPluginChooserLists ("Synth", "VST3", "/usr/lib/vst3/Synth.vst3"), describeInPluginChooserLists ("Other", "VST3") },
          [] (ListsRig& r) { r.stores.quarantine.quarantineEntries.add ("/usr/lib/vst3/Synth.vst3 | crashed on open"); },
          { "Other (VST3)" } },
        { "a qualified name hides every format", { describeInPluginChooserLists ("Synth One", "VST3"), describeInPluginChooserLists ("synth one", "CLAP"), describeInPluginChooserLists ("Synth Two", "CLAP") },
          [] (ListsRig& r) { r.stores.quarantine.quarantineEntries.add ("__BX_QNAME__:Synth One | user"); },
          { "Synth Two (CLAP)" } },
        { "the search field over name, maker, file and format", { describeInPluginChooserLists ("Pad", "VST3", "/opt/acme/Pad.vst3"),
                                                                 describeInPluginChooserLists ("Lead", "CLAP", {}, {}, "Acme"), describeInPluginChooserLists ("Bass", "VST3") },
          [] (ListsRig& r) { r.inputs.listSearchText = "  ACME "; }, { "Lead (CLAP)", "Pad (VST3)" } },
        { "a layer search leaves out the file", { describeInPluginChooserLists ("Pad", "VST3", "/opt/acme/Pad.vst3"),
                                                  describeInPluginChooserLists ("Lead", "CLAP", {}, {}, "Acme") },
          [] (ListsRig& r) { r.inputs.layer1SearchText = "acme"; }, { "Lead (CLAP)" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A new rig for each case keeps one case's quarantine entries, preferences and switches
        // from reaching the next.
        ListsRig rig ("chooser-lists-order");
        for (const auto& d : c.scanned)
            rig.known.addType (d);
        // Calling an empty std::function throws, so cases without a set-up step are skipped here.
        if (c.setUp)
            c.setUp (rig);
        rig.refresh();
        // The case is const, so the "No Plugin" row goes into a copy.
        auto expected = c.expected;
        expected.insert (0, "No Plugin");
        // Compares whole lists, so a surplus row or a wrong order fails as well as a missing row.
        EXPECT_EQ (rig.layer1Items(), expected);
        // Every layer-1 item names the list entry its map points at.
        for (int k = 0; k < rig.layer1Map.size(); ++k)
            EXPECT_TRUE (rig.layer1Items()[k + 1].startsWith (rig.list[rig.layer1Map[k]].name + " ("));
    }
}

// A "warn" tag shows unless every reason tag is one scans and probes write
// for a plug-in that works; a scan that found it broken, or a crash of the
// program recovered at start, always shows.
TEST (PluginChooserLists, StabilityTagsFollowTheStateAndTheReasonsKinds)
{
    struct Case
    {
        const char* state;
        const char* reason;
        const char* expected;
    };
    // Reasons are split at ";" and spaces around a tag do not count: "history-crash;
    // manually-skipped" is two harmless tags and hides the mark. One other tag is enough to show
    // it, as "sandbox-timeout;license-prompt" does, and so is an empty reason. The state is
    // compared with its case, so "Warn" gives no mark, while "unstable" shows with the same reason
    // that a "warn" case uses.
    for (const auto& c : { Case { "warn", "license-prompt;not-an-instrument", "Synth (VST3)" },
                           Case { "warn", "sandbox-timeout;license-prompt", "Synth (VST3) [warn]" },
                           Case { "warn", "sandbox-timeout", "Synth (VST3) [warn]" },
                           Case { "warn", "no-scan-output", "Synth (VST3) [warn]" },
                           Case { "warn", " No-Types-Found ", "Synth (VST3) [warn]" },
                           Case { "warn", "plugin-crash-signal-11", "Synth (VST3) [warn]" },
                           Case { "warn", "history-crash; manually-skipped", "Synth (VST3)" },
                           // The program ended while it was loaded: picking it again may end it again.
                           Case { "warn", "recovered-after-previous-host-crash", "Synth (VST3) [warn]" },
                           Case { "warn", " Recovered-After-Reprepare-Crash ", "Synth (VST3) [warn]" },
                           Case { "warn", "history-crash; recovered-after-previous-host-crash", "Synth (VST3) [warn]" },
                           Case { "warn", "sandbox-timeout; crash-on-open", "Synth (VST3) [warn]" },
                           Case { "warn", "", "Synth (VST3) [warn]" },
                           Case { "warn", "preflight-slow", "Synth (VST3)" },
                           Case { "warn", "preflight-failed-exit-3", "Synth (VST3) [warn]" },
                           Case { "warn", "'sandbox-timeout'", "Synth (VST3) [warn]" },
                           Case { "Warn", "crash-on-open", "Synth (VST3)" },
                           Case { "unstable", "sandbox-timeout", "Synth (VST3) [unstable]" },
                           Case { "ok", "crash-on-open", "Synth (VST3)" },
                           Case { "", "", "Synth (VST3)" } })
    {
        SCOPED_TRACE (juce::String (c.state) + " / " + c.reason);
        ListsRig rig ("chooser-lists-tags");
        const auto synth = describeInPluginChooserLists ("Synth", "VST3");
        rig.known.addType (synth);
        // The empty state stands for a plug-in with no stability entry at all, so nothing is
        // stored for it.
        if (juce::String (c.state).isNotEmpty())
        {
            // State and reason are both stored under the plug-in's file path, not under its name
            // or identifier.
            rig.stores.stability.pluginStabilityStates.set (synth.fileOrIdentifier, c.state);
            rig.stores.stability.pluginStabilityReasons.set (synth.fileOrIdentifier, c.reason);
        }
        rig.layer2.setSelectedId (0);
        rig.refresh();
        EXPECT_EQ (rig.layer1Items(), juce::StringArray ({ "No Plugin", c.expected }));
        // The second chooser must carry the same tag as the first.
        EXPECT_EQ (rig.items (rig.layer2), juce::StringArray ({ "No Plugin", c.expected }));
    }
}

// What each chooser shows while nothing is selected, and whether anything
// is offered at all.
TEST (PluginChooserLists, PlaceholdersSayWhyNothingIsChosen)
{
    struct Case
    {
        const char* label;
        int scanned;
        // The list search narrows what both layers can offer; each layer search narrows its own
        // chooser only.
        const char *listSearch, *layer1Search, *layer2Search;
        // What refresh must return. The list search "zz" leaves nothing and gives false; a layer
        // search that still finds something gives true.
        bool offered;
        const char *layer1Text, *layer2Text;
    };
    // The match texts follow the layer's own search, not the list search: with "pad" in the list
    // and layer-1 searches, layer 1 counts 3 matches while layer 2 keeps its plain placeholder.
    // "pad 2" finds one entry and needs the singular "1 match". An empty scanned list without a
    // search keeps the plain text too.
    for (const auto& c : { Case { "empty scanned list", 0, "", "", "", false, "Choose Plugin", "Choose Layer 2 Plugin" },
                           Case { "a layer-1 search matching nothing", 4, "zz", "zz", "", false, "No plugins match your search",
                                  "Choose Layer 2 Plugin" },
                           Case { "three matches", 4, "pad", "pad", "", true, "3 matches - click to select", "Choose Layer 2 Plugin" },
                           Case { "one match", 4, "", "pad 2", "", true, "1 match - click to select", "Choose Layer 2 Plugin" },
                           Case { "a layer-2 search only", 4, "", "", "lead", true, "Choose Plugin", "1 match - click to select" },
                           Case { "no search", 4, "", "", "", true, "Choose Plugin", "Choose Layer 2 Plugin" } })
    {
        SCOPED_TRACE (c.label);
        ListsRig rig ("chooser-lists-placeholders");
        // Starts at 1 because "Lead" is the last of the count: 4 gives "Pad 1" to "Pad 3" and
        // "Lead". With 0 neither this loop nor the line after it adds anything.
        for (int i = 1; i < c.scanned; ++i)
            rig.known.addType (describeInPluginChooserLists ("Pad " + juce::String (i), "VST3"));
        if (c.scanned > 0)
            rig.known.addType (describeInPluginChooserLists ("Lead", "CLAP"));
        rig.inputs.listSearchText = c.listSearch;
        rig.inputs.layer1SearchText = c.layer1Search;
        rig.inputs.layer2SearchText = c.layer2Search;
        EXPECT_EQ (rig.refresh(), c.offered);
        // Nothing was picked and no loaded key is set, so the rebuild must not select a row by
        // itself; a selection would hide the placeholder.
        EXPECT_EQ (rig.layer1.getSelectedId(), 0);
        EXPECT_EQ (rig.layer1.getTextWhenNothingSelected(), c.layer1Text);
        EXPECT_EQ (rig.layer2.getTextWhenNothingSelected(), c.layer2Text);
        // "No Plugin", then the separator, then the entries from id 2.
        ASSERT_GE (rig.layer1.getNumItems(), 1);
        // Id 1 is kept for "No Plugin", since a ComboBox uses 0 for no selection.
        EXPECT_EQ (rig.layer1.getItemId (0), 1);
        // When nothing is offered, "No Plugin" is the only row and there is no second id to check.
        if (rig.layer1.getNumItems() > 1)
        {
            EXPECT_EQ (rig.layer1.getItemId (1), 2);
        }
    }
}

// A rebuild keeps each chooser's pick, else selects the loaded instrument;
// the loaded one stays offered, first, while a layer search hides it.
TEST (PluginChooserLists, SelectionsAndTheLoadedInstrumentSurviveARebuild)
{
    ListsRig rig ("chooser-lists-selection");
    const auto pad = describeInPluginChooserLists ("Pad", "VST3", "/opt/acme/Pad.vst3");
    const auto lead = describeInPluginChooserLists ("Lead", "CLAP");
    rig.known.addType (pad);
    rig.known.addType (lead);
    rig.refresh();
    // Fixes the ids the picks below rely on: "Lead" is 2 and "Pad" is 3.
    ASSERT_EQ (rig.layer1Items(), juce::StringArray ({ "No Plugin", "Lead (CLAP)", "Pad (VST3)" }));

    // A pick in each chooser survives a rebuild that moves its entry.
    rig.layer1.setSelectedId (3, juce::dontSendNotification);
    rig.layer2.setSelectedId (2, juce::dontSendNotification);
    // "Bass" sorts first and moves "Lead" from id 2 to 3 and "Pad" from 3 to 4. A rebuild that
    // kept the bare id 3 would now select "Lead" in layer 1, so the pick has to be found again by
    // its plug-in.
    rig.known.addType (describeInPluginChooserLists ("Bass", "VST3"));
    rig.refresh();
    EXPECT_EQ (rig.selectedText (rig.layer1), "Pad (VST3)");
    EXPECT_EQ (rig.selectedText (rig.layer2), "Lead (CLAP)");
    // Layers are counted from 0 in these calls: 0 is the layer-1 chooser and 1 the layer-2
    // chooser.
    EXPECT_EQ (rig.lists.selectedDescription (0)->createIdentifierString(), pad.createIdentifierString());
    EXPECT_EQ (rig.lists.itemIdentifier (1, rig.layer2.getSelectedId()), lead.createIdentifierString());

    // No pick: the loaded instrument (its key in any case) is selected.
    rig.layer1.setSelectedId (0, juce::dontSendNotification);
    // The upper-case key shows that the loaded instrument is found without regard to case.
    rig.inputs.layer1LoadedKey = pad.createIdentifierString().toUpperCase();
    rig.refresh();
    EXPECT_EQ (rig.selectedText (rig.layer1), "Pad (VST3)");

    // A search matching the loaded plug-in only through its file: the list
    // keeps it, the layer's own filter would drop it, so it comes first.
    rig.layer1.setSelectedId (0, juce::dontSendNotification);
    // "Lead" and "Bass" match neither search, so "Pad" is the only entry left. The pick was
    // cleared just before, so its selection can come only from the loaded key.
    rig.inputs.listSearchText = rig.inputs.layer1SearchText = "acme";
    rig.refresh();
    EXPECT_EQ (rig.layer1Items(), juce::StringArray ({ "No Plugin", "Pad (VST3)" }));
    EXPECT_EQ (rig.selectedText (rig.layer1), "Pad (VST3)");

    // Once its format is switched off, the loaded one goes and nothing is selected.
    rig.inputs.listSearchText = rig.inputs.layer1SearchText = {};
    // The loaded key is still set and "Pad" was selected, but a switched-off format outranks both.
    // "Bass" is VST3 too, which leaves only "Lead".
    rig.inputs.formats.vst3 = false;
    rig.refresh();
    EXPECT_EQ (rig.layer1Items(), juce::StringArray ({ "No Plugin", "Lead (CLAP)" }));
    EXPECT_EQ (rig.layer1.getSelectedId(), 0);
    EXPECT_EQ (rig.layer1.getTextWhenNothingSelected(), "Choose Plugin");

    // Ids outside the map, "No Plugin" and nothing select no entry.
    for (const int id : { 0, 1, 9 })
    {
        rig.layer1.setSelectedId (id, juce::dontSendNotification);
        EXPECT_EQ (rig.lists.selectedDescription (0), nullptr) << id;
        // Passes the id itself rather than the chooser's selection, because a ComboBox reports 0
        // for an id it has no item for, and 9 would never reach the look-up that way.
        EXPECT_EQ (rig.lists.itemIdentifier (0, id), "") << id;
    }
}

// The identifier pre-test never turns away the description's own key.
TEST (PluginChooserLists, TheIdentifierPretestKeepsEveryOwnKey)
{
    // The fixed seed gives the same names on every run, so a failure can be repeated.
    juce::Random random (56);
    // Six characters chosen to strain the comparison: a space, the "-" that also separates the
    // parts of an identifier, both letter cases, a digit and a two-byte UTF-8 letter. The explicit
    // UTF-8 pointer is needed because a plain char literal is taken as ASCII.
    const juce::String characters = juce::CharPointer_UTF8 (" -aZ0\xc3\xa9");
    for (int i = 0; i < 200; ++i)
    {
        juce::String name;
        // The range's end is exclusive, so names have 0 to 11 characters, the empty name included.
        for (int n = random.nextInt ({ 0, 12 }); --n >= 0;)
            name << juce::String::charToString (characters[random.nextInt (characters.length())]);
        const auto d = describeInPluginChooserLists (name, random.nextBool() ? "VST3" : "CLAP");
        EXPECT_TRUE (identifierMayName (d.createIdentifierString(), d)) << name;
        // Keys may come in another case, as the loaded key above does, so a lower-cased key must
        // pass as well.
        EXPECT_TRUE (identifierMayName (d.createIdentifierString().toLowerCase(), d)) << name;
    }
    // The name fits, but the key starts with another format.
    EXPECT_FALSE (identifierMayName ("CLAP-Synth-1-2", describeInPluginChooserLists ("Synth", "VST3")));
    // The key's name is only the beginning of "Synthesis", and a partial name must not pass.
    EXPECT_FALSE (identifierMayName ("VST3-Synth", describeInPluginChooserLists ("Synthesis", "VST3")));
}
