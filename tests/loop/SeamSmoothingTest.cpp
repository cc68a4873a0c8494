#include "loop/LoopEngine.h"
#include "LoopTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace loop_test;

namespace
{
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0, int to = -1)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    if (to < 0)
        to = a.getNumSamples();
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}

struct Smoothed
{
    juce::AudioBuffer<float> source, before, after;
};

Smoothed smooth (int loopStart, int loopEnd, int root, double rate, double seconds = 1.0)
{
    Smoothed s;
    s.source = makeNote (Wave::pad, noteFrequency (57), 48000.0, seconds, 2);
    s.before = LoopEngine::renderCrossfadedLoop (s.source, loopStart, loopEnd, 600, root, 48000.0, "algo1", "equal", 40, 3);
    s.after = s.before;
    LoopEngine::smoothRenderedSeam (s.after, s.source, loopStart, loopEnd, root, rate);
    return s;
}

TEST (SmoothRenderedSeam, GuardsLeaveTheBufferAlone)
{
    const auto atLastFrame = smooth (10000, 48000, 57, 48000.0); // loop end is the frame count
    EXPECT_TRUE (identical (atLastFrame.after, atLastFrame.before));

    auto s = smooth (10000, 30000, 57, 48000.0);
    auto rendered = s.before;
    juce::AudioBuffer<float> monoSource (1, s.source.getNumSamples());
    monoSource.copyFrom (0, 0, s.source, 0, 0, s.source.getNumSamples());
    LoopEngine::smoothRenderedSeam (rendered, monoSource, 10000, 30000, 57, 48000.0);
    EXPECT_TRUE (identical (rendered, s.before));

    juce::AudioBuffer<float> shorter (2, s.source.getNumSamples() - 1);
    LoopEngine::smoothRenderedSeam (rendered, shorter, 10000, 30000, 57, 48000.0);
    EXPECT_TRUE (identical (rendered, s.before));

    LoopEngine::smoothRenderedSeam (rendered, s.source, 30000, 30001, 57, 48000.0); // loop of one frame
    EXPECT_TRUE (identical (rendered, s.before));
}

class SmoothedSeam : public ::testing::TestWithParam<std::tuple<int, double>>
{
};

// With a root note, without one (autocorrelation) and at rates treated as 48 kHz.
TEST_P (SmoothedSeam, LoopKeptContinuationStartsAtLoopAndEndsSilent)
{
    const auto [root, rate] = GetParam();
    const int start = 12000, end = 31234;
    const auto s = smooth (start, end, root, rate);
    EXPECT_TRUE (identical (s.after, s.before, 0, end));
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_FLOAT_EQ (s.after.getSample (ch, end), s.after.getSample (ch, start));
        EXPECT_EQ (s.after.getSample (ch, s.after.getNumSamples() - 1), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, SmoothedSeam, ::testing::Values (std::tuple { 57, 48000.0 }, std::tuple { -1, 48000.0 }, std::tuple { 57, 400.0 }));

TEST (SmoothRenderedSeam, OutOfRangeRateActsAs48k)
{
    const auto at48k = smooth (12000, 31234, -1, 48000.0);
    EXPECT_TRUE (identical (smooth (12000, 31234, -1, 400.0).after, at48k.after));
    EXPECT_TRUE (identical (smooth (12000, 31234, -1, 500000.0).after, at48k.after));
}

// A loop of 7 frames or fewer repeats with its own length: in the first fifth
// of the continuation each frame is the loop frame times the decay.
TEST (SmoothRenderedSeam, ShortLoopRepeatsWithItsLength)
{
    const int start = 20000, end = 20006;
    const auto s = smooth (start, end, 57, 48000.0);
    const int n = s.after.getNumSamples() - end;
    const double h = 0.48 * 48000.0;
    for (int G = 0; G < n / 5; G += 97)
    {
        const double expected = s.after.getSample (0, start + G % 6) * std::exp (-G / h);
        EXPECT_NEAR (s.after.getSample (0, end + G), expected, 1e-6) << G;
    }
}
} // namespace
