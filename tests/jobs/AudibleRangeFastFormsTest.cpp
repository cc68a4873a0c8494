/*
 * Holds findAudibleRange to two standards: its answers while an AudibleRangeMemo is alive must
 * equal those measured without one, and its scan must equal a plain reference scan written out
 * here. The memo is not passed to any call; it acts by being alive, so block scopes decide which
 * calls it can serve, and the expected values are taken before it is built.
 */
#include "JobsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace jobs_test;

namespace
{
using Range = std::pair<int, int>;

// Limits that cut the buffer, equal it, pass it and mean "all", and the tiny
// lengths answered without measuring.
std::vector<int> limitsFor (int frames)
{
    return { 0, -1, frames, frames + 100, frames / 2, 5000, 3, 2, 1 };
}

// The audible range measured the plain way, frame by frame over the loudest
// channel, for comparison with the block-wise scans.
Range audibleRangeFrameByFrame (const juce::AudioBuffer<float>& buffer, int lengthLimit, double rate)
{
    const int N = buffer.getNumSamples();
    const int c = std::max ((lengthLimit > 0 && lengthLimit < N) ? lengthLimit : N, 2);
    const auto level = [&] (int i)
    {
        // std::max (l, x) keeps l when x is NaN, because the comparison is false. A frame with NaN
        // on one channel therefore counts by its other channels.
        float l = 0.0f;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            l = std::max (l, std::abs (buffer.getSample (ch, i)));
        return l;
    };
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, c));
    // The thresholds follow the peak inside the limit: a peak of 0.3 gives 0.0105 and 0.0036. The
    // fixed floors keep digital silence from passing, since with a peak of 0 every frame would
    // otherwise reach a threshold of 0.
    const float onsetThreshold = std::max (0.035f * peak, 1.0e-4f);
    const float endThreshold = std::max (0.012f * peak, 2.5e-5f);
    // At 48 kHz the level must hold for 144 frames at the onset and 480 at the end; one frame
    // below the threshold restarts the count.
    const int onsetHold = std::max ((int) std::lround (0.003 * rate), 8);
    const int endHold = std::max ((int) std::lround (0.01 * rate), 20);

    int onset = 0;
    for (int i = 0, run = 0; i < c; ++i)
        if ((run = level (i) >= onsetThreshold ? run + 1 : 0) >= onsetHold)
        {
            onset = i - onsetHold + 1;
            break;
        }
    // Scanned backwards, so the run's first counted frame, i + endHold - 1, is the last loud one.
    // Without a long enough run the defaults 0 and c - 1 stand.
    int end = c - 1;
    for (int i = c - 1, run = 0; i >= 0; --i)
        if ((run = level (i) >= endThreshold ? run + 1 : 0) >= endHold)
        {
            end = i + endHold - 1;
            break;
        }
    const int first = std::max (std::min (onset - (int) std::lround (0.005 * rate), c - 2), 0);
    // The floor of first + 2 is applied last and wins over the cap at c - 1: with c = 2 the answer
    // is { 0, 2 }.
    const int last = std::max (std::min (end + (int) std::lround (0.03 * rate), c - 1), first + 2);
    return { first, last };
}

// Gives expected or tested values, depending on whether a memo is alive during the call.
std::vector<Range> measuredWithout (const juce::AudioBuffer<float>& audio, double rate)
{
    std::vector<Range> ranges;
    for (const int limit : limitsFor (audio.getNumSamples()))
        ranges.push_back (findAudibleRange (audio, limit, rate));
    return ranges;
}
} // namespace

// The memo only saves work: every answer equals a fresh measurement, in any
// order, repeated, and for other rates.
TEST (AudibleRangeMemo, AnswersEqualFreshMeasurements)
{
    const auto note = makeDecayingTone (2093.0, 48000.0, 1.5, 2, 0.4);
    const auto quiet = makeLevels ({ { 3000, 0.0f }, { 20000, 0.2f }, { 9000, 0.001f } }, 2);

    for (const auto* audio : { &note, &quiet })
    {
        const auto expected48 = measuredWithout (*audio, 48000.0);
        const auto expected44 = measuredWithout (*audio, 44100.0);

        const AudibleRangeMemo memo (*audio);
        // The second pass repeats questions the memo has already met, with the other rate asked in
        // between.
        for (int pass = 0; pass < 2; ++pass)
        {
            SCOPED_TRACE (pass);
            EXPECT_EQ (measuredWithout (*audio, 48000.0), expected48);
            EXPECT_EQ (measuredWithout (*audio, 44100.0), expected44);
        }
    }
}

// Another buffer, a nested memo and a buffer reallocated while the memo lives
// are all measured for what they hold now.
TEST (AudibleRangeMemo, OtherOrChangedBuffersAreMeasuredAfresh)
{
    auto first = makeLevels ({ { 4000, 0.0f }, { 20000, 0.3f }, { 8000, 0.0f } }, 2);
    const auto second = makeLevels ({ { 12000, 0.0f }, { 6000, 0.3f } }, 2);
    const auto firstRange = findAudibleRange (first, 0, 48000.0);
    const auto secondRange = findAudibleRange (second, 0, 48000.0);
    // With equal ranges, an answer taken from the wrong buffer would go unnoticed.
    ASSERT_NE (firstRange, secondRange);

    {
        const AudibleRangeMemo outer (first);
        EXPECT_EQ (findAudibleRange (first, 0, 48000.0), firstRange);
        EXPECT_EQ (findAudibleRange (second, 0, 48000.0), secondRange);
        {
            const AudibleRangeMemo inner (second);
            EXPECT_EQ (findAudibleRange (second, 0, 48000.0), secondRange);
            EXPECT_EQ (findAudibleRange (first, 0, 48000.0), firstRange);
        }
        EXPECT_EQ (findAudibleRange (first, 0, 48000.0), firstRange);

        // The buffer object stays the same while its contents and length change, so its address
        // alone cannot identify what was measured.
        first = makeLevels ({ { 1000, 0.0f }, { 40000, 0.3f } }, 2);
        // The onset at 1000 less 5 ms (240 frames) gives 760; the end is already the last frame,
        // so its 30 ms tail is cut off.
        EXPECT_EQ (findAudibleRange (first, 0, 48000.0), std::make_pair (760, 40999));
    }
    EXPECT_EQ (findAudibleRange (first, 0, 48000.0), std::make_pair (760, 40999));
}

// The block-wise scans find the frames the frame-by-frame scan finds: notes
// whose zero crossings break runs, onsets and ends on block edges, one loud
// channel among quiet ones, NaN and infinite samples, cut limits.
TEST (AudibleRangeScan, EqualsTheFrameByFrameScan)
{
    juce::Random random (41);
    std::vector<std::pair<const char*, juce::AudioBuffer<float>>> signals;
    for (const double frequency : { 27.5, 440.0, 4186.0, 11000.0 })
        signals.emplace_back ("decaying note", makeDecayingTone (frequency, 48000.0, 1.3, 2, 0.3));
    // With the limit of 4097 a single loud frame, 4096, remains; it meets neither hold, so the
    // reference scan returns { 0, 4096 }.
    signals.emplace_back ("onset on a block edge", makeLevels ({ { 4096, 0.0f }, { 8192, 0.3f }, { 4097, 0.0f } }, 2));
    signals.emplace_back ("onset run across a block edge", makeLevels ({ { 4000, 0.0f }, { 9000, 0.3f } }, 2));
    signals.emplace_back ("end one frame past a block", makeLevels ({ { 100, 0.0f }, { 8093, 0.3f }, { 3, 0.0f } }, 1));
    // 143 and 479 are one short of the 48 kHz holds. The onset there falls on the second burst, at
    // frame 2144, so the range starts at 1904.
    signals.emplace_back ("runs just short of the holds", makeLevels ({ { 2000, 0.0f }, { 143, 0.5f }, { 1, 0.0f }, { 479, 0.5f }, { 1, 0.0f }, { 20000, 0.5f }, { 479, 0.5f }, { 1, 0.0f }, { 479, 0.5f } }, 1));
    auto oneLoudChannel = makeLevels ({ { 9000, 0.001f } }, 3);
    // Frames 3000 to 6999 of channel 2 rise to 0.3, while the 0.001 elsewhere stays below both
    // thresholds.
    oneLoudChannel.applyGain (2, 3000, 4000, 300.0f);
    signals.emplace_back ("one loud channel of three", std::move (oneLoudChannel));
    auto noisy = makeLevels ({ { 30000, 0.0f } }, 2);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 30000; ++i)
            noisy.setSample (ch, i, random.nextFloat() < 0.97f ? 0.4f * (random.nextFloat() - 0.5f) : 0.0f);
    signals.emplace_back ("sparse noise", std::move (noisy));
    auto odd = makeDecayingTone (880.0, 44100.0, 0.5, 2, 0.2);
    odd.setSample (0, 700, std::numeric_limits<float>::quiet_NaN());
    odd.setSample (1, 5000, std::numeric_limits<float>::quiet_NaN());
    odd.setSample (1, 12000, std::numeric_limits<float>::infinity());
    signals.emplace_back ("NaN and infinite samples", std::move (odd));

    for (const auto& [name, audio] : signals)
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
            for (const int limit : { 0, audio.getNumSamples() - 1, 4097, 6000 })
            {
                SCOPED_TRACE (std::string (name) + " at " + std::to_string (rate) + ", limit " + std::to_string (limit));
                EXPECT_EQ (findAudibleRange (audio, limit, rate), audibleRangeFrameByFrame (audio, limit, rate));
            }
}
