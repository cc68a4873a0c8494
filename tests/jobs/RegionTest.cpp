// Audible range, audible windows, sustain region and the windows around a loop.
#include "JobsTestSupport.h"

using namespace jobs_test;

namespace
{
struct AudibleCase
{
    const char* name;
    juce::AudioBuffer<float> buffer;
    int limit;
    double rate;
    std::pair<int, int> expected;
};

// 10000 silent frames, 20000 frames at 0.5, 10000 silent frames.
juce::AudioBuffer<float> block()
{
    return makeLevels ({ { 10000, 0.0f }, { 20000, 0.5f }, { 10000, 0.0f } });
}
} // namespace

TEST (AudibleRange, FirstAndLastAudibleFrame)
{
    juce::AudioBuffer<float> noChannels (0, 50);
    juce::AudioBuffer<float> cleared (1, 1000);
    cleared.clear();

    const AudibleCase cases[] = {
        { "silent 1000 frames", makeLevels ({ { 1000, 0.0f } }), 0, 48000.0, { 0, 999 } },
        { "cleared buffer", std::move (cleared), 0, 48000.0, { 0, 999 } },
        { "below 1e-7", makeLevels ({ { 1000, 5.0e-8f } }), 0, 48000.0, { 0, 999 } },
        { "3 frames", makeLevels ({ { 3, 0.5f } }), 0, 48000.0, { 0, 2 } },
        { "1 frame", makeLevels ({ { 1, 0.5f } }), 0, 48000.0, { 0, 1 } },
        { "no frames", juce::AudioBuffer<float> (1, 0), 0, 48000.0, { 0, 0 } },
        { "no channels", std::move (noChannels), 0, 48000.0, { 0, 49 } },
        { "silent, limit 300", makeLevels ({ { 1000, 0.0f } }), 300, 48000.0, { 0, 299 } },
        // onset 10000 - 5 ms (240), end 29999 + 30 ms (1440)
        { "block at 48 kHz", block(), 0, 48000.0, { 9760, 31439 } },
        // the limit cuts the end: the last frame is the limit's
        { "block, limit 20000", block(), 20000, 48000.0, { 9760, 19999 } },
        // a limit beyond the buffer counts as none
        { "block, limit 90000", block(), 90000, 48000.0, { 9760, 31439 } },
        // rate 0: no padding, holds of 8 and 20 frames
        { "block at rate 0", block(), 0, 0.0, { 10000, 29999 } },
        { "sound throughout", makeLevels ({ { 5000, 0.3f } }), 0, 44100.0, { 0, 4999 } },
        // a burst shorter than the onset hold (144 frames) is not an onset
        { "short click then block",
          makeLevels ({ { 1000, 0.0f }, { 100, 0.5f }, { 3000, 0.0f }, { 10000, 0.5f } }),
          0,
          48000.0,
          { 3860, 14099 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (findAudibleRange (c.buffer, c.limit, c.rate), c.expected) << c.name;
}

TEST (AudibleRange, StereoUsesTheLoudestChannel)
{
    auto buffer = makeLevels ({ { 10000, 0.0f }, { 20000, 0.5f }, { 10000, 0.0f } }, 2);
    // the right channel starts 2000 frames earlier
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1, 8000), 0.5f, 2000);
    EXPECT_EQ (findAudibleRange (buffer, 0, 48000.0), std::make_pair (7760, 31439));
}

TEST (AudibleWindows, FractionsOfTheAudibleRange)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> buffer;
        int limit;
        LoopWindows expected;
    };
    const Case cases[] = {
        // W = 31439 - 9760 = 21679: 35 %, 50 %, 75 %, 90 %
        { "block", block(), 0, { 17348, 20600, 26019, 29271 } },
        // a1 = 19999, W = 10239
        { "block, limit 20000", block(), 20000, { 13344, 14880, 17439, 18975 } },
        // tiny buffers: every window stays within two frames
        { "2 frames", makeLevels ({ { 2, 0.5f } }), 0, { 0, 0, 2, 2 } },
        { "no frames", juce::AudioBuffer<float> (1, 0), 0, { 0, 0, 2, 2 } },
        { "silent 1000", makeLevels ({ { 1000, 0.0f } }), 0, { 350, 500, 749, 899 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (audibleWindows (c.buffer, c.limit, 48000.0), c.expected) << c.name;
}

namespace
{
LoopWindows sustainOf (const juce::AudioBuffer<float>& buffer, int limit, double rate)
{
    LoopWindows w { -1, -1, -1, -1 };
    findSustainRegion (buffer, w.startLow, w.startHigh, w.endLow, w.endHigh, limit, rate);
    return w;
}

LoopWindows fallbackOf (const juce::AudioBuffer<float>& buffer, int limit, double rate)
{
    LoopWindows w { -1, -1, -1, -1 };
    findSustainRegionFallback (buffer, w.startLow, w.startHigh, w.endLow, w.endHigh, limit, rate);
    return w;
}

// 1000 silent frames, 1 s at 0.5, then a tail at 0.01 (34 dB down, still audible).
juce::AudioBuffer<float> sustainThenTail()
{
    return makeLevels ({ { 1000, 0.0f }, { 48000, 0.5f }, { 47000, 0.01f } });
}
} // namespace

TEST (SustainRegion, WindowsInsideTheSteadyPart)
{
    // Envelope: w = 960, h = 240. Audible range 760..95999; the attack ends at
    // envelope frame 3 + 8 = 11 (frame 2640). The first envelope frame 10 dB below
    // the steady level is 204, so the sustain ends at frame 203 (region end
    // 203 * 240 + 960 = 49680). Region 2640..49680: 30 %, 60 %, 60 % + 2, 90 %.
    const auto buffer = sustainThenTail();
    EXPECT_EQ (sustainOf (buffer, 0, 48000.0), (LoopWindows { 16752, 30864, 30866, 44976 }));

    // The same from a stereo copy, and with a limit that still holds the sustain.
    EXPECT_EQ (sustainOf (makeLevels ({ { 1000, 0.0f }, { 48000, 0.5f }, { 47000, 0.01f } }, 2), 0, 48000.0),
               (LoopWindows { 16752, 30864, 30866, 44976 }));
    EXPECT_EQ (sustainOf (buffer, 60000, 48000.0), (LoopWindows { 16752, 30864, 30866, 44976 }));

    // Every window lies inside the audible range, away from the decay.
    const auto w = sustainOf (buffer, 0, 48000.0);
    EXPECT_LT (w.endHigh, 49000);
}

TEST (SustainRegion, FallsBackToTheAudibleWindows)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> buffer;
        double rate;
    };
    const Case cases[] = {
        { "rate below 1000", sustainThenTail(), 900.0 },
        { "audible range of 63 frames or less", makeLevels ({ { 40, 0.5f } }), 48000.0 },
        { "five envelope frames or fewer", makeLevels ({ { 1500, 0.5f } }), 48000.0 },
        // Sound only in the last envelope frame: the attack search would read past the envelope.
        { "onset inside the last envelope frame", makeLevels ({ { 47400, 0.0f }, { 600, 0.5f } }), 48000.0 },
    };
    for (const auto& c : cases)
    {
        const auto audible = audibleWindows (c.buffer, 0, c.rate);
        const auto [a0, a1] = findAudibleRange (c.buffer, 0, c.rate);
        const auto w = sustainOf (c.buffer, 0, c.rate);
        EXPECT_EQ (fallbackOf (c.buffer, 0, c.rate), audible) << c.name;
        // the fallback windows clamped into the audible range
        EXPECT_EQ (w.startLow, juce::jlimit (a0, std::max (a0, a1 - 2), audible.startLow)) << c.name;
        EXPECT_GE (w.startHigh, w.startLow) << c.name;
        EXPECT_GE (w.endLow, w.startHigh + 2) << c.name;
        EXPECT_LE (w.endHigh, std::max (a1, w.endLow)) << c.name;
        EXPECT_LE (w.endHigh, c.buffer.getNumSamples()) << c.name;
    }

    // The late onset case in numbers: audible 47160..47999, fallback windows unchanged by the clamp.
    EXPECT_EQ (sustainOf (makeLevels ({ { 47400, 0.0f }, { 600, 0.5f } }), 0, 48000.0), (LoopWindows { 47454, 47580, 47789, 47915 }));
    EXPECT_EQ (sustainOf (sustainThenTail(), 0, 900.0), (LoopWindows { 34246, 48497, 72248, 86499 }));
}

TEST (CurrentLoopWindows, MarginAroundTheLoop)
{
    struct Case
    {
        int start, end, length;
        double rate;
        LoopWindows expected;
    };
    const Case cases[] = {
        // margin min(max(32, 5760), 1000) = 1000
        { 10000, 20000, 48000, 48000.0, { 9000, 11000, 19000, 21000 } },
        // a short loop: 10 % of 32 is 3, raised to 24
        { 100, 110, 1000, 44100.0, { 76, 124, 86, 134 } },
        // clamped to the buffer: starts to 0..n-2, ends to 2..n-1
        { 10, 990, 1000, 44100.0, { 0, 108, 892, 999 } },
        // rate 0: margin min(32, 100) = 32
        { 0, 1000, 5000, 0.0, { 0, 32, 968, 1032 } },
        // a long loop at a low rate: 12 % of the rate wins
        { 0, 100000, 200000, 1000.0, { 0, 120, 99880, 100120 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (currentLoopWindows (c.start, c.end, c.length, c.rate), c.expected) << c.start << ".." << c.end;
}
