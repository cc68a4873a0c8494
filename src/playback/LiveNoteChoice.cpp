/*
 * Works out which sample a live note plays, in two stages. prepareLiveNoteChoice does the
 * searching and sorting: it finds a zone by key range or, failing that, by root, then looks for a
 * velocity layer of the zone's root, and only without one gathers the root's round-robin list.
 * takeRoundRobin later turns that result into a final index, using one counter per root that the
 * caller owns. The root found with the zone links the steps, since layers, round robin and counter
 * are all looked up by it.
 */
#include "playback/LiveNoteChoice.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace
{
constexpr int roundRobinCounterLimit = 1048576;

bool keyRangeContains (const SampleModel& s, int note)
{
    return s.importSf2KeyLo >= 0 && s.importSf2KeyHi >= 0
           && s.importSf2KeyLo <= note && note <= s.importSf2KeyHi;
}

bool hasVelocityLayer (const SampleModel& s)
{
    return s.autosampleUsedVelocityLayers && s.autosampleVelocity >= 0;
}

int roundRobinNumber (const SampleModel& s)
{
    if (s.importRoundRobinIndex > 0)
        return s.importRoundRobinIndex;
    return s.autosampleRoundRobinIndex > 0 ? s.autosampleRoundRobinIndex : 0;
}

int floorDiv2 (int x)
{
    return (int) std::floor (x / 2.0);
}

// SoundFont key ranges: velocity layer first, else the narrowest range.
int chooseByKeyRange (const std::vector<SampleModel>& samples, const std::vector<int>& candidates, int note, int v)
{
    // The first layer on the smallest distance wins, since a later one must be strictly nearer. A
    // layered sample that holds the note beats an unlayered one, however narrow the latter's
    // range.
    int best = -1;
    int bestDistance = 0;

    for (auto i : candidates)
    {
        const auto& s = samples[(size_t) i];
        if (! keyRangeContains (s, note) || ! hasVelocityLayer (s))
            continue;
        const auto d = std::abs (s.autosampleVelocity - v);
        if (best < 0 || d < bestDistance)
            best = i, bestDistance = d;
    }

    if (best >= 0)
        return best;

    // best is still -1 here, so the first match overwrites bestDistance, which now holds a width.
    // For note 62, the range 60 to 64 (width 4) beats 0 to 127 (width 127).
    for (auto i : candidates)
    {
        const auto& s = samples[(size_t) i];
        if (! keyRangeContains (s, note))
            continue;
        const auto width = s.importSf2KeyHi - s.importSf2KeyLo;
        if (best < 0 || width < bestDistance)
            best = i, bestDistance = width;
    }

    return best;
}

struct DualLayerSplit
{
    bool on = false;
    int splitNote = -1;
};

// The split counts only when every included sample has a route and they all name the same split
// note from 0 to 127. One exception among them turns it off for the whole set. All included
// samples are asked, not just the candidates of a preset group.
DualLayerSplit findDualLayerSplit (const std::vector<SampleModel>& samples)
{
    DualLayerSplit split;
    bool any = false;

    for (const auto& s : samples)
    {
        if (! s.includeInExport)
            continue;
        if (s.autosampleDualLayerRoute <= 0 || s.autosampleDualLayerSplitMidi < 0 || s.autosampleDualLayerSplitMidi > 127)
            return {};
        if (any && s.autosampleDualLayerSplitMidi != split.splitNote)
            return {};
        any = true;
        split.splitNote = s.autosampleDualLayerSplitMidi;
    }

    split.on = any;
    return split;
}

// Root-note zones: borders halfway between neighbouring roots. Sets root.
int chooseByRootZone (const std::vector<SampleModel>& samples, const std::vector<int>& candidates, int note, int& root)
{
    const auto split = findDualLayerSplit (samples);
    const int layer = split.on ? (note >= split.splitNote ? 2 : 1) : 0;

    std::vector<std::pair<int, int>> pairs; // (root, index)
    for (auto i : candidates)
    {
        const auto& s = samples[(size_t) i];
        if (s.rootNote < 0)
            continue;
        if (split.on && s.autosampleDualLayerRoute > 0 && s.autosampleDualLayerRoute != layer)
            continue;
        pairs.emplace_back (s.rootNote, i);
    }

    if (pairs.empty())
    {
        // No usable root at all: the first candidate plays, and 60 stands in when it has no root.
        // candidates must not be empty, which the caller has checked.
        const auto first = candidates.front();
        root = samples[(size_t) first].rootNote >= 0 ? samples[(size_t) first].rootNote : 60;
        return first;
    }

    std::sort (pairs.begin(), pairs.end());

    // Borders are taken between distinct roots, so samples sharing a root share its whole zone,
    // and the sorted pairs let the lowest index win. Roots 60, 60 and 64 give the zones 0 to 62
    // and 63 to 127.
    std::vector<int> roots;
    for (const auto& p : pairs)
        if (roots.empty() || roots.back() != p.first)
            roots.push_back (p.first);

    for (const auto& [r, index] : pairs)
    {
        const auto at = std::lower_bound (roots.begin(), roots.end(), r);
        int lo = at == roots.begin() ? 0 : floorDiv2 (*(at - 1) + r) + 1;
        int hi = (at + 1) == roots.end() ? 127 : floorDiv2 (r + *(at + 1));

        // The zone is cut at the split: with a split at 60, the lower layer ends at 59 and the
        // upper starts at 60.
        if (layer == 1)
            hi = std::min (hi, split.splitNote - 1);
        else if (layer == 2)
            lo = std::max (lo, split.splitNote);

        if (lo <= note && note <= hi)
        {
            root = r;
            return index;
        }
    }

    auto nearest = pairs.front();
    for (const auto& p : pairs)
        if (std::abs (note - p.first) < std::abs (note - nearest.first))
            nearest = p;

    root = nearest.first;
    return nearest.second;
}
} // namespace

bool isLiveCandidate (const SampleModel& s, const juce::String& presetGroupId)
{
    if (! s.includeInExport)
        return false;
    if (presetGroupId.isEmpty())
        return true;
    return s.format.equalsIgnoreCase ("sf2") && s.importSf2PresetGroupId == presetGroupId;
}

LiveNoteChoice prepareLiveNoteChoice (const std::vector<SampleModel>& samples,
                                      const juce::String& presetGroupId,
                                      int note, int sampleIndex, int velocity)
{
    LiveNoteChoice choice;

    if (samples.empty())
        return choice;

    if (sampleIndex >= 0 && sampleIndex < (int) samples.size())
    {
        choice.sampleIndex = sampleIndex;
        // An explicitly chosen sample without a root takes the played note as its root, so it
        // sounds untransposed. Velocity layers and round robin are skipped.
        choice.fallbackRoot = note;
        return choice;
    }

    const int v = juce::jlimit (1, 127, velocity);

    std::vector<int> candidates;
    for (int i = 0; i < (int) samples.size(); ++i)
        if (isLiveCandidate (samples[(size_t) i], presetGroupId))
            candidates.push_back (i);

    if (candidates.empty())
        return choice;

    int root = note;
    int zone = chooseByKeyRange (samples, candidates, note, v);

    if (zone >= 0)
    {
        const auto r = samples[(size_t) zone].rootNote;
        // A missing or out-of-range root becomes the note itself, and the layer and round-robin
        // scans below then look for samples with that root.
        root = (r >= 0 && r <= 127) ? r : note;
    }
    else
    {
        zone = chooseByRootZone (samples, candidates, note, root);
    }

    choice.sampleIndex = zone;
    choice.fallbackRoot = root;

    // Velocity layers of the zone's root.
    int layered = -1;
    int layeredDistance = 0;
    for (auto i : candidates)
    {
        const auto& s = samples[(size_t) i];
        if (s.rootNote != root || ! hasVelocityLayer (s))
            continue;
        const auto d = std::abs (juce::jlimit (1, 127, s.autosampleVelocity) - v);
        if (layered < 0 || d < layeredDistance)
            layered = i, layeredDistance = d;
    }

    if (layered >= 0)
    {
        choice.sampleIndex = layered;
        choice.chosenByVelocity = true;
        return choice;
    }

    // The root later indexes an array of 128 counters, so no list is made for a root outside it.
    if (root < 0 || root > 127)
        return choice;

    // Round robin among every included sample of this root, whatever its group.
    std::vector<std::pair<int, int>> collected; // (number, index)
    bool anyRoundRobinLayers = false;
    for (int i = 0; i < (int) samples.size(); ++i)
    {
        const auto& s = samples[(size_t) i];
        if (! s.includeInExport || s.rootNote != root)
            continue;
        // One included sample of this root that uses velocity layers rules out round robin, even
        // when it lies outside the preset group.
        if (s.autosampleUsedVelocityLayers)
            return choice;
        anyRoundRobinLayers = anyRoundRobinLayers || s.importUsedRoundRobinLayers;
        collected.emplace_back (roundRobinNumber (s), i);
    }

    std::set<int> distinctNumbers;
    for (const auto& c : collected)
        if (c.first > 0)
            distinctNumbers.insert (c.first);

    if (collected.size() < 2 || (distinctNumbers.size() < 2 && ! anyRoundRobinLayers))
        return choice;

    // With two or more distinct numbers, unnumbered samples drop out: 0, 1, 2 leaves 1 and 2. With
    // fewer, the import flag alone got us here and all stay, ordered by number and then by index.
    if (distinctNumbers.size() >= 2)
        std::erase_if (collected, [] (const auto& c) { return c.first <= 0; });

    if (collected.size() < 2)
        return choice;

    std::sort (collected.begin(), collected.end());

    choice.roundRobinList.reserve (collected.size());
    for (const auto& c : collected)
        choice.roundRobinList.push_back (c.second);
    choice.roundRobinRoot = root;
    return choice;
}

int takeRoundRobin (const LiveNoteChoice& choice, int (&counters)[128]) noexcept
{
    if (choice.roundRobinList.empty() || choice.roundRobinRoot < 0 || choice.roundRobinRoot > 127)
        return choice.sampleIndex;

    auto& counter = counters[choice.roundRobinRoot];
    // The clamp keeps the conversion to size_t from seeing a negative value and the increment from
    // overflowing. With three entries, counter 5 picks entry 2 and stores 6.
    const auto c = juce::jlimit (0, roundRobinCounterLimit, counter);
    counter = c + 1;
    return choice.roundRobinList[(size_t) c % choice.roundRobinList.size()];
}
