/*
 * Tests how LoopEngine sizes a loop crossfade and renders it, along with helpers for curve names,
 * mono mixing and zero crossings. The blend sits at the end of the loop and leads into the frame
 * before its start, so the render checks compare single frames around those points or whole
 * buffers for equality. Sources are a synthetic pad or a constant, where a wrong gain or weight
 * shows directly in the sample values. Tables of cases drive the length rules and the seam check.
 */
#include "loop/LoopEngine.h"
#include "LoopTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace loop_test;

namespace
{
// One row of inputs for effectiveCrossfadeLength in call order, with the length it must return. A
// root of -1 means no root note.
struct LengthCase
{
    const char* name;
    int start, end, requested, sampleLength, root;
    const char* algorithm;
    double rate;
    int assist;
    int expected;
};

class EffectiveCrossfadeLength : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P (EffectiveCrossfadeLength, MatchesTheRules)
{
    const auto& c = GetParam();
    EXPECT_EQ (LoopEngine::effectiveCrossfadeLength (c.start, c.end, c.requested, c.sampleLength, c.root, c.algorithm, c.rate, c.assist), c.expected);
}

// Worked rows: 500 / 109.09 is 4.58, rounded to 5 periods or 545 frames; 100 is less than one
// period and is raised to 2, or 218. A 600 frame loop allows 300, and a start at 200 allows 200
// although that is no whole number of periods. For Helix, an assist of 40 on a 10000 frame loop
// gives 2800, and 100 is cut to half the loop, 5000.
const LengthCase lengthCases[] = {
    // standard crossfade: whole periods of the root note (69 at 48 kHz: 109.09 frames)
    { "FivePeriods", 10000, 30000, 500, 40000, 69, "algo1", 48000.0, 40, 545 },
    { "AtLeastTwoPeriods", 10000, 30000, 100, 40000, 69, "algo1", 48000.0, 40, 218 },
    { "NoRootKeepsRequest", 10000, 30000, 500, 40000, -1, "algo1", 48000.0, 40, 500 },
    { "LimitedByHalfLoop", 10000, 10600, 500, 40000, -1, "algo1", 48000.0, 40, 300 },
    { "LimitedByLoopStart", 200, 30000, 500, 40000, 69, "xray", 48000.0, 40, 200 },
    { "BelowEightNone", 10000, 30000, 7, 40000, -1, "algo1", 48000.0, 40, 0 },
    { "StartBelowEightNone", 7, 30000, 500, 40000, -1, "algo1", 48000.0, 40, 0 },
    { "LoopBelowSixteenNone", 1000, 1015, 500, 40000, -1, "algo1", 48000.0, 40, 0 },
    { "FluxNone", 10000, 30000, 500, 40000, 69, "FLUX", 48000.0, 40, 0 },
    // Helix blend: share of the loop from the assist amount
    { "HelixForty", 5000, 15000, 0, 40000, 69, "helix", 48000.0, 40, 2800 },
    { "HelixFullLoweredToHalf", 5000, 15000, 0, 40000, 69, "Helix", 48000.0, 100, 5000 },
    { "HelixStartTwelve", 12, 40000, 0, 50000, -1, "helix", 48000.0, 40, 12 },
    { "HelixAssistZero", 5000, 15000, 0, 40000, 69, "helix", 48000.0, 0, 0 },
    { "HelixStartZero", 0, 15000, 0, 40000, 69, "helix", 48000.0, 40, 0 },
    { "HelixEndBeyondSample", 5000, 15000, 0, 14000, 69, "helix", 48000.0, 40, 0 },
};

// GoogleTest needs these names to be unique and free of spaces, so a new row needs its own
// one-word name.
INSTANTIATE_TEST_SUITE_P (Cases, EffectiveCrossfadeLength, ::testing::ValuesIn (lengthCases), [] (const auto& info) { return std::string (info.param.name); });

TEST (CrossfadeCurveName, NormalisesToFourCurves)
{
    const std::pair<const char*, const char*> cases[] = {
        { "linear", "linear" }, { "SMOOTH", "smooth" }, { "Late", "late" }, { "equal", "equal" }, { "", "equal" }, { "bogus", "equal" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (normaliseCrossfadeCurveName (in), juce::String (out)) << in;
}

// Compares the shape first, then the samples without tolerance, so even a gain of almost 1 counts
// as a difference.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}

// The note has the pitch of root 57, which the tests pass along with it. Those with valid loops
// use ends up to 52345 and rely on the note being longer than that.
juce::AudioBuffer<float> pad()
{
    return makeNote (Wave::pad, noteFrequency (57), 48000.0, 1.5, 2);
}

TEST (RenderCrossfadedLoop, FluxIsAPlainCopy)
{
    const auto source = pad();
    EXPECT_TRUE (identical (LoopEngine::renderCrossfadedLoop (source, 20000, 50000, 2000, 57, 48000.0, "Flux", "equal", 40, 3), source));
}

struct RenderCase
{
    const char* algorithm;
    const char* curve;
    int preset;
    int root;
};

class RenderSeam : public ::testing::TestWithParam<RenderCase>
{
};

// The blend makes the last frame of the loop continue into the loop start: it
// equals the frame before the loop start, for every curve and preset.
TEST_P (RenderSeam, LastLoopFrameEqualsFrameBeforeStart)
{
    const auto& c = GetParam();
    const auto source = pad();
    const int start = 20000, end = 52345;
    const auto r = LoopEngine::renderCrossfadedLoop (source, start, end, 1500, c.root, 48000.0, c.algorithm, c.curve, 40, c.preset);
    ASSERT_EQ (r.getNumSamples(), source.getNumSamples());
    // Without a positive blend length the seam check below would be looking at an untouched copy.
    ASSERT_GT (LoopEngine::effectiveCrossfadeLength (start, end, 1500, source.getNumSamples(), c.root, c.algorithm, 48000.0, 40), 0);
    for (int ch = 0; ch < r.getNumChannels(); ++ch)
    {
        // In playback frame end - 1 is followed by start, so matching start - 1 there makes the
        // jump as smooth as the source itself.
        EXPECT_NEAR (r.getSample (ch, end - 1), r.getSample (ch, start - 1), 1e-5f) << ch;
        // Outside the blend region the source is kept (no peak gain: the pad stays below -0.1 dBFS).
        EXPECT_EQ (r.getSample (ch, end), source.getSample (ch, end));
        // The blend covers at most half of the 32345 frame loop, so start lies well before it and
        // must be untouched.
        EXPECT_EQ (r.getSample (ch, start), source.getSample (ch, start));
    }
}

// Some rows go beyond the normal ranges: no root (-1), a root of 200, presets 0 and 9, and an
// upper-case name.
const RenderCase renderCases[] = {
    { "algo1", "linear", 3, 57 }, { "algo1", "smooth", 3, 57 }, { "algo1", "late", 3, 57 }, { "algo1", "equal", 3, -1 },
    { "helix", "equal", 1, 57 },  { "helix", "equal", 2, 57 },  { "helix", "equal", 3, 57 }, { "helix", "equal", 4, 57 },
    { "helix", "equal", 4, -1 },  { "helix", "equal", 0, 57 },  { "HELIX", "equal", 9, 200 },
};

INSTANTIATE_TEST_SUITE_P (Cases, RenderSeam, ::testing::ValuesIn (renderCases));

TEST (RenderCrossfadedLoop, PresetsOutsideOneToFourActAsTheirLimit)
{
    const auto source = pad();
    // Helix takes its length from the assist amount, 40 here, so a requested length of 0 still
    // blends.
    const auto render = [&] (int preset) { return LoopEngine::renderCrossfadedLoop (source, 20000, 52345, 0, 57, 48000.0, "helix", "", 40, preset); };
    EXPECT_TRUE (identical (render (0), render (1)));
    EXPECT_TRUE (identical (render (7), render (4)));
    // Gives the equalities above their meaning: they would also hold if the preset were ignored.
    EXPECT_FALSE (identical (render (1), render (4)));
}

TEST (RenderCrossfadedLoop, CurveNamesInAnyCaseRenderTheirCurve)
{
    const auto source = pad();
    // Root -1 keeps the requested 1500 frames, so the curve is the one thing that varies.
    const auto render = [&] (const char* curve) { return LoopEngine::renderCrossfadedLoop (source, 20000, 52345, 1500, -1, 48000.0, "algo1", curve, 40, 3); };
    EXPECT_TRUE (identical (render ("LATE"), render ("late")));
    EXPECT_TRUE (identical (render (""), render ("equal")));
    EXPECT_TRUE (identical (render ("whatever"), render ("equal")));
    EXPECT_FALSE (identical (render ("linear"), render ("equal")));
}

juce::AudioBuffer<float> constant (float value, int frames)
{
    juce::AudioBuffer<float> b (1, frames);
    for (int i = 0; i < frames; ++i)
        b.setSample (0, i, value);
    return b;
}

TEST (RenderCrossfadedLoop, PeakGainScalesTheWholeBufferOnlyAboveCeiling)
{
    // Linear blend of a constant stays that constant: below the ceiling nothing is scaled.
    auto quiet = constant (0.5f, 4000);
    EXPECT_TRUE (identical (LoopEngine::renderCrossfadedLoop (quiet, 1000, 3000, 400, -1, 48000.0, "algo1", "linear", 40, 3), quiet));

    // At 0.995 the whole buffer, not only the blend region, comes down to -0.1 dBFS.
    auto loud = constant (0.995f, 4000);
    // The gain is 0.9885531 / 0.995, about 0.9935. The three frames checked lie before the loop,
    // after it, and inside the blend, which covers 2600 to 2999.
    const auto r = LoopEngine::renderCrossfadedLoop (loud, 1000, 3000, 400, -1, 48000.0, "algo1", "linear", 40, 3);
    EXPECT_NEAR (r.getSample (0, 0), 0.9885531f, 1e-6f);
    EXPECT_NEAR (r.getSample (0, 3999), 0.9885531f, 1e-6f);
    EXPECT_NEAR (r.getSample (0, 2800), 0.9885531f, 1e-6f);
}

// Equal-power weights lift a constant 0.72 to about 1.018 in the middle of the
// blend. Values just above 1 must not drop to tanh(v) (about 0.77): the blend
// has to stay free of steps.
TEST (RenderCrossfadedLoop, OverThresholdBlendHasNoStep)
{
    const auto source = constant (0.72f, 8000);
    // The loop is 4000 long, so the 2000 frames asked for are exactly the half allowed, and the
    // blend covers 5000 to 6999.
    const auto r = LoopEngine::renderCrossfadedLoop (source, 3000, 7000, 2000, -1, 48000.0, "algo1", "equal", 40, 3);
    float largestStep = 0.0f;
    // The first comparison reaches back to frame 4999, so the entry into the blend is checked too.
    // Equal-power weights move this signal by less than 0.001 per frame, while a drop from 1 to
    // 0.77 would be over 0.2.
    for (int i = 5000; i < 7000; ++i)
        largestStep = std::max (largestStep, std::abs (r.getSample (0, i) - r.getSample (0, i - 1)));
    EXPECT_LT (largestStep, 0.01f);
    float peak = 0.0f;
    for (int i = 0; i < 8000; ++i)
        peak = std::max (peak, std::abs (r.getSample (0, i)));
    EXPECT_LE (peak, 0.9885531f + 1e-6f);
}

TEST (MixToMono, AveragesChannels)
{
    EXPECT_TRUE (mixToMono (juce::AudioBuffer<float> (0, 10)).empty());
    EXPECT_TRUE (mixToMono (juce::AudioBuffer<float> (2, 0)).empty());

    juce::AudioBuffer<float> b (3, 2);
    // The first frame sums to 0.6 over three channels and averages to 0.2.
    const float values[3][2] = { { 0.3f, -1.0f }, { 0.6f, 0.5f }, { -0.3f, 0.2f } };
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 2; ++i)
            b.setSample (ch, i, values[ch][i]);
    const auto mono = mixToMono (b);
    ASSERT_EQ (mono.size(), 2u);
    EXPECT_NEAR (mono[0], 0.2f, 1e-6f);
    EXPECT_NEAR (mono[1], (-1.0f + 0.5f + 0.2f) / 3.0f, 1e-6f);

    juce::AudioBuffer<float> one (1, 2);
    one.setSample (0, 0, 0.25f);
    one.setSample (0, 1, -0.75f);
    EXPECT_EQ (mixToMono (one), (std::vector<float> { 0.25f, -0.75f }));
}

// Mixes lent by the thread's pool, one after another and nested (as a Helix
// search runs X-ray inside), equal the plain mix: nothing of a larger earlier
// note is left behind in a shorter one's.
TEST (MixToMono, PooledMixesEqualPlainMixesInAnyOrder)
{
    auto buffer = [] (int channels, int frames, float seed)
    {
        juce::AudioBuffer<float> b (channels, frames);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frames; ++i)
                b.setSample (ch, i, std::sin (seed * (float) (i + 1) + (float) ch));
        return b;
    };
    // Long, short and empty buffers follow one another, so a lent mix has to shrink, grow and
    // become empty between uses.
    const juce::AudioBuffer<float> buffers[] = { buffer (2, 50000, 0.01f), buffer (3, 700, 0.2f), buffer (1, 9000, 0.05f),
                                                 buffer (2, 0, 0.1f), buffer (0, 10, 0.1f), buffer (2, 60000, 0.03f) };
    // The second round starts with a pool already used by the first.
    for (int round = 0; round < 2; ++round)
        for (const auto& outer : buffers)
        {
            const PooledMonoMix a (outer);
            EXPECT_EQ (a.signal(), mixToMono (outer));
            for (const auto& inner : buffers)
            {
                const PooledMonoMix b (inner);
                EXPECT_EQ (b.signal(), mixToMono (inner));
            }
            // Checked again after the inner mixes have come and gone: had one of them been given
            // the same storage, the outer signal would now be wrong.
            EXPECT_EQ (a.signal(), mixToMono (outer));
        }
}

TEST (FindZeroCrossings, ScansFromFrameOneAndCountsExactZeroOnce)
{
    const std::vector<float> x { -0.5f, 0.0f, 0.4f, 0.2f, -0.1f, -0.3f, 0.0f, 0.0f };
    const auto all = findZeroCrossings (x, 0, 100);
    // -0.5 -> 0 -> 0.4 is one rising crossing, at the frame after the zero; the
    // trailing zeros are no crossing at all.
    ASSERT_EQ (all.size(), 2u);
    EXPECT_EQ (all[0].index, 2);
    EXPECT_EQ (all[0].direction, 1);
    // Both expected magnitudes equal the larger absolute value of the two frames around the
    // crossing: 0 and 0.4 give 0.4, 0.2 and -0.1 give 0.2.
    EXPECT_FLOAT_EQ (all[0].magnitude, 0.4f);
    // Distance is counted from the centre passed in, frame 0 here.
    EXPECT_EQ (all[0].distance, 2);
    EXPECT_EQ (all[1].index, 4);
    EXPECT_EQ (all[1].direction, -1);
    EXPECT_FLOAT_EQ (all[1].magnitude, 0.2f);
    EXPECT_EQ (findZeroCrossings (x, 3, 1).size(), 2u); // frames 2 to 4
    // Frames 47 to 53 lie past the 8 frame signal, so there is nothing to scan.
    EXPECT_TRUE (findZeroCrossings (x, 50, 3).empty());
}
} // namespace

namespace
{
// Loops that are no loops in this buffer render as a plain copy and blend nothing.
TEST (RenderCrossfadedLoop, LoopsOutsideTheBufferRenderACopy)
{
    const auto source = pad();
    const int n = source.getNumSamples();
    // In turn: a negative start, an end before the start, an end one frame past the buffer, both
    // ends beyond it, a pair whose length does not fit in an int, and an empty loop.
    const std::pair<int, int> loops[] = { { -100, 5000 }, { 30000, 20000 }, { 20000, n + 1 }, { n + 10, n + 5000 }, { INT_MIN, INT_MAX }, { 0, 0 } };
    for (const auto& [start, end] : loops)
        for (const char* algorithm : { "algo1", "helix" })
        {
            EXPECT_TRUE (identical (LoopEngine::renderCrossfadedLoop (source, start, end, 4000, 57, 48000.0, algorithm, "equal", 100, 4), source))
                << start << " " << end << " " << algorithm;
            EXPECT_GE (LoopEngine::effectiveCrossfadeLength (start, end, 4000, n, 57, algorithm, 48000.0, 100), 0);
        }
}
} // namespace
