/*
 * Checks how a live note is turned into a sample index, without an engine or any rendering. The
 * helpers build samples that differ only in their metadata, and prepareLiveNoteChoice narrows a
 * set by preset group, key range or root zone, and velocity. Where several round-robin variants
 * remain, it returns them as a list, and takeRoundRobin picks one with counters that the caller
 * keeps between notes. Most expectations are positions in the set, so the order of the samples in
 * each initialiser matters.
 */
#include "PlaybackTestSupport.h"

#include <gtest/gtest.h>

using namespace playback_test;

namespace
{
// The audio is a short constant filler; these tests look at the metadata only.
SampleModel at (int root)
{
    auto s = makeConstantSample (16, 0.5f);
    s.rootNote = root;
    return s;
}

SampleModel layer (int root, int velocity)
{
    auto s = at (root);
    s.autosampleUsedVelocityLayers = true;
    s.autosampleVelocity = velocity;
    return s;
}

SampleModel ranged (int lo, int hi, int root)
{
    auto s = at (root);
    s.importSf2KeyLo = lo;
    s.importSf2KeyHi = hi;
    return s;
}

// Passes -1 as the explicit index, so the sample is always picked by the rules. Tests that need
// the fallback root or the round-robin list call prepareLiveNoteChoice directly.
int choose (const std::vector<SampleModel>& set, int note, int velocity = 100, const juce::String& group = {})
{
    return prepareLiveNoteChoice (set, group, note, -1, velocity).sampleIndex;
}
} // namespace

TEST (LiveNoteChoice, RootZonesSplitHalfwayBetweenRoots)
{
    // The higher root is stored first, so an answer taken from storage order instead of the roots
    // would fail.
    const std::vector<SampleModel> set { at (60), at (48) };
    struct Case { int note; int index; };
    const Case cases[] = { { 0, 1 }, { 48, 1 }, { 54, 1 }, { 55, 0 }, { 60, 0 }, { 127, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (choose (set, c.note), c.index) << c.note;
}

TEST (LiveNoteChoice, ThreeRootsAndDuplicateRoots)
{
    // Zones: 48 -> 0..54, 60 -> 55..66, 72 -> 67..127; the first 60 (by index) wins.
    const std::vector<SampleModel> set { at (72), at (60), at (48), at (60) };
    struct Case { int note; int index; };
    // Note 66 is 6 away from both 60 and 72 and goes to the lower root. The second 60, at index 3,
    // is never expected.
    const Case cases[] = { { 54, 2 }, { 55, 1 }, { 66, 1 }, { 67, 0 }, { 100, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (choose (set, c.note), c.index) << c.note;
}

TEST (LiveNoteChoice, WithoutRootsTheFirstCandidatePlaysAtRoot60)
{
    // Placed at index 0 so that the first candidate is not simply the first element.
    auto excluded = at (-1);
    excluded.includeInExport = false;
    const std::vector<SampleModel> set { excluded, at (-1), at (-1) };
    const auto choice = prepareLiveNoteChoice (set, {}, 64, -1, 100);
    EXPECT_EQ (choice.sampleIndex, 1);
    // The fallback root is 60 although the note is 64, so the sample sounds four semitones up
    // instead of at its own pitch.
    EXPECT_EQ (choice.fallbackRoot, 60);

    std::vector<SampleModel> none { excluded };
    EXPECT_EQ (choose (none, 60), -1);
}

TEST (LiveNoteChoice, ExplicitIndexIsTakenAsIs)
{
    const std::vector<SampleModel> set { at (48), at (60) };
    // By zone, note 50 would take index 0, so index 1 can only come from the explicit argument.
    const auto choice = prepareLiveNoteChoice (set, {}, 50, 1, 100);
    EXPECT_EQ (choice.sampleIndex, 1);
    // With an explicit index the fallback root is the played note, here 50, and not the sample's
    // own root of 60.
    EXPECT_EQ (choice.fallbackRoot, 50);
    EXPECT_TRUE (choice.roundRobinList.empty());
    EXPECT_EQ (prepareLiveNoteChoice (set, {}, 50, 7, 100).sampleIndex, 0); // out of range: by zone
}

TEST (LiveNoteChoice, VelocityLayersPickTheNearestLowerIndexOnTies)
{
    const std::vector<SampleModel> set { layer (60, 40), layer (60, 80), layer (60, 120) };
    struct Case { int velocity; int index; };
    // Velocity 60 is 20 away from both 40 and 80, so the lower index wins; 61 is nearer to 80.
    // Values outside the MIDI range, 0 and 200, land on the end layers.
    const Case cases[] = { { 100, 1 }, { 1, 0 }, { 60, 0 }, { 61, 1 }, { 127, 2 }, { 0, 0 }, { 200, 2 } };
    for (const auto& c : cases)
    {
        // Note 62 is not a root itself: the layers compared are those at the root whose zone holds
        // the note.
        const auto choice = prepareLiveNoteChoice (set, {}, 62, -1, c.velocity);
        EXPECT_EQ (choice.sampleIndex, c.index) << c.velocity;
        EXPECT_TRUE (choice.chosenByVelocity);
    }
}

// The split note decides which layer's roots are looked at: notes below 60 see only route 1, notes
// from 60 up only route 2. The zones are then built within that layer alone.
TEST (LiveNoteChoice, DualLayerSplitKeepsEachSideToItsLayer)
{
    auto make = [] (int root, int route)
    {
        auto s = at (root);
        s.autosampleDualLayerSplitMidi = 60;
        s.autosampleDualLayerRoute = route;
        return s;
    };
    // Layer 1 holds roots 48 and 64, layer 2 holds 55 and 72.
    const std::vector<SampleModel> set { make (48, 1), make (64, 1), make (55, 2), make (72, 2) };
    struct Case { int note; int index; };
    // Layer 1 has its midpoint at 56, so 57 to 59 already play root 64, which lies above the
    // split. Layer 2 divides at 63.5, so 63 plays root 55 and 64 plays root 72.
    const Case cases[] = { { 40, 0 }, { 56, 0 }, { 57, 1 }, { 59, 1 }, { 60, 2 }, { 63, 2 }, { 64, 3 }, { 100, 3 } };
    for (const auto& c : cases)
        EXPECT_EQ (choose (set, c.note), c.index) << c.note;

    // One sample off the split: no split mode, plain zones over all four.
    auto mixed = set;
    mixed[3].autosampleDualLayerRoute = 0;
    // Over all four roots, 59 lies between 55 and 64 with the midpoint at 59.5, so index 2 plays;
    // in split mode it would be index 1.
    EXPECT_EQ (choose (mixed, 59), 2);
}

// Among the ranges that hold the note, a fitting velocity layer goes before a narrower range
// without one; with no layers, the narrowest range wins.
TEST (LiveNoteChoice, SoundFontKeyRangesComeFirst)
{
    auto wide = ranged (0, 127, 60);
    auto narrow = ranged (58, 62, 61);
    auto soft = ranged (50, 70, 64);
    soft.autosampleUsedVelocityLayers = true;
    soft.autosampleVelocity = 30;
    auto loud = ranged (50, 70, 65);
    loud.autosampleUsedVelocityLayers = true;
    loud.autosampleVelocity = 110;

    const std::vector<SampleModel> byWidth { wide, narrow };
    EXPECT_EQ (choose (byWidth, 60), 1);
    EXPECT_EQ (choose (byWidth, 63), 0);
    // The fallback root is that of the narrow range chosen, 61, and not the played note.
    EXPECT_EQ (prepareLiveNoteChoice (byWidth, {}, 60, -1, 100).fallbackRoot, 61);

    const std::vector<SampleModel> byVelocity { wide, narrow, soft, loud };
    // Narrow also holds note 60, but the layers take precedence: velocity 20 is 10 from soft and
    // 90 from loud.
    EXPECT_EQ (choose (byVelocity, 60, 20), 2);
    EXPECT_EQ (choose (byVelocity, 60, 100), 3);
    EXPECT_EQ (choose (byVelocity, 80, 100), 0); // only the wide range holds 80
}

TEST (LiveNoteChoice, PresetGroupLimitsCandidatesToThatSoundFontPreset)
{
    auto plain = at (60);
    auto g1 = at (60);
    g1.format = "SF2";
    g1.importSf2PresetGroupId = "bank:1";
    auto g2 = at (60);
    // Written in lower case on purpose: the format is matched without regard to case.
    g2.format = "sf2";
    g2.importSf2PresetGroupId = "bank:2";
    const std::vector<SampleModel> set { plain, g1, g2 };

    EXPECT_EQ (choose (set, 60, 100, "bank:2"), 2);
    EXPECT_EQ (choose (set, 60, 100, "bank:1"), 1);
    EXPECT_EQ (choose (set, 60, 100, "bank:3"), -1);
    // An empty group sets no limit, so the first sample at root 60 plays, preset or not.
    EXPECT_EQ (choose (set, 60, 100), 0);
}

TEST (LiveNoteChoice, RoundRobinCyclesPerRoot)
{
    auto rr = [] (int root, int n)
    {
        auto s = at (root);
        s.importRoundRobinIndex = n;
        return s;
    };
    const std::vector<SampleModel> set { rr (60, 3), rr (60, 1), rr (60, 2), rr (72, 1), rr (72, 2) };
    // One counter for each possible root note, indexed by the root.
    int counters[128] {};

    std::vector<int> played;
    for (int i = 0; i < 4; ++i)
    {
        played.push_back (takeRoundRobin (prepareLiveNoteChoice (set, {}, 60, -1, 100), counters));
        takeRoundRobin (prepareLiveNoteChoice (set, {}, 72, -1, 100), counters); // another root
    }
    // The variants play by number, not by position: numbers 1, 2, 3 are at indices 1, 2, 0, and
    // the fourth note wraps to index 1.
    EXPECT_EQ (played, (std::vector<int> { 1, 2, 0, 1 }));
    // The counter holds the number of notes taken and is not wrapped at the number of variants.
    EXPECT_EQ (counters[60], 4);
    EXPECT_EQ (counters[72], 4);

    // From the limit on, the same entry plays every time.
    counters[60] = 1048576 + 5;
    const auto choice = prepareLiveNoteChoice (set, {}, 60, -1, 100);
    const auto pinned = takeRoundRobin (choice, counters);
    EXPECT_EQ (takeRoundRobin (choice, counters), pinned);
}

// A list is made when at least two different numbers exist, or when one sample carries the layer
// flag, which then brings in unnumbered samples as well.
TEST (LiveNoteChoice, RoundRobinNeedsTwoNumbersOrTheLayerFlag)
{
    auto make = [] (int importRR, int autoRR, bool layers)
    {
        auto s = at (60);
        s.importRoundRobinIndex = importRR;
        s.autosampleRoundRobinIndex = autoRR;
        s.importUsedRoundRobinLayers = layers;
        return s;
    };
    struct Case { std::vector<SampleModel> set; size_t listSize; };
    const std::vector<Case> cases {
        { { make (-1, 0, false), make (-1, 0, false) }, 0 },     // no numbers
        { { make (-1, 0, true), make (-1, 0, false) }, 2 },      // flag: all of them
        { { make (-1, 1, false), make (-1, 2, false) }, 2 },     // autosample numbers
        { { make (1, 0, false), make (2, 0, false), make (-1, 0, false) }, 2 }, // unnumbered dropped
        { { make (1, 0, false), make (1, 0, false) }, 0 },       // one distinct number
        { { make (1, 0, false) }, 0 },
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ (prepareLiveNoteChoice (cases[i].set, {}, 60, -1, 100).roundRobinList.size(), cases[i].listSize) << i;

    // Velocity layers at the root switch round robin off.
    auto withLayer = cases[2].set;
    // One flagged sample at the root is enough, although this same set gave a list of two above.
    withLayer[0].autosampleUsedVelocityLayers = true;
    EXPECT_TRUE (prepareLiveNoteChoice (withLayer, {}, 60, -1, 100).roundRobinList.empty());
}
