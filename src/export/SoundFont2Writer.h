#pragma once

// Writes the exportable samples of a set as one SoundFont 2 bank: one preset
// over one instrument whose zones each play a mono sample or a linked
// left/right pair, in 16 bits (version 2.01) or 24 bits (2.04). SoundFont 2
// has no round robins: only the first take of a note and velocity is kept.

#include "model/SampleModel.h"

#include <juce_core/juce_core.h>

#include <vector>

struct SoundFont2ExportOptions
{
    juce::String bankName;
    juce::String software;
    juce::String engine;
    juce::String creationDate; // empty: today, "%Y-%m-%d"
    int bank = 0;              // 0..128
    int program = 0;           // 0..127
    bool write24Bit = false;
    bool useAudioFileNames = false;
    bool loopOnRelease = false;
};

// zoneCount: the instrument zones written (a zone whose audio is empty is not
// written and not counted); omittedTakes: exportable samples left out as
// further takes. Both are set from the zone step on, also when a later step fails.
bool writeSoundFont2 (const juce::File& target, const std::vector<SampleModel>& samples, const SoundFont2ExportOptions& options,
                      juce::String& error, int* zoneCount = nullptr, int* omittedTakes = nullptr);

juce::String makeSoundFont2SampleName (bool useAudioFileNames, const SampleModel& sample, const juce::String& suffix);
