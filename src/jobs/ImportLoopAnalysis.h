#pragma once

// The first loop every imported audio sample gets, decided on the import
// worker before the samples reach the editor: one pass per sample, then one
// pass over the whole set that re-fits loops far from the set's typical length.
// Both change only the samples they are given.

#include "jobs/LoopFindingFunctions.h"
#include "model/SampleModel.h"

#include <vector>

// What the import worker carries from sample to sample.
struct ImportLoopJob
{
    int mode = 1;      // 0 Keep Existing Loop, 1 Find New Loop
    int algorithm = 1; // FindLoopOptions::Algorithm

    // The editor's choices, read when the job starts.
    bool expertMode = false;
    int helixAssistPercent = 100;
    int helixBlendPreset = 3;

    // The first Flux sample's loop, which later Flux samples line up with.
    bool hasFluxReference = false;
    int fluxReferenceLoopStart = 0;
    float fluxReferencePeriod = 0.0f;

    int analysedCount = 0;
};

// The start of the earliest run of exact digital silence long enough to end a
// note (at least max(256, 80 ms) frames, not at frame 0), or -1.
int findSilenceGapStart (const juce::AudioBuffer<float>& audio, double sampleRate);

// The Flux search range in Easy mode: 40 %..90 % of the sample cut to the
// windows a..d, or a..d itself when that leaves 16 frames or fewer.
std::pair<int, int> fluxEasySearchRange (int length, int a, int d);

// An X-ray loop's crossfade: a fifth of the loop, or the incoming crossfade
// when longer, at most half the loop.
int importXrayCrossfade (int loopLength, int incoming);

// The loop kept when a search finds nothing usable (start < end, or no loop).
std::pair<int, int> importFallbackLoop (int algorithm, int length, const LoopWindows& w);

// Gives one sample its first loop; k is its place in the worker's order.
void analyseImportedSampleLoop (SampleModel& sample, ImportLoopJob& job, int k);

// Re-fits the loops whose length is far from the median loop length of the set.
void harmonizeImportedLoopLengths (std::vector<SampleModel>& samples, const ImportLoopJob& job);
