/*
 * Finds a sustain loop in a recording: a pair of frames whose surroundings match well enough to
 * jump from the end back to the start. An envelope analysis picks the steady part between attack
 * and release, the X-ray search supplies a baseline there, and the pitch period is measured.
 * Candidate pairs then pass through cheap to costly stages, each sorting and cutting the list,
 * before one pair is refined, locked to whole periods and limited to the range. Later steps start
 * from the pair the earlier ones leave, so their order matters. When the material cannot be
 * analysed, the X-ray result is returned instead.
 */
#include "loop/LoopEngine.h"

#include "loop/LoopMath.h"
#include "loop/SeamScoring.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace loopmath;

namespace
{
// One start and end pair with the measurements the stages add. makeCandidate fills the level
// figures; the fields that default to 1 hold the worst cost until a later stage measures them.
struct LoopCandidate
{
    int loopStart = 0;
    int loopEnd = 0;
    float rmsMismatchDb = 0.0f;
    float edgeLevelMismatchDb = 0.0f;
    float sampleRatioDb = 0.0f;
    float envelopeScore = 0.0f;
    float zeroCrossingCost = 1.0f;
    float periodError = 1.0f;
    float contextMismatch = 1.0f;
    float seamCost = 0.0f;
    float seamWindowError = 0.0f;
};

// A silent reference level counts as a ratio of 1, which avoids a division by zero.
double levelRatioDb (double p, double q)
{
    return ratioDb (q == 0.0 ? 1.0 : p / q);
}

LoopCandidate makeCandidate (const std::vector<float>& x, int s, int e)
{
    const int n = size (x);
    LoopCandidate c;
    c.loopStart = s;
    c.loopEnd = e;
    // The level windows take a third of the loop, from 32 to 256 frames, so on a short loop they
    // do not swallow the whole of it: 600 frames give 200, 3000 give 256.
    const int w = e - s < 99 ? 32 : limit ((e - s) / 3, 32, 256);
    // Compares the frames just before the end with those from the start on, the two stretches that
    // meet when playback jumps.
    c.rmsMismatchDb = (float) levelRatioDb (rms (x, limit (e - w, 0, n - 1), w), rms (x, limit (s, 0, n - 1), w));
    // The index is limited to the signal, so at an edge the same sample is counted more than once
    // instead of reading outside the vector.
    const auto mag = [&] (int i) { return std::abs (x[(size_t) limit (i, 0, n - 1)]); };
    const double edgeEnd = (mag (e - 2) + mag (e - 1) + mag (e)) / 3.0;
    const double edgeStart = (mag (s - 1) + mag (s) + mag (s + 1)) / 3.0;
    c.edgeLevelMismatchDb = (float) levelRatioDb (edgeEnd, edgeStart);
    c.sampleRatioDb = (float) levelRatioDb (std::abs (at (x, e)), std::abs (at (x, s)));
    // The weights favour the measurements closest to the seam: the single samples count most, the
    // long windows least.
    c.envelopeScore = 0.2f * c.rmsMismatchDb + 0.35f * c.edgeLevelMismatchDb + 0.45f * c.sampleRatioDb;
    return c;
}

// Insertion sort: the stage orders compare within a tolerance, which is not a
// strict weak order, so std::sort must not see them. The lists are short.
template <typename Less>
void sortCandidates (std::vector<LoopCandidate>& list, Less less)
{
    // An item moves only past entries it strictly beats, so equal candidates keep the order of the
    // previous stage.
    for (size_t i = 1; i < list.size(); ++i)
    {
        auto item = list[i];
        size_t j = i;
        while (j > 0 && less (item, list[j - 1]))
        {
            list[j] = list[j - 1];
            --j;
        }
        list[j] = item;
    }
}

// The callers sort first, so the cut drops the worst candidates; a shorter list is left as it is.
void keepFirst (std::vector<LoopCandidate>& list, size_t count)
{
    if (list.size() > count)
        list.resize (count);
}

// The zero crossing nearest to centre (earliest on ties) and its direction.
bool nearestCrossing (const std::vector<float>& x, int centre, int z, int& index, int& direction)
{
    const int n = size (x);
    // The scan starts at 1 or later because each test reads the sample before it. When no index is
    // left between the limits the loop does not run and the result is false.
    int from = std::min (centre - z, n - 2);
    if (from < 2)
        from = 1;
    const int to = std::max (std::min (centre + z, n - 2), 1);
    int best = -1;
    for (int i = from; i <= to; ++i)
    {
        const float previous = x[(size_t) i - 1], current = x[(size_t) i];
        // The crossing belongs to the first sample on the new side, and a zero counts as the old
        // side: in -1, 0, 1 the crossing is at the last sample, not at the zero.
        if ((previous <= 0.0f && current > 0.0f) || (previous >= 0.0f && current < 0.0f))
            if (best < 0 || std::abs (i - centre) < std::abs (best - centre))
                best = i;
    }
    if (best < 0)
        return false;
    index = best;
    direction = x[(size_t) best] - x[(size_t) best - 1] < 0.0f ? -1 : 1;
    return true;
}

// Compares the slopes at the two points, each taken across both neighbours, and gives 1 when one
// rises while the other falls. The points are limited to 1 .. n - 2 so that both neighbours exist.
int directionMismatch (const std::vector<float>& x, int s, int e)
{
    const int n = size (x);
    const int i = limit (s, 1, n - 2), j = limit (e, 1, n - 2);
    return oppositeNonZero (x[(size_t) i + 1] - x[(size_t) i - 1], x[(size_t) j + 1] - x[(size_t) j - 1]) ? 1 : 0;
}

// seamCost + weight * seamWindowError + extra, or a value above cutoff when the
// pair cannot beat it. The terms are added in that order always, so a sum with
// a term still left out (as 0) is a lower bound; the cheap terms go first.
float pairScore (const std::vector<float>& x, int s, int e, PeriodHint hint, float windowWeight, float extra, float cutoff)
{
    const float cheap = seamdetail::seamCostBelow (x, s, e, hint, -1.0f); // O(1) terms of the cost only
    // The product with 0 stands in for the window term so that the sum is built, and rounded, just
    // like the full score below.
    if (const float bound = cheap + windowWeight * 0.0f + extra; bound > cutoff)
        return bound;
    const float window = seamWindowError (x, s, e, hint).total;
    if (const float bound = cheap + windowWeight * window + extra; bound > cutoff)
        return bound;
    // This part may also stop early with a value above the cutoff. Callers accept a score only
    // when it is strictly below the best one, which they pass as the cutoff, so a bound can never
    // win.
    const float cost = seamdetail::seamCostBelow (x, s, e, hint, cutoff);
    return cost + windowWeight * window + extra;
}

// Normalised correlation of x[from .. from + count) with the same stretch `lag` frames later.
double lagCorrelation (const std::vector<float>& x, int from, int count, int lag)
{
    double sab = 0.0, saa = 0.0, sbb = 0.0;
    const float* a = x.data() + from;
    const float* b = a + lag;
    for (int i = 0; i < count; ++i)
    {
        sab += (double) a[i] * b[i];
        saa += (double) a[i] * a[i];
        sbb += (double) b[i] * b[i];
    }
    return sab / (std::sqrt (saa * sbb) + 1e-12);
}

// The best lag within `radius` frames of `centre`, with the vertex of a
// parabola through its neighbours: a fraction of a frame.
std::optional<std::pair<double, double>> bestLagNear (const std::vector<float>& x, int from, int count, double centre, int radius, int maxLag)
{
    // Three lags are the least that can hold a peak with a neighbour on each side.
    const int lo = std::max (1, (int) std::floor (centre) - radius), hi = std::min (maxLag - 1, (int) std::ceil (centre) + radius);
    if (lo + 2 > hi)
        return std::nullopt;
    std::vector<double> c ((size_t) (hi - lo + 1));
    int best = lo;
    for (int lag = lo; lag <= hi; ++lag)
    {
        c[(size_t) (lag - lo)] = lagCorrelation (x, from, count, lag);
        if (c[(size_t) (lag - lo)] > c[(size_t) (best - lo)])
            best = lag;
    }
    // A maximum on the border may be the slope of a peak outside the window. Rejecting it also
    // guarantees that the neighbours read next exist.
    if (best == lo || best == hi)
        return std::nullopt; // no peak inside the window
    const double l = c[(size_t) (best - lo - 1)], m = c[(size_t) (best - lo)], r = c[(size_t) (best - lo + 1)];
    const double curvature = l - 2.0 * m + r;
    // With correlations 0.90, 0.98 and 0.94 the curvature is -0.12 and the offset 0.5 * -0.04 /
    // -0.12, about 0.17 frames towards the higher neighbour. A flat top has no vertex and keeps
    // the whole lag.
    const double offset = curvature < 0.0 ? limit (0.5 * (l - r) / curvature, -0.5, 0.5) : 0.0;
    return std::make_pair (best + offset, m);
}

// The period a note really has near `guess` (a root note's nominal period is
// a few cents off at best; an autocorrelation lag is a whole number): the
// correlation peak within a quarter tone, then peaks at 2, 4, 8 ... periods,
// each lag found to a fraction of a frame, so the period is known to a small
// fraction of a frame. Nothing when the steady part has no clear peak there.
std::optional<float> measurePeriodNear (const std::vector<float>& x, int regionStart, int regionEnd, float guess, int span)
{
    const int n = size (x);
    const int a = std::max (0, regionStart), b = std::min ({ n, regionEnd, regionStart + 2 * span });
    // Written as a negated comparison so that a guess that is not a number is refused too. The
    // region must hold eight periods, which leaves room to compare at several of them.
    if (! (guess > 8.0f) || b - a < 8 * (int) std::ceil (guess))
        return std::nullopt;

    // Half the region compares with stretches up to the other half later:
    // lags up to about the length of a loop.
    const int count = (b - a) / 2;
    // With lags below this limit, the later stretch of each comparison ends inside the region, as
    // lagCorrelation requires.
    const int maxLag = b - a - count;
    const int radius = std::max (2, (int) std::ceil (0.03 * guess));
    const auto first = bestLagNear (x, a, count, guess, radius, maxLag);
    if (! first || first->second < 0.6)
        return std::nullopt;

    double period = first->first;
    // Each doubling halves the effect of a lag error: 0.1 frames at 32 periods is about 0.003
    // frames per period. The search radius can stay at 2 because the estimate so far already
    // predicts the next peak closely. The margin of 3 keeps that window under maxLag.
    for (int periods = 2; periods * period + 3.0 < maxLag; periods *= 2)
    {
        const auto next = bestLagNear (x, a, count, periods * period, 2, maxLag);
        // A weak or missing peak far out does not spoil the result; the period found at the
        // shorter distance stands.
        if (! next || next->second < 0.5)
            break;
        period = next->first / periods;
    }
    return (float) period;
}

// The loop locks to the period the steady part measures near the root
// note's (or, without one or when the note is elsewhere, near the
// autocorrelation's lag); the nominal period serves when nothing is measured.
std::optional<float> notePeriod (const std::vector<float>& x, std::optional<int> rootNote, double r, int regionStart, int regionEnd)
{
    const int span = std::max (roundToInt (0.5 * r), 4096);
    const bool rootKnown = rootNote && *rootNote >= 0 && *rootNote <= 127;
    // Equal temperament with note 69 at 440 Hz: at 44100 Hz that note has a nominal period of
    // about 100.23 frames.
    const float nominal = rootKnown ? (float) r / (440.0f * std::pow (2.0f, (float) (*rootNote - 69) / 12.0f)) : 0.0f;
    if (rootKnown)
        if (const auto measured = measurePeriodNear (x, regionStart, regionEnd, nominal, span))
            return measured;
    const auto lag = estimatePeriodByAutocorrelation (x, regionStart, regionEnd, r);
    if (lag)
        if (const auto measured = measurePeriodNear (x, regionStart, regionEnd, *lag, span))
            return measured;
    // The unrefined autocorrelation lag is the last resort without a root note, and it may itself
    // be empty, so callers must handle having no period.
    return rootKnown ? std::optional<float> (nominal) : lag;
}

double contextCorrelation (const std::vector<float>& x, int a, int b, int count)
{
    double sab = 0.0, saa = 0.0, sbb = 0.0;
    // Takes one frame in 33, which keeps long stretches affordable: 20000 frames need 607
    // products. This is enough for ranking pairs, while the seam functions judge the join in
    // detail.
    for (int k = 0; k < count; k += 33)
    {
        const double va = at (x, a + k), vb = at (x, b + k);
        sab += va * vb;
        saa += va * va;
        sbb += vb * vb;
    }
    return sab / (std::sqrt (saa * sbb) + 1e-12);
}
} // namespace

// Writes the loop to out and returns the pitch period in frames, or 0 when no period above 8
// frames is known or the X-ray search had to take over.
float LoopEngine::findLoopFlux (LoopSearchResult& out, const juce::AudioBuffer<float>& buffer, const FindLoopOptions& options, double r)
{
    const auto fallBack = [&]
    {
        findLoopXray (out, buffer, options, r);
        out.crossfadeSamples = 0;
        return 0.0f;
    };
    if (! analysableRate (r) || buffer.getNumSamples() < 2048)
        return fallBack();
    const PooledMonoMix mono (buffer);
    const auto& x = mono.signal();
    const int n = size (x);
    if (n < 2048)
        return fallBack();

    // Frame envelope.
    const int h = limit (roundToInt (0.01 * r), 64, 2048);
    const int W = limit (roundToInt (0.02 * r), 256, 4096);
    // v is the index of the last frame, not the count. At 44100 Hz the test below asks for at
    // least 3969 samples, since 882 + 7 * 441 is the first length that gives 7.
    const int v = (n - W) / h;
    if (v <= 6)
        return fallBack();
    const int F = v + 1;
    std::vector<float> rmsDb ((size_t) F), crest ((size_t) F), flux ((size_t) F, 0.0f);
    for (int j = 0; j <= v; ++j)
    {
        const int p = j * h;
        double sum = 0.0;
        float peak = 0.0f;
        double rise = 0.0;
        for (int i = 0; i < W; ++i)
        {
            const float s = x[(size_t) (p + i)];
            sum += (double) s * s;
            peak = std::max (peak, std::abs (s));
            // Only growth of the absolute amplitude against one hop earlier counts, so attacks
            // raise the flux and decays do not. The first frame has nothing before it and stays at
            // 0.
            if (j > 0)
                rise += std::max (std::abs (s) - std::abs (x[(size_t) (p + i - h)]), 0.0f);
        }
        const double level = std::sqrt (sum / W);
        // The added constant puts silence at -120 dB instead of minus infinity, which would upset
        // the averages and percentiles below.
        rmsDb[(size_t) j] = (float) (20.0 * std::log10 (level + 1e-6));
        crest[(size_t) j] = (float) (peak / std::max (level, 1e-9));
        if (j > 0)
            flux[(size_t) j] = (float) (rise / W);
    }
    std::vector<float> smooth ((size_t) F), d ((size_t) F, 0.0f), ad ((size_t) F, 0.0f);
    for (int j = 0; j <= v; ++j)
    {
        // Averages up to five frames; at both ends the window shrinks, and the divisor follows it.
        const int a = std::max (0, j - 2), b = std::min (v, j + 2);
        double sum = 0.0;
        for (int k = a; k <= b; ++k)
            sum += rmsDb[(size_t) k];
        smooth[(size_t) j] = (float) (sum / (b - a + 1));
    }
    for (int j = 1; j <= v; ++j)
    {
        d[(size_t) j] = smooth[(size_t) j] - smooth[(size_t) j - 1];
        ad[(size_t) j] = std::abs (d[(size_t) j]);
    }

    // The limits come from percentiles of this recording, so they adapt to its loudness and noise.
    // The small addends keep them above zero when the signal is perfectly steady.
    const float fluxLow = percentile (flux, 0.34f) * 1.15f + 1e-6f;
    const float fluxHigh = percentile (flux, 0.84f);
    const float crestLow = percentile (crest, 0.55f) * 1.28f + 1e-6f;
    const float deltaLow = percentile (ad, 0.33f) * 1.3f + 0.05f;
    const float level = percentile (smooth, 0.56f);

    // The first frame that is reasonably loud and also jumps in flux or level marks the onset; a
    // point 3 percent into the recording serves when none does.
    int onset = std::max (roundToInt (0.03 * F), 1);
    for (int j = 1; j <= v; ++j)
        if (smooth[(size_t) j] > level - 18.0f && (flux[(size_t) j] > fluxHigh || d[(size_t) j] > 0.34f))
        {
            onset = j;
            break;
        }

    const int skip = std::max (roundToInt (0.16 * r / h), 2);
    const int s0 = std::max (std::min (onset + skip, v - 2), 0);
    // The sustain is the first frame at least 160 ms after the onset that is calm by all four
    // measures. If no frame passes, that earliest position is used.
    int sustain = s0;
    for (int j = s0; j <= v - 2; ++j)
        if (flux[(size_t) j] <= fluxLow && crest[(size_t) j] <= crestLow && ad[(size_t) j] <= deltaLow && smooth[(size_t) j] > level - 16.0f)
        {
            sustain = j;
            break;
        }

    const int guard = std::max (roundToInt (0.22 * r / h), 4);
    // Capped below zero, so that a recording that hardly changes cannot take a level or rising
    // frame for a release.
    const float fall = std::min (percentile (d, 0.18f), -0.05f);
    float quiet = -2.5f;
    if (sustain <= v)
        quiet = percentile (std::vector<float> (smooth.begin() + sustain, smooth.end()), 0.6f) - 2.5f;
    // The release needs a frame that both falls quickly and is already quieter than the sustain
    // usually is, so a brief dip from a loud level does not end the region. The guard keeps the
    // search 220 ms clear of the sustain's start.
    int release = v - 1;
    if (sustain + guard < v)
        for (int j = sustain + guard; j <= v - 1; ++j)
            if (d[(size_t) j] < fall && smooth[(size_t) j] < quiet)
            {
                release = j - 1;
                break;
            }
    const int endFrame = std::max (std::min (release, v), sustain + 2);

    int rangeStart = std::max (std::min (sustain * h, n - 2), 0);
    int rangeEnd = std::max (std::min (endFrame * h + W, n - 1), rangeStart + 2);
    // A search range given by the caller replaces the measured one.
    if (options.searchStart && options.searchEnd && *options.searchEnd > *options.searchStart + 2)
    {
        rangeStart = std::max (std::min (*options.searchStart, n - 2), 0);
        rangeEnd = std::max (std::min (*options.searchEnd, n - 1), rangeStart + 2);
    }
    // Kept because a local search narrows the range below, while the period measurement needs the
    // longer stretch.
    const int fullStart = rangeStart, fullEnd = rangeEnd;

    // X-ray on the same range is the baseline and supplies the quality figures.
    LoopSearchResult B;
    {
        auto baselineOptions = options;
        baselineOptions.searchStart = rangeStart;
        baselineOptions.searchEnd = rangeEnd;
        findLoopXray (B, buffer, baselineOptions, r);
    }

    // M is the shortest loop allowed, 200 ms but no less than 512 frames; the later stages all
    // rely on it.
    int M = std::max (roundToInt (0.2 * r), 512);
    const bool local = options.currentLoopStart && options.currentLoopEnd && *options.currentLoopEnd > *options.currentLoopStart + 2;
    if (local)
    {
        const int cs = std::max (std::min (*options.currentLoopStart, rangeEnd - 2), rangeStart);
        const int ce = std::max (std::min (*options.currentLoopEnd, rangeEnd - 1), cs + 2);
        const int L = std::max (ce - cs, 32);
        // With a current loop of 44100 frames and a fraction of 0.05, the start may move 2205
        // frames and the end 2977. The tight window scales both by 0.65.
        const float f = limit (options.localWindowFraction, 0.01f, 0.5f) * (options.tightLocalWindow ? 0.65f : 1.0f);
        const float w = f * (float) L;
        const int startRadius = std::max (roundToInt (w), 24);
        const int endRadius = std::max (roundToInt (1.35 * w), 32);
        const int oldStart = rangeStart, oldEnd = rangeEnd;
        rangeStart = std::max (std::min (cs - startRadius, oldEnd - 2), oldStart);
        rangeEnd = std::max (std::min (ce + endRadius, oldEnd), rangeStart + 2);
        // A short current loop lowers the minimum, so a loop of 1000 frames can become 600 long
        // even where 200 ms would be more.
        M = std::max (std::min (roundToInt (0.6 * L), M), 32);
    }

    // The last start that leaves room for a loop of M frames, or the start of the range when the
    // range is shorter than that.
    const int startMax = std::max (std::min (rangeEnd - M, std::max (rangeEnd - 2, rangeStart)), rangeStart);
    int bs, be;
    if (local)
    {
        bs = limit (*options.currentLoopStart, rangeStart, startMax);
        be = std::max (std::min (*options.currentLoopEnd, rangeEnd), bs + 2);
    }
    else
    {
        bs = limit (B.loopStart, rangeStart, startMax);
        be = std::max (std::min (B.loopEnd, rangeEnd), bs + M);
    }
    // The limits above can squeeze the pair below the minimum; the end gives way first, then the
    // start. The pair serves only when the grid below comes out empty.
    if (be - bs < M)
    {
        be = std::max (std::min (bs + M, rangeEnd), bs + 2);
        if (be - bs < M)
            bs = limit (be - M, rangeStart, startMax);
    }

    // Pitch period.
    const std::optional<float> period = notePeriod (x, options.rootNote, r, fullStart, fullEnd);
    const PeriodHint hint = period;
    const bool usable = period.has_value() && *period > 8.0f;
    const float P = period.value_or (0.0f);
    int z, rs1 = 28, re1 = 36;
    if (period)
    {
        z = std::min (roundToInt (0.5 * P), 320);
        if (P > 8.0f)
        {
            rs1 = std::max (roundToInt (P), 28);
            re1 = std::max (roundToInt (1.2 * roundToInt (P)), 36);
        }
    }
    else
        z = std::min (roundToInt (0.003 * r), 256);
    z = std::max (z, 8);

    // Coarse grid of pairs, narrowed in stages.
    std::vector<LoopCandidate> grid;
    grid.reserve (1200);
    // Dividing the ranges by 20 and 22 and rounding up bounds the grid at 21 starts by 23 ends,
    // however long the recording is.
    const int startStep = std::max (ceilToInt (std::max (startMax - rangeStart, 1) / 20.0), 8);
    const int endStep = std::max (ceilToInt (std::max (rangeEnd - rangeStart - M, 1) / 22.0), 8);
    for (int s = rangeStart; s <= startMax; s += startStep)
        for (int e = s + M; e <= rangeEnd; e += endStep)
            grid.push_back (makeCandidate (x, s, e));
    if (grid.empty())
        grid.push_back (makeCandidate (x, bs, be));

    sortCandidates (grid, [] (const LoopCandidate& a, const LoopCandidate& b) { return a.envelopeScore < b.envelopeScore; });
    {
        std::vector<LoopCandidate> kept;
        for (const auto& c : grid)
            if (c.sampleRatioDb <= 2.2f && c.edgeLevelMismatchDb <= 2.8f)
                kept.push_back (c);
        // The filter applies only if something survives it. The list therefore cannot become empty
        // here, which the use of front() further down depends on.
        if (! kept.empty())
            grid = std::move (kept);
    }
    keepFirst (grid, 48);

    for (auto& c : grid)
    {
        if (n <= 3)
            continue;
        int is = 0, ds = 0, ie = 0, de = 0;
        // The loop points are not moved; the stage only rates how far away the nearest crossings
        // are. If either is missing, the cost stays at 1.
        if (nearestCrossing (x, c.loopStart, z, is, ds) && nearestCrossing (x, c.loopEnd, z, ie, de))
        {
            const float dS = clamp01 ((float) std::abs (is - c.loopStart) / (float) z);
            const float dE = clamp01 ((float) std::abs (ie - c.loopEnd) / (float) z);
            // With z = 50 and crossings 10 and 20 frames away the distances cost 0.3 * (0.2 + 0.4)
            // = 0.18; opposite directions raise that to 0.58.
            c.zeroCrossingCost = clamp01 (0.3f * (dS + dE) + (ds != de ? 0.4f : 0.0f));
        }
    }
    sortCandidates (grid, [] (const LoopCandidate& a, const LoopCandidate& b) {
        if (std::abs (a.zeroCrossingCost - b.zeroCrossingCost) < 1e-6f)
            return a.envelopeScore < b.envelopeScore;
        return a.zeroCrossingCost < b.zeroCrossingCost;
    });
    keepFirst (grid, 28);

    for (auto& c : grid)
    {
        if (usable)
        {
            const float L = (float) std::max (c.loopEnd - c.loopStart, 1);
            const float k = std::max (std::round (L / P), 1.0f);
            // Measures the distance from the nearest whole number of periods, with 2.5 percent of
            // a period free. For P = 100 a length of 1030 is 0.3 periods off and costs (0.3 -
            // 0.025) / 0.55 = 0.5.
            c.periodError = clamp01 ((std::abs (L - k * P) / std::max (P, 8.0f) - 0.025f) / 0.55f);
        }
        else
            c.periodError = 0.25f;
    }
    sortCandidates (grid, [] (const LoopCandidate& a, const LoopCandidate& b) {
        if (std::abs (a.periodError - b.periodError) < 1e-6f)
            return a.zeroCrossingCost < b.zeroCrossingCost;
        return a.periodError < b.periodError;
    });
    keepFirst (grid, 16);

    int s1 = grid.front().loopStart, e1 = grid.front().loopEnd;
    float bestTotal = 0.0f;
    bool haveBest = false;
    for (auto& c : grid)
    {
        const int s = c.loopStart, e = c.loopEnd;
        // The stretches before and after the points are as long as both points allow, up to 20000
        // frames. The one before stops a frame short of the point, where the other begins.
        const int Wb = limit (std::min (s, e), 33, 20001);
        const int Wa = limit (std::min (n - 1 - s, n - 1 - e), 32, 20000);
        const double before = contextCorrelation (x, s - Wb + 1, e - Wb + 1, Wb - 1);
        const double after = contextCorrelation (x, s, e, Wa);
        c.contextMismatch = (float) clamp01 (0.45 * (1.0 - similarity (before)) + 0.55 * (1.0 - similarity (after)));
        c.seamCost = seamCost (x, s, e, hint);
        c.seamWindowError = seamWindowError (x, s, e, hint).total;
        const float total = 0.16f * c.rmsMismatchDb + 0.09f * c.edgeLevelMismatchDb + 0.11f * c.sampleRatioDb + 0.14f * c.zeroCrossingCost
                            + 0.2f * c.periodError + 0.26f * c.contextMismatch + 0.14f * c.seamCost + 0.1f * c.seamWindowError;
        if (! haveBest || total < bestTotal)
        {
            haveBest = true;
            bestTotal = total;
            s1 = s;
            e1 = e;
        }
    }

    const int maxLen = std::max (rangeEnd - rangeStart, M + 64);
    auto [s, e] = refineLoopPair (x, s1, e1, rangeStart, rangeEnd, M, maxLen, rs1, re1, hint);

    // Lock the end near a whole number of periods.
    if (usable)
    {
        const float L = (float) std::max (e - s, 1);
        // Only the end moves here. With P = 100.2 and a length of 4950, k is 49 and the target
        // length 4910; ends up to q = 25 frames to either side of it compete for the lowest seam
        // score.
        const float k = std::max (std::round (L / P), 1.0f);
        const int Lp = std::max (roundToInt (k * P), M);
        const int hiE = std::max (rangeEnd - 2, s + M);
        const int q = limit (roundToInt (P / 4.0), 6, 192);
        const int eT = limit (s + Lp, s + M, hiE);
        int best = eT;
        float bestScore = pairScore (x, s, eT, hint, 0.45f, 0.0f, FLT_MAX);
        for (int i = 0; i <= 2 * q; ++i)
        {
            const int ec = limit (eT - q + i, s + M, hiE);
            const float score = pairScore (x, s, ec, hint, 0.45f, 0.0f, bestScore);
            if (score < bestScore)
            {
                bestScore = score;
                best = ec;
            }
        }
        e = best;
    }

    // Sweep starts over the range against a few loop-length hypotheses.
    const int sLo = rangeStart, sHi = std::max (rangeEnd - 2, sLo);
    int bestS = limit (s, sLo, sHi);
    // The current pair enters the sweep with its own score, so another pair replaces it only by
    // being strictly better.
    int bestE = std::max (std::min ({ bestS + maxLen, rangeEnd, e }), bestS + M);
    // Opposite slopes at the two points add a fixed 1.2, a cheap term that lets pairScore drop
    // such pairs early.
    const auto sweepScore = [&] (int a, int b, float cutoff) { return pairScore (x, a, b, hint, 0.6f, 1.2f * (float) directionMismatch (x, a, b), cutoff); };
    float bestSweep = sweepScore (bestS, bestE, FLT_MAX);
    const int len = limit (bestE - bestS, M, maxLen);
    const int lenStep = limit (len / 18, 6, 36);
    const int sweepStep = limit (std::max (sHi - sLo, 8) / 80, 8, 48);
    const int kP = usable ? std::max (roundToInt (len / (double) P), 1) : 1;
    for (int sc = sLo; sc <= sHi; sc += sweepStep)
    {
        const int eLo = sc + std::max (M, 2), eHi = std::min (sc + maxLen, rangeEnd);
        if (! (eLo < eHi))
            continue;
        // Three lengths around the current one and five whole numbers of periods fill the array
        // exactly; another hypothesis needs a larger array.
        int tries[8];
        int count = 0;
        tries[count++] = sc + len;
        tries[count++] = sc + len - lenStep;
        tries[count++] = sc + len + lenStep;
        if (usable)
            for (int k = -2; k <= 2; ++k)
                tries[count++] = sc + roundToInt (std::max (kP + k, 1) * (double) P);
        for (int i = 0; i < count; ++i)
        {
            const int ec = limit (tries[i], eLo, eHi);
            // A pair already tried at this start cannot score below itself.
            if (std::find_if (tries, tries + i, [&] (int t) { return limit (t, eLo, eHi) == ec; }) != tries + i)
                continue;
            const float score = sweepScore (sc, ec, bestSweep);
            if (score < bestSweep)
            {
                bestSweep = score;
                bestS = sc;
                bestE = ec;
            }
        }
    }
    // The radii span a few sweep steps, so the refinement can reach the positions the sweep passed
    // over.
    std::tie (s, e) = refineLoopPair (x, bestS, bestE, rangeStart, rangeEnd, M, maxLen, std::max (2 * sweepStep, 24), std::max (3 * lenStep, 32), hint);

    // Pair zero crossings of equal direction.
    {
        int zc = period ? std::min (roundToInt (0.5 * P), 320) : std::min (roundToInt (0.003 * r), 256);
        zc = std::max (zc, 12);
        const auto startCrossings = findZeroCrossings (x, s, zc);
        const auto endCrossings = findZeroCrossings (x, e, zc);
        if (! startCrossings.empty() && ! endCrossings.empty())
        {
            // The unsnapped pair sets the score to beat, so snapping to crossings happens only
            // where it improves the seam.
            float best = pairScore (x, s, e, hint, 0.35f, 0.0f, FLT_MAX);
            int ps = s, pe = e;
            for (const auto& a : startCrossings)
                for (const auto& b : endCrossings)
                {
                    if (a.direction != b.direction || b.index - a.index < M)
                        continue;
                    const float score = pairScore (x, a.index, b.index, hint, 0.35f, 0.0f, best);
                    if (score < best)
                    {
                        best = score;
                        ps = a.index;
                        pe = b.index;
                    }
                }
            s = ps;
            e = pe;
        }
    }

    // Lock the length to whole periods.
    if (usable)
    {
        const double Pd = P;
        // Returns an end that makes the length a whole number of periods, as near to whole frames
        // as possible. The minimum length has priority: if no multiple fits, the loop becomes M
        // frames long.
        const auto lengthFit = [&] (int start, int end) {
            if (Pd <= 1e-6 || rangeEnd <= start + M)
                return std::max (std::min (end, rangeEnd), start + M);
            int k = std::max (roundToInt ((end - start) / Pd), 1);
            // Of the whole numbers of periods nearby, the one that comes
            // closest to a whole number of frames.
            double bestFraction = 1.0;
            // nearest keeps the first count because k changes inside the loop. With Pd = 100.25
            // and a length of 1000, k starts at 10; the lengths for 8 to 12 miss a whole frame by
            // 0, 0.25, 0.5, 0.25 and 0, so 8 wins with 802 frames if M and the range allow it.
            for (int c = std::max (1, k - 2), nearest = k; c <= nearest + 2; ++c)
            {
                const double length = c * Pd;
                const int e = start + roundToInt (length);
                const double fraction = std::abs (length - std::round (length));
                if (e <= rangeEnd && e - start >= M && fraction < bestFraction - 1e-9)
                {
                    bestFraction = fraction;
                    k = c;
                }
            }
            end = start + roundToInt (k * Pd);
            // Matters when none of the nearby counts qualified and k is still the nearest one,
            // which can overshoot the range.
            while (end > rangeEnd && k > 1)
            {
                --k;
                end = start + roundToInt (k * Pd);
            }
            end = std::min (end, rangeEnd);
            if (end - start < M)
            {
                k = std::max (ceilToInt (M / Pd), 1);
                end = std::min (start + roundToInt (k * Pd), rangeEnd);
                if (end - start < M)
                    end = start + M;
            }
            return end;
        };

        const int q = std::max (roundToInt (Pd / 4.0), 4);
        const int startLim = std::min (startMax, rangeEnd - M);
        // The start stays at 1 or above because the rising test reads the sample before it.
        const int lo = std::max (rangeStart, 1), hi = std::min (startLim, n - 1);
        if (lo <= hi)
        {
            const int t = limit (s, lo, hi);
            s = t;
            // Searches outwards from the start for the nearest rising crossing, up to a quarter
            // period away; at equal distance the later one wins. Without a crossing the start
            // stays where it is.
            for (int k = 0; k <= q; ++k)
            {
                const auto rising = [&] (int i) { return x[(size_t) i - 1] <= 0.0f && x[(size_t) i] > 0.0f; };
                if (t + k <= hi && rising (t + k))
                {
                    s = t + k;
                    break;
                }
                if (lo <= t - k && t - k <= hi && rising (t - k))
                {
                    s = t - k;
                    break;
                }
            }
        }
        else
            s = lo;
        e = lengthFit (s, e);

        if (options.phaseAnchor && options.referencePeriod && *options.referencePeriod > 8.0f)
        {
            // The number of periods is taken before the start moves, so that the end can follow it
            // and the length is kept.
            const int k = std::max (roundToInt ((e - s) / Pd), 1);
            s = snapToZeroCrossing (x, Pd, *options.referencePeriod, s, *options.phaseAnchor, q, rangeStart, startLim);
            e = std::min (s + roundToInt (k * Pd), rangeEnd);
            if (e - s < M)
                e = std::min (s + M, rangeEnd);
        }

        std::tie (s, e) = refineLoopPair (x, s, e, rangeStart, rangeEnd, M, maxLen, limit (roundToInt (Pd / 8.0), 8, 40), limit (roundToInt (Pd / 6.0), 8, 48), hint);
        // The refinement moves both points freely, so the length has to be fitted to whole periods
        // again.
        e = lengthFit (s, e);
    }

    // Copies the baseline for its quality figures; the loop points and the crossfade are then
    // replaced.
    out = B;
    out.loopStart = limit (s, rangeStart, std::max (rangeEnd - 2, rangeStart));
    // The end of the range has the last word, even over the minimum length.
    out.loopEnd = std::min (std::max (std::min (e, rangeEnd), out.loopStart + M), rangeEnd);
    out.crossfadeSamples = 0;
    // A seam cost of 0.2 or more earns no credit. With a baseline score of 0.8 and a cost of 0.05,
    // t is 0.25 and the score 0.56 + 0.225 = 0.785.
    const float t = clamp01 (seamCost (x, out.loopStart, out.loopEnd, hint) / 0.2f);
    out.score = clamp01 (0.7f * B.score + 0.3f * (1.0f - t));
    out.endCorrelation = clamp01 (0.65f * B.endCorrelation + 0.35f * (1.0f - t));
    return usable ? P : 0.0f;
}

// Measures the period alone, with the same method and the same limit of 8 frames as the loop
// search, and returns 0 when there is none. The caller chooses the region, which should lie in the
// steady part of the note.
float LoopEngine::measureNotePeriod (const juce::AudioBuffer<float>& buffer, std::optional<int> rootNote, double sampleRate, int regionStart, int regionEnd)
{
    if (! analysableRate (sampleRate) || buffer.getNumSamples() < 2048)
        return 0.0f;
    const auto period = notePeriod (mixToMono (buffer), rootNote, sampleRate, regionStart, regionEnd);
    return period && *period > 8.0f ? *period : 0.0f;
}
