/*
 * Checks what the sample name functions read out of a name and what they then write to a
 * SampleModel. Most tests walk a table of names and expected results and print the name on
 * failure, so a new rule usually means a new row. Optional results are compared as text, with an
 * empty one shown as "none". The later tests run the apply functions on a model, then feed the
 * parsers names of up to two million characters.
 */
#include "model/SampleNaming.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
std::string showInSampleNaming (const std::optional<int>& v) { return v ? std::to_string (*v) : "none"; }
std::string showInSampleNaming (const std::optional<juce::String>& v) { return v ? v->toStdString() : "none"; }
// Stands for an empty result in the int tables, since 0 and -1 are real ones there. No row can
// expect -1000 itself, because opt turns it into an empty optional.
constexpr int none = -1000;
std::optional<int> opt (int v) { return v == none ? std::nullopt : std::optional<int> (v); }
} // namespace

TEST (SampleNaming, LeadingInteger)
{
    // "4294967295" keeps its 32 bits and reads as -1, while one more gives no value. "-0" gives
    // none although "0" gives 0. The smallest int is written as -2147483647 - 1 because 2147483648
    // doesn't fit an int and its negation would have a wider type.
    const struct { const char* text; int expected; } cases[] = {
        { "12abc", 12 }, { "007", 7 }, { "0", 0 }, { "-3", -3 }, { "  42 ", 42 }, { "+5", 5 },
        { "abc", none }, { "+", none }, { "-", none }, { "", none }, { "-0", none },
        { "2147483647", 2147483647 },
        { "4294967295", -1 },          // an unsigned 32-bit field read as signed
        { "4294967296", none },        // wider than 32 bits: no value, no overflow
        { "99999999999999999999999999", none },
        { "-2147483648", -2147483647 - 1 },
        { "-2147483649", none },
    };

    for (const auto& c : cases)
        EXPECT_EQ (showInSampleNaming (parseLeadingInteger (c.text)), showInSampleNaming (opt (c.expected))) << c.text;
}

TEST (SampleNaming, NotesFromNames)
{
    // With middleCIs3, C4 is (4 + 2) * 12 = 72; without it, (4 + 1) * 12 = 60. An accidental wraps
    // inside the written octave: Cb4 is pitch 11 of octave 4, 72 + 11 = 83, and B#3 is pitch 0 of
    // octave 3, 60. Plain numbers ignore the flag, and 48 counts as a note before "_0_127" but not
    // before "_0_100".
    const struct { const char* name; bool middleCIs3; int expected; } cases[] = {
        { "Piano_C3_V100_rr2", true, 60 },
        { "Piano_C4", false, 60 }, { "Piano_C4", true, 72 },
        { "Flute_Bb3", true, 70 }, { "Flute_A#2", true, 58 },
        { "Harp_48_0_127", true, 48 }, { "Harp_48_0_127", false, 48 },
        { "Harp_48_0_100", true, none }, { "60", true, 60 }, { "060", true, 60 },
        { "Bass_Drum_60", true, none },
        { "Cello_E", true, none }, { "Cello", true, none }, { "CELLO", true, none },
        { "Cb4", true, 83 }, { "B#3", true, 60 },
        { "C-1", true, none }, { "E2x", true, 52 },
        { "Piano G9", true, none },       // 139: out of range, no earlier token
        { "Pad C3 G9", true, 60 },        // the out-of-range token is skipped
        { "C3000000000", true, none },    // octave overflow gives no note
        { "200", true, none }, { "", true, none }, { "   ", true, none },
    };

    for (const auto& c : cases)
        EXPECT_EQ (showInSampleNaming (parseNoteFromSampleName (c.name, c.middleCIs3)), showInSampleNaming (opt (c.expected)))
            << c.name << " middleCIs3=" << c.middleCIs3;
}

TEST (SampleNaming, VelocitiesFromNames)
{
    // A small number after V may be a layer number, and what stands before it decides: "Strings
    // V3" and "Piano C3 V2" give none, while "EP V3" gives 3. Of several usable tokens the last
    // counts, so "Pad_V40_V90_x" gives 90. A space may follow vel but not V.
    const struct { const char* name; int expected; } cases[] = {
        { "Piano_C3_V100_rr2", 100 }, { "Piano_C3_V100", 100 }, { "Piano V64", 64 },
        { "Piano_C3_V20", none }, { "Piano_C3_V33", 33 },
        { "Piano_V0", none }, { "Piano_V128", none }, { "Piano_V1000", none },
        { "Strings V3", none }, { "Strings V3 rr2", none }, { "Soft Pad v12", none },
        { "Piano C3 V2", none }, { "Piano C3 V40", 40 },
        { "Pad vel_90", 90 }, { "Pad VEL.90", 90 }, { "Pad velocity90", none },
        { "Piano vel 90", 90 }, { "Piano_3V80_x", 80 }, { "Piano V 80", none },
        { "PianoV64", none }, { "Pad_V40_V90_x", 90 },
        { "EP V3", 3 }, { "Pad V30", 30 },
        { "1V200V3", 3 },                 // only the plain scan sees the second token
        { "Warm Pad", none }, { "", none },
    };

    for (const auto& c : cases)
        EXPECT_EQ (showInSampleNaming (parseVelocityFromSampleName (c.name)), showInSampleNaming (opt (c.expected))) << c.name;
}

TEST (SampleNaming, LayerNumberEndings)
{
    // Names that match either ending give no velocity in the table above, such as "Strings V3" and
    // "Piano C3 V2". "EP V3" and "Piano C3 V40" match neither and keep theirs. The separator
    // matters too: "Pad_V3" matches neither.
    const struct { const char* name; bool word; bool note; } cases[] = {
        { "Strings V3", true, false }, { "Soft Pad v12", true, false },
        { "EP V3", false, false }, { "Pad V30", false, false }, { "Pad_V3", false, false },
        { "Piano C3 V2", false, true }, { "Piano_C3-v12", false, true }, { "Piano C3 V40", false, false },
        { "Piano C3\tV2", false, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (endsWithWordLayerNumber (c.name), c.word) << c.name;
        EXPECT_EQ (endsWithNoteLayerNumber (c.name), c.note) << c.name;
    }
}

TEST (SampleNaming, RoundRobinsFromNames)
{
    // Numbers 0 and 1000 are refused, and a refused token doesn't hide an earlier one:
    // "Piano_rr3_rr0" still gives 3. Otherwise the last token wins. In mid-name, "_rr1_" is read
    // but " rr1 " is not.
    const struct { const char* name; int expected; } cases[] = {
        { "Piano_C3_V100_rr2", 2 }, { "Piano_rr0", none }, { "Piano_rr01", 1 }, { "Piano_RR2", 2 },
        { "Piano-rr 3", 3 }, { "Piano_xrr2", none }, { "Piano rr1 C3", none }, { "Piano_rr1_C3", 1 },
        { "Piano_rr2_rr3", 3 }, { "Piano_rr1000", none }, { "rr", none }, { "rr1", 1 },
        { "Piano_rr3_rr0", 3 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (showInSampleNaming (parseRoundRobinFromSampleName (c.name)), showInSampleNaming (opt (c.expected))) << c.name;
}

TEST (SampleNaming, LayerBeforeRoundRobin)
{
    // Tells whether the v number ahead of a round robin is a layer. Layer 4 passes and 5 doesn't,
    // and v needs a separator before it, as "Pianov2 rr1" shows.
    const struct { const char* name; bool expected; } cases[] = {
        { "Piano v2 rr1", true }, { "Piano v5 rr1", false }, { "Piano v2 rr 1", false },
        { "piano_v4-rr3", true }, { "Piano v2", false }, { "Pianov2 rr1", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseLayerBeforeRoundRobin (c.name), c.expected) << c.name;
}

TEST (SampleNaming, Dynamics)
{
    // A mark at the start of the name counts, so "mf_Cello_C2" gives mf while "Cello_mf" gives
    // nothing. "Cello_mf_rr2" is read as well, but "Cello_f_rrx" isn't, as no number follows rr.
    const struct { const char* name; const char* expected; } cases[] = {
        { "mf", "mf" }, { "MF_Cello", "mf" }, { "mf_Cello_C2", "mf" }, { "Cello_mf_C2", nullptr },
        { "Cello_mf", nullptr }, { "Cello_pp_rr1", nullptr }, { "Cello_f_rr12", "f" },
        { "Cello_f_rrx", nullptr }, { "Cello_mf_rr2", "mf" }, { "pp-Cello", "pp" }, { "", nullptr },
    };

    for (const auto& c : cases)
        EXPECT_EQ (showInSampleNaming (parseDynamicsFromSampleName (c.name)),
                   c.expected != nullptr ? std::string (c.expected) : std::string ("none")) << c.name;

    const struct { const char* mark; int velocity; } velocities[] = {
        { "pp", 26 }, { "p", 42 }, { "mp", 62 }, { " MF ", 82 }, { "f", 112 }, { "ff", 124 }, { "fff", none },
    };

    for (const auto& v : velocities)
    {
        EXPECT_EQ (showInSampleNaming (dynamicsToVelocity (v.mark)), showInSampleNaming (opt (v.velocity))) << v.mark;
        // Both functions must agree on the set of marks, so "fff" has no velocity and is no mark.
        EXPECT_EQ (isDynamicsMark (v.mark), v.velocity != none) << v.mark;
    }
}

TEST (SampleNaming, GroupKeys)
{
    // Velocity and round robin drop out of the key, while the note and a dynamics mark stay. A
    // leading token is treated in two ways: "V64_Piano" loses its underscore and "rr1_Piano" keeps
    // it.
    const struct { const char* name; const char* key; } cases[] = {
        { "Piano_C3_V100_rr2", "piano_c3" }, { "Piano C3 vel 64 rr1", "piano c3" },
        { "Strings mf rr3", "strings mf" }, { "rr1_Piano", "_piano" }, { "Warm Pad", "warm pad" },
        { "Piano_rr1_rr2", "piano" }, { "V64_Piano", "piano" }, { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeSampleGroupKey (c.name), juce::String (c.key)) << c.name;
}

TEST (SampleNaming, NoteNames)
{
    // Note 61 is 5 * 12 + 1, so pitch 1 is C# and the octave is 5 - 2 = 3 with middleCIs3. Notes
    // outside 0 to 127 give an empty string.
    const struct { int note; bool middleCIs3; const char* lower; const char* upper; } cases[] = {
        { 61, true, "c#3", "C#3" }, { 0, true, "c-2", "C-2" }, { 0, false, "c-1", "C-1" },
        { 127, true, "g8", "G8" }, { 127, false, "g9", "G9" }, { 60, true, "c3", "C3" }, { 60, false, "c4", "C4" },
        { 128, true, "", "" }, { -1, true, "", "" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (midiNoteToName (c.note, c.middleCIs3), juce::String (c.lower)) << c.note;
        EXPECT_EQ (formatNoteName (c.note, c.middleCIs3), juce::String (c.upper)) << c.note;
    }
}

TEST (SampleNaming, StereoSideTokens)
{
    // Side 0 is left, 1 is right and -1 means none found. Stripping goes further than detection:
    // "Cello_Left" is detected as -1, yet stripping the left side gives "Cello".
    const struct { const char* name; int side; const char* strippedLeft; const char* strippedRight; } cases[] = {
        { "violin-left", 0, "violin", "violin-left" },
        { "violin (r)", 1, "violin (r)", "violin" },
        { "pad.l", 0, "pad", "pad.l" },
        { "pad_left", 0, "pad", "pad_left" },
        { "Cello_Left", -1, "Cello", "Cello_Left" },
        { "", -1, "", "" }, { "   ", -1, "", "" },
        { " cello ", -1, "cello", "cello" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (detectStereoSideFromName (c.name), c.side) << c.name;
        EXPECT_EQ (stripStereoSideFromName (c.name, 0), juce::String (c.strippedLeft)) << c.name;
        EXPECT_EQ (stripStereoSideFromName (c.name, 1), juce::String (c.strippedRight)) << c.name;
    }
}

TEST (SampleNaming, SampleOperationsUseSourceNamesInOrder)
{
    SampleModel s;
    s.audioFile = juce::File ("/tmp/Piano_C3_V100_rr2.wav");
    applyVelocityFromSampleName (s);
    applyRoundRobinFromSampleName (s);
    applyDynamicsFromSampleName (s);
    EXPECT_EQ (s.autosampleVelocity, 100);
    EXPECT_EQ (s.importRoundRobinIndex, 2);
    EXPECT_TRUE (s.importDynamicsLayer.isEmpty());
    EXPECT_TRUE (sampleNameHasVelocityAndRoundRobin (s));

    // Restored from a session: the archive's name is no source name, fileName is.
    SampleModel restored;
    restored.audioFile = juce::File ("/tmp/set.brindlex");
    restored.fileName = "Piano_C3_V90.wav";
    applyVelocityFromSampleName (restored);
    EXPECT_EQ (restored.autosampleVelocity, 90);
    EXPECT_EQ (showInSampleNaming (readSampleNameVelocity (restored)), "90");

    SampleModel dyn;
    dyn.audioFile = juce::File ("/tmp/mf_Cello_C2.wav");
    applyVelocityFromSampleName (dyn);
    applyDynamicsFromSampleName (dyn);
    // This name has no velocity, so its mf mark supplies 82. In the next case the name's own V90
    // wins over that 82.
    applyVelocityOrDynamicsFromSampleName (dyn);
    EXPECT_EQ (dyn.importDynamicsLayer, "mf");
    EXPECT_EQ (dyn.autosampleVelocity, 82);

    SampleModel dynWithVelocity;
    dynWithVelocity.audioFile = juce::File ("/tmp/mf_Cello_C2_V90.wav");
    applyVelocityFromSampleName (dynWithVelocity);
    applyDynamicsFromSampleName (dynWithVelocity);
    applyVelocityOrDynamicsFromSampleName (dynWithVelocity);
    EXPECT_EQ (dynWithVelocity.autosampleVelocity, 90);

    SampleModel plain;
    plain.audioFile = juce::File ("/tmp/Warm Pad.wav");
    // Old values show what a name without tokens does to them: round robin and dynamics are reset,
    // but the stored velocity stays and is what readSampleNameVelocity returns.
    plain.importRoundRobinIndex = 4;
    plain.importDynamicsLayer = "pp";
    plain.autosampleVelocity = 77;
    applyRoundRobinFromSampleName (plain);
    applyDynamicsFromSampleName (plain);
    applyVelocityFromSampleName (plain);
    applyVelocityOrDynamicsFromSampleName (plain);
    EXPECT_EQ (plain.importRoundRobinIndex, -1);
    EXPECT_TRUE (plain.importDynamicsLayer.isEmpty());
    EXPECT_EQ (plain.autosampleVelocity, 77);
    EXPECT_EQ (showInSampleNaming (readSampleNameVelocity (plain)), "77");
    EXPECT_EQ (makeSampleGroupKey ("Warm Pad"), "warm pad");
}

TEST (SampleNaming, ReadSampleNameVelocityRespectsLayerNumbers)
{
    SampleModel s;
    s.audioFile = juce::File ("/tmp/piano v2 rr1.wav");
    // Here v2 is a layer ahead of a round robin, so neither 2 nor the stored 64 may be reported
    // until autosampleUsedVelocityLayers is set.
    s.autosampleVelocity = 64;
    EXPECT_FALSE (readSampleNameVelocity (s).has_value());

    s.autosampleUsedVelocityLayers = true;
    EXPECT_EQ (showInSampleNaming (readSampleNameVelocity (s)), "64");

    SampleModel e;
    // With no audio file set, the export name is read. The same name gives no velocity once
    // importUsedRoundRobinLayers is set.
    e.exportName = "Piano c3 v77";
    EXPECT_EQ (showInSampleNaming (readSampleNameVelocity (e)), "77");
    e.importUsedRoundRobinLayers = true;
    EXPECT_FALSE (readSampleNameVelocity (e).has_value());
}

// Long names come from presets and sessions: every parser must stay linear and
// never recurse per character.
TEST (SampleNaming, VeryLongNamesParseCleanly)
{
    // A repeated "1v" offers a possible token start every two characters. A scan running to the
    // end from each of them would take hundreds of billions of steps, so finishing at all is the
    // check.
    const juce::String shapes[] = {
        juce::String::repeatedString ("a", 2'000'000),
        juce::String::repeatedString ("_v", 500'000) + "12",
        juce::String::repeatedString ("1v", 500'000),
        juce::String::repeatedString ("vel ", 300'000) + "9",
        juce::String::repeatedString ("rr1_", 300'000),
        juce::String::repeatedString (" ", 1'000'000) + "C3",
        juce::String::repeatedString ("9", 1'000'000),
        juce::String::repeatedString ("C", 1'000'000) + "3",
    };

    for (const auto& name : shapes)
    {
        (void) parseNoteFromSampleName (name, true);
        (void) parseVelocityFromSampleName (name);
        (void) parseRoundRobinFromSampleName (name);
        (void) parseLayerBeforeRoundRobin (name);
        (void) parseDynamicsFromSampleName (name);
        (void) makeSampleGroupKey (name);
        (void) parseLeadingInteger (name);
    }

    // A token at the far end must still be found, so cutting long names short would fail here.
    EXPECT_EQ (showInSampleNaming (parseVelocityFromSampleName (juce::String::repeatedString ("x", 1'000'000) + "_V64")), "64");
    EXPECT_EQ (showInSampleNaming (parseNoteFromSampleName (juce::String::repeatedString (" ", 1'000'000) + "C3", true)), "60");
    EXPECT_EQ (showInSampleNaming (parseLeadingInteger (juce::String::repeatedString ("9", 1'000'000))), "none");
}
