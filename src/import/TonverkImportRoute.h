#pragma once

// The Tonverk route of an import: the first .elmulti map of a drop is read
// (every other dropped file only serves as a place to find its samples), its
// samples mapped and given their Tonverk export names. What loops they get is
// asked afterwards; they then go through the autosample import. The map's
// sample files are decoded ahead on a bounded pool.

#include "model/SampleModel.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

struct TonverkImport
{
    std::vector<SampleModel> samples;
    juce::String instrumentName; // never empty
    bool usesTrims = false;      // the map cuts slices out of longer recordings
};

// Reads `map` with the other `files` as places to find its samples. On failure no value and `error` holds the reader's message.
std::optional<TonverkImport> prepareTonverkImport (const juce::File& map, const juce::Array<juce::File>& files,
                                                   juce::String& error);
