#include "liveplay/ChordTable.h"

#include <algorithm>
#include <set>

namespace
{
std::vector<ChordTableEntry> buildChordTable()
{
    static const char* const roots[] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    struct Quality
    {
        const char* suffix;
        std::vector<int> notes;
    };
    static const Quality qualities[] = {
        { "", { 60, 64, 67 } },      { "m", { 60, 63, 67 } },     { "7", { 60, 64, 67, 70 } },
        { "m7", { 60, 63, 67, 70 } }, { "maj7", { 60, 64, 67, 71 } }, { "sus2", { 60, 62, 67 } },
        { "sus4", { 60, 65, 67 } },  { "dim", { 60, 63, 66 } },   { "aug", { 60, 64, 68 } },
    };

    std::vector<ChordTableEntry> table;
    table.reserve (120);
    for (int r = 0; r < 12; ++r)
    {
        for (const auto& q : qualities)
        {
            ChordTableEntry e;
            e.name = juce::String (roots[r]) + q.suffix;
            e.noteCount = (int) q.notes.size();
            for (int i = 0; i < e.noteCount; ++i)
                e.notes[i] = q.notes[(size_t) i] + r;
            table.push_back (e);
        }
    }
    return table;
}

std::set<int> pitchClasses (const int* notes, int count)
{
    std::set<int> classes;
    for (int i = 0; i < count; ++i)
        classes.insert (((notes[i] % 12) + 12) % 12);
    return classes;
}
} // namespace

const std::vector<ChordTableEntry>& chordTable()
{
    static const std::vector<ChordTableEntry> table = buildChordTable();
    return table;
}

int clampChordId (int id) noexcept
{
    return juce::jlimit (1, (int) chordTable().size() + 1, id);
}

const ChordTableEntry* chordForId (int id) noexcept
{
    const auto& table = chordTable();
    return id >= 2 && id - 2 < (int) table.size() ? &table[(size_t) (id - 2)] : nullptr;
}

std::vector<int> chordBarNotes (int chordId)
{
    std::vector<int> notes;
    const auto* chord = chordForId (chordId);
    if (chord == nullptr)
        return notes;

    const int b = chord->notes[0];
    const int low = juce::jlimit (0, 127, b > 23 ? b - 24 : 0);
    const int high = juce::jlimit (0, 127, b > 11 ? b - 12 : 0);
    notes.push_back (low);
    if (high != low)
        notes.push_back (high);
    for (int i = 0; i < chord->noteCount; ++i)
    {
        const int n = juce::jlimit (0, 127, chord->notes[i]);
        if (std::find (notes.begin(), notes.end(), n) == notes.end())
            notes.push_back (n);
    }
    std::sort (notes.begin(), notes.end());
    return notes;
}

int recogniseChordId (const std::vector<int>& notes)
{
    const auto played = pitchClasses (notes.data(), (int) notes.size());
    if (played.size() < 2)
        return 0;

    const auto& table = chordTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (pitchClasses (table[i].notes, table[i].noteCount) == played)
            return (int) i + 2;
    return noChordId;
}
