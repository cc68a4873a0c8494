// The chord table, chord ids, the notes of one progression bar and the
// recognition of chords played for MIDI fill.
#include "liveplay/ChordTable.h"

#include <gtest/gtest.h>

TEST (ChordTable, IdsNamesAndNotes)
{
    ASSERT_EQ (chordTable().size(), 108u);
    const std::tuple<int, const char*, std::vector<int>> cases[] = {
        { 2, "C", { 60, 64, 67 } },       { 3, "Cm", { 60, 63, 67 } },       { 11, "Db", { 61, 65, 68 } },
        { 100, "Bbaug", { 70, 74, 78 } }, { 109, "Baug", { 71, 75, 79 } },   { 5, "Cm7", { 60, 63, 67, 70 } },
        { 6, "Cmaj7", { 60, 64, 67, 71 } }, { 9, "Cdim", { 60, 63, 66 } },
    };
    for (const auto& [id, name, notes] : cases)
    {
        const auto* chord = chordForId (id);
        ASSERT_NE (chord, nullptr) << id;
        EXPECT_EQ (chord->name, juce::String (name)) << id;
        EXPECT_EQ (std::vector<int> (chord->notes, chord->notes + chord->noteCount), notes) << id;
    }
    EXPECT_EQ (chordForId (1), nullptr);
    EXPECT_EQ (chordForId (110), nullptr);
    EXPECT_EQ (clampChordId (0), 1);
    EXPECT_EQ (clampChordId (-7), 1);
    EXPECT_EQ (clampChordId (8000), 109);
}

TEST (ChordTable, BarNotesAddTwoBassOctaves)
{
    EXPECT_EQ (chordBarNotes (2), (std::vector<int> { 36, 48, 60, 64, 67 }));
    EXPECT_EQ (chordBarNotes (5), (std::vector<int> { 36, 48, 60, 63, 67, 70 }));
    EXPECT_EQ (chordBarNotes (109), (std::vector<int> { 47, 59, 71, 75, 79 }));
    EXPECT_TRUE (chordBarNotes (1).empty());
    EXPECT_TRUE (chordBarNotes (500).empty());
}

TEST (ChordTable, RecognitionByPitchClasses)
{
    const std::pair<std::vector<int>, int> cases[] = {
        { { 60, 64, 67 }, 2 },          // root position
        { { 64, 67, 72 }, 2 },          // first inversion
        { { 43, 60, 76 }, 2 },          // spread over octaves
        { { 60, 64, 67, 72, 76 }, 2 },  // doubled notes
        { { 62, 65, 69, 72 }, 23 },     // D minor seventh
        { { 64, 68, 72 }, 10 },         // E augmented is C augmented (first in table order)
        { { 60, 67 }, 1 },              // two classes, no chord: clears the slot
        { { 60, 61, 62, 63 }, 1 },      // no such chord
        { { 60 }, 0 },                  // one note: nothing happens
        { { 48, 60, 72 }, 0 },          // one pitch class
        { {}, 0 },
    };
    for (const auto& [notes, id] : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (notes));
        EXPECT_EQ (recogniseChordId (notes), id);
    }
}
