#include "JobsTestSupport.h"

#include <gtest/gtest.h>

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

        first = makeLevels ({ { 1000, 0.0f }, { 40000, 0.3f } }, 2);
        EXPECT_EQ (findAudibleRange (first, 0, 48000.0), std::make_pair (760, 40999));
    }
    EXPECT_EQ (findAudibleRange (first, 0, 48000.0), std::make_pair (760, 40999));
}
