// The autosampler's profile object: its keys in order, every load rule, the
// plug-in steps of a load against a stand-in panel, and what a load says
// when it cannot bring something back.
#include "autosampler/panel/AutosamplerProfileSection.h"

#include "ProfileTestSupport.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using profile_test::keysOf;
using profile_test::parse;


// A value that is not an object fails the test here and then goes on with default settings, so
// callers can use the result without checking an optional. `current` is the pair of slots the
// reader falls back on for keys that a slot object leaves out.
AutosamplerProfileSettings readJson (const juce::String& json, std::array<RoundRobinSlot, 2> current = {})
{
    const auto read = readAutosamplerProfileObject (parse (json), current);
    EXPECT_TRUE (read.has_value()) << json;
    return read.value_or (AutosamplerProfileSettings {});
}


// Joins the notes in list order, so that a comparison also catches wrong sorting and duplicates.
juce::String notes (const juce::Array<int>& list)
{
    juce::StringArray texts;
    for (int n : list)
        texts.add (juce::String (n));
    return texts.joinIntoString (",");
}
} // namespace

// Pins what a missing key means. Most settings get a fixed default, while those the panel should
// leave alone come back as empty optionals. The held slots carry a controller number to show that
// a missing slot list gives no value, not a copy of the current slots.
TEST (AutosamplerProfileObject, AnEmptyObjectReadsAsEveryKeysDefaultAndKeepsTheRest)
{
    RoundRobinSlot held;
    held.pluginMidiCc = 74;
    const auto s = readJson ("{}", { held, held });
    EXPECT_FALSE (s.sourceIsHardwareMode);
    EXPECT_TRUE (s.easyWorkflowMode);
    EXPECT_EQ (s.rangeStart, 36);
    EXPECT_EQ (s.rangeEnd, 96);
    EXPECT_EQ (s.noteStep, 6);
    EXPECT_TRUE (s.customSelectedMidiNotes.isEmpty());
    EXPECT_TRUE (s.middleCIs3);
    EXPECT_EQ (s.sustainSeconds, 4.0);
    EXPECT_EQ (s.singleVelocity, 110);
    EXPECT_EQ (s.velocityLayerValues, "30,60,90,110");
    EXPECT_TRUE (s.tailFast);
    EXPECT_EQ (s.shortTailFadeSeconds, 1.0);
    EXPECT_TRUE (s.loopRenderMode);
    EXPECT_EQ (s.loopFindAlgorithm, "helix");
    EXPECT_EQ (s.helixBlendPreset, 3);
    EXPECT_EQ (s.midiChannel, 1);
    EXPECT_TRUE (s.monitorEnabled);
    EXPECT_TRUE (s.filterVst3 && s.filterAu && s.filterClap);
    EXPECT_EQ (s.easyRangeStartOctave, 2);
    EXPECT_EQ (s.easyRangeEndOctave, 7);
    EXPECT_FALSE (s.roundRobinEnabled);
    EXPECT_EQ (s.roundRobinRealCount, 2);
    // Unchanged: no value at all.
    EXPECT_FALSE (s.pluginInstrumentLayerEnabled || s.pluginLayer1Mix || s.pluginLayer2Pan || s.fxSlotLayerRoutes[0]
                  || s.dualLayerPlayMode || s.dualLayerSplitMidi || s.hidePluginsCatalogMode || s.minimalAuHostUi
                  || s.roundRobinVelocityCombineMode || s.roundRobinSlots[0] || s.roundRobinSlots[1]
                  || s.pluginStateBase64);
    // A plain flag, not an optional: absent reads as false. The rule table in the next test shows
    // that the key reads as true when present, even with the value false.
    EXPECT_FALSE (s.dualLayerSplitBoundarySampleL1);
    EXPECT_TRUE (s.pluginIdentifier.isEmpty());

    // Only a JSON object counts as a profile. The empty result lets a caller tell "not a profile"
    // from "{}", which is a valid profile made of defaults.
    for (const char* notAnObject : { "[]", "3", "\"text\"", "null" })
        EXPECT_FALSE (readAutosamplerProfileObject (parse (notAnObject), {}).has_value()) << notAnObject;
}

// Each row reads one small JSON text, turns the field it concerns into text and compares that. A
// new load rule needs only a new row.
TEST (AutosamplerProfileObject, PresentValuesAreLimitedByTheirKeysLoadRule)
{
    struct Case
    {
        const char* json;
        // The getter returns text so that ints, optionals, doubles and lists fit in one table.
        std::function<juce::String (const AutosamplerProfileSettings&)> field;
        juce::String expected;
    };
    const auto range = [] (const AutosamplerProfileSettings& s) { return juce::String (s.rangeStart) + ".." + juce::String (s.rangeEnd); };
    // Builds a getter from a pointer to member. The returned lambda holds the pointer by value, so
    // it outlives this call.
    const auto integer = [] (int AutosamplerProfileSettings::*member)
    { return [member] (const AutosamplerProfileSettings& s) { return juce::String (s.*member); }; };
    // -99 stands for "no value". No row expects it, so an optional left empty cannot pass for a
    // limited number.
    const auto optionalInt = [] (std::optional<int> AutosamplerProfileSettings::*member)
    { return [member] (const AutosamplerProfileSettings& s) { return juce::String ((s.*member).value_or (-99)); }; };
    const auto optionalNumber = [] (std::optional<double> AutosamplerProfileSettings::*member)
    { return [member] (const AutosamplerProfileSettings& s) { return juce::String ((s.*member).value_or (-99.0)); }; };
    // A dash marks a slot without a route, because 0 is a route of its own.
    const auto routes = [] (const AutosamplerProfileSettings& s)
    {
        juce::StringArray t;
        for (const auto& r : s.fxSlotLayerRoutes)
            t.add (r.has_value() ? juce::String (*r) : juce::String ("-"));
        return t.joinIntoString (",");
    };
    // Two kinds of rule meet here. Numbers with a range are cut to the nearest limit, as a blend
    // preset of 9 becomes 4, while an unknown mode falls back to 0, so mode 2 does not become 1.
    // The range end is corrected after both ends are limited: a start of 127 with the default end
    // of 96 would need 128 and stays at 127..127. Note lists drop values outside 0..127 instead of
    // limiting them, then sort and remove duplicates. Routes are limited to 0..2 and entries after
    // the fourth are ignored.
    const Case cases[] = {
        // A single note stays one note; only an end below the start moves.
        { R"({"rangeStart":60,"rangeEnd":60})", range, "60..60" },
        { R"({"rangeStart":100,"rangeEnd":50})", range, "100..101" },
        { R"({"rangeStart":-5,"rangeEnd":300})", range, "0..127" },
        { R"({"rangeStart":127})", range, "127..127" },
        { R"({"rangeStart":5000000000})", range, "127..127" },
        // Other JSON types convert as juce::var does.
        { R"({"rangeStart":"70","rangeEnd":72.9})", range, "70..72" },
        { R"({"rangeStart":true,"rangeEnd":"abc"})", range, "1..2" },
        { R"({"customSelectedMidiNotes":[64,60,64,72,200,-1]})", [] (const auto& s) { return notes (s.customSelectedMidiNotes); }, "60,64,72" },
        { R"({"customSelectedMidiNotes":"60,64"})", [] (const auto& s) { return notes (s.customSelectedMidiNotes); }, "" },
        { R"({"helixBlendPreset":0})", integer (&AutosamplerProfileSettings::helixBlendPreset), "1" },
        { R"({"helixBlendPreset":9})", integer (&AutosamplerProfileSettings::helixBlendPreset), "4" },
        { R"({"roundRobinRealCount":0})", integer (&AutosamplerProfileSettings::roundRobinRealCount), "1" },
        { R"({"roundRobinRealCount":12})", integer (&AutosamplerProfileSettings::roundRobinRealCount), "9" },
        { R"({"roundRobinMode":2})", integer (&AutosamplerProfileSettings::roundRobinMode), "0" },
        { R"({"roundRobinMode":1})", integer (&AutosamplerProfileSettings::roundRobinMode), "1" },
        { R"({"dualLayerPlayMode":2})", optionalInt (&AutosamplerProfileSettings::dualLayerPlayMode), "0" },
        { R"({"dualLayerPlayMode":1})", optionalInt (&AutosamplerProfileSettings::dualLayerPlayMode), "1" },
        { R"({"roundRobinVelocityCombineMode":7})", optionalInt (&AutosamplerProfileSettings::roundRobinVelocityCombineMode), "0" },
        { R"({"dualLayerSplitMidi":300})", optionalInt (&AutosamplerProfileSettings::dualLayerSplitMidi), "127" },
        { R"({"hidePluginsCatalogMode":-7})", optionalInt (&AutosamplerProfileSettings::hidePluginsCatalogMode), "-1" },
        { R"({"hidePluginsCatalogMode":5})", optionalInt (&AutosamplerProfileSettings::hidePluginsCatalogMode), "2" },
        { R"({"dualLayerSplitTailFadeSecL1":0})", optionalNumber (&AutosamplerProfileSettings::dualLayerSplitTailFadeSecL1), "0.05" },
        { R"({"dualLayerSplitTailFadeSecL2":30})", optionalNumber (&AutosamplerProfileSettings::dualLayerSplitTailFadeSecL2), "10" },
        { R"({"fxSlotLayerRoutes":[2,5]})", routes, "2,2,-,-" },
        { R"({"fxSlotLayerRoutes":[-1,1,0,2,1]})", routes, "0,1,0,2" },
        { R"({"fxSlotLayerRoutes":2})", routes, "-,-,-,-" },
        { R"({"loopFindAlgorithm":"  XRAY \t"})", [] (const auto& s) { return s.loopFindAlgorithm; }, "xray" },
        { R"({"loopFindAlgorithm":"Flux"})", [] (const auto& s) { return s.loopFindAlgorithm; }, "flux" },
        { R"({"loopFindAlgorithm":"spiral"})", [] (const auto& s) { return s.loopFindAlgorithm; }, "helix" },
        { R"({"dualLayerSplitBoundarySampleL1":false})", [] (const auto& s) { return juce::String ((int) s.dualLayerSplitBoundarySampleL1); }, "1" },
        { R"({"pluginIdentifier":"VST3-X-1-2"})", [] (const auto& s) { return s.pluginName; }, "VST3-X-1-2" },
        { R"({"velocityLayersEnabled":2,"monitorEnabled":0})", [] (const auto& s) { return juce::String ((int) s.velocityLayersEnabled) + juce::String ((int) s.monitorEnabled); }, "10" },
    };
    // The JSON text is the failure message, since it identifies the row.
    for (const auto& c : cases)
        EXPECT_EQ (c.field (readJson (c.json)), c.expected) << c.json;
}

// The held slots have controllers and a step count that differ from the defaults, so a value
// carried over from the current slot can be told from one read as a default.
TEST (AutosamplerProfileObject, SlotObjectsFillTheirSlotsByTheSlotRules)
{
    RoundRobinSlot held;
    held.hardwareMidiCc = 11;
    held.pluginMidiCc = 12;
    held.steps = 5;
    const std::array<RoundRobinSlot, 2> current { held, held };

    // Three objects: the third is ignored; missing keys read as the table says.
    auto s = readJson (R"({"roundRobinSlots":[{"pluginMidiCc":300,"hardwareMidiCc":-9,"steps":12,"midiFrom":300,"midiTo":-4},
                                              {"parameterName":"Cutoff","targetLayer":7},
                                              {"steps":4}]})",
                       current);
    // Both slots are dereferenced below, so an empty one has to end the test here.
    ASSERT_TRUE (s.roundRobinSlots[0] && s.roundRobinSlots[1]);
    const auto& a = *s.roundRobinSlots[0];
    // Controllers are limited to -1..127, where -1 means none, and steps to at most 9.
    EXPECT_EQ (a.pluginMidiCc, 127);
    EXPECT_EQ (a.hardwareMidiCc, -1);
    EXPECT_EQ (a.steps, 9);
    // The two ends are limited separately and not put in order: 300 and -4 become 127 and 0. A
    // slot may sweep downwards, unlike the note range, whose end is moved above its start.
    EXPECT_EQ (a.midiFrom, 127);
    EXPECT_EQ (a.midiTo, 0);
    // No parameter named: none (-1), never parameter 0.
    EXPECT_EQ (a.parameterIndex, -1);
    EXPECT_EQ (a.clapPlainMax, 1.0);
    const auto& b = *s.roundRobinSlots[1];
    EXPECT_EQ (b.parameterName, "Cutoff");
    // Layer 7 falls back to layer 1 and is not cut to 2. The second half of this test shows that 2
    // itself is accepted.
    EXPECT_EQ (b.targetLayer, 1);
    // A slot object without controller keys keeps the slot's controllers.
    EXPECT_EQ (b.hardwareMidiCc, 11);
    EXPECT_EQ (b.pluginMidiCc, 12);
    // Steps are not carried over: the held slot has 5, yet a missing key reads as 0. Only the
    // controllers fall back on the current slot.
    EXPECT_EQ (b.steps, 0);

    // A number first and an object second: slot 1 unchanged, slot 2 filled.
    s = readJson (R"({"roundRobinSlots":[3,{"targetLayer":2,"parameterIndex":4}]})", current);
    // Entries match slots by their place in the array. The number uses up the first place, so the
    // object after it fills the second slot.
    EXPECT_FALSE (s.roundRobinSlots[0].has_value());
    ASSERT_TRUE (s.roundRobinSlots[1].has_value());
    EXPECT_EQ (s.roundRobinSlots[1]->targetLayer, 2);
    EXPECT_EQ (s.roundRobinSlots[1]->parameterIndex, 4);
}

// The id is an unsigned 32-bit value that JSON carries as a number, so the risk lies at the sign
// bit. The ids sit on both sides of it, along with the smallest and the largest.
TEST (AutosamplerProfileObject, ClapIdsOfEveryBitPatternComeBack)
{
    for (const juce::uint32 id : { 0u, 7u, 0x7FFFFFFFu, 0x80000001u, 0xFFFFFFFEu, 0xFFFFFFFFu })
    {
        RoundRobinSlot slot;
        slot.clapMapped = true;
        slot.clapParamId = id;
        // For example, 0x80000001 is written as -2147483647 and 0xFFFFFFFF as -1. The reader has
        // to turn both back into the same bits.
        const auto written = writeRoundRobinSlotObject (slot);
        // Written as its 32 bits signed, as before.
        EXPECT_EQ ((juce::int64) written["clapParamId"], (juce::int64) (juce::int32) id);
        // Through the JSON text, as a file holds it.
        const auto reread = parse (juce::JSON::toString (written, true));
        EXPECT_EQ (readRoundRobinSlotObject (*reread.getDynamicObject(), {}).clapParamId, id) << id;
        // Written as a positive number by someone else.
        const auto positive = parse ("{\"clapParamId\":" + juce::String ((juce::int64) id) + "}");
        EXPECT_EQ (readRoundRobinSlotObject (*positive.getDynamicObject(), {}).clapParamId, id) << id;
    }
    // 4294967296 is 2^32, one more than 32 bits can hold, and it reads as id 0.
    const auto tooLarge = parse (R"({"clapParamId":4294967296})");
    EXPECT_EQ (readRoundRobinSlotObject (*tooLarge.getDynamicObject(), {}).clapParamId, 0u);
}

// Checks both which keys are written and their order, against the list from
// autosamplerProfileKeys. The optionals are filled first so that, of the keys in that list, only
// the two state texts have no value.
TEST (AutosamplerProfileObject, TheWriterPutsEveryKeyInTableOrder)
{
    AutosamplerProfileSettings s;
    s.pluginInstrumentLayerEnabled = true;
    s.pluginLayer1Mix = s.pluginLayer2Mix = 1.0;
    s.pluginLayer1Pan = s.pluginLayer2Pan = 0.0;
    s.fxSlotLayerRoutes = { 0, 1, 2, 0 };
    s.dualLayerPlayMode = 0;
    s.dualLayerSplitMidi = 60;
    s.dualLayerSplitSustainSecL1 = s.dualLayerSplitSustainSecL2 = 4.0;
    s.dualLayerSplitLoopModeL1 = s.dualLayerSplitLoopModeL2 = true;
    s.dualLayerSplitTailFadeSecL1 = s.dualLayerSplitTailFadeSecL2 = 1.0;
    s.dualLayerSplitMonoL1 = s.dualLayerSplitMonoL2 = false;
    s.hidePluginsCatalogMode = -1;
    s.experimentalVst3LoadGate = true;
    s.experimentalVst3InitWorker = false;
    s.minimalAuHostUi = false;
    s.roundRobinVelocityCombineMode = 0;
    s.roundRobinSlots = { RoundRobinSlot {}, RoundRobinSlot {} };

    auto expected = autosamplerProfileKeys();
    // A fixed count, so that adding or dropping a key in the table also needs a deliberate change
    // here. Without the two states, 65 keys are expected.
    EXPECT_EQ (expected.size(), 67);
    expected.removeString ("pluginStateBase64");
    expected.removeString ("pluginStateLayer2Base64");
    const auto plain = writeAutosamplerProfileObject (s);
    // Comparing the string arrays checks order as well as content.
    EXPECT_EQ (keysOf (plain), expected);
    EXPECT_EQ (plain["fxSlotLayerRoutes"].size(), 4);
    EXPECT_EQ (plain["roundRobinSlots"].size(), 2);
    EXPECT_EQ (keysOf (plain["roundRobinSlots"][0]).size(), 12);
    // Nothing above sets this flag, yet it is written as true.
    EXPECT_TRUE ((bool) plain["dualLayerSplitBoundarySampleL1"]);
    // With no notes selected the key still holds an array, so its type does not depend on its
    // content.
    EXPECT_TRUE (plain["customSelectedMidiNotes"].isArray());

    s.pluginStateBase64 = "AAEC";
    s.pluginStateLayer2Base64 = "";
    auto withState = autosamplerProfileKeys();
    withState.removeString ("pluginStateLayer2Base64");
    EXPECT_EQ (keysOf (writeAutosamplerProfileObject (s)), withState) << "never an empty state text";
    s.pluginStateLayer2Base64 = "AwQ=";
    EXPECT_EQ (keysOf (writeAutosamplerProfileObject (s)), autosamplerProfileKeys());
}

TEST (AutosamplerProfileObject, StateTextIsStandardBase64WithItsPaddingAtTheEnd)
{
    // The bytes are picked so that the text contains both + and /, the two characters in which the
    // standard alphabet differs from the URL one. Four bytes make one full group, "+/8A", and one
    // byte over, "Pg==", so the padding is covered as well.
    const juce::uint8 bytes[] = { 0xFB, 0xFF, 0x00, 0x3E };
    const auto text = juce::Base64::toBase64 (bytes, sizeof (bytes));
    EXPECT_EQ (text, "+/8APg==");
    const auto decoded = decodeProfileBase64 (text);
    ASSERT_TRUE (decoded.has_value());
    EXPECT_EQ (*decoded, juce::MemoryBlock (bytes, sizeof (bytes)));
    // One fault each: padding too short, padding inside a group, text after the padding, the URL
    // alphabet, a space, and a single character that cannot make a byte.
    for (const char* bad : { "+/8APg=", "AB=C", "AB==AAAA", "-_8APg==", "+/8A Pg==", "A" })
        EXPECT_FALSE (decodeProfileBase64 (bad).has_value()) << bad;
    ASSERT_TRUE (decodeProfileBase64 ("").has_value());
    EXPECT_EQ (decodeProfileBase64 ("")->getSize(), 0u);
}

// ---- the section against a stand-in panel --------------------------------------------------

namespace
{
// A panel with a chooser of named plug-ins that loads a pick at once while
// its source is a plug-in, and a source switch that ends 60 ms after its
// click (or, held, when the test ends it).
struct FakePanel : AutosamplerProfileTarget
{
    // What the section applied last. Tests read it to see that ordinary settings arrive even when
    // the plug-in cannot be brought back.
    AutosamplerProfileSettings settings;
    // The states the panel hands out for writing. What a load puts into a plug-in goes to
    // `restored`, so the two directions cannot be mixed up.
    std::array<juce::MemoryBlock, 2> states;
    juce::StringArray chooser { "VST3-Synth-1-2", "VST3-Other-3-4" };
    // Identifiers by layer. The second stays empty, since selectPluginEntry refuses every layer
    // but 0.
    std::array<juce::String, 2> loaded;
    // Chooser index of the last pick. Tests rely on -1, or set it again, to prove that no pick was
    // made.
    int selected = -1;
    bool hardware = false, runActive = false, loadFails = false, stateThrows = false;
    // Loads as the isolated host does: the instance arrives 50 ms later.
    bool isolated = false, loadPending = false;
    // Goes up with each click that starts a switch. A delayed step that remembers the number can
    // tell whether its own switch is still the latest.
    int generation = 0;
    bool switching = false;
    // JUCE's timer thread, idle for up to 100 ms, counts that idle time
    // against a timer started meanwhile: a 60 ms switch can end at once, before
    // a test sees it running. A test that must act during a switch holds it.
    bool holdSwitch = false;
    // `applied` counts settings handed over and `finished` counts the closing calls; they can
    // differ when plug-in steps had to wait for a switch.
    int applied = 0, finished = 0;
    juce::StringArray log, status;
    int lateFinishesWithoutProblems = 0;
    std::array<juce::MemoryBlock, 2> restored;

    // The identifiers come from what is loaded, not from the applied settings, so a profile
    // written now names the running plug-in and not one that failed to load.
    AutosamplerProfileSettings currentProfileSettings() const override
    {
        auto s = settings;
        s.pluginIdentifier = loaded[0];
        s.pluginIdentifierLayer2 = loaded[1];
        return s;
    }
    std::array<juce::MemoryBlock, 2> pluginStates() const override { return states; }
    // The settings take effect at once, but the source switch is posted as a message. When the
    // section's apply returns, the panel is therefore still on its old source, and a test has to
    // pump messages to see it change.
    void applyProfileSettings (const AutosamplerProfileSettings& s, bool switchSource) override
    {
        ++applied;
        settings = s;
        if (switchSource && s.sourceIsHardwareMode != hardware)
            juce::MessageManager::callAsync ([self = juce::WeakReference<FakePanel> (this), toHardware = s.sourceIsHardwareMode]
            {
                if (self != nullptr)
                    self->clickSource (toHardware);
            });
    }
    // Ignored while a switch is running or when the source is already the wanted one, so neither
    // case raises the generation. The source flag changes at once and `switching` stays true until
    // the timer ends it: code that looks at the source alone would act too early.
    void clickSource (bool toHardware)
    {
        if (switching || toHardware == hardware)
            return;
        switching = true;
        ++generation;
        hardware = toHardware;
        // No timer is started, so the switch stays in progress until the test clears `switching`
        // itself.
        if (holdSwitch)
            return;
        // Only the switch this click started ends.
        juce::Timer::callAfterDelay (60, [self = juce::WeakReference<FakePanel> (this), started = generation]
        {
            if (self != nullptr && self->generation == started)
                self->switching = false;
        });
    }
    void finishProfileApply() override { ++finished; }
    bool sourceIsHardwareMode() const override { return hardware; }
    bool pluginRunActive() const override { return runActive; }
    int sourceSwitchGeneration() const override { return generation; }
    bool sourceSwitchInProgress() const override { return switching; }
    juce::String loadedPluginIdentifier (int layer) const override { return loaded[(size_t) layer]; }
    // True means that the entry was found, not that it loaded. On the hardware source, or with
    // loadFails set, the answer is true while `loaded` stays as it was; this is how "not found"
    // and "not loaded" can be told apart.
    bool selectPluginEntry (int layer, const juce::String& id) override
    {
        if (layer != 0 || ! chooser.contains (id))
            return false;
        // Recorded before the checks below, so that a pick whose load fails is still seen.
        selected = chooser.indexOf (id);
        if (hardware || loadFails)
            return true;
        if (! isolated)
        {
            loaded[0] = id;
            return true;
        }
        // Set before returning, so that the caller finds a load on its way and not a failed one.
        // The timer callback clears it and fills `loaded` in the same message, so no other message
        // runs between the two.
        loadPending = true;
        juce::Timer::callAfterDelay (50, [self = juce::WeakReference<FakePanel> (this), id]
        {
            if (self == nullptr)
                return;
            self->loadPending = false;
            self->loaded[0] = id;
        });
        return true;
    }
    bool pluginLoadPending() const override { return loadPending; }
    bool restorePluginState (int layer, const juce::MemoryBlock& state) override
    {
        // Refuses without touching `restored`, as a plug-in does that could not take its state.
        if (stateThrows)
            return false;
        restored[(size_t) layer] = state;
        return true;
    }
    // Never ready, so the second layer's identifier and state can only come back out of a profile
    // by being passed through.
    bool secondLayerReady() const override { return false; }
    void loadSelectedLayer2() override {}
    void refreshLoadButton() override {}
    // The status line's texts in turn (the same text shown again is one).
    void reportProblems (const juce::String& text) override
    {
        // Empty: steps that waited found nothing amiss.
        if (text.isEmpty())
            ++lateFinishesWithoutProblems;
        else if (status.isEmpty() || status[status.size() - 1] != text)
            status.add (text);
    }
    void logDiagnostics (const juce::String& line) override { log.add (line); }

    // Its delayed steps outlive it (a switch's end comes 60 ms on): they must
    // not write into whatever a later panel or test put in its place.
    JUCE_DECLARE_WEAK_REFERENCEABLE (FakePanel)
};

// The extra text goes in just before the closing brace, so it has to begin with a comma. An empty
// argument adds nothing.
juce::var profileWith (const juce::String& extraJson)
{
    return parse ("{\"sourceIsHardwareMode\":false,\"pluginIdentifier\":\"VST3-Synth-1-2\",\"pluginName\":\"Synth\","
                  "\"pluginStateBase64\":\"AQID\",\"noteStep\":3"
                  + extraJson + "}");
}

// The bytes that the state text in profileWith decodes to, for comparison with `restored`.
const juce::MemoryBlock savedState ("\x01\x02\x03", 3);
} // namespace

TEST (AutosamplerProfileSection, KeysOfANewerVersionAreKeptAndWrittenAfterTheKnownOnes)
{
    FakePanel panel;
    AutosamplerProfileSection section (panel);
    section.apply (parse (R"({"futureKnob":{"a":[1,2]},"noteStep":4,"pluginIdentifierLayer2":"VST3-L2-5-6",
                              "pluginStateLayer2Base64":"BAU=","laterFlag":true})"));
    const auto written = section.write();
    const auto keys = keysOf (written);
    // Unknown keys come last and in the order in which the profile held them.
    EXPECT_EQ (keys[keys.size() - 2], "futureKnob");
    EXPECT_EQ (keys[keys.size() - 1], "laterFlag");
    EXPECT_EQ (juce::JSON::toString (written["futureKnob"], true), R"({"a": [1, 2]})");
    EXPECT_EQ ((int) written["noteStep"], 4);
    // No second layer can load yet: its plug-in and state pass through.
    EXPECT_EQ (written["pluginIdentifierLayer2"].toString(), "VST3-L2-5-6");
    EXPECT_EQ (written["pluginStateLayer2Base64"].toString(), "BAU=");
    EXPECT_EQ (keys.indexOf ("pluginStateLayer2Base64"), keys.indexOf ("namingBase") - 1) << "in its place in the table";

    // With a hardware source no state is written, passed through or not.
    panel.settings.sourceIsHardwareMode = true;
    // The panel now has a state to offer, so its absence below is due to the hardware source and
    // not to there being nothing to write.
    panel.states[0] = savedState;
    const auto hardware = section.write();
    EXPECT_FALSE (hardware.hasProperty ("pluginStateBase64"));
    EXPECT_FALSE (hardware.hasProperty ("pluginStateLayer2Base64"));
    panel.settings.sourceIsHardwareMode = false;
    // The applied profile held no first-layer state, so this text is encoded from panel.states. It
    // also shows that leaving the state out for hardware was not lasting.
    EXPECT_EQ (section.write()["pluginStateBase64"].toString(), "AQID");
}

// Each block uses a fresh panel and section, so a status text or a kept profile from one case
// cannot reach the next. The status list is compared whole, which also proves that no second
// problem was reported.
TEST (AutosamplerProfileSection, APluginProfileLoadsItsPluginAndItsStateAndSaysWhatItCouldNot)
{
    {
        FakePanel panel;
        AutosamplerProfileSection section (panel);
        section.apply (profileWith ({}));
        EXPECT_EQ (panel.loaded[0], "VST3-Synth-1-2");
        EXPECT_EQ (panel.restored[0], savedState);
        EXPECT_TRUE (panel.status.isEmpty());
        // The same plug-in again: no reload, the state goes into the running one.
        panel.restored[0].reset();
        // With the pick cleared, a reload of the same plug-in would show up here as index 0.
        panel.selected = -1;
        section.apply (profileWith ({}));
        EXPECT_EQ (panel.selected, -1);
        EXPECT_EQ (panel.restored[0], savedState);
    }
    {
        // Not in the chooser while another plug-in runs: named, the rest applied,
        // and the state never goes into the other plug-in.
        FakePanel panel;
        // This plug-in is already running, so a state restored without checking the identifier
        // would land in it.
        panel.loaded[0] = "VST3-Other-3-4";
        AutosamplerProfileSection section (panel);
        section.apply (parse (R"({"pluginIdentifier":"VST3-Gone-7-8","pluginName":"Gone Synth","pluginStateBase64":"AQID","noteStep":3})"));
        EXPECT_EQ (panel.status, juce::StringArray ({ "Profile plugin not found: Gone Synth" }));
        EXPECT_EQ (panel.settings.noteStep, 3);
        EXPECT_EQ (panel.loaded[0], "VST3-Other-3-4");
        EXPECT_EQ (panel.restored[0].getSize(), 0u);
    }
    {
        // Without a name the identifier is named.
        FakePanel panel;
        AutosamplerProfileSection section (panel);
        section.apply (parse (R"({"pluginIdentifier":"VST3-Gone-7-8"})"));
        EXPECT_EQ (panel.status, juce::StringArray ({ "Profile plugin not found: VST3-Gone-7-8" }));
    }
    {
        // Found but its load fails.
        FakePanel panel;
        // The chooser still has the entry, so the message has to be "not loaded" and not "not
        // found".
        panel.loadFails = true;
        AutosamplerProfileSection section (panel);
        section.apply (profileWith ({}));
        EXPECT_EQ (panel.status, juce::StringArray ({ "Profile plugin not loaded: Synth" }));
    }
    {
        // A state text outside the alphabet: logged, said, the plug-in keeps its state.
        FakePanel panel;
        AutosamplerProfileSection section (panel);
        // The dollar sign makes the text undecodable, but the plug-in itself can load. The log
        // names the key for diagnosis, while the status line names the plug-in for the user.
        section.apply (parse (R"({"pluginIdentifier":"VST3-Synth-1-2","pluginName":"Synth","pluginStateBase64":"AQ$D"})"));
        EXPECT_EQ (panel.log, juce::StringArray ({ "applyProfileState: pluginStateBase64 decode failed" }));
        EXPECT_EQ (panel.status, juce::StringArray ({ "Profile plugin state not restored: Synth" }));
        EXPECT_EQ (panel.restored[0].getSize(), 0u);
    }
    {
        // A plug-in that throws taking its state.
        FakePanel panel;
        panel.stateThrows = true;
        AutosamplerProfileSection section (panel);
        section.apply (profileWith ({}));
        EXPECT_EQ (panel.status, juce::StringArray ({ "Profile plugin state not restored: Synth" }));
    }
}

// Here selectPluginEntry returns before the instance exists. The section has to notice the pending
// load, hold back both the state and any failure message, and restore once the identifier appears.
TEST (AutosamplerProfileSection, AnIsolatedLoadTakesItsStateOnceItsInstanceIsThere)
{
    FakePanel panel;
    panel.isolated = true;
    AutosamplerProfileSection section (panel);
    section.apply (profileWith ({}));
    EXPECT_TRUE (panel.loadPending);
    EXPECT_TRUE (panel.status.isEmpty()) << "still loading is not a failure";
    // The 5 seconds are only an upper limit; pumping ends as soon as the state has arrived, some
    // 50 ms on.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel.restored[0].getSize() > 0; }, 5.0));
    EXPECT_EQ (panel.restored[0], savedState);
    EXPECT_TRUE (panel.status.isEmpty());
}

// The switch is posted by applyProfileSettings and takes some time, so the plug-in steps have to
// wait for its end before they pick anything.
TEST (AutosamplerProfileSection, FromTheHardwareSourceThePluginLoadsOnceTheSwitchHasRun)
{
    FakePanel panel;
    panel.hardware = true;
    AutosamplerProfileSection section (panel);
    section.apply (profileWith ({}));
    // Nothing loads while the panel is still on the hardware source.
    EXPECT_EQ (panel.selected, -1);
    EXPECT_TRUE (panel.status.isEmpty());
    // The state can be checked right after this, so it is restored in the same step that loads the
    // plug-in.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel.loaded[0].isNotEmpty(); }, 5.0));
    EXPECT_FALSE (panel.hardware);
    EXPECT_EQ (panel.restored[0], savedState);
    EXPECT_TRUE (panel.status.isEmpty());
    // One apply that spans a switch finishes twice, so finishProfileApply has to bear being called
    // again.
    EXPECT_EQ (panel.finished, 2);
    // Told once the switch has run, so that the load's result is shown again.
    EXPECT_GE (panel.lateFinishesWithoutProblems, 1);

    // Missing: named once the switch has run.
    FakePanel missing;
    missing.hardware = true;
    // With nothing in the chooser the pick has to fail, but that is only known after the switch,
    // so the message has to come from the waiting steps.
    missing.chooser.clear();
    AutosamplerProfileSection section2 (missing);
    section2.apply (profileWith ({}));
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return ! missing.status.isEmpty(); }, 5.0));
    EXPECT_EQ (missing.status, juce::StringArray ({ "Profile plugin not found: Synth" }));
}

TEST (AutosamplerProfileSection, ALaterSwitchOrALaterProfileWinsOverTheWaitingPluginSteps)
{
    {
        // The user goes back to hardware while the switch runs.
        FakePanel panel;
        panel.hardware = true;
        // Held, so that the test is sure to act while the switch runs and not after it.
        panel.holdSwitch = true;
        AutosamplerProfileSection section (panel);
        section.apply (profileWith ({}));
        // apply only posted the click. This waits until it has run, so that the generation is 1
        // and the switch is in progress.
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel.switching; }, 5.0));
        // Ends the first switch and starts the opposite one within a single message. The section
        // never gets to see the panel at rest on the plug-in source; the new generation and the
        // source tell it that its switch was overtaken. `switching` has to be cleared first, or
        // clickSource would ignore the click. Capturing by reference works because the pumping
        // below runs this while the panel still exists.
        juce::MessageManager::callAsync ([&]
        {
            panel.switching = false;
            panel.holdSwitch = false;
            panel.clickSource (true);
        });
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return ! panel.status.isEmpty(); }, 5.0));
        // The user's choice stands, but the profile's plug-in is still reported as not loaded and
        // not silently dropped.
        EXPECT_EQ (panel.status, juce::StringArray ({ "Profile plugin not loaded: Synth" }));
        EXPECT_TRUE (panel.loaded[0].isEmpty());
    }
    {
        // A second profile loaded before the switch ends: only its steps run.
        FakePanel panel;
        panel.hardware = true;
        AutosamplerProfileSection section (panel);
        section.apply (profileWith ({}));
        // This profile has no state text. If the first profile's waiting steps still ran, they
        // would load the other synth or leave bytes in `restored`.
        section.apply (parse (R"({"sourceIsHardwareMode":false,"pluginIdentifier":"VST3-Other-3-4","pluginName":"Other"})"));
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel.loaded[0].isNotEmpty(); }, 5.0));
        // The condition is never true, so this pumps for the full 0.2 seconds and gives leftover
        // steps time to show themselves.
        testing_support::pumpMessagesUntil ([] { return false; }, 0.2);
        EXPECT_EQ (panel.loaded[0], "VST3-Other-3-4");
        EXPECT_EQ (panel.restored[0].getSize(), 0u);
    }
    {
        // The section goes before its waiting step runs.
        FakePanel panel;
        panel.hardware = true;
        // On the heap, so that the section can be destroyed while the panel and its pending switch
        // live on.
        auto section = std::make_unique<AutosamplerProfileSection> (panel);
        section->apply (profileWith ({}));
        section.reset();
        // The panel's switch still runs and ends in this time. A waiting step that did not check
        // whether its section still exists would use a destroyed object here.
        testing_support::pumpMessagesUntil ([] { return false; }, 0.2);
        EXPECT_TRUE (panel.loaded[0].isEmpty());
    }
}

// A run needs its source and plug-ins to stay as they are, so the section applies only the other
// settings and reports that once.
TEST (AutosamplerProfileSection, WhileARunHoldsThePluginsTheSourceAndPluginsStayAndItSaysSo)
{
    FakePanel panel;
    panel.hardware = true;
    panel.runActive = true;
    AutosamplerProfileSection section (panel);
    section.apply (profileWith ({}));
    // Had the section asked for a source switch, the posted click would run in this time and turn
    // `hardware` off.
    testing_support::pumpMessagesUntil ([] { return false; }, 0.2);
    EXPECT_TRUE (panel.hardware);
    EXPECT_EQ (panel.selected, -1);
    // The ordinary settings are applied even so: 3 is the profile's value, not the default of 6.
    EXPECT_EQ (panel.settings.noteStep, 3);
    EXPECT_EQ (panel.status, juce::StringArray ({ AutosamplerProfileSection::runActiveText }));
}

TEST (AutosamplerProfileSection, AValueThatIsNotAnObjectChangesNothing)
{
    FakePanel panel;
    AutosamplerProfileSection section (panel);
    // A real profile first, so that there is a kept object which the values below could wrongly
    // replace.
    section.apply (parse (R"({"futureKnob":1})"));
    for (const char* notAnObject : { "[1,2]", "\"x\"", "null" })
        section.apply (parse (notAnObject));
    // Only the first apply reached the panel; the three others stopped before touching any
    // setting.
    EXPECT_EQ (panel.applied, 1);
    // The kept object is still the last real one.
    EXPECT_EQ ((int) section.write()["futureKnob"], 1);
}
