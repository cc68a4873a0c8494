#pragma once

#include "model/SampleModel.h"

#include <vector>

// The sample choice of a live note-on, worked out before the voices are
// touched: everything that sorts or allocates happens here, outside the source
// mutex; only the round-robin step (which reads and advances a counter shared
// with other notes) is left for the short locked part.
struct LiveNoteChoice
{
    int sampleIndex = -1;        // the zone choice; -1 plays nothing
    int fallbackRoot = 60;       // root when the chosen sample has none
    bool chosenByVelocity = false;

    // When not empty: the final index is roundRobinList[c % size], c being the
    // counter of roundRobinRoot (see takeRoundRobin).
    std::vector<int> roundRobinList;
    int roundRobinRoot = -1;
};

// True when the sample takes part in live play under the given preset group.
bool isLiveCandidate (const SampleModel& sample, const juce::String& presetGroupId);

// Explicit index (in range), SoundFont key ranges, root-note zones with the
// dual-layer split, velocity layers, and the round-robin list.
LiveNoteChoice prepareLiveNoteChoice (const std::vector<SampleModel>& samples,
                                      const juce::String& presetGroupId,
                                      int note, int sampleIndex, int velocity);

// The round-robin step: picks the entry of the root's counter and advances it.
// Returns the final sample index. Allocation-free.
int takeRoundRobin (const LiveNoteChoice& choice, int (&roundRobinCounters)[128]) noexcept;
