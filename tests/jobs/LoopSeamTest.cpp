// Seam cost, seam refinement and the Seamless Match score.
#include "JobsTestSupport.h"

#include <limits>
#include <random>

using namespace jobs_test;

TEST (LoopSeamMismatch, ShapeAndDistanceCost)
{
    const auto shortBuffer = makeLevels ({ { 5, 0.5f } });
    const auto steady = makeLevels ({ { 1000, 0.5f } });
    const auto step = makeLevels ({ { 500, 0.5f }, { 500, -0.5f } });

    struct Case
    {
        const char* name;
        const juce::AudioBuffer<float>& buffer;
        float gate, norm;
        int s, e, rs, re;
        bool acceptable;
        float cost;
    };
    const Case cases[] = {
        // fewer than 8 frames: distance only, never acceptable
        { "short buffer", shortBuffer, 0.01f, 10.0f, 3, 5, 1, 1, false, 0.55f + 0.45f * 0.6f },
        { "steady, at the reference", steady, 0.01f, 200.0f, 100, 600, 100, 600, true, 0.0f },
        { "steady, 20 frames away", steady, 0.01f, 200.0f, 110, 610, 100, 600, true, 0.45f * 20.0f / 200.0f },
        { "quieter than the gate", steady, 0.6f, 200.0f, 100, 600, 100, 600, false, 0.0f },
        // a jump of twice the level: 0.55 x 0.45 x 2
        { "jump across the seam", step, 0.01f, 200.0f, 100, 700, 100, 700, false, 0.495f },
        // positions outside the buffer read the nearest frame that has two before it
        { "positions clamped", steady, 0.01f, 200.0f, -50, 5000, -50, 5000, true, 0.0f },
    };
    for (const auto& c : cases)
    {
        const SeamMismatchContext context { c.buffer, c.gate, c.norm };
        const auto [acceptable, cost] = loopSeamMismatch (context, c.s, c.e, c.rs, c.re);
        EXPECT_EQ (acceptable, c.acceptable) << c.name;
        EXPECT_NEAR (cost, c.cost, 1.0e-5f) << c.name;
    }

    // A zero distance norm would divide by zero.
    const SeamMismatchContext zeroNorm { shortBuffer, 0.01f, 0.0f };
    EXPECT_TRUE (std::isfinite (loopSeamMismatch (zeroNorm, 3, 5, 1, 1).second));
}

namespace
{
std::pair<int, int> refined (const juce::AudioBuffer<float>& buffer, int start, int end, LoopWindows w)
{
    refineLoopSeam (buffer, start, end, w.startLow, w.startHigh, w.endLow, w.endHigh);
    return { start, end };
}

// Level 0.5 with a 5-frame dip to -0.5 centred two frames before `at`: every
// splice whose three end (or start) frames touch it is worse than the rest.
juce::AudioBuffer<float> steadyWithDip (int frames, int at)
{
    auto buffer = makeLevels ({ { frames, 0.5f } });
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0, at - 3), -0.5f, 5);
    return buffer;
}
} // namespace

TEST (RefineLoopSeam, FindsTheBetterSplice)
{
    const auto sine = makeSine (4000, 100.0);
    const auto stereoSine = makeSine (4000, 100.0, 0.5f, 2);
    // a quiet signal (below the gate of 2 % of the peak) with one loud frame
    auto quiet = makeLevels ({ { 1, 1.0f }, { 2999, 0.001f } });

    struct Case
    {
        const char* name;
        const juce::AudioBuffer<float>& buffer;
        int start, end;
        LoopWindows windows;
        std::pair<int, int> expected;
    };
    const Case cases[] = {
        // a sine of period 100: the end moves to the whole period nearest to it
        { "end 7 frames past a period", sine, 1010, 1517, { 900, 1100, 1400, 1600 }, { 1010, 1510 } },
        { "end 7 frames short of a period", sine, 1010, 1503, { 900, 1100, 1400, 1600 }, { 1010, 1510 } },
        { "start at a zero crossing", sine, 1000, 1507, { 900, 1100, 1400, 1600 }, { 1000, 1500 } },
        { "stereo", stereoSine, 1010, 1517, { 900, 1100, 1400, 1600 }, { 1010, 1510 } },
        // nothing acceptable and nothing cheaper: the pair stays
        { "nothing acceptable, nothing cheaper", quiet, 1000, 2000, { 900, 1100, 1900, 2100 }, { 1000, 2000 } },
        // the pair is first put into the windows
        { "pair outside the windows", quiet, 800, 2500, { 900, 1100, 1900, 2100 }, { 900, 2100 } },
        // a dip under the end: ends 2996 and 3004 cost the same, the earlier wins
        { "tie between ends", steadyWithDip (4000, 3000), 1000, 3000, { 900, 1100, 2900, 3100 }, { 1000, 2996 } },
        // a dip under the start: starts 996 and 1004 cost the same, the earlier wins
        { "tie between starts", steadyWithDip (4000, 1000), 1000, 3000, { 900, 1100, 2900, 3100 }, { 996, 3000 } },
        // crossed windows: the start's low bound and the end's start + 2 win
        { "crossed windows", sine, 450, 250, { 500, 400, 300, 200 }, { 500, 502 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (refined (c.buffer, c.start, c.end, c.windows), c.expected) << c.name;
}

TEST (RefineLoopSeam, ResultStaysInsideTheWindows)
{
    std::mt19937 rng (7101);
    const auto tone = makeDecayingTone (220.0, 48000.0, 1.0, 1, 0.5);
    std::uniform_int_distribution<int> frame (100, 47000);
    for (int i = 0; i < 40; ++i)
    {
        const int a = frame (rng), b = frame (rng);
        const LoopWindows w { std::min (a, b), std::min (a, b) + 300, std::max (a, b) + 10, std::max (a, b) + 400 };
        const auto [start, end] = refined (tone, frame (rng), frame (rng), w);
        EXPECT_GE (start, w.startLow);
        EXPECT_LE (start, w.startHigh);
        EXPECT_GE (end, std::max (start + 2, w.endLow));
        EXPECT_LE (end, w.endHigh);
    }
}

TEST (SeamlessMatchScore, FormulaOnASteadySignal)
{
    // A steady signal: no jump, no slope, equal levels, full correlation.
    const auto steady = makeLevels ({ { 1000, 0.5f } });
    struct Case
    {
        const char* name;
        int end, root, crossfade;
        bool flux;
        double rate;
        float expected;
    };
    const Case cases[] = {
        // 0.25 x (1 - 0.035) + 0.3 + 0.25
        { "no root note", 600, -1, 0, false, 48000.0, 79.125f },
        { "flux weights", 600, -1, 0, true, 48000.0, 100.0f },
        { "half the full crossfade", 600, -1, 1100, false, 48000.0, 89.125f },
        { "crossfade term capped", 600, -1, 5000, false, 48000.0, 99.125f },
        { "negative crossfade", 600, -1, -5, false, 48000.0, 79.125f },
        // A4 at 44100 Hz: 500 frames are 4.99 periods, within 5 %
        { "whole periods", 600, 69, 0, false, 44100.0, 80.0f },
        // 550 frames are 5.49 periods
        { "half a period off", 650, 69, 0, false, 44100.0, 73.923f },
        // at 1000 Hz the root note is ignored
        { "low rate ignores the note", 650, 69, 0, false, 1000.0, 79.125f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (computeSeamlessMatchScore (steady, 100, c.end, c.root, c.crossfade, c.flux, c.rate), c.expected, 1.0e-3f) << c.name;
}

TEST (SeamlessMatchScore, Bands)
{
    const auto slow = makeSine (20000, 400.0);
    const auto fast = makeSine (20000, 100.0);

    for (const bool flux : { false, true })
    {
        SCOPED_TRACE (flux ? "flux" : "standard");
        // 20 whole periods
        const float clean = computeSeamlessMatchScore (slow, 1000, 9000, -1, 0, flux, 48000.0);
        // a quarter period more: the seam jumps from the crest to zero
        const float jump = computeSeamlessMatchScore (slow, 1000, 9100, -1, 0, flux, 48000.0);
        EXPECT_GE (clean, 70.0f);
        EXPECT_LT (jump, 55.0f);
        EXPECT_GT (clean - jump, 25.0f);

        // the end falls while the start rises
        EXPECT_LE (computeSeamlessMatchScore (fast, 1000, 1550, -1, 0, flux, 48000.0), 35.0f);

        for (const int frames : { 0, 1, 7 })
            EXPECT_EQ (computeSeamlessMatchScore (makeLevels ({ { frames, 0.5f } }), 0, frames, 60, 100, flux, 48000.0), 0.0f);
    }
}

TEST (SeamlessMatchScore, OppositeSlopesNeverExceed35)
{
    std::mt19937 rng (35);
    const auto tone = makeDecayingTone (330.0, 48000.0, 1.0, 2, 2.0);
    std::uniform_int_distribution<int> frame (0, tone.getNumSamples());
    int opposite = 0;
    for (int i = 0; i < 400; ++i)
    {
        int s = frame (rng), e = frame (rng);
        if (s > e)
            std::swap (s, e);
        const auto mono = [&] (int k) { return 0.5f * (tone.getSample (0, k) + tone.getSample (1, k)); };
        const int cs = juce::jlimit (2, tone.getNumSamples() - 3, s), ce = juce::jlimit (2, tone.getNumSamples() - 3, e);
        const float slopeEnd = mono (ce - 1) - mono (ce - 2), slopeStart = mono (cs + 1) - mono (cs);
        if (slopeEnd * slopeStart >= 0.0f)
            continue;
        // Slopes that merely turn at a peak or trough are no flip: both must be
        // a tenth of the loop's largest step at least.
        float largest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int k = cs + 1; k < ce; ++k)
                largest = std::max (largest, std::abs (tone.getSample (ch, k) - tone.getSample (ch, k - 1)));
        if (std::min (std::abs (slopeEnd), std::abs (slopeStart)) <= 0.1f * largest)
            continue;
        ++opposite;
        const float score = computeSeamlessMatchScore (tone, s, e, 64, 2000 * (i % 3), i % 2 == 0, 48000.0);
        EXPECT_LE (score, 35.0f) << s << ".." << e;
        EXPECT_GE (score, 0.0f);
    }
    EXPECT_GT (opposite, 50);
}

TEST (SeamlessMatchScore, NonNumbersInTheAudioScoreZero)
{
    auto buffer = makeSine (4000, 100.0);
    buffer.setSample (0, 1999, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (computeSeamlessMatchScore (buffer, 1000, 2000, -1, 0, false, 48000.0), 0.0f);
}

// The vector form of the largest neighbour step returns what one step after
// another gives, at every start alignment and tail length, with NaN,
// infinite, signed-zero and denormal frames among ordinary ones.
TEST (SeamStep, LargestStepEqualsOneStepAfterAnother)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> level (-1.0f, 1.0f);
    std::vector<float> x (300);
    for (auto& v : x)
        v = level (random);
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), -0.0f, std::numeric_limits<float>::denorm_min(), 3.5f };
    for (size_t k = 0; k < std::size (specials); ++k)
        x[(size_t) (37 + 41 * k)] = specials[k];
    auto allNaN = std::vector<float> (16, std::numeric_limits<float>::quiet_NaN());

    const auto oneAfterAnother = [] (const float* v, int start, int end)
    {
        double largest = 0.0;
        for (int i = start + 1; i < end; ++i)
            largest = std::max (largest, (double) std::abs (v[i] - v[i - 1]));
        return largest;
    };
    int compared = 0;
    for (int start = 0; start < 8; ++start)
        for (int end = start; end < (int) x.size(); end += (end < start + 12 ? 1 : 23))
        {
            const double fast = largestNeighbourStep (x.data(), start, end);
            EXPECT_EQ (fast, oneAfterAnother (x.data(), start, end)) << start << ".." << end;
            ++compared;
        }
    EXPECT_GT (compared, 150);
    EXPECT_EQ (largestNeighbourStep (allNaN.data(), 0, 16), 0.0f);

    // Per channel, with the seam's step against each channel's largest.
    juce::AudioBuffer<float> buffer (2, (int) x.size());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, x[(size_t) i] * (ch == 0 ? 1.0f : -0.25f));
    for (const auto& [start, end] : { std::pair { 3, 290 }, std::pair { 0, 5 }, std::pair { 100, 101 }, std::pair { -20, 400 } })
    {
        const auto step = measureSeamStep (buffer, start, end);
        const int s = std::max (start, 0), e = std::min (end, buffer.getNumSamples());
        double largest = 0.0, ratio = 0.0;
        for (int ch = 0; ch < 2 && e - s >= 2; ++ch)
        {
            const auto* v = buffer.getReadPointer (ch);
            const double channelLargest = oneAfterAnother (v, s, e);
            largest = std::max (largest, channelLargest);
            if (channelLargest > 1.0e-9)
                ratio = std::max (ratio, std::abs ((double) v[s] - v[e - 1]) / channelLargest);
        }
        EXPECT_EQ (step.largestStep, largest) << start << ".." << end;
        EXPECT_EQ (step.ratio, ratio) << start << ".." << end;
    }
}
