// The check for files that share one metadata root while their names state
// other pitches, and the re-rooting of one import's samples.
#include "import/RootNoteHint.h"

#include "ImportTestSupport.h"

#include <gtest/gtest.h>

using namespace import_test;

namespace
{
// Builds samples that carry just a file name and a root. Tests set velocity or round robin
// themselves afterwards, and -1 stands for no root.
std::vector<SampleModel> named (std::initializer_list<std::pair<const char*, int>> namesAndRoots)
{
    std::vector<SampleModel> samples;
    for (const auto& [name, root] : namesAndRoots)
        samples.push_back (namedSample (name, root));
    return samples;
}
} // namespace

TEST (RootNoteHint, Detection)
{
    struct Case
    {
        const char* what;
        std::vector<SampleModel> samples;
        bool hint;
    };
    // Names are read with C3 as 60. A#1, C2 and D#2 therefore state 46, 48 and 51 against a shared
    // root of 60, and D3 states 62. One pitched name among three is not enough for a hint, and
    // samples with different roots give none.
    const Case cases[] = {
        { "names say three pitches", named ({ { "Whistle A#1.wav", 60 }, { "Whistle C2.wav", 60 }, { "Whistle D#2.wav", 60 } }), true },
        { "names all say the root", named ({ { "Pad C3.wav", 60 }, { "Pad C3 (2).wav", 60 } }), false },
        { "names all say another pitch", named ({ { "Pad D3.wav", 60 }, { "Pad D3 take.wav", 60 } }), true },
        { "one name of three has a pitch", named ({ { "Pad D3.wav", 60 }, { "Pad.wav", 60 }, { "Other.wav", 60 } }), false },
        { "different roots", named ({ { "Pad C2.wav", 48 }, { "Pad D3.wav", 60 } }), false },
        { "no root", named ({ { "Pad C2.wav", -1 }, { "Pad D3.wav", -1 } }), false },
        { "one sample", named ({ { "Pad C2.wav", 60 } }), false },
        { "round robins", named ({ { "Pad C2 rr1.wav", 60 }, { "Pad C2 rr2.wav", 60 } }), false },
    };
    for (const auto& c : cases)
    {
        // A copy, since the cases are const and the round robin index still has to be set.
        auto samples = c.samples;
        for (auto& s : samples)
        {
            // The index is set by hand, as the detection gets finished samples here and not files
            // from an import.
            if (s.fileName.contains ("rr"))
                s.importRoundRobinIndex = s.fileName.contains ("rr1") ? 1 : 2;
        }
        EXPECT_EQ (detectFileNamePitchConflict (samples), c.hint) << c.what;
    }

    // Velocity layers of one note sharing a root are no conflict.
    auto layers = named ({ { "Pad C2 v1.wav", 60 }, { "Pad D2 v2.wav", 60 } });
    layers[0].autosampleVelocity = 40;
    layers[1].autosampleVelocity = 100;
    // Both names now say C2, which is 48 against the stored 60. Two takes of D3 with root 60 do
    // give a hint above, but here the velocities 40 and 100 mark layers of one note.
    layers[1].fileName = "Pad C2 v2.wav";
    EXPECT_FALSE (detectFileNamePitchConflict (layers));
}

TEST (RootNoteHint, OnlyTheNamedImportIsReRooted)
{
    auto samples = named ({ { "Whistle A#1.wav", 60 }, { "Whistle C2.wav", 60 }, { "Old G2.wav", 50 } });
    samples[1].noteNameMiddleCIs3 = false; // this sample names middle C C4
    // The set stands for one import. The third sample is left out of it and must keep its root,
    // although its name says G2, which would be 55.
    const std::set<juce::uint64> identities { samples[0].jobIdentity, samples[1].jobIdentity };

    // The dry run returns how many roots would change, so the number can be shown before anything
    // is touched.
    EXPECT_EQ (applyRootNotesFromFileNames (samples, identities, true), 2);
    EXPECT_EQ (samples[0].rootNote, 60); // a dry run changes nothing
    EXPECT_EQ (applyRootNotesFromFileNames (samples, identities), 2);
    // With C3 as 60, C1 is 36 and A#1 lies ten semitones above it.
    EXPECT_EQ (samples[0].rootNote, 46);
    // With C4 as 60, C2 is two octaves lower: 60 - 24 = 36. Under the other naming it would be 48.
    EXPECT_EQ (samples[1].rootNote, 36);
    EXPECT_EQ (samples[2].rootNote, 50); // hand-set root of an older sample
    // Samples whose root already fits are not counted, so a repeat reports 0.
    EXPECT_EQ (applyRootNotesFromFileNames (samples, identities), 0);
}
