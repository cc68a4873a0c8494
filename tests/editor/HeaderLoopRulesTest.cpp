// The arithmetic behind the Loop Detection row: global crossfade, the
// crossfade square law, nudge limits and the first loop of Loop mode.
#include "editor/HeaderLoopRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Builds a mono note without setting a loop: silence, then a sine with an offset of 0.3, then
// silence again. A negative audibleFrames means sound up to the end and 0 means none at all.
// silentHead plus audibleFrames must not exceed frames, because the samples are written by index.
SampleModel noteOf (int frames, int silentHead = 0, int audibleFrames = -1)
{
    SampleModel s;
    s.sampleRate = 48000.0;
    s.numberOfChannels = 1;
    s.length = frames;
    s.audio.setSize (1, frames);
    s.audio.clear();
    // noteOf (100, 0, 0) gives end = 0, so the loop below never runs and the note stays silent.
    const int end = audibleFrames < 0 ? frames : silentHead + audibleFrames;
    for (int i = silentHead; i < end; ++i)
        s.audio.setSample (0, i, 0.5f * std::sin ((float) i * 0.7f) + 0.3f);
    return s;
}
} // namespace

TEST (HeaderLoopRules, GlobalCrossfadeIsAShareOfEachLoopAtMostHalf)
{
    struct Case
    {
        juce::int64 start, end;
        double percent;
        int expected;
    };
    // The share is percent of L = end - start, and the limit is L / 2 in whole frames. For 0..1000
    // at 20 % that is 200. For 0..1001 at 50 % the share is 500.5, which the limit holds at 500.
    const Case cases[] = {
        { 0, 5, 50.0, 2 },      // round (2.5) = 3, limited to 5 / 2
        { 10, 11, 50.0, 0 },    // L = 1
        { 10, 10, 50.0, 0 },    // no loop: L = 1
        { 0, 1000, 20.0, 200 },
        { 0, 1000, 80.0, 500 }, // above 50 % counts as 50 %
        { 0, 1000, -3.0, 0 },
        { 0, 1001, 50.0, 500 }, // floor (L / 2)
    };
    for (const auto& c : cases)
        EXPECT_EQ (globalCrossfadeFrames (c.start, c.end, c.percent), c.expected) << c.start << ".." << c.end << " " << c.percent;
}

TEST (HeaderLoopRules, CrossfadeSliderFollowsASquareLaw)
{
    // The result is L * (percent / 100)^2 * 0.5. Here 1001 * 1 * 0.5 = 500.5 becomes 500, and a
    // one-frame loop in the next line gets 0. Percentages above 100 count as 100.
    EXPECT_EQ (crossfadeSquareLawFrames (0, 1001, 100.0), 500);
    EXPECT_EQ (crossfadeSquareLawFrames (0, 1, 100.0), 0);
    EXPECT_EQ (crossfadeSquareLawFrames (0, 1000, 63.0), 198); // about a fifth: 1000 * 0.3969 * 0.5
    EXPECT_EQ (crossfadeSquareLawFrames (0, 1000, 0.0), 0);
    EXPECT_EQ (crossfadeSquareLawFrames (0, 1000, 150.0), 500);
}

TEST (HeaderLoopRules, NudgesStopAtTheCrossfadeAndTheAudio)
{
    using Span = std::pair<juce::int64, juce::int64>;
    // Builds the expected pair with the 64-bit type of the loop points. The function call also
    // keeps the comma inside parentheses, where the EXPECT macro does not split on it.
    const auto span = [] (juce::int64 a, juce::int64 b) { return Span { a, b }; };
    SampleModel s;
    s.length = 1000;
    s.loopStart = 100;
    s.loopEnd = 200;
    s.crossfadeSamples = 10;

    // Places the loop at start..end on a copy, nudges it and returns where it ended up. Crossfade
    // 10 and length 1000 are the same for every call, and s itself is left alone.
    auto moved = [&] (int startDelta, int endDelta, juce::int64 start, juce::int64 end)
    {
        auto copy = s;
        copy.loopStart = start;
        copy.loopEnd = end;
        nudgeLoopPoints (copy, startDelta, endDelta);
        return std::make_pair (copy.loopStart, copy.loopEnd);
    };
    // 186 + 5 = 191 would leave too little room before the end, so the start stops at 200 - 10 - 1
    // = 189.
    EXPECT_EQ (moved (5, 0, 186, 200), span (189, 200)); // end - xfade - 1
    // 113 - 5 = 108 is raised to 100 + 10 + 1 = 111.
    EXPECT_EQ (moved (0, -5, 100, 113), span (100, 111)); // start + xfade + 1
    EXPECT_EQ (moved (0, 5, 100, 997), span (100, 999));  // length - 1
    // 3 - 5 would be negative, so the start stops at the first frame.
    EXPECT_EQ (moved (-5, 0, 3, 200), span (0, 200));
    EXPECT_EQ (moved (1, 1, 100, 200), span (101, 201));
    // With no movement asked for, the function reports false.
    EXPECT_FALSE (nudgeLoopPoints (s, 0, 0));
}

TEST (HeaderLoopRules, FirstLoopSkipsLockedShortAndLoopedSamples)
{
    // The fields are the algorithm, a mode flag, the Helix percentage and the blend preset, in the
    // order the flags test below uses them.
    const FirstLoopChoice xray { 1, false, 100, 3 };

    // Locked without a loop: it stays without one.
    auto locked = noteOf (2000);
    locked.loopResultLocked = true;
    EXPECT_FALSE (giveFirstLoop (locked, xray));
    EXPECT_FALSE (locked.hasExistingLoop);
    EXPECT_EQ (locked.loopEnd, 0);

    // Seven frames are too few to be given a loop, even with sound in all of them.
    auto tiny = noteOf (7);
    EXPECT_FALSE (giveFirstLoop (tiny, xray));
    EXPECT_FALSE (tiny.hasExistingLoop);

    auto looped = noteOf (2000);
    looped.hasExistingLoop = true;
    looped.loopStart = 100;
    // Two frames is the shortest loop that counts as existing and is kept; the next case is one
    // frame shorter and gets replaced.
    looped.loopEnd = 102;
    EXPECT_FALSE (giveFirstLoop (looped, xray));
    EXPECT_EQ (looped.loopEnd, 102);

    // A one-frame loop is no loop yet.
    auto oneFrame = noteOf (2000);
    oneFrame.hasExistingLoop = true;
    oneFrame.loopStart = 100;
    oneFrame.loopEnd = 101;
    EXPECT_TRUE (giveFirstLoop (oneFrame, xray));
    EXPECT_GT (oneFrame.loopEnd, oneFrame.loopStart + 1);
}

TEST (HeaderLoopRules, FirstLoopFlagsFollowTheAlgorithmAndMode)
{
    struct Case
    {
        FirstLoopChoice choice;
        bool flux, helix, pending;
        juce::String curve;
    };
    // The mode flag matters for algorithm 2: true leaves the sample pending with a linear curve,
    // false switches helixMode on at once and keeps the curve.
    const Case cases[] = {
        { { 0, true, 70, 2 }, true, false, false, "equal" },
        { { 1, true, 70, 2 }, false, false, false, "equal" },
        { { 2, true, 70, 2 }, false, false, true, "linear" },
        { { 2, false, 70, 2 }, false, true, false, "equal" },
    };
    for (const auto& c : cases)
    {
        auto s = noteOf (4000);
        s.crossfadeCurve = "equal";
        // A value other than zero, so that the reset to 0 by the first loop is visible.
        s.crossfadeSamples = 33;
        ASSERT_TRUE (giveFirstLoop (s, c.choice));
        EXPECT_TRUE (s.hasExistingLoop);
        EXPECT_EQ (s.crossfadeSamples, 0);
        EXPECT_EQ (s.fluxMode, c.flux);
        EXPECT_EQ (s.helixMode, c.helix);
        EXPECT_EQ (s.helixManualPending, c.pending);
        EXPECT_EQ (s.crossfadeCurve, c.curve);
        // The new bounds are also stored as those of the last Helix action, whichever algorithm
        // was chosen.
        EXPECT_EQ (s.helixLastActionLoopStart, s.loopStart);
        EXPECT_EQ (s.helixLastActionLoopEnd, s.loopEnd);
        if (c.pending)
        {
            EXPECT_EQ (s.helixAssistPercent, 70);
            EXPECT_EQ (s.helixBlendPreset, 2);
        }
    }
}

TEST (HeaderLoopRules, FluxPrefersTheSecondCandidateOnLongerNotes)
{
    // F = 1000: the second candidate spans 400..900, cut to the first loop.
    auto s = noteOf (1000);
    ASSERT_TRUE (giveFirstLoop (s, { 0, true, 100, 3 }));
    EXPECT_GE (s.loopStart, 400);
    EXPECT_LE (s.loopEnd, 900);
    // After the cut to the second candidate the loop still has to be longer than 16 frames.
    EXPECT_GT (s.loopEnd, s.loopStart + 16);
}

TEST (HeaderLoopRules, EasyModeWidensAShortAudibleRangeToEight)
{
    // A sustain of 5 frames leaves an audible range 0..5; read as 8 frames
    // wide it starts the loop at 3 (at its true width 5 it would start at 2).
    auto s = noteOf (100, 0, 0);
    // The note is silent throughout, so the range can come only from this sustain length.
    s.autosampleSustainSamples = 5;
    ASSERT_TRUE (giveFirstLoop (s, { 1, false, 100, 3 }));
    EXPECT_EQ (s.loopStart, 3);
    // The widening moves the start but not the end: the loop closes at 5, where the sustain ends,
    // and is 2 frames long.
    EXPECT_EQ (s.loopEnd, 5);
}
