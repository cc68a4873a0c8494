#include "JobsTestSupport.h"

#include <gtest/gtest.h>

using namespace jobs_test;

// The sustain windows of notes of many shapes, as the envelope computed one
// window after the other gave them: the grouped envelope must not move a
// single frame (lengths that leave partial groups, windows cut by the end,
// one to three channels, cut limits, four rates).
TEST (SustainEnvelope, WindowsMatchTheOneWindowAtATimeEnvelope)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> audio;
        int limit;
        double rate;
        LoopWindows expected;
    };
    const Case cases[] = {
        { "A3 stereo 48k", makeDecayingTone (220.0, 48000.0, 2.0, 2, 0.8), -1, 48000.0, { 17544, 33168, 33170, 48792 } },
        { "A1 mono 44.1k", makeDecayingTone (55.0, 44100.0, 3.0, 1, 2.0), -1, 44100.0, { 37599, 73437, 73439, 109276 } },
        { "A6 96k cut", makeDecayingTone (1760.0, 96000.0, 1.0, 2, 0.3), 50000, 96000.0, { 15648, 27456, 27458, 39264 } },
        { "short 22.05k", makeDecayingTone (220.0, 22050.0, 0.3, 2, 0.1), 0, 22050.0, { 2151, 3422, 3424, 4693 } },
        { "three channels odd cut", makeDecayingTone (330.0, 48000.0, 1.234, 3, 0.5), 20011, 48000.0, { 7320, 12720, 12722, 18120 } },
        { "levels", makeLevels ({ { 3000, 0.0f }, { 40000, 0.5f }, { 20000, 0.05f }, { 5000, 0.0f } }, 2), 0, 48000.0,
          { 16296, 28032, 28034, 39768 } },
        { "hold then drop", makeLevels ({ { 500, 0.0f }, { 9000, 0.4f }, { 30000, 0.01f } }, 1), 0, 44100.0, { 4423, 6865, 6867, 9308 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopWindows w;
        findSustainRegion (c.audio, w.startLow, w.startHigh, w.endLow, w.endHigh, c.limit, c.rate);
        EXPECT_EQ (w.startLow, c.expected.startLow);
        EXPECT_EQ (w.startHigh, c.expected.startHigh);
        EXPECT_EQ (w.endLow, c.expected.endLow);
        EXPECT_EQ (w.endHigh, c.expected.endHigh);
    }
}
