#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// What libsndfile reads from a WAV file: format, frames as integers, and the
// instrument chunk (unity note and loops) as it reports them.
struct SndfileProbe
{
    struct Loop
    {
        int mode = 0;
        juce::uint32 start = 0;
        juce::uint32 end = 0; // as libsndfile reports it
    };

    int sampleRate = 0;
    int channels = 0;
    juce::int64 frames = 0;
    int subtype = 0; // SF_FORMAT_PCM_16, SF_FORMAT_PCM_24 ...
    bool hasInstrument = false;
    int baseNote = -1;
    std::vector<Loop> loops;
    std::vector<int> interleaved; // every sample, scaled to 32-bit integers
};

// Empty when libsndfile cannot open the file.
std::optional<SndfileProbe> probeWithSndfile (const juce::File& file);

// libsndfile's own constants, for tests that compare against them.
int sndfileSubtypePcm16();
int sndfileSubtypePcm24();
int sndfileLoopForward();
