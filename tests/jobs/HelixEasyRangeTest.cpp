// The Helix easy range: its settings, the window narrowing, and the corrections
// that keep a finder-authored loop inside it.
#include "JobsTestSupport.h"

#include <random>

using namespace jobs_test;

namespace
{
using HelixEasyRangeSettings = EasyRangeSettings;

// A sample of n frames at rate 0: its region is the whole length.
SampleModel plainSample (int n)
{
    // Rate 0 keeps the audible region out of play, so the expected frames follow from the length
    // or the sustain point alone.
    return makeSample (makeLevels ({ { n, 0.5f } }), 0.0);
}

// Takes the windows by value and returns them after the call has changed them in place, so a case
// can be compared in one expression. Note the argument order: the rate sits between endLow and
// endHigh.
LoopWindows applied (const SampleModel* s, const juce::AudioBuffer<float>* audio, int limit, LoopWindows w, double rate)
{
    applyHelixEasyRange (s, audio, limit, w.startLow, w.startHigh, w.endLow, rate, w.endHigh);
    return w;
}

LoopWindows mapped (const SampleModel* s, int n, LoopWindows w)
{
    mapHelixEasyRangeToSample (s, n, w.startLow, w.startHigh, w.endLow, w.endHigh);
    return w;
}
} // namespace

TEST_F (HelixEasyRangeSettings, ReadsClampedPercents)
{
    struct Case
    {
        const char* name;
        juce::var start, end;
        double expectedStart, expectedEnd;
    };
    // The start is held within 30 to 65. The expected ends fit a gap of 30 points above the
    // clamped start and a ceiling of 95: 40 gives at least 70, and 65 leaves 95 as the only end.
    // An empty var stands for a setting that is absent.
    const Case cases[] = {
        { "defaults", {}, {}, 40.0, 85.0 },
        { "start 20 becomes 30", 20, {}, 30.0, 85.0 },
        { "end 50 with start 40 becomes 70", 40, 50, 40.0, 70.0 },
        { "end 99 becomes 95", {}, 99, 40.0, 95.0 },
        { "start 70 becomes 65, end raised to 95", 70, 80, 65.0, 95.0 },
        { "fractions kept", 42.5, 77.25, 42.5, 77.25 },
        { "text that is no number reads as 0", "abc", {}, 30.0, 85.0 },
    };
    for (const auto& c : cases)
    {
        // Resets the settings between cases, because the fixture itself does so only between
        // tests.
        TearDown();
        setPercents (c.start, c.end);
        // -1 lies outside both ranges, so an output that was not written would fail the
        // comparison.
        double start = -1.0, end = -1.0;
        readHelixEasyRangePercents (start, end);
        EXPECT_DOUBLE_EQ (start, c.expectedStart) << c.name;
        EXPECT_DOUBLE_EQ (end, c.expectedEnd) << c.name;
    }
}

TEST_F (HelixEasyRangeSettings, NarrowsWindowsTowardsTheEasyRange)
{
    const auto sustained = [] (int sustain)
    {
        auto s = plainSample (10000);
        s.autosampleSustainSamples = sustain;
        return s;
    };
    // A sustain end of 50 is under the 64 frames a region needs. The length is cut to 1000 to
    // match the limit this case passes.
    const auto shortSustain = [&]
    {
        auto s = sustained (50);
        s.length = 1000;
        return s;
    }();
    // The cases store pointers, so these samples and the block need names that outlive the table.
    const auto sustain5000 = sustained (5000);
    const auto block = makeLevels ({ { 10000, 0.0f }, { 20000, 0.5f }, { 10000, 0.0f } });

    struct Case
    {
        const char* name;
        const SampleModel* sample;
        const juce::AudioBuffer<float>* audio;
        int limit;
        LoopWindows in;
        LoopWindows expected;
    };
    // Targets are 40 % to 52 % of the region for the start and 85 % onwards for the end. In the
    // sustain case the start may not pass 2600, which is below the incoming 3500, so that window
    // collapses onto 2600. The short region uses 0.28 and 0.88 of the limit. The audible region
    // opens 240 frames before the block and closes 1440 after its last frame: 9760 + 0.85 x 21679
    // gives 28187.
    const Case cases[] = {
        // region 0..9999: start 4000..5199, end from 8499
        { "whole length", nullptr, nullptr, 10000, { 3500, 5000, 7500, 9000 }, { 4000, 5000, 8499, 9000 } },
        // the end window closes at 8499: it reopens up to the region end
        { "end window reopened", nullptr, nullptr, 10000, { 3500, 5000, 7500, 8000 }, { 4000, 5000, 8499, 9999 } },
        // sustain region 0..5000
        { "sustain region", &sustain5000, nullptr, 10000, { 3500, 5000, 7500, 9000 }, { 2600, 2600, 4250, 5000 } },
        // a region under 64 frames: fixed fractions of the limit
        { "short region", &shortSustain, nullptr, 1000, { 100, 200, 300, 400 }, { 280, 280, 880, 999 } },
        // audible region 9760..31439 of the block
        { "audible region", nullptr, &block, 40000, { 17348, 20600, 26019, 29271 }, { 18432, 20600, 28187, 29271 } },
        { "limit below 800 changes nothing", nullptr, nullptr, 799, { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
        { "limit below 4 changes nothing", nullptr, nullptr, 3, { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (applied (c.sample, c.audio, c.limit, c.in, 48000.0), c.expected) << c.name;

    // The rate gates the audible region: at 1000 Hz the block counts as a whole length.
    EXPECT_EQ (applied (nullptr, &block, 10000, { 3500, 5000, 7500, 9000 }, 1000.0), (LoopWindows { 4000, 5000, 8499, 9000 }));

    // Other settings move the targets: start 30 %, end 95 %.
    setPercents (30, 95);
    // The start may now run from 30 % to 42 %, so 3500 stays and 5000 comes down to 4199. The end
    // window would begin at 9499, beyond its old close at 9000, and reopens to 9999.
    EXPECT_EQ (applied (nullptr, nullptr, 10000, { 3500, 5000, 7500, 9000 }, 48000.0), (LoopWindows { 3500, 4199, 9499, 9999 }));
}

TEST_F (HelixEasyRangeSettings, MapsTheEasyRangeOntoTheSample)
{
    auto s = plainSample (20000);
    s.autosampleSustainSamples = 10000;
    // Recognisable values: unlike the narrowing above, the mapping ignores the incoming windows
    // and overwrites them, so anything still 1 to 4 was not written.
    const LoopWindows untouched { 1, 2, 3, 4 };

    // region 0..10000: 40 %, 58 %, 75 %, 85 %
    EXPECT_EQ (mapped (&s, 20000, untouched), (LoopWindows { 4000, 5800, 7500, 8500 }));
    EXPECT_EQ (mapped (&s, 799, untouched), untouched);
    EXPECT_EQ (mapped (nullptr, 20000, untouched), untouched);

    // One frame below the smallest sustain region. The mapping then gives up, where the narrowing
    // falls back to fixed fractions.
    s.autosampleSustainSamples = 63;
    EXPECT_EQ (mapped (&s, 20000, untouched), untouched);

    // No sustain point, rate 0: the whole length 0..19999.
    s.autosampleSustainSamples = 0;
    EXPECT_EQ (mapped (&s, 20000, untouched), (LoopWindows { 8000, 11599, 14999, 16999 }));

    // With the end at 70 % the end window closes there.
    setPercents (40, 50);
    s.autosampleSustainSamples = 10000;
    // The end window spans the ten points below the end setting. 50 reads as 70, which gives 60 %
    // to 70 %, while the start window keeps its 40 % to 58 %.
    EXPECT_EQ (mapped (&s, 20000, untouched), (LoopWindows { 4000, 5800, 6000, 7000 }));
}

TEST_F (HelixEasyRangeSettings, ClampPullsLateStartsBackOnly)
{
    // Whole region 0..9999, start 40 %: limit = floor(9999 x 0.52) = 5199.
    struct Case
    {
        const char* name;
        juce::int64 start, end;
        int authority;
        juce::int64 expectedStart, expectedEnd;
    };
    // Only the start moves, so a late loop gets longer: 6000..6100 grows from 100 to 901 frames.
    // Authority 1 marks a user loop, which stays put, as does a loop without length.
    const Case cases[] = {
        { "start before the limit", 3000, 8000, 0, 3000, 8000 },
        { "start at the limit", 5199, 8000, 0, 5199, 8000 },
        { "late start", 6000, 9000, 0, 5199, 9000 },
        { "short late loop keeps its end", 6000, 6100, 0, 5199, 6100 },
        { "user loop", 6000, 9000, 1, 6000, 9000 },
        { "empty loop", 6000, 6000, 0, 6000, 6000 },
    };
    for (const auto& c : cases)
    {
        auto s = withLoop (plainSample (10000), c.start, c.end, c.authority);
        clampLoopToHelixEasyWindow (s, 10000);
        EXPECT_EQ (s.loopStart, c.expectedStart) << c.name;
        EXPECT_EQ (s.loopEnd, c.expectedEnd) << c.name;
    }

    // Sustain region 0..5000: limit 2600.
    auto sustained = withLoop (plainSample (10000), 4000, 4900);
    sustained.autosampleSustainSamples = 5000;
    clampLoopToHelixEasyWindow (sustained, 10000);
    EXPECT_EQ (sustained.loopStart, 2600);
    EXPECT_EQ (sustained.loopEnd, 4900);

    // No region to measure: a sustain end below 64, or a whole length below 800.
    auto tiny = withLoop (plainSample (10000), 40, 60);
    // 52 % of 63 is about 32, so a start of 40 would have been pulled back if this counted as a
    // region. The same holds for 700 in the 799-frame sample.
    tiny.autosampleSustainSamples = 63;
    clampLoopToHelixEasyWindow (tiny, 10000);
    EXPECT_EQ (tiny.loopStart, 40);
    auto shortSample = withLoop (plainSample (799), 700, 790);
    clampLoopToHelixEasyWindow (shortSample, 799);
    EXPECT_EQ (shortSample.loopStart, 700);

    // A start setting below 30 reads as 30: fraction 0.42, limit 4199.
    setPercents (20, {});
    // 9999 x 0.42 is 4199.58, and the limit is rounded down.
    auto low = withLoop (plainSample (10000), 6000, 9000);
    clampLoopToHelixEasyWindow (low, 10000);
    EXPECT_EQ (low.loopStart, 4199);
}

TEST_F (HelixEasyRangeSettings, ClampNeverMovesAStartLaterNorTouchesUserLoops)
{
    // A fixed seed repeats the same loops on every run with the same standard library, so a
    // failing case can be reproduced.
    std::mt19937 rng (7101);
    const auto audible = makeSample (makeLevels ({ { 3000, 0.0f }, { 30000, 0.4f }, { 7000, 0.0f } }), 48000.0);
    for (int i = 0; i < 300; ++i)
    {
        const int n = 40000;
        // Both bounds are included, so an end may equal n, one past the last frame.
        std::uniform_int_distribution<int> frame (0, n);
        int a = frame (rng), b = frame (rng);
        if (a > b)
            std::swap (a, b);
        // The cycles of 3, 2 and 5 share no factor, so 300 turns cover each combination of loop
        // owner, sample kind and sustain point ten times.
        const int authority = i % 3 == 0 ? 1 : 0;
        auto s = withLoop (i % 2 == 0 ? audible : plainSample (n), a, b, authority);
        if (i % 5 == 0)
            s.autosampleSustainSamples = frame (rng);
        clampLoopToHelixEasyWindow (s, n);
        EXPECT_LE (s.loopStart, a);
        // After the swap a >= b can only mean a == b, an empty loop, which must come back
        // unchanged.
        if (authority == 1 || a >= b)
        {
            EXPECT_EQ (s.loopStart, a);
            EXPECT_EQ (s.loopEnd, b);
        }
        else
        {
            // The limit may lie far before the loop, but pulling the start back must still leave a
            // loop with some length inside the sample.
            EXPECT_LT (s.loopStart, s.loopEnd);
            EXPECT_LE (s.loopEnd, n);
        }
    }
}

TEST_F (HelixEasyRangeSettings, ReferenceRangeMovesTheLoopIntoTheEasyRange)
{
    // Whole region 0..9999: range 4000..8499, minimum length 3499.
    struct Case
    {
        const char* name;
        juce::int64 start, end;
        juce::int64 expectedStart, expectedEnd;
    };
    // The minimum is 35 % of the region. Growth goes right first: 5000 + 3499 reaches 8499
    // exactly, while 7000 + 3499 would overshoot, so that loop ends at 8499 and starts at 5000.
    // The late loop slides left instead of being trimmed; its 4500 frames just exceed the range
    // and fill it.
    const Case cases[] = {
        { "early loop moves in and grows", 1000, 3000, 4000, 7499 },
        { "late end moves in", 5000, 9500, 4000, 8499 },
        { "short loop grows to the right", 5000, 6000, 5000, 8499 },
        { "no room on the right: grows to the left", 7000, 8000, 5000, 8499 },
        { "long enough loop inside stays", 4500, 8200, 4500, 8200 },
    };
    for (const auto& c : cases)
    {
        auto s = withLoop (plainSample (10000), c.start, c.end);
        // Longer than half of any expected loop, so the cap shows in every case, including the
        // loop that does not move: 3700 frames allow 1850.
        s.crossfadeSamples = 5000;
        mapHelixReferenceRange (s, 10000);
        EXPECT_EQ (s.loopStart, c.expectedStart) << c.name;
        EXPECT_EQ (s.loopEnd, c.expectedEnd) << c.name;
        EXPECT_EQ (s.crossfadeSamples, (int) std::min<juce::int64> (5000, (c.expectedEnd - c.expectedStart) / 2)) << c.name;
    }

    // A Helix loop keeps its crossfade.
    auto helix = withLoop (plainSample (10000), 1000, 3000);
    // With the flag set, the cap of half the loop length is skipped; otherwise 5000 would become
    // 1749 for the mapped loop 4000..7499.
    helix.helixMode = true;
    helix.crossfadeSamples = 5000;
    mapHelixReferenceRange (helix, 10000);
    EXPECT_EQ (helix.crossfadeSamples, 5000);

    // Left alone: user loops, no loop, short samples.
    auto user = withLoop (plainSample (10000), 1000, 3000, 1);
    mapHelixReferenceRange (user, 10000);
    EXPECT_EQ (user.loopStart, 1000);
    auto none = withLoop (plainSample (10000), 1000, 3000);
    // The bounds stay stored while the flag says there is no loop, so an unchanged start shows
    // that the flag decides.
    none.hasExistingLoop = false;
    mapHelixReferenceRange (none, 10000);
    EXPECT_EQ (none.loopStart, 1000);
    auto shortSample = withLoop (plainSample (799), 100, 300);
    mapHelixReferenceRange (shortSample, 799);
    EXPECT_EQ (shortSample.loopStart, 100);
}
