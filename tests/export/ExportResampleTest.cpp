/*
 * Feeds generated tones and noise through the resampler and checks length, accuracy, alias removal
 * and handling of bad input. The tone tests build a sine at the source rate, resample it and
 * measure the result against the same formula at the target rate, so the reference never depends
 * on the resampler itself. The last test instead compares two implementations with each other,
 * using the direct one as the reference for the fast one.
 */
#include "export/ExportResample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// Every channel gets the same tone with amplitude 0.5 and phase zero at frame 0. errorAgainstSine
// relies on both, since it rebuilds the ideal with the same amplitude and phase.
juce::AudioBuffer<float> sine (double hz, double rate, int frames, int channels = 1)
{
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, static_cast<float> (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)));
    return b;
}

// Largest difference from the ideal sine at the output rate, away from the edges.
double errorAgainstSine (const juce::AudioBuffer<float>& out, double hz, double rate, int channel = 0)
{
    double worst = 0.0;
    // Skips 200 frames at each end. The buffer must hold more than 400 frames, otherwise the loop
    // never runs and the result is 0.
    const int margin = 200;
    for (int i = margin; i < out.getNumSamples() - margin; ++i)
    {
        const double ideal = 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
        worst = std::max (worst, std::abs (out.getSample (channel, i) - ideal));
    }
    return worst;
}

double rmsAwayFromEdges (const juce::AudioBuffer<float>& b)
{
    double sum = 0.0;
    const int margin = 200;
    // Must be positive, because the sum is divided by it; a buffer of 9188 frames leaves 8788 to
    // average.
    const int count = b.getNumSamples() - 2 * margin;
    for (int i = margin; i < margin + count; ++i)
        sum += b.getSample (0, i) * b.getSample (0, i);
    return std::sqrt (sum / count);
}
} // namespace

TEST (ExportResample, LengthIsRoundedRatioOfTheInput)
{
    struct Case { int frames; double from, to; int expected; };
    // The expected length is frames * to / from, rounded to the nearest integer: 1000 * 11025 /
    // 44100 = 250, while 3 * 11025 / 96000 = 0.34 gives 0.
    const Case cases[] = {
        { 48000, 48000.0, 44100.0, 44100 },
        { 1000, 44100.0, 11025.0, 250 },
        { 7, 48000.0, 44100.0, 6 },        // 6.43
        { 13, 44100.0, 48000.0, 14 },      // 14.15
        { 1000, 44100.0, 44100.0 / std::pow (2.0, 1.0 / 12.0), 944 }, // 943.87
        { 3, 96000.0, 11025.0, 0 },        // rounds to nothing
    };
    for (const auto& c : cases)
    {
        const auto out = resampleAudioBuffer (sine (440.0, c.from, c.frames, 2), c.from, c.to);
        EXPECT_EQ (out.getNumSamples(), c.expected) << c.frames << " " << c.from << " -> " << c.to;
        // Also holds for the last row, where no frames remain: an empty result keeps its two
        // channels.
        EXPECT_EQ (out.getNumChannels(), 2);
    }
}

TEST (ExportResample, EmptyInputOrBadRateGivesNoFrames)
{
    EXPECT_EQ (resampleAudioBuffer (juce::AudioBuffer<float> (2, 0), 48000.0, 44100.0).getNumSamples(), 0);
    // The tone itself is valid here; only the rate passed to the resampler is bad. A source rate
    // of 0 would otherwise end up as the divisor of the length ratio.
    EXPECT_EQ (resampleAudioBuffer (sine (440.0, 48000.0, 100), 0.0, 44100.0).getNumSamples(), 0);
    EXPECT_EQ (resampleAudioBuffer (sine (440.0, 48000.0, 100), 48000.0, -1.0).getNumSamples(), 0);
}

// Exact polyphase ratios and interpolated phases keep a tone in the pass band
// at its level and phase (no delay), and remove what the lower rate cannot hold.
TEST (ExportResample, PassBandIsKeptAndAliasesAreRemoved)
{
    struct Case { double from, to; };
    // Dividing by the twelfth root of two gives an irrational ratio, which no pair of integers
    // expresses exactly; the other rows reduce to whole numbers, such as 160:147 for 48000 to
    // 44100.
    const Case cases[] = { { 48000.0, 44100.0 }, { 44100.0, 48000.0 }, { 48000.0, 22050.0 },
                           { 48000.0, 44100.0 / std::pow (2.0, 1.0 / 12.0) }, { 96000.0, 44100.0 } };
    for (const auto& c : cases)
    {
        const auto passed = resampleAudioBuffer (sine (1000.0, c.from, 20000), c.from, c.to);
        // The comparison is made without any shift, so a delay shows up as error: one frame late
        // at 44100 Hz would already differ by about 0.07, far above the limit of 0.001.
        EXPECT_LT (errorAgainstSine (passed, 1000.0, c.to), 1.0e-3) << c.from << " -> " << c.to;

        // 0.98 of the source Nyquist: above the target Nyquist whenever the rate drops.
        if (c.to < c.from)
        {
            // From 48000 Hz this is 23520 Hz, above the 22050 Hz that a 44100 Hz output can hold.
            const double high = 0.98 * c.from / 2.0;
            const auto removed = resampleAudioBuffer (sine (high, c.from, 20000), c.from, c.to);
            // 0.5 / sqrt(2) is the RMS of the input tone, so what remains must lie at least 60 dB
            // below it.
            EXPECT_LT (rmsAwayFromEdges (removed), 0.5 / std::sqrt (2.0) * 1.0e-3) << c.from << " -> " << c.to;
        }
    }
}

TEST (ExportResample, NonFiniteInputDoesNotSpreadNonFiniteOutput)
{
    auto input = sine (440.0, 48000.0, 2000);
    // Placed mid-buffer, so output frames on both sides of it are computed from neighbouring input
    // and would pick it up.
    input.setSample (0, 1000, std::numeric_limits<float>::quiet_NaN());
    const auto out = resampleAudioBuffer (input, 48000.0, 44100.0);
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (out.getSample (0, i))) << i;
}

// The fast form (several outputs at a time, shared kernels, with and without
// AVX) must give the straightforward form's samples bit for bit, at the edges
// of the input too, for exact and interpolated ratios and any channel count.
TEST (ExportResample, FastFormEqualsDirectForm)
{
    struct Rates { double from, to; };
    const Rates rates[] = { { 44100.0, 48000.0 }, { 48000.0, 44100.0 }, { 96000.0, 44100.0 }, { 22050.0, 48000.0 },
                            { 48000.0, 44100.0 / std::pow (2.0, 1.0 / 12.0) }, { 44100.0, 44100.0 * 1.37 } };
    // The fixed seed gives the same noise on each run, so a mismatch can be reproduced.
    juce::Random random (25);
    for (const auto& r : rates)
        for (const int channels : { 1, 2, 3 })
            for (const int frames : { 1, 7, 13, 64, 1001, 20000 })
            {
                juce::AudioBuffer<float> input (channels, frames);
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < frames; ++i)
                        input.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
                // Only the last channel gets the infinity, so with several channels the others
                // also show that it does not cross over.
                if (frames > 500)
                    input.setSample (channels - 1, frames / 2, std::numeric_limits<float>::infinity());
                const auto direct = resampledetail::resampleAudioBufferDirect (input, r.from, r.to);
                for (const bool wide : { false, true })
                {
                    const auto fast = resampledetail::resampleAudioBufferFast (input, r.from, r.to, wide);
                    ASSERT_EQ (fast.getNumChannels(), direct.getNumChannels());
                    // Must stop the test on a mismatch, since the memcmp below reads this many
                    // floats from both buffers.
                    ASSERT_EQ (fast.getNumSamples(), direct.getNumSamples());
                    // Comparing bytes is stricter than comparing values: 0.0 and -0.0 count as
                    // different. One frame from 96000 to 44100 rounds to no output, and then only
                    // the sizes are checked.
                    for (int c = 0; c < channels; ++c)
                        EXPECT_EQ (std::memcmp (fast.getReadPointer (c), direct.getReadPointer (c), sizeof (float) * (size_t) direct.getNumSamples()), 0)
                            << r.from << " -> " << r.to << ", " << channels << " channels, " << frames << " frames, wide " << wide;
                }
            }
}
