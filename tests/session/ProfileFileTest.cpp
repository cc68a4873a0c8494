/*
 * Checks that editor settings survive being written as profile JSON and read back, and that
 * damaged or unusual input gives either a set error text or a known value. Settings go out through
 * profileFileText and return in two steps: readProfileFileAt checks the file and hands over its
 * sections, then readEditorProfileState turns the editor section into a state, given the state the
 * editor shows now. Tests of single members skip the file and feed JSON text to the second step.
 * Two tests also run jq as an independent parser, so they need that program installed.
 */
#include "SessionFixtures.h"

#include "session/ProfileFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <functional>
#include <limits>

using namespace session_fixtures;

namespace
{
// juce::Time counts months from 0, so month 11 is December. The time is local, so the tests look
// at the presence and type of savedAt, not at its text.
const juce::Time fixedTime (2026, 11, 16, 4, 5, 6, 789);

juce::var parse (const juce::String& text)
{
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used here.
    // After text that does not parse, the test goes on with what is in v.
    juce::var v;
    EXPECT_TRUE (juce::JSON::parse (text, v).wasOk()) << text;
    return v;
}

KeyboardPreset preset (const juce::String& name, int octave)
{
    // Fields not set here keep the defaults of KeyboardPreset.
    KeyboardPreset p;
    p.name = name;
    p.c0 = 3;
    p.arpSeq = { 1, 2, 4 };
    p.octave = octave;
    return p;
}

// Every member away from the reader's defaults.
EditorProfileState changedState()
{
    // A member left at its default would pass the round trip even if the writer dropped it or the
    // reader ignored it. A new member of the state therefore needs a value here that differs from
    // its default and lies within the reader's range, or it would come back changed.
    EditorProfileState s;
    s.expertMode = true;
    s.exportDeviceId = 5;
    s.exportFormatId = 3;
    s.wavetableProfileId = 7;
    s.tailModeId = 1;
    s.exportPeak = -3.5;
    s.editorPreviewGain = 0.25;
    s.hardwareLivePreviewGain = 6.5;
    s.loopOnRelease = false;
    s.expertReleaseTail = false;
    s.exportLoopOnly = true;
    s.exportMono = true;
    // The umlaut and the quotation marks make the writer both keep UTF-8 and escape a character.
    s.namePrefix = juce::String::fromUTF8 ("Größe \"A\"");
    s.selectedLoopAlgorithm = 1;
    s.selectedHelixAssistPercent = 42;
    s.selectedHelixBlendPreset = 9;
    s.globalCrossfade = 33.0;
    s.livePlayModeId = 3;
    s.liveAttack = 17.0;
    s.liveRelease = 990.0;
    s.liveFadeIn = false;
    s.liveFadeOut = false;
    s.liveRoundRobin = true;
    s.liveMonoMonitor = true;
    s.liveReverbId = 3;
    s.expertHeaderLayoutVersion = 1;
    s.expertHeaderTabIndex = 2;
    s.expertEditorPlaybackUseLoop = false;
    s.headerCollapsed = true;
    s.midiInId = 4;
    s.waveformZoom = 12.0;
    s.importLoopModeId = 2;
    s.keyboardPresets = { preset ("Pad", 1), preset ("Lead", -1) };
    // Must point into the list above: the reader turns an index past the end into -1, and the
    // round trip would then not compare equal.
    s.keyboardPresetLastSelectedListIndex = 1;
    return s;
}

juce::StringArray goldenLines()
{
    // Each kept line reads as section, member name and type, in file order; blank lines and lines
    // starting with # are skipped. If the file cannot be read the list is empty, and the
    // comparison with the written members fails.
    const auto file = testing_support::sourceDir().getChildFile ("tests/session/golden/profile-json-structure.txt");
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        if (line.isNotEmpty() && ! line.startsWith ("#"))
            lines.add (line);
    return lines;
}

juce::var autosamplerObject()
{
    // Only the name and type of this member at the root reach the golden comparison, so its
    // contents can be anything that parses to an object.
    return parse (R"({"pluginState": "AAEC", "second": {"name": "Ünïcode", "gain": 0.5}, "list": [1, 2]})");
}

EditorProfileState readObject (const juce::String& editorJson, const EditorProfileState& current = {})
{
    // The default for current is a fresh state, so a test that omits it cannot tell a reader
    // default from a member left unchanged. Tests about that difference pass changedState().
    const auto read = readEditorProfileState (parse (editorJson), current);
    EXPECT_TRUE (read.has_value());
    return read ? read->state : current;
}
} // namespace

TEST (ProfileFile, MembersFollowTheGoldenOrderAndTypesOnOneLine)
{
    // Both sections have to be filled, since an autosampler that is not set leaves its member out
    // of the file and the golden list would not match.
    ProfileFileContent content;
    content.editor = changedState();
    content.autosampler = autosamplerObject();
    const auto text = profileFileText (content, fixedTime);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.contains ("\"formatVersion\": 1, \"appVersion\": \"2.1.0\", \"savedAt\": \""));
    EXPECT_TRUE (text.contains (juce::String::fromUTF8 ("Größe"))); // raw UTF-8, not escaped

    // A juce::DynamicObject keeps its properties in the order they were added, so walking them
    // gives the order in the text.
    const auto root = parse (text);
    juce::StringArray lines;
    for (const auto& member : root.getDynamicObject()->getProperties())
        lines.add ("root " + member.name.toString() + " " + jsonTypeName (member.value));
    for (const auto& member : root["editor"].getDynamicObject()->getProperties())
        lines.add ("editor " + member.name.toString() + " " + jsonTypeName (member.value));
    EXPECT_EQ (lines.joinIntoString ("\n"), goldenLines().joinIntoString ("\n"));

    // jq agrees on validity and member order.
    const auto file = testing_support::makeTempFolder ("profile-doc").getChildFile ("a.profile");
    // The last argument, nullptr, leaves line ends as they are, and the two flags choose UTF-8
    // without a byte order mark. The file then holds exactly the text that was built.
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
    juce::String output;
    // keys_unsorted lists the members as they stand in the file, where keys would sort them and
    // hide a wrong order. With -r the joined names come out without JSON quotes.
    ASSERT_EQ (runProgram ({ "jq", "-e", "-r", ".editor|keys_unsorted|join(\",\")", file.getFullPathName() }, output), 0)
        << output;
    juce::StringArray editorKeys;
    // Only the name in the middle is kept: the golden line for expertMode loses "editor " in front
    // and its type behind.
    for (const auto& line : goldenLines())
        if (line.startsWith ("editor "))
            editorKeys.add (line.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false));
    EXPECT_EQ (output.trimEnd(), editorKeys.joinIntoString (","));
}

TEST (ProfileFile, EverySettingComesBackThroughTheFile)
{
    ProfileFileContent content;
    content.editor = changedState();
    const auto file = testing_support::makeTempFolder ("profile-round").getChildFile ("all.profile");
    // The state goes through a real file, so the file reader's checks are part of the round trip.
    ASSERT_TRUE (file.replaceWithText (profileFileText (content, fixedTime), false, false, nullptr));

    const auto read = readProfileFileAt (file);
    ASSERT_TRUE (read.ok()) << read.error;
    ASSERT_TRUE (read.hasEditor);
    EXPECT_FALSE (read.hasAutosampler); // no panel object, no member
    // Read against a fresh state, not against content.editor. Members that stay unchanged when
    // absent, such as waveformZoom, would otherwise compare equal even if the file lacked them.
    const auto applied = readEditorProfileState (read.editor, EditorProfileState {});
    ASSERT_TRUE (applied.has_value());
    EXPECT_TRUE (applied->keyboardPresetsReplaced);
    EXPECT_TRUE (applied->state == content.editor);
}

TEST (ProfileFile, ReaderDefaultsAndClampsFollowTheTable)
{
    // Differs from the defaults, so a check can tell a member taken from the defaults from one
    // left as the editor had it.
    EditorProfileState current = changedState(); // what the editor shows before the load
    struct Case
    {
        // Each row gives the members of one editor object; check sees the state read from it on
        // top of current.
        const char* editorJson;
        std::function<void (const EditorProfileState&)> check;
    };
    const Case cases[] = {
        { "{}",
          [&] (const EditorProfileState& s)
          {
              // An empty object does not mean "change nothing": most members go back to their
              // defaults, and the ones copied from current below are the exceptions. A new member
              // must be placed in one of the two groups.
              EditorProfileState expected; // the reader's defaults...
              // ...except what an absent member leaves unchanged.
              expected.wavetableProfileId = current.wavetableProfileId;
              expected.namePrefix = current.namePrefix;
              expected.headerCollapsed = current.headerCollapsed;
              expected.midiInId = current.midiInId;
              expected.waveformZoom = current.waveformZoom;
              expected.importLoopModeId = current.importLoopModeId;
              expected.keyboardPresets = current.keyboardPresets;
              expected.keyboardPresetLastSelectedListIndex = current.keyboardPresetLastSelectedListIndex;
              EXPECT_TRUE (s == expected);
          } },
        { R"({"exportDeviceId": 1})",
          [] (const EditorProfileState& s)
          {
              // The format in current is 3, so the 1 expected here does not come from the editor's
              // state.
              EXPECT_EQ (s.exportDeviceId, 1);
              EXPECT_EQ (s.exportFormatId, 1);
              EXPECT_EQ (s.tailModeId, 1);
          } },
        { R"({"exportDeviceId": 99})", [] (const EditorProfileState& s) { EXPECT_EQ (s.exportDeviceId, 12); } },
        { R"({"exportDeviceId": 0, "tailModeId": 7})",
          [] (const EditorProfileState& s)
          {
              // Device ids are held to 1 to 12: 0 becomes 1 here, and 99 becomes 12 in the row
              // above. A tail mode of 7 stops at 2.
              EXPECT_EQ (s.exportDeviceId, 1);
              EXPECT_EQ (s.tailModeId, 2);
          } },
        { R"({"selectedLoopAlgorithm": "Flux"})", [] (const EditorProfileState& s) { EXPECT_EQ (s.selectedLoopAlgorithm, 2); } },
        { R"({"selectedLoopAlgorithm": "xray"})",
          [] (const EditorProfileState& s)
          {
              // The crossfade is absent here, and 50.0 is neither the 33.0 in current nor a fixed
              // default: the fallback depends on the algorithm that was read.
              EXPECT_EQ (s.selectedLoopAlgorithm, 1);
              EXPECT_EQ (s.globalCrossfade, 50.0);
          } },
        { R"({"selectedLoopAlgorithm": "flux", "globalCrossfade": "12"})",
          [] (const EditorProfileState& s)
          {
              // The lower-case spelling gives 0 where "Flux" gave 2, so the names are matched by
              // case. A crossfade in the file wins over the algorithm's fallback.
              EXPECT_EQ (s.selectedLoopAlgorithm, 0);
              EXPECT_EQ (s.globalCrossfade, 12.0); // text converts as juce::var does
          } },
        { R"({"liveReverbId": 7})", [] (const EditorProfileState& s) { EXPECT_EQ (s.liveReverbId, 7); } },
        { R"({"waveformZoom": 100})", [] (const EditorProfileState& s) { EXPECT_EQ (s.waveformZoom, 40.0); } },
        { R"({"waveformZoom": 0.5})", [] (const EditorProfileState& s) { EXPECT_EQ (s.waveformZoom, 1.0); } },
        { R"({"editorPreviewGain": 2.5, "hardwareLivePreviewGain": -3})",
          [] (const EditorProfileState& s)
          {
              // Both gains stop at 0.0 below, but their upper ends differ: 2.5 is cut to 1.0 for
              // the editor, while changedState() brings a hardware gain of 6.5 through the round
              // trip intact.
              EXPECT_EQ (s.editorPreviewGain, 1.0);
              EXPECT_EQ (s.hardwareLivePreviewGain, 0.0);
          } },
        { R"({"namePrefix": ""})", [&] (const EditorProfileState& s) { EXPECT_EQ (s.namePrefix, current.namePrefix); } },
        { R"({"namePrefix": "Kit "})", [] (const EditorProfileState& s) { EXPECT_EQ (s.namePrefix, "Kit "); } },
        { R"({"expertHeaderLayoutVersion": 9, "expertHeaderTabIndex": -2, "wavetableProfileId": 40})",
          [] (const EditorProfileState& s)
          {
              // Three ranges in one object, each with its own end: 9 falls to 2, -2 rises to 0 and
              // 40 falls to 12.
              EXPECT_EQ (s.expertHeaderLayoutVersion, 2);
              EXPECT_EQ (s.expertHeaderTabIndex, 0);
              EXPECT_EQ (s.wavetableProfileId, 12);
          } },
        { R"({"importLoopModeId": 0, "expertMode": 1, "headerCollapsed": false})",
          [] (const EditorProfileState& s)
          {
              // The number 1 counts as true. headerCollapsed is true in current, so the explicit
              // false shows that the reader asks whether the member is present, not whether it is
              // set.
              EXPECT_EQ (s.importLoopModeId, 1);
              EXPECT_TRUE (s.expertMode);
              EXPECT_FALSE (s.headerCollapsed);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.editorJson);
        c.check (readObject (c.editorJson, current));
    }

    // Only an object can be read. Text or an array gives no state at all, rather than a state full
    // of defaults that would overwrite the editor.
    EXPECT_FALSE (readEditorProfileState (juce::var ("text"), current).has_value());
    EXPECT_FALSE (readEditorProfileState (parse ("[1]"), current).has_value());
}

// "nan", "inf" and numbers past a double's range read as non-finite: such a
// member counts as absent, so no gain, time or zoom becomes NaN (which the next
// save would write as null, and null reads back as 0).
TEST (ProfileFile, NonFiniteNumbersCountAsAbsent)
{
    const EditorProfileState current = changedState();
    const EditorProfileState defaults;
    // JSON has no literal for NaN or infinity, so those words arrive as text that the reader
    // converts. 1e999 is valid JSON, but a double ends near 1.8e308.
    const char* const values[] = { R"("nan")", R"("-nan")", R"("inf")", R"("-inf")", "1e999", "-1e999" };
    for (const auto* value : values)
    {
        SCOPED_TRACE (value);
        juce::String json = "{";
        for (const auto* key : { "exportPeak", "editorPreviewGain", "hardwareLivePreviewGain", "globalCrossfade",
                                 "liveAttack", "liveRelease", "waveformZoom" })
            json << "\"" << key << "\": " << value << ", ";
        // The algorithm is named because the crossfade fallback depends on it: "xray" would give
        // 50.0. As the last member it also takes no comma, after the one each pass of the loop
        // leaves behind.
        json << "\"selectedLoopAlgorithm\": \"helix\"}";

        const auto s = readObject (json, current);
        EXPECT_EQ (s.exportPeak, defaults.exportPeak);
        EXPECT_EQ (s.editorPreviewGain, defaults.editorPreviewGain);
        EXPECT_EQ (s.hardwareLivePreviewGain, defaults.hardwareLivePreviewGain);
        EXPECT_EQ (s.globalCrossfade, defaults.globalCrossfade);
        EXPECT_EQ (s.liveAttack, defaults.liveAttack);
        EXPECT_EQ (s.liveRelease, defaults.liveRelease);
        EXPECT_EQ (s.waveformZoom, current.waveformZoom); // read only when present: unchanged
    }
}

// Numbers at the ends of 64 bits, and numbers as text beyond them, are held
// to each key's range; none wraps into another value.
TEST (ProfileFile, NumbersBeyondAKeysRangeAreHeldToIt)
{
    constexpr auto top = std::numeric_limits<int>::max();
    const EditorProfileState defaults;
    const auto s = readObject (R"({"exportDeviceId": 9223372036854775807, "selectedHelixAssistPercent": -9223372036854775807,
                                   "wavetableProfileId": "18446744073709551619", "globalCrossfade": "1e99999999999",
                                   "liveAttack": "-.5e-9999999999", "liveRelease": "12",
                                   "keyboardPresets": [{"name": "T", "c0": "18446744073709551619", "c1": 1e999999999,
                                                        "octave": 9223372036854775807, "speedId": "1e9999999999",
                                                        "latch": "4294967296", "rrPlay": "-2147483648"}]})");
    // The largest 64-bit value cut to its low 32 bits is -1, which would be clamped to 1, so 12
    // shows that the range is applied before any narrowing.
    EXPECT_EQ (s.exportDeviceId, 12);
    // This is the lowest int, written so that no step overflows. Cutting the value to its low 32
    // bits would give 1 instead.
    EXPECT_EQ (s.selectedHelixAssistPercent, -top - 1); // kept as read, within int
    // The text is 2^64 + 3. Wrapped to 64 bits it would read as 3, a valid id, and the mistake
    // would go unnoticed.
    EXPECT_EQ (s.wavetableProfileId, 12);
    EXPECT_EQ (s.globalCrossfade, defaults.globalCrossfade); // no number: absent
    EXPECT_EQ (s.liveAttack, defaults.liveAttack);
    EXPECT_EQ (s.liveRelease, 12.0);
    ASSERT_EQ (s.keyboardPresets.size(), (size_t) 1);
    const auto& p = s.keyboardPresets[0];
    // The same text as for wavetableProfileId, so a wrapped value would be 3 here too.
    EXPECT_EQ (p.c0, 1);
    EXPECT_EQ (p.c1, 8000);
    // Narrowing would give -1, which is itself a valid octave; holding the value to the range
    // gives the upper end, 2.
    EXPECT_EQ (p.octave, 2);
    EXPECT_EQ (p.speedId, 1);
    EXPECT_TRUE (p.latch); // juce::var read the low 32 bits: false
    EXPECT_TRUE (p.rrPlay);
}

TEST (ProfileFile, OutOfRangeValuesAreWrittenBackAsRead)
{
    // The reader keeps these three values as they are, so the state holds 9, 7 and 250. Clamping
    // them on reading would change a profile merely by loading and saving it; only the reverb id
    // is mapped, and that happens on writing.
    const auto read = readObject (R"({"selectedHelixBlendPreset": 9, "liveReverbId": 7, "selectedHelixAssistPercent": 250})");
    const auto written = editorProfileStateToJson (read);
    EXPECT_EQ ((int) written["selectedHelixBlendPreset"], 9);
    EXPECT_EQ ((int) written["selectedHelixAssistPercent"], 250);
    EXPECT_EQ ((int) written["liveReverbId"], 1); // all reverb toggles off reads back as "off"
}

TEST (ProfileFile, OnlyAListWithPresetsReplacesTheLibrary)
{
    EditorProfileState current;
    // Two presets with index 1 selected, so a list that is wrongly replaced shows up in the names,
    // and an index wrongly taken from the file shows up as 0.
    current.keyboardPresets = { preset ("Mine", 0), preset ("Also mine", 1) };
    current.keyboardPresetLastSelectedListIndex = 1;
    // Four entries, two of them usable: the number and the preset with an empty name are skipped,
    // which leaves Shared and Two.
    const juce::String valid = R"([{"name": "Shared", "c0": 5}, 3, {"name": ""}, {"name": "Two"}])";

    struct Case
    {
        juce::String editorJson;
        // When false, names and index must both equal those in current, even if the JSON brings an
        // index of its own.
        bool replaced;
        juce::StringArray names;
        int index;
    };
    // chordProgressionPresets is used when keyboardPresets is absent, and loses when both hold
    // presets. The index is checked against the list that results. Without one in the JSON, the 1
    // from current stays if it fits: it does for Shared and Two, but for the single preset K it
    // becomes -1. An index of 5 or -4 also gives -1.
    const Case cases[] = {
        { R"({"keyboardPresets": []})", false, { "Mine", "Also mine" }, 1 },
        { R"({"keyboardPresets": {"name": "x"}, "keyboardPresetLastSelectedListIndex": 0})", false, { "Mine", "Also mine" }, 1 },
        { R"({"keyboardPresets": [{"name": ""}, 4, {"format": "other", "name": "y"}]})", false, { "Mine", "Also mine" }, 1 },
        { R"({"chordProgressionPresets": [], "keyboardPresetLastSelectedListIndex": 0})", false, { "Mine", "Also mine" }, 1 },
        { R"({"keyboardPresets": )" + valid + R"(, "keyboardPresetLastSelectedListIndex": 1})", true, { "Shared", "Two" }, 1 },
        { R"({"chordProgressionPresets": )" + valid + "}", true, { "Shared", "Two" }, 1 },
        { R"({"keyboardPresets": [{"name": "K"}], "chordProgressionPresets": )" + valid + "}", true, { "K" }, -1 },
        { R"({"keyboardPresets": )" + valid + R"(, "keyboardPresetLastSelectedListIndex": 5})", true, { "Shared", "Two" }, -1 },
        { R"({"keyboardPresets": )" + valid + R"(, "keyboardPresetLastSelectedListIndex": -4})", true, { "Shared", "Two" }, -1 },
        { R"({"keyboardPresetLastSelectedListIndex": 0})", false, { "Mine", "Also mine" }, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.editorJson);
        const auto read = readEditorProfileState (parse (c.editorJson), current);
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (read->keyboardPresetsReplaced, c.replaced);
        juce::StringArray names;
        for (const auto& p : read->state.keyboardPresets)
            names.add (p.name);
        EXPECT_EQ (names, c.names);
        EXPECT_EQ (read->state.keyboardPresetLastSelectedListIndex, c.index);
    }
    // Checks that a preset's fields come along with its name, which the loop above does not look
    // at.
    const auto shared = readEditorProfileState (parse (R"({"keyboardPresets": )" + valid + "}"), current);
    EXPECT_EQ (shared->state.keyboardPresets[0].c0, 5);
}

TEST (ProfileFile, RefusedFilesNameTheirReason)
{
    const auto folder = testing_support::makeTempFolder ("profile-fail");
    const juce::String invalid = "Invalid profile file (not valid JSON).";
    const juce::String version = "Unknown profile format version.";
    const juce::String missing = "File does not exist.";
    struct Case
    {
        const char* name;
        // Called in the loop just before the file is read, so most rows create their file only
        // then.
        std::function<juce::File()> make;
        // Empty for a file that must be accepted.
        juce::String error;
    };
    const auto withText = [folder] (const char* name, const juce::String& text)
    {
        // The inner lambda runs long after withText has returned, so it holds copies; a reference
        // to text would dangle. The name is copied as a pointer, which is fine for string literals
        // only.
        return [folder, name, text]
        {
            const auto f = folder.getChildFile (name);
            EXPECT_TRUE (f.replaceWithText (text, false, false, nullptr));
            return f;
        };
    };
    const Case cases[] = {
        { "empty", withText ("empty.profile", ""), invalid },
        { "array root", withText ("array.profile", "[{\"formatVersion\": 1}]"), invalid },
        { "plain value", withText ("value.profile", "12"), invalid },
        { "truncated", withText ("cut.profile", R"({"formatVersion": 1, "editor": {"expertMode": tr)"), invalid },
        { "version 0", withText ("v0.profile", R"({"formatVersion": 0, "editor": {}})"), version },
        { "version -1", withText ("vm1.profile", R"({"formatVersion": -1})"), version },
        { "version as word", withText ("vw.profile", R"({"formatVersion": "one"})"), version },
        { "no version", withText ("nov.profile", R"({"editor": {"expertMode": true}})"), version },
        { "folder",
          [folder]
          {
              // A folder gets the same text as a path with nothing there, although it exists.
              const auto dir = folder.getChildFile ("dir.profile");
              EXPECT_TRUE (dir.createDirectory().wasOk());
              return dir;
          },
          missing },
        { "deleted after the choice", [folder] { return folder.getChildFile ("gone.profile"); }, missing },
        // Sparse: refused for its size before a byte is read.
        { "too large",
          [folder]
          {
              const auto f = folder.getChildFile ("big.profile");
              // resize_file needs an existing file. One byte above the limit is the smallest size
              // that must be refused.
              EXPECT_TRUE (f.create().wasOk());
              std::filesystem::resize_file (f.getFullPathName().toStdString(), (std::uintmax_t) maximumProfileFileBytes + 1);
              return f;
          },
          "Invalid profile file (larger than 256 MB)." },
        { "version 5", withText ("v5.profile", R"({"formatVersion": 5, "editor": {"expertMode": true}, "future": [1]})"), {} },
        { "version only", withText ("v1.profile", R"({"formatVersion": "1"})"), {} },
        { "version true", withText ("vt.profile", R"({"formatVersion": true, "editor": {}})"), version },
        { "version infinite", withText ("vinf.profile", R"({"formatVersion": 1e999})"), version },
        { "version nan", withText ("vnan.profile", R"({"formatVersion": "nan"})"), version },
        // 120 KB, well inside the size limit: the recursive parser would run out of stack.
        { "nested too deep",
          withText ("deep.profile", "{\"formatVersion\": 1, \"x\": " + juce::String::repeatedString ("[", 60000)
                                        + juce::String::repeatedString ("]", 60000) + "}"),
          "Invalid profile file (nested more than 64 levels deep)." },
        // 4.0 MB, inside the size limit: the parser took some 50 s over its members.
        { "250,000 members",
          withText ("members.profile", [] {
              // This lambda is called on the spot, so the text is built while the table is set up,
              // not when its row runs.
              juce::MemoryOutputStream text;
              text << "{\"formatVersion\": 1, \"editor\": {}";
              // formatVersion and editor are already written, hence the - 2 for a total of 250,000
              // members. The padded numbers give distinct names of equal length, from mem000000
              // on, at 16 bytes a member with its comma.
              for (int i = 0; i < 250000 - 2; ++i)
                  text << ", \"mem" << juce::String (i).paddedLeft ('0', 6) << "\": 1";
              return text.toString() + "}";
          }()),
          "Invalid profile file (too many members in one object)." },
        // The parser wrapped these to 3 and to 1.
        { "a setting beyond 64 bits", withText ("int.profile", R"({"formatVersion": 1, "editor": {"exportDeviceId": 18446744073709551619}})"),
          "Invalid profile file (a number beyond 64 bits)." },
        { "a version beyond 64 bits", withText ("vbig.profile", R"({"formatVersion": 18446744073709551617, "editor": {}})"),
          "Invalid profile file (a number beyond 64 bits)." },
        { "a lone surrogate escape", withText ("lone.profile", R"({"formatVersion": 1, "editor": {"namePrefix": "\ud83c"}})"), invalid },
        { "nested within the limit",
          withText ("nested.profile", "{\"formatVersion\": 1, \"x\": " + juce::String::repeatedString ("[", 60)
                                          + juce::String::repeatedString ("]", 60) + "}"),
          {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // make() must run first, as it puts the file on disk.
        const auto read = readProfileFileAt (c.make());
        EXPECT_EQ (read.error, c.error);
        if (! read.ok())
        {
            // A refused file hands over no editor section, so a caller cannot apply settings from
            // half of a file.
            EXPECT_FALSE (read.hasEditor);
        }
    }
    // Reads the file its row left in the folder, so this has to follow the loop. A higher version
    // is accepted, and a root member the reader does not know is kept by name.
    const auto v5 = readProfileFileAt (folder.getChildFile ("v5.profile"));
    EXPECT_TRUE (v5.hasEditor);
    EXPECT_TRUE (v5.otherMembers.contains ("future"));
}

TEST (ProfileFile, SectionsNotUnderstoodPassThroughUnchanged)
{
    const auto folder = testing_support::makeTempFolder ("profile-unknown");
    const auto original = folder.getChildFile ("in.profile");
    // The unknown members stand on both sides of the known ones, and the keys inside zeta and
    // autosampler are deliberately not in alphabetical order, so both moving and sorting can be
    // seen.
    const juce::String text =
        R"({"formatVersion": 3, "appVersion": "9.0", "savedAt": "x", "zeta": {"b": [1, {"c": null}], "a": "ß"}, )"
        R"("editor": {"expertMode": true}, "autosampler": {"plugin": {"id": "VST3:abc", "state": "AAAA"}, "z": 1.5, "a": false}, )"
        R"("alpha": [true, "two", 3.25]})";
    ASSERT_TRUE (original.replaceWithText (text, false, false, nullptr));

    const auto read = readProfileFileAt (original);
    ASSERT_TRUE (read.ok()) << read.error;
    // Saving needs all three parts carried over by hand: without otherMembers the new file would
    // lose zeta and alpha.
    ProfileFileContent content;
    content.editor = readEditorProfileState (read.editor, EditorProfileState {})->state;
    content.autosampler = read.autosampler;
    content.otherMembers = read.otherMembers;
    const auto saved = folder.getChildFile ("out.profile");
    ASSERT_TRUE (saved.replaceWithText (profileFileText (content, fixedTime), false, false, nullptr));

    // With -S jq sorts object keys, so the first two filters compare content whatever the order.
    // The third puts the key names into arrays, which -S does not sort, so there the order counts
    // as well.
    for (const juce::String filter : { ".autosampler", "{zeta, alpha}", "[(.autosampler|keys_unsorted), (.zeta|keys_unsorted)]" })
    {
        SCOPED_TRACE (filter);
        juce::String before, after;
        ASSERT_EQ (runProgram ({ "jq", "-S", "-c", filter, original.getFullPathName() }, before), 0) << before;
        ASSERT_EQ (runProgram ({ "jq", "-S", "-c", filter, saved.getFullPathName() }, after), 0) << after;
        EXPECT_EQ (before, after);
    }
    juce::String keys;
    ASSERT_EQ (runProgram ({ "jq", "-r", "keys_unsorted|join(\",\")", saved.getFullPathName() }, keys), 0);
    // Known members come first in the writer's order, then the others in the order they were read:
    // zeta stood before editor in the input and now follows autosampler.
    EXPECT_EQ (keys.trimEnd(), "formatVersion,appVersion,savedAt,editor,autosampler,zeta,alpha");
}

TEST (ProfileFile, ChosenNamesTakeTheProfileSuffix)
{
    const juce::File folder ("/tmp/profiles");
    // Another suffix is replaced, not extended, and only the last one counts, so a.b.profile stays
    // whole. The comparison ignores case and keeps the spelling the user typed.
    const std::pair<const char*, const char*> cases[] = {
        { "my.txt", "my.profile" }, { "my", "my.profile" }, { "My.PROFILE", "My.PROFILE" }, { "a.b.profile", "a.b.profile" },
    };
    for (const auto& [chosen, written] : cases)
        EXPECT_EQ (withProfileSuffix (folder.getChildFile (chosen)).getFileName(), written) << chosen;
}
