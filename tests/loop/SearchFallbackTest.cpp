#include "loop/LoopEngine.h"
#include "LoopTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace loop_test;

namespace
{
using Algorithm = FindLoopOptions::Algorithm;

LoopSearchResult run (const juce::AudioBuffer<float>& buffer, double rate, Algorithm algorithm, FindLoopOptions options = {})
{
    options.algorithm = algorithm;
    LoopSearchResult r;
    LoopEngine::findLoop (r, buffer, options, rate);
    return r;
}

// A tone of 220 Hz at the given rate (at 48 kHz for rates that are no rate) with
// a little seeded hiss.
juce::AudioBuffer<float> toneWithHiss (int frames, int channels, double rate)
{
    const double toneRate = rate > 1000.0 && std::isfinite (rate) ? rate : 48000.0;
    juce::AudioBuffer<float> b (channels, std::max (frames, 0));
    std::mt19937 rng (17);
    std::uniform_real_distribution<float> hiss (-0.05f, 0.05f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            b.setSample (ch, i, 0.6f * (float) std::sin (i * 2.0 * M_PI * 220.0 / toneRate) + hiss (rng));
    return b;
}

void expectInside (const LoopSearchResult& r, int n)
{
    if (n < 2)
    {
        EXPECT_EQ (r.loopStart, 0);
        EXPECT_EQ (r.loopEnd, 0);
        EXPECT_EQ (r.crossfadeSamples, 0);
        return;
    }
    EXPECT_GE (r.loopStart, 0);
    EXPECT_LT (r.loopStart, r.loopEnd);
    EXPECT_LE (r.loopEnd, n);
    EXPECT_GE (r.crossfadeSamples, 0);
    EXPECT_LE (r.crossfadeSamples, (r.loopEnd - r.loopStart) / 2);
    EXPECT_TRUE (std::isfinite (r.score));
    EXPECT_GE (r.score, 0.0f);
    EXPECT_LE (r.score, 1.0f);
}

void expectFiguresInRange (const LoopSearchResult& r)
{
    for (const float v : { r.meanSeamCorrelation, r.seamConsistency, r.minSeamCorrelation, r.endCorrelation, r.periodMatch })
    {
        EXPECT_GE (v, 0.0f);
        EXPECT_LE (v, 1.0f);
    }
    EXPECT_TRUE (r.slopeAgreement == 0.2f || r.slopeAgreement == 1.0f) << r.slopeAgreement;
    EXPECT_GE (r.edgeMismatch, 0.0f);
    EXPECT_LE (r.edgeMismatch, 1.5f);
}

struct FallbackCase
{
    const char* name;
    int frames;
    double rate;
    bool preferLong;
    int start, end, crossfade;
};

class XrayFallback : public ::testing::TestWithParam<FallbackCase>
{
};

// Too short or sampled too coarsely: a fixed loop over the middle. Flux takes
// X-ray's loop without crossfade; Helix hands over to X-ray unchanged.
TEST_P (XrayFallback, FixedLoopForEveryAlgorithm)
{
    const auto& c = GetParam();
    const auto buffer = toneWithHiss (c.frames, 2, c.rate);
    FindLoopOptions options;
    options.preferLongLoop = c.preferLong;
    const auto xray = run (buffer, c.rate, Algorithm::XRay, options);
    EXPECT_EQ (xray.loopStart, c.start);
    EXPECT_EQ (xray.loopEnd, c.end);
    EXPECT_EQ (xray.crossfadeSamples, c.crossfade);
    EXPECT_FLOAT_EQ (xray.score, 0.2f);
    EXPECT_EQ (xray.meanSeamCorrelation, 0.0f);
    EXPECT_EQ (xray.edgeMismatch, 0.0f);

    const auto flux = run (buffer, c.rate, Algorithm::Flux, options);
    EXPECT_EQ (flux.loopStart, c.start);
    EXPECT_EQ (flux.loopEnd, c.end);
    EXPECT_EQ (flux.crossfadeSamples, 0);

    const auto helix = run (buffer, c.rate, Algorithm::Helix, options);
    EXPECT_EQ (helix.loopStart, c.start);
    EXPECT_EQ (helix.loopEnd, c.end);
    EXPECT_EQ (helix.crossfadeSamples, c.crossfade);
}

const FallbackCase fallbackCases[] = {
    { "Frames2047", 2047, 48000.0, false, 614, 1638, 192 },
    { "Frames2047PreferLong", 2047, 48000.0, true, 614, 1842, 192 },
    { "Rate1000", 10000, 1000.0, false, 3000, 8000, 4 },
    { "Frames100CrossfadeHalfLoop", 100, 48000.0, false, 30, 80, 25 },
};

INSTANTIATE_TEST_SUITE_P (Cases, XrayFallback, ::testing::ValuesIn (fallbackCases), [] (const auto& info) { return std::string (info.param.name); });

TEST (SearchHandOver, FluxAndHelixHandShortEnvelopesToXray)
{
    // 3800 frames at 48 kHz give Flux only 5 envelope frames; 4000 give Helix 6.
    for (const int frames : { 3800, 4000 })
    {
        const auto buffer = toneWithHiss (frames, 1, 48000.0);
        const auto xray = run (buffer, 48000.0, Algorithm::XRay);
        const auto flux = run (buffer, 48000.0, Algorithm::Flux);
        const auto helix = run (buffer, 48000.0, Algorithm::Helix);
        EXPECT_EQ (helix.loopStart, xray.loopStart);
        EXPECT_EQ (helix.loopEnd, xray.loopEnd);
        EXPECT_EQ (helix.crossfadeSamples, xray.crossfadeSamples);
        if (frames == 3800)
        {
            EXPECT_EQ (flux.loopStart, xray.loopStart);
            EXPECT_EQ (flux.loopEnd, xray.loopEnd);
        }
        EXPECT_EQ (flux.crossfadeSamples, 0);
    }
}

// A sample barely long enough for Flux's analysis has a range shorter than its
// minimum length: the loop runs to the range end and never past the last frame.
TEST (SearchHandOver, FluxOnASampleShorterThanItsMinimumLength)
{
    for (const auto& [frames, rate] : { std::pair { 6000, 44100.0 }, std::pair { 10000, 48000.0 } })
    {
        const auto buffer = toneWithHiss (frames, 2, rate);
        const auto r = run (buffer, rate, Algorithm::Flux);
        expectInside (r, frames);
        EXPECT_EQ (r.crossfadeSamples, 0);
        EXPECT_LE (r.loopEnd, frames - 1);
    }
}

// Noise has no pitch: the searches still return a loop, and X-ray, having no
// confidence in it, asks for its longest crossfade.
TEST (SearchWithoutPitch, NoiseAndSilenceGetLongCrossfades)
{
    const double rate = 48000.0;
    const auto noise = makeNoise (rate, 2.0, 2, 99);
    const auto silence = makeSilence (2, 96000);
    for (const auto* buffer : { &noise, &silence })
    {
        const int n = buffer->getNumSamples();
        const auto xray = run (*buffer, rate, Algorithm::XRay);
        expectInside (xray, n);
        expectFiguresInRange (xray);
        EXPECT_EQ (xray.crossfadeSamples, std::min (528, (xray.loopEnd - xray.loopStart) / 3));
        EXPECT_LT (xray.score, 0.7f);

        const auto flux = run (*buffer, rate, Algorithm::Flux);
        expectInside (flux, n);
        EXPECT_EQ (flux.crossfadeSamples, 0);

        const auto helix = run (*buffer, rate, Algorithm::Helix);
        expectInside (helix, n);
        expectFiguresInRange (helix);
        EXPECT_GT (helix.crossfadeSamples, 0);
    }
}

class SearchEdges : public ::testing::TestWithParam<int>
{
};

// Whatever the input, the loop stays inside the sample; too short to loop
// (fewer than 2 frames) gives no loop. Mono and stereo, coarse and usual rates,
// every algorithm value, with plain, outside and inverted options.
TEST_P (SearchEdges, LoopAlwaysInsideTheSample)
{
    const int frames = GetParam();
    FindLoopOptions odd; // ranges and present loops outside the sample
    odd.searchStart = -500;
    odd.searchEnd = frames + 1000;
    odd.currentLoopStart = frames + 5;
    odd.currentLoopEnd = frames + 5000;
    odd.fitToSearchRange = true;
    odd.localWindowFraction = 3.0f;
    odd.rootNote = 300;

    FindLoopOptions inverted;
    inverted.searchStart = frames;
    inverted.searchEnd = frames / 2;
    inverted.currentLoopStart = -40;
    inverted.currentLoopEnd = 10;
    inverted.phaseAnchor = -77;
    inverted.referencePeriod = 100.0f;
    inverted.rootNote = 0;

    for (int channels : { 1, 2 })
        for (double rate : { 48000.0, 8000.0, 1000.0, 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        {
            const auto buffer = toneWithHiss (frames, channels, rate);
            for (int algorithm : { 0, 1, 2, 3 })
                for (const auto& options : { FindLoopOptions {}, odd, inverted })
                {
                    SCOPED_TRACE (testing::Message() << channels << " channels, " << rate << " Hz, algorithm " << algorithm);
                    expectInside (run (buffer, rate, static_cast<Algorithm> (algorithm), options), frames);
                }
        }
}

INSTANTIATE_TEST_SUITE_P (Frames, SearchEdges, ::testing::Values (0, 1, 2, 3, 5, 100, 2047, 2048, 3800, 4500, 12000));

class LongInput : public ::testing::TestWithParam<int>
{
};

TEST_P (LongInput, MinuteLongStereoNote)
{
    static const auto note = makeNote (Wave::sine, noteFrequency (48), 48000.0, 60.0, 2, 30.0);
    const auto r = run (note, 48000.0, static_cast<Algorithm> (GetParam()));
    expectInside (r, note.getNumSamples());
    expectFiguresInRange (r);
    // No shorter than the 0.2 s the searches hold every loop to on a note this long.
    EXPECT_GE (r.loopEnd - r.loopStart, 9600);
}

INSTANTIATE_TEST_SUITE_P (Algorithms, LongInput, ::testing::Values (0, 1, 2));
} // namespace
