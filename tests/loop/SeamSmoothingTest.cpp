#include "loop/LoopEngine.h"
#include "loop/SeamSmoothing.h"
#include "LoopTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace loop_test;

namespace
{
bool identicalInSeamSmoothing (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0, int to = -1)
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
    EXPECT_TRUE (identicalInSeamSmoothing (atLastFrame.after, atLastFrame.before));

    auto s = smooth (10000, 30000, 57, 48000.0);
    auto rendered = s.before;
    juce::AudioBuffer<float> monoSource (1, s.source.getNumSamples());
    monoSource.copyFrom (0, 0, s.source, 0, 0, s.source.getNumSamples());
    LoopEngine::smoothRenderedSeam (rendered, monoSource, 10000, 30000, 57, 48000.0);
    EXPECT_TRUE (identicalInSeamSmoothing (rendered, s.before));

    juce::AudioBuffer<float> shorter (2, s.source.getNumSamples() - 1);
    LoopEngine::smoothRenderedSeam (rendered, shorter, 10000, 30000, 57, 48000.0);
    EXPECT_TRUE (identicalInSeamSmoothing (rendered, s.before));

    LoopEngine::smoothRenderedSeam (rendered, s.source, 30000, 30001, 57, 48000.0); // loop of one frame
    EXPECT_TRUE (identicalInSeamSmoothing (rendered, s.before));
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
    EXPECT_TRUE (identicalInSeamSmoothing (s.after, s.before, 0, end));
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
    EXPECT_TRUE (identicalInSeamSmoothing (smooth (12000, 31234, -1, 400.0).after, at48k.after));
    EXPECT_TRUE (identicalInSeamSmoothing (smooth (12000, 31234, -1, 500000.0).after, at48k.after));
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
// The continuation with its weights worked out once per frame for all
// channels writes exactly what working each channel and frame out on its own
// writes: mono to three channels, with and without a root note, a steady
// note (slower decay), continuations shorter and longer than a block, a loop
// of a few frames, and a tail holding a NaN and an infinite frame.
TEST (SmoothRenderedSeam, SharedWeightsEqualFrameByFrame)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> source;
        int loopStart, loopEnd, root;
        double rate;
    };
    auto withNonNumbers = makeNote (Wave::pad, noteFrequency (57), 48000.0, 1.0, 2);
    withNonNumbers.setSample (0, 40000, std::numeric_limits<float>::quiet_NaN());
    withNonNumbers.setSample (1, 41000, std::numeric_limits<float>::infinity());
    // A square wave of 100 frames: its level never moves, so the note counts as steady.
    juce::AudioBuffer<float> square (2, 96000);
    for (int i = 0; i < square.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            square.setSample (ch, i, (i + 25 * ch) % 100 < 50 ? 0.4f : -0.4f);
    const Case cases[] = {
        { "stereo pad, root", makeNote (Wave::pad, noteFrequency (57), 48000.0, 1.0), 12000, 31234, 57, 48000.0 },
        { "stereo pad, no root", makeNote (Wave::pad, noteFrequency (57), 48000.0, 1.0), 12000, 31234, -1, 48000.0 },
        { "mono saw", makeNote (Wave::saw, noteFrequency (45), 44100.0, 0.8), 9000, 20000, 45, 44100.0 },
        { "three channels of noise", makeNoise (48000.0, 0.5, 3, 4), 3000, 9000, 60, 48000.0 },
        { "steady square wave", square, 20000, 40000, 69, 48000.0 },
        { "continuation under a block", makeNote (Wave::pad, noteFrequency (62), 48000.0, 0.5), 20000, 23500, 62, 48000.0 },
        { "continuation of one frame", makeNote (Wave::pad, noteFrequency (62), 48000.0, 0.5), 20000, 23999, 62, 48000.0 },
        { "loop of six frames", makeNote (Wave::pad, noteFrequency (57), 48000.0, 1.0), 20000, 20006, 57, 48000.0 },
        { "NaN and infinity in the tail", withNonNumbers, 12000, 31234, 57, 48000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto rendered = LoopEngine::renderCrossfadedLoop (c.source, c.loopStart, c.loopEnd, 600, c.root, c.rate, "algo1", "equal", 40, 3);
        const auto plan = seamsmoothing::planContinuation (rendered, c.source, c.loopStart, c.loopEnd, c.root, c.rate);
        ASSERT_EQ ((int) plan.channels.size(), c.source.getNumChannels());
        if (c.source.getNumSamples() == square.getNumSamples())
        {
            EXPECT_GT (plan.decayFrames, 0.48 * c.rate); // the steady note's slower decay
        }

        auto shared = rendered;
        LoopEngine::smoothRenderedSeam (shared, c.source, c.loopStart, c.loopEnd, c.root, c.rate);
        auto direct = rendered;
        seamsmoothing::continueLoopDirect (plan, direct, c.source);
        EXPECT_FALSE (identicalInSeamSmoothing (shared, rendered));
        for (int ch = 0; ch < shared.getNumChannels(); ++ch)
            EXPECT_EQ (std::memcmp (shared.getReadPointer (ch), direct.getReadPointer (ch), sizeof (float) * (size_t) shared.getNumSamples()), 0)
                << "channel " << ch;
    }
}
} // namespace
