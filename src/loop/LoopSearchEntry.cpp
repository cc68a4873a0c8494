/*
 * Runs one of three loop searches and bends the answer to the caller's limits. The order matters:
 * the result is clamped into the search range, then optionally stretched to fill it, and a Flux
 * loop is put back on whole periods last, because the stretch ignores them. The clamp to the
 * buffer ends every run, with or without a search range. The helpers change the one result record
 * in place and keep no state between calls.
 */
#include "loop/LoopEngine.h"

#include "loop/LoopMath.h"
#include "loop/SeamScoring.h"

#include <cmath>

using namespace loopmath;

namespace
{
// Half a range counts as none, and so does one spanning two frames or fewer: 100 to 102 is
// refused, 100 to 103 is accepted.
bool hasSearchRange (const FindLoopOptions& o, int n)
{
    return o.searchStart.has_value() && n >= 4 && o.searchEnd.has_value() && *o.searchEnd > *o.searchStart + 2;
}

bool hasPresentLoop (const FindLoopOptions& o)
{
    return o.currentLoopStart.has_value() && o.currentLoopEnd.has_value() && *o.currentLoopEnd > *o.currentLoopStart + 2;
}

// The searches keep their loops inside the signal; this is the last guard for
// any buffer, so that 0 <= start < end <= length holds whenever length >= 2.
void keepInsideBuffer (LoopSearchResult& r, int n)
{
    if (n < 2)
    {
        r.loopStart = 0;
        r.loopEnd = 0;
        r.crossfadeSamples = 0;
        return;
    }
    // Each limit builds on the one before. With n = 100, a loop from 120 to 90 gets start 99, then
    // end 100, then crossfade 0, since half of one frame rounds down.
    r.loopStart = limit (r.loopStart, 0, n - 1);
    r.loopEnd = limit (r.loopEnd, r.loopStart + 1, n);
    r.crossfadeSamples = limit (r.crossfadeSamples, 0, (r.loopEnd - r.loopStart) / 2);
}
// The range fit moves a loop's ends by whatever the range asks. A Flux loop
// goes back to what the search made it: a start on a rising zero crossing
// and a length of whole periods (the number of them that comes closest to
// whole frames), inside the range.
void keepWholePeriods (LoopSearchResult& r, const juce::AudioBuffer<float>& buffer, int a, int b, double period)
{
    const auto x = mixToMono (buffer);
    // The reference period of 0 makes the snap ignore phase and take the nearest rising crossing,
    // at most half a period (or 4 frames) away.
    const int s = snapToZeroCrossing (x, period, 0.0, r.loopStart, 0, std::max (4, roundToInt (period / 2.0)), a, b - 2);
    int k = std::max (roundToInt ((r.loopEnd - s) / period), 1);
    while (k > 1 && s + roundToInt (k * period) > b)
        --k;
    int best = -1;
    double bestFraction = 1.0;
    // With a period of 100.25 and k = 3 the lengths are 200.5, 300.75 and 401.0 frames; four
    // periods win if they still end by b. On equal fractions the smaller count stays.
    for (int c = std::max (k - 1, 1); c <= k + 1; ++c)
    {
        const double length = c * period;
        const double fraction = std::abs (length - std::round (length));
        if (s + roundToInt (length) <= b && fraction < bestFraction - 1e-9)
        {
            bestFraction = fraction;
            best = c;
        }
    }
    if (best < 0 || roundToInt (best * period) < 2)
        return; // the fitted loop stays
    r.loopStart = s;
    r.loopEnd = s + roundToInt (best * period);
    r.crossfadeSamples = 0;
}
} // namespace

void LoopEngine::findLoop (LoopSearchResult& out, const juce::AudioBuffer<float>& buffer, const FindLoopOptions& options, double sampleRate)
{
    out = LoopSearchResult {};
    const auto algorithm = static_cast<int> (options.algorithm);
    float fluxPeriod = 0.0f;
    if (algorithm == static_cast<int> (FindLoopOptions::Algorithm::XRay))
        findLoopXray (out, buffer, options, sampleRate);
    else if (algorithm == static_cast<int> (FindLoopOptions::Algorithm::Flux))
        fluxPeriod = findLoopFlux (out, buffer, options, sampleRate);
    else
        findLoopHelix (out, buffer, options, sampleRate);

    const int n = buffer.getNumSamples();
    if (hasSearchRange (options, n))
    {
        // A range beyond the buffer is pulled back: with n = 1000, 5000 to 6000 becomes s = 998
        // and e = 1000.
        const int s = std::max (std::min (*options.searchStart, n - 2), 0);
        const int e = std::max (std::min (*options.searchEnd, n - 1), s + 2);
        out.loopStart = std::min (std::max (out.loopStart, s), std::max (e - 2, s));
        out.loopEnd = std::max (std::min (out.loopEnd, e), out.loopStart + 2);
        const int length = out.loopEnd - out.loopStart;
        out.crossfadeSamples = std::max (std::min (out.crossfadeSamples, (length < 2 ? 1 : length) / 2), 0);

        if (options.fitToSearchRange && algorithm >= 0 && algorithm <= 2 && ! hasPresentLoop (options))
        {
            fitLoopToSearchRange (out, s, e, options.preferLongLoop);
            // The period is still 0 after the other searches, so they skip this step.
            if (fluxPeriod > 8.0f)
                keepWholePeriods (out, buffer, s, e, fluxPeriod);
        }
    }
    keepInsideBuffer (out, n);
}

// Stretches the loop until it ends in the last 12% of the range, starts in its first half (42% for
// long loops) and covers at least 45% of it. For the range 0 to 10000, a loop from 3000 to 6000
// becomes 3000 to 8800, or 3000 to 9600 with preferLongLoop. Ranges of 32 frames or less are left
// alone.
void LoopEngine::fitLoopToSearchRange (LoopSearchResult& result, int a, int b, bool preferLongLoop)
{
    if (! (a + 32 < b))
        return;
    const double R = (double) b - (double) a;
    const int m = std::max (floorToInt (0.45 * R), 256);
    const int eMin = a + ceilToInt (0.88 * R);
    const int sMax = a + floorToInt ((preferLongLoop ? 0.42 : 0.5) * R);
    const int eT = a + roundToInt (0.96 * R);

    int s = std::max (std::min (result.loopStart, b - 2), a);
    int e = std::max (std::min (result.loopEnd, b), a + 2);
    int start = s, end = e;

    if (e >= eMin && e - s >= m && s <= sMax)
    {
        start = s;
        end = preferLongLoop ? std::max (std::min (eT, b), e) : e;
    }
    else
    {
        s = std::max (std::min (s, sMax), a);
        int c = std::max (std::min (eMin, b), e);
        if (preferLongLoop)
            c = std::max (std::min (eT, b), c);
        if (c - s < m)
        {
            s = c - m;
            if (s < a)
            {
                s = a;
                c = std::min (a + m, b);
            }
        }
        if (c < eMin)
            c = std::min (std::max (s + m, eMin), b);
        int t = c - s >= m ? s : std::max (c - m, a);
        t = std::min (t, sMax);
        const int s2 = std::max (t, a);
        const int d = c >= s2 + m ? c : std::min (s2 + m, b);
        const int e2 = std::max (std::min (std::max (eMin, s2 + 2), b), d);
        // A range shorter than m ends here. For 0 to 100, m is 256 and the start becomes -156,
        // which the clamp below raises to 0: the loop is the whole range.
        if (e2 - s2 < m)
        {
            end = b;
            start = b - m;
        }
        else
        {
            end = e2;
            start = t;
        }
        start = std::max (std::min (std::max (start, a), b - 2), a);
    }

    result.loopStart = start;
    result.loopEnd = std::max (std::min (end, b), start + 2);
    result.crossfadeSamples = std::max (std::min (result.crossfadeSamples, std::max (result.loopEnd - result.loopStart, 1) / 2), 0);
}
