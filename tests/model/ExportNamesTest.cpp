/*
 * Pins down the file names that samples get on export, style by style, and the helpers that clean
 * and assemble them. Most tests build a SampleModel, often with grandPiano, and pass it through
 * nameIn, which calls buildExportNameForTarget for one style. Whether a set has velocity layers or
 * round robins is decided for the whole set and handed in as two flags, so a name depends on the
 * sample, its position and its set. The last tests cover the functions that rename round robins in
 * place and derive a base name from file names.
 */
#include "model/ExportNames.h"
#include "model/SampleMapping.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Note 60 is written as C3 in the expected names. A velocity of -1 means none is known, which
// makes the styles fall back to a position or to 110.
SampleModel grandPiano (int velocity)
{
    SampleModel s;
    s.rootNote = 60;
    s.importDynamicsLayer = "mf";
    s.autosampleVelocity = velocity;
    s.importRoundRobinIndex = 2;
    return s;
}

// The order is fixed: StyleTable pairs styles[i] with names[i], so a new style needs its column at
// the same place in each row.
const char* const styles[] = { "default", "bento", "tonverk", "exs", "other", "wav" };

// "default" is only a label here and is swapped for the real target id; the other labels are
// passed as they are. A target that leaves names alone returns no value, which shows up as
// "<unchanged>" and so cannot be confused with an empty name.
juce::String nameIn (const char* style, const SampleModel& s, int index, const juce::String& base, bool layers, bool rrs)
{
    const juce::String target = juce::String (style) == "default" ? "op-xy" : style;
    return buildExportNameForTarget (s, index, target, base, layers, rrs).value_or ("<unchanged>");
}
} // namespace

// Samples are named at index 4, and positions count from 1, so a missing velocity in a layered set
// gives u005, or u5 in the WAV style. Without layers the styles part ways: for velocity 64 Tonverk
// writes v110 while EXS keeps V64, and the default style writes no marker.
TEST (ExportNames, StyleTable)
{
    const struct
    {
        const char* what;
        int velocity;
        bool layers;
        bool rrs;
        const char* names[6]; // default, Bento, Tonverk, EXS, generic, WAV
    } cases[] = {
        // The default style carries a velocity marker when the set has layers,
        // or two layers of one note would share a file name.
        { "velocity 64, layers and round robins", 64, true, true,
          { "Grand Piano c3 MF v64 rr2", "Grand Piano-060-064-mf", "Grand Piano C3 MF v64 rr2", "Grand Piano C3 MF V64 rr2",
            "Grand_Piano_c3_mf_v064_rr2", "Grand_Piano_c3_mf_v64_rr2" } },
        { "no velocity, layers and round robins", -1, true, true,
          { "Grand Piano c3 MF u005 rr2", "Grand Piano-060-110-mf", "Grand Piano C3 MF u005 rr2", "Grand Piano C3 MF U005 rr2",
            "Grand_Piano_c3_mf_u005_rr2", "Grand_Piano_c3_mf_u5_rr2" } },
        { "no velocity, round robins only", -1, false, true,
          { "Grand Piano c3 MF rr2", "Grand Piano-060-110-mf", "Grand Piano C3 MF v110 rr2", "Grand Piano C3 MF rr2",
            "Grand_Piano_c3_mf_v110_rr2", "Grand_Piano_c3_mf_v110_rr2" } },
        { "velocity 64, round robins only", 64, false, true,
          { "Grand Piano c3 MF rr2", "Grand Piano-060-064-mf", "Grand Piano C3 MF v110 rr2", "Grand Piano C3 MF V64 rr2",
            "Grand_Piano_c3_mf_v064_rr2", "Grand_Piano_c3_mf_v64_rr2" } },
        { "no round robins in the set", 64, false, false,
          { "Grand Piano c3 MF", "Grand Piano-060-064-mf", "Grand Piano C3 MF", "Grand Piano C3 MF V64",
            "Grand_Piano_c3_mf_v064", "Grand_Piano_c3_mf_v64" } },
    };

    for (const auto& c : cases)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (nameIn (styles[i], grandPiano (c.velocity), 4, "Grand Piano", c.layers, c.rrs), juce::String (c.names[i]))
                << c.what << " / " << styles[i];
}

TEST (ExportNames, EdgeCases)
{
    auto s = grandPiano (64);

    // Trailing round-robin markers in the base are stripped by Tonverk only.
    EXPECT_TRUE (nameIn ("tonverk", s, 0, "Piano_rr", true, true).startsWith ("Piano C3"));
    // The base keeps its own "_rr" here, ahead of the note.
    EXPECT_TRUE (nameIn ("default", s, 0, "Piano_rr", true, true).startsWith ("Piano_rr c3"));

    // No root note: the position stands in (Bento: note 60).
    auto noRoot = grandPiano (64);
    noRoot.rootNote = -1;
    EXPECT_EQ (nameIn ("default", noRoot, 11, "Grand Piano", true, true), "Grand Piano 12 MF v64 rr2");
    EXPECT_EQ (nameIn ("tonverk", noRoot, 11, "Grand Piano", true, true), "Grand Piano 12 MF v64 rr2");
    EXPECT_EQ (nameIn ("other", noRoot, 11, "Grand Piano", true, true), "Grand_Piano_12_mf_v064_rr2");
    EXPECT_EQ (nameIn ("bento", noRoot, 11, "Grand Piano", true, true), "Grand Piano-060-064-mf");
    // The position is not held to the MIDI note range: index 129 gives 130.
    EXPECT_EQ (nameIn ("default", noRoot, 129, "Grand Piano", false, false), "Grand Piano 130 MF");

    // The base already names the dynamics.
    EXPECT_EQ (nameIn ("tonverk", s, 0, "Piano mf", false, true), "Piano mf C3 v110 rr2");
    EXPECT_EQ (nameIn ("exs", s, 0, "Piano mf", false, true), "Piano mf C3 V64 rr2");
    // The default style adds MF again even though the base ends in "mf"; Tonverk and EXS leave it
    // out.
    EXPECT_EQ (nameIn ("default", s, 0, "Piano mf", false, true), "Piano mf c3 MF rr2");

    // A plain substring test: "p" is inside "Grand Piano".
    auto soft = grandPiano (64);
    // Because the letter is found in the base, the "p" marker is dropped in the three styles
    // checked below, although the base says nothing about dynamics.
    soft.importDynamicsLayer = "p";
    EXPECT_EQ (nameIn ("tonverk", soft, 0, "Grand Piano", false, false), "Grand Piano C3");
    EXPECT_EQ (nameIn ("exs", soft, 0, "Grand Piano", false, false), "Grand Piano C3 V64");
    EXPECT_EQ (nameIn ("other", soft, 0, "Grand Piano", false, false), "Grand_Piano_c3_v064");

    // Articulations read with spaces, or lower-case with underscores.
    auto legato = grandPiano (64);
    legato.importDynamicsLayer = {};
    legato.importSfzArticulationSlug = "legato_soft";
    EXPECT_EQ (nameIn ("default", legato, 0, "Cello", false, false), "Cello c3 legato soft");
    EXPECT_EQ (nameIn ("tonverk", legato, 0, "Cello", false, false), "Cello C3 legato soft");
    EXPECT_EQ (nameIn ("wav", legato, 0, "Cello", false, false), "Cello_c3_legato_soft_v64");

    // EXS keeps printable ASCII and sanitises.
    EXPECT_EQ (nameIn ("exs", s, 0, juce::String::fromUTF8 ("\xe2\x99\xaf\xe2\x99\xad"), false, false), "preset C3 MF V64");
    // The colon turns into an underscore, while the question mark at the end leaves nothing
    // behind.
    EXPECT_EQ (nameIn ("exs", s, 0, "Pad: soft?", false, false), "Pad_ soft C3 MF V64");

    // No round-robin suffix without round robins in the set, or without a number.
    auto noNumber = grandPiano (64);
    // An index of 0 means the sample has no round-robin number, even when the set flag is true.
    noNumber.importRoundRobinIndex = 0;

    for (const auto* style : styles)
    {
        EXPECT_FALSE (nameIn (style, s, 0, "Pad", true, false).contains ("rr")) << style;
        EXPECT_FALSE (nameIn (style, noNumber, 0, "Pad", true, true).contains ("rr")) << style;
    }

    // Empty base names.
    EXPECT_EQ (nameIn ("default", s, 0, "  ", false, false), "");
    // For a blank base the default and Tonverk styles return an empty name without note or
    // dynamics, so a caller has to handle it. EXS and the generic style put in "preset" and
    // "sample" and carry on.
    EXPECT_EQ (nameIn ("tonverk", s, 0, "", false, false), "");
    EXPECT_EQ (nameIn ("exs", s, 0, "", false, false), "preset C3 MF V64");
    EXPECT_EQ (nameIn ("other", s, 0, "", false, false), "sample_c3_mf_v064");

    // The wavetable target leaves names alone.
    EXPECT_FALSE (buildExportNameForTarget (s, 0, "tonverk_wt", "Pad", true, true).has_value());
}

TEST (ExportNames, NamesCarryNoPathParts)
{
    const auto s = grandPiano (64);
    const char* const bases[] = { "../../etc/evil", "..\\..\\x", "a/b", "..", ".", "...." };

    for (const auto* base : bases)
    {
        for (const auto* style : styles)
        {
            const auto name = nameIn (style, s, 0, base, true, true);
            EXPECT_FALSE (name.containsAnyOf ("/\\")) << style << " " << base << " -> " << name;
            EXPECT_FALSE (name.contains ("..")) << style << " " << base << " -> " << name;
            EXPECT_NE (name, ".") << style;
        }
    }

    // A name made only of dots becomes an underscore, while a run of dots inside a name shrinks to
    // one, so no ".." can survive.
    const struct { const char* in; const char* out; } cases[] = {
        { "a/b\\c", "a_b_c" }, { "..", "_" }, { "x..y...z", "x.y.z" }, { "Piano", "Piano" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeExportNameFileSafe (c.in), juce::String (c.out)) << c.in;
}

// Within one set, samples of different velocity layers never share an export
// name in any style, however its notes, layers and round robins combine.
TEST (ExportNames, LayersNeverShareANameInAnyStyle)
{
    // The sets cover one and several notes, two and three layers, and round robins absent (0) or
    // present. Every combination becomes a sample: the third set gives 1 * 3 * 3 = 9.
    const struct { std::vector<int> notes; std::vector<int> velocities; std::vector<int> roundRobins; } sets[] = {
        { { 60 }, { 40, 100 }, { 0 } },
        { { 60, 62 }, { 40, 100 }, { 1, 2 } },
        { { 60 }, { 30, 64, 127 }, { 1, 2, 3 } },
        { { 48, 60, 72 }, { 110, 1 }, { 0 } },
    };

    for (const auto& set : sets)
    {
        std::vector<SampleModel> samples;

        for (auto note : set.notes)
            for (auto velocity : set.velocities)
                for (auto rr : set.roundRobins)
                {
                    SampleModel s;
                    s.rootNote = note;
                    s.autosampleVelocity = velocity;
                    s.autosampleRoundRobinIndex = rr;
                    s.importUsedRoundRobinLayers = rr > 0;
                    samples.push_back (s);
                }

        const auto* first = samples.data();
        const auto* last = first + samples.size();
        const bool layers = samplesHaveVelocityLayers (first, last);
        const bool rrs = samplesHaveRoundRobins (first, last);
        EXPECT_EQ (layers, set.velocities.size() > 1);

        for (const auto* style : styles)
        {
            std::vector<juce::String> names;

            for (size_t i = 0; i < samples.size(); ++i)
                names.push_back (nameIn (style, samples[i], (int) i, "Set", layers, rrs));

            for (size_t a = 0; a < samples.size(); ++a)
                for (size_t b = a + 1; b < samples.size(); ++b)
                {
                    // Pairs of equal velocity are passed over because Bento may give them one name
                    // when only the round robin differs.
                    if (samples[a].autosampleVelocity != samples[b].autosampleVelocity)
                    {
                        EXPECT_NE (names[a], names[b]) << style;
                    }
                }

            // Bento names have no round-robin part by design; every other
            // style names each sample of the set apart.
            if (juce::String (style) != "bento")
            {
                EXPECT_EQ (std::set<juce::String> (names.begin(), names.end()).size(), samples.size()) << style;
            }
        }
    }
}

// "before" marks samples that were not renamed. The number comes from importRoundRobinIndex and
// not from the file name: "Cello C3 rr1.wav" with index 2 ends in rr2. A file name that already
// has both velocity and round robin is left alone, even with another index.
TEST (ExportNames, RoundRobinNamesFollowTheGroupKey)
{
    std::vector<SampleModel> samples (4);
    samples[0].audioFile = juce::File ("/lib/Violin_C3_rr2.wav");
    samples[1].fileName = "Cello C3 rr1.wav";
    samples[2].audioFile = juce::File ("/lib/Viola_C3_V90_rr1.wav");   // velocity and round robin: kept
    samples[3].audioFile = juce::File ("/lib/Harp_C3.wav");

    for (auto& s : samples)
    {
        s.rootNote = 60;
        s.importUsedRoundRobinLayers = true;
        s.importRoundRobinIndex = 2;
        s.exportName = "before";
    }

    samples[1].importDynamicsLayer = "mf";
    samples[3].autosampleVelocity = 90;
    samples[3].autosampleUsedVelocityLayers = true;

    assignRoundRobinExportNames (samples.data(), samples.data() + samples.size());
    EXPECT_EQ (samples[0].exportName, "violin_c3_rr2");
    EXPECT_EQ (samples[1].exportName, "cello_c3_mf_rr2");
    EXPECT_EQ (samples[2].exportName, "before");
    EXPECT_EQ (samples[3].exportName, "harp_c3_v90_rr2");

    // Has a root note, an index and the round-robin flag like the samples above; importExsSource
    // is what keeps its name from being replaced.
    SampleModel exs;
    exs.audioFile = juce::File ("/lib/Zone_C3.wav");
    exs.rootNote = 60;
    exs.importRoundRobinIndex = 1;
    exs.importUsedRoundRobinLayers = true;
    exs.importExsSource = true;
    exs.exportName = "kept";
    assignRoundRobinExportNames (&exs, &exs + 1);
    EXPECT_EQ (exs.exportName, "kept");
}

TEST (ExportNames, CleanSampleBaseName)
{
    auto setOf = [] (std::initializer_list<const char*> fileNames)
    {
        std::vector<SampleModel> samples;

        for (auto* name : fileNames)
        {
            SampleModel s;
            s.fileName = name;
            samples.push_back (s);
        }

        return samples;
    };

    // Notes, velocities, dynamics and "consolidated" are taken off, and the shared part is
    // compared without regard to case, in the first file's spelling. With nothing in common the
    // first name wins, as for Kick and Snare. When nothing is left, or the set is empty, the
    // result is "preset".
    const struct { std::vector<SampleModel> samples; const char* expected; } cases[] = {
        { setOf ({ "Grand Piano C3 V64.wav", "Grand Piano D3 V64.wav" }), "Grand Piano" },
        { setOf ({ "mf_Cello_C2.wav" }), "Cello" },
        { setOf ({ "Kick.wav", "Snare.wav" }), "Kick" },
        { setOf ({ "60.wav", "62.wav" }), "60" },
        { setOf ({ "Strings_Legato_C2_V100.wav", "strings_legato_E2_V100.wav" }), "Strings_Legato" },
        { setOf ({ "pp.wav" }), "preset" },
        { setOf ({ ".wav" }), "preset" },
        { setOf ({ "Lead_consolidated_C3.wav" }), "Lead" },
        { setOf ({ "..._C3.wav" }), "_" },
        { {}, "preset" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (cleanSampleBaseName (c.samples.data(), c.samples.data() + c.samples.size()), juce::String (c.expected))
            << (c.samples.empty() ? "" : c.samples[0].fileName);

    // Without a file name the folder of an existing audio file names the set.
    const auto folder = testing_support::makeTempFolder ("Marimba");
    // The file must exist on disk for the folder to count, but its content does not matter; one
    // letter of text is enough.
    const auto file = folder.getChildFile ("x.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));
    SampleModel s;
    s.audioFile = file;
    EXPECT_EQ (cleanSampleBaseName (&s, &s + 1), folder.getFileName());
}

TEST (ExportNames, SmallOperations)
{
    EXPECT_EQ (stripTrailingRoundRobinMarker ("Piano_rr"), "Piano");
    // Markers are stripped repeatedly, with either separator and in either case.
    EXPECT_EQ (stripTrailingRoundRobinMarker ("Pad-RR_rr"), "Pad");
    // A name that is nothing but a marker stays, as stripping it would leave an empty name.
    EXPECT_EQ (stripTrailingRoundRobinMarker ("_rr"), "_rr");
    EXPECT_FALSE (containsIgnoringCase ("", "a"));
    EXPECT_FALSE (containsIgnoringCase ("abc", " "));
    EXPECT_TRUE (containsIgnoringCase ("Grand Piano", "PIA"));
    // The first number wins when it is set, as in the next check where 2 beats 3; 0 falls through
    // to the second. The flag tells whether the set has round robins.
    EXPECT_EQ (appendSpacedRoundRobin (0, 3, "x", true), "x rr3");
    EXPECT_EQ (appendUnderscoreRoundRobin (2, 3, "x", true), "x_rr2");
    EXPECT_EQ (appendUnderscoreRoundRobin (2, 3, "x", false), "x");
    EXPECT_EQ (asciiPresetName ("Pad..."), "Pad");
    EXPECT_EQ (asciiPresetName (".."), "preset");
    EXPECT_EQ (asciiPresetName ("a/b"), "a_b");
}
