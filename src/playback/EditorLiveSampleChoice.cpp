/*
 * Picks the index of the one sample an editor note plays, narrowing the choice in three steps:
 * zone, velocity layer, round robin. chooseZone only has to settle which root sounds; the later
 * steps compare against that root, so they may replace the zone's sample, even the focused one,
 * with another of the same root. Nothing is kept here between calls: the round-robin position
 * lives in the caller's map.
 */
#include "playback/EditorLiveSampleChoice.h"

#include <algorithm>
#include <cstdlib>

namespace
{
bool included (const SampleModel& s)
{
    return s.includeInExport;
}

// An import number wins over an autosample number. The result can be zero or negative, which the
// variant scan takes as not numbered.
int roundRobinNumberOf (const SampleModel& s)
{
    return s.importRoundRobinIndex > 0 ? s.importRoundRobinIndex : s.autosampleRoundRobinIndex;
}

// Halfway between two roots, rounded down also below zero.
int zoneBorder (int lowerRoot, int upperRoot)
{
    // Roots 60 and 63 give 123 / 2 = 61, so note 61 belongs to the lower zone and 62 to the upper.
    const int sum = lowerRoot + upperRoot;
    return sum >= 0 ? sum / 2 : -((-sum + 1) / 2);
}

int chooseZone (const std::vector<SampleModel>& samples, int focusedIndex, int note)
{
    const int count = (int) samples.size();
    const bool focusValid = focusedIndex >= 0 && focusedIndex < count && included (samples[(size_t) focusedIndex]);
    if (focusValid && samples[(size_t) focusedIndex].rootNote == note)
        return focusedIndex;

    std::vector<std::pair<int, int>> roots; // (root, index)
    for (int i = 0; i < count; ++i)
        if (included (samples[(size_t) i]) && samples[(size_t) i].rootNote >= 0)
            roots.emplace_back (samples[(size_t) i].rootNote, i);

    if (roots.empty())
    {
        if (focusValid)
            return focusedIndex;
        for (int i = 0; i < count; ++i)
            if (included (samples[(size_t) i]))
                return i;
        return -1;
    }

    std::sort (roots.begin(), roots.end());
    const size_t n = roots.size();
    for (size_t k = 0; k < n; ++k)
    {
        // A zone starts one above the end of the zone before it, and 0 and 127 close the outer
        // ones, so the nearest-root search below is reached only by notes outside 0 to 127.
        const int low = k == 0 ? 0 : zoneBorder (roots[k - 1].first, roots[k].first) + 1;
        const int high = k + 1 == n ? 127 : zoneBorder (roots[k].first, roots[k + 1].first);
        if (low <= note && note <= high)
            return roots[k].second;
    }

    auto nearest = roots.front();
    for (const auto& r : roots)
        if (std::abs (r.first - note) < std::abs (nearest.first - note))
            nearest = r;
    return nearest.second;
}
} // namespace

int chooseEditorLiveSample (const std::vector<SampleModel>& samples, int focusedIndex, int note, int velocity,
                            bool cycleRoundRobin, std::map<std::pair<int, int>, int>& roundRobinCounters)
{
    int chosen = chooseZone (samples, focusedIndex, note);
    if (chosen < 0)
        return -1;

    const int root = samples[(size_t) chosen].rootNote;
    if (root < 0)
        return chosen;

    // Velocity layer of that root: the nearest, the lowest index on ties.
    const int played = juce::jlimit (1, 127, velocity);
    int bestDistance = -1;
    for (int i = 0; i < (int) samples.size(); ++i)
    {
        const auto& s = samples[(size_t) i];
        if (! included (s) || s.rootNote != root || ! s.autosampleUsedVelocityLayers || s.autosampleVelocity < 0)
            continue;
        const int distance = std::abs (juce::jlimit (1, 127, s.autosampleVelocity) - played);
        if (bestDistance < 0 || distance < bestDistance)
        {
            bestDistance = distance;
            chosen = i;
        }
    }

    // Round robin among the variants of that root (and layer).
    const auto& pick = samples[(size_t) chosen];
    std::vector<std::pair<int, int>> variants; // (round-robin number, index)
    for (int i = 0; i < (int) samples.size(); ++i)
    {
        const auto& s = samples[(size_t) i];
        if (! included (s) || s.rootNote != root || roundRobinNumberOf (s) <= 0)
            continue;
        // A layered pick cycles only within its own velocity; without layers, all numbered samples
        // of the root take turns.
        if (pick.autosampleUsedVelocityLayers && s.autosampleVelocity != pick.autosampleVelocity)
            continue;
        variants.emplace_back (roundRobinNumberOf (s), i);
    }
    if (variants.size() < 2)
        return chosen;

    std::stable_sort (variants.begin(), variants.end(),
                      [] (const auto& a, const auto& b) { return a.first < b.first; });
    if (! cycleRoundRobin)
        return variants.front().second;

    const int size = (int) variants.size();
    auto& counter = roundRobinCounters[{ root, pick.autosampleVelocity }];
    // A new key starts at 0, the lowest number. The double modulo also folds a negative counter,
    // or one left from a longer list: counter 3 with two variants gives position 1, then stores 0.
    const int position = ((counter % size) + size) % size;
    counter = (position + 1) % size;
    return variants[(size_t) position].second;
}
