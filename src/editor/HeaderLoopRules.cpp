/*
 * Works out crossfade lengths, moves loop points, and places a first loop by fixed proportions
 * when a sample has none. The functions keep no state of their own: they calculate on frame
 * numbers or write straight into the SampleModel they are given. giveFirstLoop picks four points
 * a, b, c and d, fits them to the sustain limit and the file length, then puts the start between a
 * and b and the end at or after c. The sample's loop bounds and mode flags are assigned together
 * at the end of that path.
 */
#include "editor/HeaderLoopRules.h"

#include "jobs/LoopFindingFunctions.h"

#include <algorithm>
#include <cmath>

namespace
{
// Halves round away from zero, as the loop rules are written.
int roundAway (double x)
{
    return (int) std::lround (x);
}

juce::int64 loopLengthAtLeastOne (juce::int64 loopStart, juce::int64 loopEnd)
{
    return std::max<juce::int64> (1, loopEnd - loopStart);
}
} // namespace

int globalCrossfadeFrames (juce::int64 loopStart, juce::int64 loopEnd, double percent)
{
    const double f = percent < 0.0 ? 0.0 : std::min (percent, 50.0) / 100.0;
    const auto L = loopLengthAtLeastOne (loopStart, loopEnd);
    const auto x = std::llround ((double) L * f);
    // Rounding can overshoot the half: 1001 frames at 50 percent give 500.5, which rounds to 501,
    // and the limit brings it back to 500. A one-frame loop gets 0.
    return x < 0 ? 0 : (int) std::min<juce::int64> (x, L / 2);
}

int crossfadeSquareLawFrames (juce::int64 loopStart, juce::int64 loopEnd, double value)
{
    const double f = value < 0.0 ? 0.0 : std::min (value, 100.0) / 100.0;
    const auto L = loopEnd - loopStart < 2 ? (juce::int64) 1 : loopEnd - loopStart;
    // Squaring f gives fine control at the low end: on a 1000-frame loop, value 50 gives 125
    // frames and value 100 gives 500.
    const auto x = std::llround ((double) L * f * f * 50.0 / 100.0);
    return (int) std::clamp<juce::int64> (x, 0, L / 2);
}

bool nudgeLoopPoints (SampleModel& s, int startDelta, int endDelta)
{
    const juce::int64 x = std::max (s.crossfadeSamples, 0);
    if (startDelta != 0)
    {
        const auto moved = s.loopStart + startDelta;
        // The start must stay crossfade plus one frame before the end. With loop 100 to 200,
        // crossfade 20 and delta +90, the start stops at 179, not 190.
        const auto upper = std::max<juce::int64> (s.loopEnd - x - 1, 0);
        s.loopStart = moved < 0 ? 0 : std::min (moved, upper);
    }
    if (endDelta != 0)
    {
        // Uses the start as just moved above, so one call with both deltas still keeps the gap.
        const auto lower = s.loopStart + x + 1;
        const auto upper = std::max<juce::int64> (s.length - 1, lower);
        const auto moved = s.loopEnd + endDelta;
        s.loopEnd = moved < lower ? lower : std::min (moved, upper);
    }
    return startDelta != 0 || endDelta != 0;
}

bool hasPlayableLoop (const SampleModel& s)
{
    return s.hasExistingLoop && s.loopStart < s.loopEnd;
}

bool giveFirstLoop (SampleModel& s, const FirstLoopChoice& choice)
{
    // A set-wide change never touches a locked sample's loop.
    if (s.loopResultLocked)
        return false;
    const auto& audio = s.audio.read();
    const int F = audio.getNumSamples();
    // An existing loop of two or more frames is kept; a one-frame loop is replaced.
    if (F < 8 || (s.hasExistingLoop && s.loopEnd > s.loopStart + 1))
        return false;

    // Frame count up to and including the sustain point, or -1 for no limit. A sustain of 999 in a
    // longer file gives 1000.
    const int S = (s.autosampleLockedOutputSamples == 0 && s.autosampleSustainSamples > 0)
                      ? std::min (s.autosampleSustainSamples + 1, F)
                      : -1;

    int a = 0, b = 0, c = 0, d = 0;
    if (choice.expertMode)
    {
        findSustainRegion (audio, a, b, c, d, S, s.sampleRate);
    }
    else
    {
        int N = S > 0 ? std::min (S, F) : F;
        if (N < 3)
            N = 2;
        const auto [first, last] = findAudibleRange (audio, S, s.sampleRate);
        const int s0 = std::max (0, std::min (first, N - 2));
        const int e0 = std::max (std::min (last, N - 1), s0 + 2);
        int w = e0 - s0;
        if (w < 9)
            w = 8;
        // Places the points at 35, 50, 75 and 90 percent of the audible range. A range of 100 to
        // 1100 gives 450, 600, 850 and 1000. The limits keep c at least two frames after b when
        // the range is tiny.
        a = std::max (s0, std::min (s0 + roundAway (0.35 * w), e0 - 2));
        b = std::max (a, std::min (s0 + roundAway (0.5 * w), e0 - 2));
        c = std::max (b + 2, std::min (s0 + roundAway (0.75 * w), e0 - 1));
        d = std::max (c, std::min (s0 + roundAway (0.9 * w), e0 - 1));
    }

    if (s.autosampleSustainSamples > 0)
    {
        const int m = std::min (F - 1, s.autosampleSustainSamples);
        // Pulls the points back to the sustain point, from d down to a, since each limit depends
        // on the one before. A sustain of 500 turns 450, 600, 850, 1000 into 450, 498, 500, 500.
        d = std::min (m, d);
        c = std::min (c, d);
        const int oldB = b;
        b = std::min (std::max (d - 2, a), b);
        if (oldB < a)
            a = b;
    }

    if (F >= 800)
    {
        int n = F;
        if (s.autosampleLockedOutputSamples > 0 && s.autosampleSustainSamples >= 799)
            n = std::min (F, s.autosampleSustainSamples + 1);
        applyHelixEasyRange (&s, &audio, n, a, b, c, s.sampleRate, d);
    }

    int start = 0, end = 0;
    if (choice.algorithm == 0)
    {
        int w = d - a;
        if (w < 9)
            w = 8;
        // With points 450, 600, 850, 1000 the width is 550, so the start is held at b, 600, and
        // the end lands on 945.
        start = std::max (a, std::min (a + roundAway (0.4 * w), b));
        end = std::max ({ start + 2, c, std::min (a + roundAway (0.9 * w), d) });
        if (F >= 800)
        {
            const int L = std::max (0, std::min (roundAway (0.4 * F), F - 3));
            const int E = std::min ((int) std::floor (0.9 * F), F - 1);
            const int s2 = std::max (L, start);
            const int e2 = std::min (std::max (L + 8, E), end);
            // Narrows the loop to 40 to 90 percent of the whole file, but only if more than 16
            // frames remain. In 2000 frames, 600 to 945 becomes 800 to 945.
            if (e2 > s2 + 16)
            {
                start = s2;
                end = e2;
            }
        }
    }
    else
    {
        // Start at 30 percent of a to b, end at 80 percent of c to d: the same points give 495 and
        // 970.
        start = std::max (a, std::min (roundAway (a + 0.3 * (b - a)), b));
        end = std::max ({ start + 2, c, std::min (roundAway (c + 0.8 * (d - c)), d) });
    }

    if (end <= start + 1)
        return false;

    s.loopStart = start;
    s.loopEnd = end;
    s.hasExistingLoop = true;
    s.crossfadeSamples = 0;
    s.fluxMode = choice.algorithm == 0;
    s.helixLastActionLoopStart = start;
    s.helixLastActionLoopEnd = end;
    if (choice.algorithm == 0)
    {
        s.helixMode = false;
        s.helixManualPending = false;
    }
    else if (choice.algorithm == 2 && choice.expertMode)
    {
        // Expert Helix leaves helixMode off and marks the sample as pending; only the non-expert
        // choice below turns it on.
        s.helixMode = false;
        s.helixManualPending = true;
        s.helixAssistPercent = choice.helixAssistPercent;
        s.helixBlendPreset = choice.helixBlendPreset;
        s.crossfadeCurve = "linear";
    }
    else
    {
        s.helixManualPending = false;
        s.helixMode = choice.algorithm == 2;
    }
    return true;
}

bool sameLoopSettings (const SampleModel& a, const SampleModel& b)
{
    // A loop field that a control writes but this list lacks would make a real change look like
    // none.
    return a.loopStart == b.loopStart && a.loopEnd == b.loopEnd && a.hasExistingLoop == b.hasExistingLoop
        && a.crossfadeSamples == b.crossfadeSamples && a.crossfadeCurve == b.crossfadeCurve
        && a.fluxMode == b.fluxMode && a.helixMode == b.helixMode && a.helixManualPending == b.helixManualPending
        && a.helixAssistPercent == b.helixAssistPercent && a.helixBlendPreset == b.helixBlendPreset
        && a.helixLastActionLoopStart == b.helixLastActionLoopStart
        && a.helixLastActionLoopEnd == b.helixLastActionLoopEnd && a.loopBoundsAuthority == b.loopBoundsAuthority
        && a.oneShot == b.oneShot;
}
