// Keyboard preset objects as read from and written to JSON, the export file
// names and single-preset import.
#include "liveplay/KeyboardPreset.h"
#include "platform/JsonWriter.h"
#include "support/OutsidePrograms.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace
{
// The returned Ptr takes its own reference to the object before the local var goes out of scope,
// so the object outlives the parse. Text that is not a JSON object gives null, which callers must
// rule out before dereferencing.
juce::DynamicObject::Ptr parseObject (const juce::String& json)
{
    const auto v = juce::JSON::parse (json);
    return v.getDynamicObject();
}

// Failures come back as text instead of a separate status, so an EXPECT_EQ on the result prints
// why jq failed beside the expected output. jq has to be installed where the tests run.
juce::String runJq (const juce::StringArray& arguments)
{
    juce::ChildProcess jq;
    juce::StringArray args ("jq");
    args.addArray (arguments);
    if (! testing_support::startProgram (jq, args))
        return "jq did not start";
    // Output is drained before the wait: a child whose pipe fills up blocks on writing and would
    // never exit. The exit code is read last, once the process has ended.
    auto output = jq.readAllProcessOutput();
    jq.waitForProcessToFinish (30000);
    return jq.getExitCode() == 0 ? output : "jq failed: " + output;
}
} // namespace

TEST (KeyboardPresetJson, ReadingLimitsEachField)
{
    struct Case
    {
        const char* json;
        bool accepted;
        // May be empty, in which case the row tests acceptance alone; the loop checks for that
        // before calling, since calling an empty std::function throws.
        std::function<void (const KeyboardPreset&)> check;
    };
    const Case cases[] = {
        { R"({"name":"x"})", true,
          [] (const KeyboardPreset& p) {
              // An object with only a name must equal a default preset in every other field, so
              // absent keys mean defaults and not whatever the target held before.
              KeyboardPreset defaults;
              defaults.name = "x";
              EXPECT_EQ (p, defaults);
          } },
        { R"({"format":"brindlex-chord-progression","name":"old"})", true, {} },
        { R"({"format":"something-else","name":"x","c0":5})", false, {} },
        { R"({"name":"   "})", false, {} },
        { R"({"c0":3})", false, {} },
        { R"({"name":"  padded  "})", true, [] (const KeyboardPreset& p) { EXPECT_EQ (p.name, "padded"); } },
        { R"({"name":"x","c0":0,"c1":-4,"c2":9000,"c3":"12"})", true,
          [] (const KeyboardPreset& p) {
              // Values outside 1 to 8000 move to the nearer end: 0 and -4 become 1, 9000 becomes
              // 8000. A number written as text counts as that number.
              EXPECT_EQ (p.c0, 1);
              EXPECT_EQ (p.c1, 1);
              EXPECT_EQ (p.c2, 8000);
              EXPECT_EQ (p.c3, 12);
          } },
        { R"({"name":"x","speedId":7})", true, [] (const KeyboardPreset& p) { EXPECT_EQ (p.speedId, 3); } },
        { R"({"name":"x","speedId":0})", true, [] (const KeyboardPreset& p) { EXPECT_EQ (p.speedId, 1); } },
        { R"({"name":"x","arpDiv":9})", true, [] (const KeyboardPreset& p) { EXPECT_EQ (p.arpDiv, 3); } },
        { R"({"name":"x","arpDiv":1})", true, [] (const KeyboardPreset& p) { EXPECT_EQ (p.arpDiv, 1); } },
        { R"({"name":"x","arpDiv":0})", true, [] (const KeyboardPreset& p) { EXPECT_EQ (p.arpDiv, 3); } },
        { R"({"name":"x","arpMode":0})", true, [] (const KeyboardPreset& p) { EXPECT_EQ (p.arpMode, 1); } },
        { R"({"name":"x","arpMode":2})", true, [] (const KeyboardPreset& p) { EXPECT_EQ (p.arpMode, 2); } },
        { R"({"name":"x","octave":-5})", true, [] (const KeyboardPreset& p) { EXPECT_EQ (p.octave, -2); } },
        { R"({"name":"x","octave":2})", true, [] (const KeyboardPreset& p) { EXPECT_EQ (p.octave, 2); } },
        { R"({"name":"x","arpSeq":60})", true, [] (const KeyboardPreset& p) { EXPECT_TRUE (p.arpSeq.empty()); } },
        { R"({"name":"x","arpSeq":[60,-3,400,"61"]})", true,
          [] (const KeyboardPreset& p) { EXPECT_EQ (p.arpSeq, (std::vector<int> { 60, -3, 400, 61 })); } },
        { R"({"name":"x","arpSeq":[99999999999,-99999999999]})", true,
          [] (const KeyboardPreset& p) {
              // Wrapping to 32 bits would turn 99999999999 into 1215752191, a plausible looking
              // but wrong value, so the exact limits are expected.
              EXPECT_EQ (p.arpSeq, (std::vector<int> { std::numeric_limits<int>::max(), std::numeric_limits<int>::min() }))
                  << "numbers beyond int are clamped, never wrapped";
          } },
        // Doubles past int's range (and NaN) are held before any conversion:
        // a huge double cast to an integer is undefined.
        { R"({"name":"x","c0":1e300,"c1":-1e300,"c2":"nan","c3":"1e300","octave":1e999,"speedId":2.9,"arpDiv":-1e300})",
          true,
          [] (const KeyboardPreset& p) {
              EXPECT_EQ (p.c0, 8000);
              EXPECT_EQ (p.c1, 1);
              // Text that is no number ends up at the lower limit here, while in arpSeq, which has
              // no musical range, it becomes 0.
              EXPECT_EQ (p.c2, 1);
              EXPECT_EQ (p.c3, 8000);
              EXPECT_EQ (p.octave, 2);
              // Fractions are cut off, not rounded: 2.9 gives 2, just as 61.7 gives 61 in the
              // arpSeq row below.
              EXPECT_EQ (p.speedId, 2);
              // Unlike the other limited fields, arpDiv does not go to the nearest end when too
              // small: 0 and -1e300 both give 3, although 1 is a valid value.
              EXPECT_EQ (p.arpDiv, 3);
          } },
        { R"({"name":"x","arpSeq":[1e300,-1e300,"-1e300",1e999,"nan",61.7]})", true,
          [] (const KeyboardPreset& p) {
              const int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
              EXPECT_EQ (p.arpSeq, (std::vector<int> { top, bottom, bottom, top, 0, 61 }));
          } },
        { R"({"name":"x","latch":true,"rrPlay":1})", true,
          [] (const KeyboardPreset& p) {
              EXPECT_TRUE (p.latch);
              EXPECT_TRUE (p.rrPlay);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        auto object = parseObject (c.json);
        // A null object would be dereferenced by the call below. ASSERT leaves the whole test, so
        // later rows and the name checks after the loop do not run either.
        ASSERT_NE (object, nullptr);
        // The target starts out filled so that leftovers show. In the row with c0 3 and no name,
        // for example, c0 must still be 5 afterwards, which catches a field stored before the
        // object was refused.
        KeyboardPreset preset { "untouched", 5, 5, 5, 5, 2, { 1, 2 }, 4, 2, true, 1, true };
        const auto before = preset;
        EXPECT_EQ (keyboardPresetFromJson (*object, preset), c.accepted);
        if (! c.accepted)
            EXPECT_EQ (preset, before) << "a rejected object leaves the preset as it was";
        else if (c.check)
            c.check (preset);
    }

    auto longName = parseObject ("{\"name\":\"" + juce::String::repeatedString ("n", 130) + "\"}");
    KeyboardPreset p;
    ASSERT_TRUE (keyboardPresetFromJson (*longName, p));
    EXPECT_EQ (p.name.length(), 120);

    // A space as the 120th character: the name read is the name it reads back as.
    const auto spaced = juce::String::repeatedString ("n", 119) + " tail";
    // Trimming the front leaves 119 letters, a space and "tail"; cutting at 120 then ends the name
    // in that space. It has to be trimmed again after the cut, or the next read would shorten the
    // name to 119 and the preset would no longer equal its own file.
    auto spacedName = parseObject ("{\"name\":\"  " + spaced + "\"}");
    ASSERT_TRUE (keyboardPresetFromJson (*spacedName, p));
    EXPECT_EQ (p.name, juce::String::repeatedString ("n", 119));
    auto again = parseObject (writeOneLineJson (keyboardPresetToJson (p)));
    KeyboardPreset reread;
    ASSERT_TRUE (keyboardPresetFromJson (*again, reread));
    EXPECT_EQ (reread.name, p.name);
    // The plain name function must follow the same trim and cut rules as the JSON reader, so both
    // give one name for the same text.
    EXPECT_EQ (keyboardPresetNameFrom (" " + spaced), p.name);
}

TEST (KeyboardPresetJson, WrittenFileIsOneLineJqReadsEveryKeyAndItReadsBack)
{
    // The name carries a non-ASCII letter and double quotes to exercise UTF-8 and escaping. The
    // numbers lie within the reader's limits, otherwise clamping would break the equality at the
    // end.
    const KeyboardPreset preset { juce::CharPointer_UTF8 ("Tr\xc3\xa4ume \"dark\""), 84, 21, 47, 40, 2, { 57, 60, 64 }, 4, 2,
                                  true, -1, true };
    const auto file = testing_support::makeTempFolder ("preset").getChildFile ("p.brindlex-keyboard-preset.json");
    ASSERT_TRUE (writeKeyboardPresetFile (preset, file).wasOk());

    const auto text = file.loadFileAsString();
    EXPECT_FALSE (text.containsChar ('\n'));
    // Pins the spacing after colons and commas as well as the leading keys, which a comparison of
    // parsed values would not notice.
    EXPECT_TRUE (text.startsWith ("{\"format\": \"brindlex-keyboard-preset\", \"version\": 2, \"name\": ")) << text;

    // keys_unsorted keeps the order of the file, where jq's plain keys would sort it, so adding or
    // moving a written key means changing this list. The final newline is jq's own.
    EXPECT_EQ (runJq ({ "-c", "[keys_unsorted[]]", file.getFullPathName() }),
               "[\"format\",\"version\",\"name\",\"c0\",\"c1\",\"c2\",\"c3\",\"speedId\",\"arpSeq\",\"arpDiv\","
               "\"arpMode\",\"latch\",\"octave\",\"rrPlay\"]\n");
    // With -r jq prints strings without quotes or escapes, so the name must come back exactly as
    // set; each of the four expressions gives its own line.
    EXPECT_EQ (runJq ({ "-r", ".name, (.arpSeq | join(\",\")), .latch, .octave", file.getFullPathName() }),
               juce::String (juce::CharPointer_UTF8 ("Tr\xc3\xa4ume \"dark\"\n57,60,64\ntrue\n-1\n")));

    const auto read = readKeyboardPresetFile (file);
    ASSERT_TRUE (read.ok) << read.error;
    EXPECT_EQ (read.preset, preset);
}

TEST (KeyboardPresetFiles, ExportNamesAndTargets)
{
    const juce::File docs ("/home/u/Documents");
    // Each pair is a preset name and the file name proposed for it. Characters such as / < > ? %
    // turn into underscores while spaces stay, a blank name gets a stock one, and the text from
    // the dot on is dropped like an extension: "My.Chords" gives "My".
    const std::pair<const char*, const char*> proposals[] = {
        { "a/b<>", "a_b__.brindlex-keyboard-preset.json" },
        { "My.Chords", "My.brindlex-keyboard-preset.json" },
        { "   ", "keyboard-preset.brindlex-keyboard-preset.json" },
        { "What? 100%", "What_ 100_.brindlex-keyboard-preset.json" },
    };
    for (const auto& [name, expected] : proposals)
        EXPECT_EQ (proposedKeyboardPresetExportFile (name, docs).getFileName(), juce::String (expected)) << name;
    // The limit of 80 covers the name part alone; the suffix comes on top and is never cut.
    EXPECT_EQ (proposedKeyboardPresetExportFile (juce::String::repeatedString ("x", 100), docs).getFileName().length(),
               80 + (int) strlen (keyboardPresetFileSuffix));

    // A foreign extension is replaced and a missing one added, but a name already ending in .json,
    // in either case, is kept as chosen.
    EXPECT_EQ (keyboardPresetExportTarget (docs.getChildFile ("song.txt")).getFileName(), "song.brindlex-keyboard-preset.json");
    EXPECT_EQ (keyboardPresetExportTarget (docs.getChildFile ("SONG.JSON")).getFileName(), "SONG.JSON");
    EXPECT_EQ (keyboardPresetExportTarget (docs.getChildFile ("song")).getFileName(), "song.brindlex-keyboard-preset.json");
}

TEST (KeyboardPresetFiles, ImportErrors)
{
    const auto folder = testing_support::makeTempFolder ("import");
    // Nested far past what the recursive parser survives, yet only 120 KB.
    std::string deep = "{\"name\": \"a\", \"x\": ";
    deep.append (60000, '[').append (60000, ']').append ("}");
    std::string members = "{\"name\": \"a\"";
    for (int i = 0; i < 2000; ++i)
        members.append (", \"m").append (std::to_string (i)).append ("\": 1");
    // This must stay the last change to the string: the table below stores c_str() pointers, which
    // a later append could invalidate.
    members += "}";
    // Valid JSON the screen refuses names its reason; text that is no JSON
    // (a lone surrogate escape is no text) keeps the plain one.
    const std::pair<const char*, const char*> cases[] = {
        { deep.c_str(), "Invalid keyboard preset file (nested more than 64 levels deep)." },
        { members.c_str(), "Invalid keyboard preset file (too many members in one object)." },
        { R"({"name": "a", "c0": 18446744073709551619})", "Invalid keyboard preset file (a number beyond 64 bits)." },
        { R"({"formatVersion": 2, "items": [{"name": "a"}]})", "Not a Brindlex keyboard preset file." },
        { R"([{"name": "a"}])", "Invalid JSON." },
        { "{not json", "Invalid JSON." },
        { R"({"name": "Pad \ud83c"})", "Invalid JSON." },
        { R"({"name": "Pad \udfb9\ud83c"})", "Invalid JSON." },
        { "{\"name\": \"Pad \xed\xa0\xbc\xed\xbe\xb9\"}", "Invalid JSON." },
        { R"({"format": "other", "name": "a"})", "Not a Brindlex keyboard preset file." },
    };
    for (const auto& [text, error] : cases)
    {
        const auto file = folder.getChildFile ("in.json");
        // The bytes go out unconverted, so the row with malformed UTF-8 reaches the reader as
        // written. Each row replaces the content of the same file.
        ASSERT_TRUE (file.replaceWithData (text, std::strlen (text)));
        const auto read = readKeyboardPresetFile (file);
        EXPECT_FALSE (read.ok) << text;
        // The exact message matters because it tells the reasons for refusal apart. The oversized
        // number is 2^64 + 3, which would pass as a c0 of 3 if it wrapped.
        EXPECT_EQ (read.error, juce::String (error)) << text;
    }
}
