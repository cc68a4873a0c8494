/*
 * Checks where LoopEngine places a loop inside a search range, first through the fitting step
 * alone and then through findLoop. A table of FitCase rows drives fitLoopToSearchRange, while the
 * later tests run whole searches on one shared tone and compare the results. When an exact outcome
 * is needed, the reference comes from a second run, with findLoopXray or different options, rather
 * than from stored frame numbers. The last test uses a note of its own and checks how far a search
 * may move from a loop that is already set.
 */
#include "loop/LoopEngine.h"
#include "LoopTestSignals.h"

#include <gtest/gtest.h>

using namespace loop_test;

namespace
{
// The rows below fill this struct by position, so a new or moved field shifts the values of each
// row.
struct FitCase
{
    const char* name;
    // The test passes a and b as the bounds of the search range, and the next three values as the
    // loop before fitting.
    int a, b, start, end, crossfade;
    bool preferLong;
    int expectStart, expectEnd, expectCrossfade;
};

class FitLoopToSearchRange : public ::testing::TestWithParam<FitCase>
{
};

TEST_P (FitLoopToSearchRange, ReshapesTheLoopIntoTheRange)
{
    const auto& c = GetParam();
    LoopSearchResult r;
    r.loopStart = c.start;
    r.loopEnd = c.end;
    r.crossfadeSamples = c.crossfade;
    // The result is changed in place, so the three inputs must be set before this call and the
    // checks read the same object.
    LoopEngine::fitLoopToSearchRange (r, c.a, c.b, c.preferLong);
    EXPECT_EQ (r.loopStart, c.expectStart);
    EXPECT_EQ (r.loopEnd, c.expectEnd);
    EXPECT_EQ (r.crossfadeSamples, c.expectCrossfade);
}

// End targets are measured from the range start: OffsetRange gives 1000 + 0.88 x 10000 = 9800. The
// crossfade is cut to half the fitted loop, so 100 to 880 is 780 frames long and 900 becomes 390.
const FitCase fitCases[] = {
    { "EndRaisedTo88Percent", 0, 10000, 3000, 7000, 100, false, 3000, 8800, 100 },
    { "EndRaisedTo96PercentWhenLong", 0, 10000, 3000, 7000, 100, true, 3000, 9600, 100 },
    { "AcceptableLoopStays", 0, 10000, 4000, 9000, 100, false, 4000, 9000, 100 },
    { "AcceptableLoopReachesLateWhenLong", 0, 10000, 4000, 9000, 100, true, 4000, 9600, 100 },
    { "StartAtHalfAndLength45PercentStay", 0, 10000, 5000, 9500, 100, false, 5000, 9500, 100 },
    { "Range33EndsAtRangeEndFromItsStart", 0, 33, 5, 20, 4, false, 0, 33, 4 },
    { "Range32Untouched", 0, 32, 5, 20, 4, false, 5, 20, 4 },
    { "OffsetRange", 1000, 11000, 4000, 8000, 0, false, 4000, 9800, 0 },
    { "CrossfadeOnlyLowered", 0, 1000, 100, 200, 900, false, 100, 880, 390 },
    { "StartPastLatestStartRepaired", 0, 10000, 7000, 9900, 10, false, 5000, 9900, 10 },
};

// GoogleTest builds the test name from this string, so each row needs a unique name made of
// letters, digits or underscores, without spaces.
INSTANTIATE_TEST_SUITE_P (Cases, FitLoopToSearchRange, ::testing::ValuesIn (fitCases), [] (const auto& info) { return std::string (info.param.name); });

// A steady tone long enough for every search to run in full.
const juce::AudioBuffer<float>& tone()
{
    // Built on the first call and then reused, so searches that are compared with each other read
    // identical audio.
    static const auto buffer = makeNote (Wave::saw, noteFrequency (57), 48000.0, 1.0, 1, 1e9);
    return buffer;
}

LoopSearchResult search (const FindLoopOptions& options)
{
    // Each search starts from a new result, so nothing carries over from an earlier one into a
    // comparison.
    LoopSearchResult r;
    LoopEngine::findLoop (r, tone(), options, 48000.0);
    return r;
}

// Two results match on position and crossfade alone; other fields of the result are not compared.
bool sameLoop (const LoopSearchResult& a, const LoopSearchResult& b)
{
    return a.loopStart == b.loopStart && a.loopEnd == b.loopEnd && a.crossfadeSamples == b.crossfadeSamples;
}

TEST (LoopSearchRange, RangeCountsOnlyWhenItsEndExceedsItsStartByMoreThanTwo)
{
    FindLoopOptions options;
    options.algorithm = FindLoopOptions::Algorithm::XRay;
    const auto unclamped = search (options);

    options.searchStart = 20000;
    options.searchEnd = 20003;
    const auto clamped = search (options);
    EXPECT_GE (clamped.loopStart, 20000);
    // The latest start is 20001 because two frames must still fit before the range end of 20003.
    EXPECT_LE (clamped.loopStart, 20001);
    EXPECT_EQ (clamped.loopEnd, clamped.loopStart + 2 > 20003 ? clamped.loopStart + 2 : std::min (clamped.loopEnd, 20003));
    EXPECT_LE (clamped.loopEnd, 20003);
    EXPECT_LE (clamped.crossfadeSamples, (clamped.loopEnd - clamped.loopStart) / 2);

    options.searchEnd = 20002; // does not count: neither clamp nor fit
    options.fitToSearchRange = true;
    EXPECT_TRUE (sameLoop (search (options), unclamped));
}

TEST (LoopSearchRange, ClampRunsWithoutFitAndFitRespectsPresentLoop)
{
    FindLoopOptions options;
    options.algorithm = FindLoopOptions::Algorithm::XRay;
    options.searchStart = 10000;
    options.searchEnd = 30000;
    const auto clampedOnly = search (options);
    EXPECT_GE (clampedOnly.loopStart, 10000);
    EXPECT_LE (clampedOnly.loopEnd, 30000);
    EXPECT_LE (clampedOnly.crossfadeSamples, (clampedOnly.loopEnd - clampedOnly.loopStart) / 2);

    options.fitToSearchRange = true;
    const auto fitted = search (options);
    // With the range 10000 to 30000 this asks for an end of at least 27600, and the next line for
    // a length of at least 9000.
    EXPECT_GE (fitted.loopEnd, 10000 + (int) std::ceil (0.88 * 20000));
    EXPECT_GE (fitted.loopEnd - fitted.loopStart, (int) std::floor (0.45 * 20000));

    // A present loop of 3 frames counts as a loop: the fit does not run, and the
    // search's own loop (inside the range here) comes back unchanged.
    options.currentLoopStart = 15000;
    options.currentLoopEnd = 15003;
    LoopSearchResult raw;
    LoopEngine::findLoopXray (raw, tone(), options, 48000.0);
    // The raw loop must already lie within the range. Otherwise the clamp in findLoop would move
    // it and the comparison below would fail for a reason unrelated to the fit.
    ASSERT_GE (raw.loopStart, 10000);
    ASSERT_LE (raw.loopEnd, 30000);
    EXPECT_TRUE (sameLoop (search (options), raw));

    // One of 2 frames counts as absent, so the fit runs on the search's loop.
    options.currentLoopEnd = 15002;
    // The present loop is part of the options, so the reference is searched again after its end
    // has changed.
    LoopEngine::findLoopXray (raw, tone(), options, 48000.0);
    ASSERT_GE (raw.loopStart, 10000);
    ASSERT_LE (raw.loopEnd, 30000);
    auto expected = raw;
    LoopEngine::fitLoopToSearchRange (expected, 10000, 30000, false);
    EXPECT_TRUE (sameLoop (search (options), expected));
}

TEST (LoopSearchRange, UnknownAlgorithmRunsHelixWithoutFit)
{
    FindLoopOptions options;
    options.searchStart = 5000;
    options.searchEnd = 40000;
    options.algorithm = FindLoopOptions::Algorithm::Helix;
    const auto helix = search (options);
    options.fitToSearchRange = true;
    // Fitting is switched on for this run but was off for the Helix run, so equal loops show that
    // the fit was skipped as well as which search ran.
    options.algorithm = static_cast<FindLoopOptions::Algorithm> (3);
    EXPECT_TRUE (sameLoop (search (options), helix));
}
} // namespace

namespace
{
// Refinement around a present loop of 10000 frames at 44.1 kHz with the tightest
// window (fraction 0.04, tight): Flux searches starts within 260 frames and ends
// within 351 frames of it and keeps at least round(0.6 x 10000) frames; X-ray
// starts at most round(0.03 x 10000) frames below it.
TEST (LocalWindow, SearchesStayNearThePresentLoop)
{
    const auto note = makeNote (Wave::saw, noteFrequency (62), 44100.0, 3.0, 2);
    FindLoopOptions options;
    options.currentLoopStart = 40000;
    options.currentLoopEnd = 50000;
    options.localWindowFraction = 0.04f;
    options.tightLocalWindow = true;
    options.rootNote = 62;

    options.algorithm = FindLoopOptions::Algorithm::Flux;
    LoopSearchResult flux;
    LoopEngine::findLoop (flux, note, options, 44100.0);
    EXPECT_GE (flux.loopStart, 40000 - 260);
    EXPECT_LE (flux.loopEnd, 50000 + 351);
    EXPECT_GE (flux.loopEnd - flux.loopStart, 6000);

    options.algorithm = FindLoopOptions::Algorithm::XRay;
    LoopSearchResult xray;
    LoopEngine::findLoop (xray, note, options, 44100.0);
    EXPECT_GE (xray.loopStart, 40000 - 300);
    // The crossfade limit is a third of the loop here, against half in the range tests: a loop of
    // 9000 frames allows 3000.
    EXPECT_LE (xray.crossfadeSamples, (xray.loopEnd - xray.loopStart) / 3);
}
} // namespace
