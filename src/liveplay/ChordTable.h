#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One chord of the screen keyboard's chord table.
struct ChordTableEntry
{
    juce::String name;
    int notes[6] {};
    int noteCount = 0;
};

// The 108 chords: twelve roots from C (notes 60..71), each major, minor, 7, m7,
// maj7, sus2, sus4, dim and aug. Built once, read-only afterwards.
const std::vector<ChordTableEntry>& chordTable();

// Chord ids as slots and presets store them: 1 is no chord, k >= 2 is table
// entry k - 2.
constexpr int noChordId = 1;
int clampChordId (int id) noexcept;
const ChordTableEntry* chordForId (int id) noexcept;

// The notes one bar of the progression plays for a chord id, before the octave
// shift, ascending: the root two and one octaves down, then the chord. Empty
// for no chord.
std::vector<int> chordBarNotes (int chordId);

// The chord id of the notes played for MIDI fill, by pitch classes: 0 when
// there are fewer than two distinct classes (nothing happens), the id of the
// first table entry with exactly those classes, else noChordId.
int recogniseChordId (const std::vector<int>& notes);
