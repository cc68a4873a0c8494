/*
 * Measures how well a loop end e joins back onto its start s, and moves both ends to where the
 * join is best. Three measures of rising price work together: the jumps in the frames right at the
 * seam, the error between windows around both ends, and a weighted cost that stops as soon as it
 * exceeds a cutoff. PairRecord bundles them for one pair and compare ranks two pairs, which the
 * end probe and the pair refinement build on. The period estimate and the zero crossing snap stand
 * apart and read only the signal. The one state kept between calls is a table of period fits per
 * thread.
 */
#include "loop/SeamScoring.h"

#include "loop/LoopMath.h"

#include <cfloat>
#include <cmath>

using namespace loopmath;

namespace
{
// The guard for unchecked reads: the seam terms reach back to s - 2 and forward to e + 1. With n =
// 100 the smallest start is 2 and the largest end 97, at least three frames apart.
bool judgeable (int n, int s, int e) noexcept
{
    return s > 1 && s + 2 < e && e < n - 2;
}

// A hint of 8 frames or less is treated like no hint at all.
bool usablePeriod (PeriodHint p) noexcept
{
    return p.has_value() && *p > 8.0f;
}

// The seven terms of seamCost, always summed in this order so that a sum with
// some terms still zero is a lower bound of the full sum.
float combineSeamCost (float direction, float level, float step, float slopeStep, float wave, float periodFit, float periodShape) noexcept
{
    // No term is negative, so adding one never lowers the sum. periodShape has no weight here
    // because it arrives already scaled by 0.1.
    return direction + 0.12f * level + 0.62f * step + 0.3f * slopeStep + 0.24f * wave + 0.14f * periodFit + periodShape;
}


// The period fit depends on the loop length and the period alone, and the
// searches ask for the same few thousand lengths again and again; its three
// divisions and rounding are most of a cheap-terms call. Zeroed entries never
// match: a usable period is above 8.
float periodFitOf (int L, float period) noexcept
{
    struct Entry
    {
        int length;
        float period, fit;
    };
    // One table per thread needs no lock. Lengths 2048 apart share a slot (1000 and 3048 both land
    // in slot 1000), so length and period are both compared before a fit is reused; a mismatch
    // overwrites the slot.
    static thread_local Entry table[2048];
    Entry& slot = table[L & 2047];
    if (slot.period == period && slot.length == L)
        return slot.fit;
    const float fit = seamdetail::periodFit (L, period);
    slot = { L, period, fit };
    return fit;
}

// The windows of seamCost's costlier terms: the level's two RMS windows, the
// period shape's correlation (when there is one) and the wave's.
struct SeamWindows
{
    int tail, head, levelCount;
    // Test this before reading the four shape fields: they are set only when there is a usable
    // period.
    bool shaped;
    int shapeA, shapeB, shapeCount, shapeStep;
    int waveA, waveB, waveCount, waveStep;
};

struct SeamSums
{
    double tail = 0.0, head = 0.0, shape = 0.0, wave = 0.0;
};

// The sums term by term, each window on its own.
SeamSums seamSumsDirect (const std::vector<float>& x, const SeamWindows& w)
{
    SeamSums v;
    v.tail = rms (x, w.tail, w.levelCount);
    v.head = rms (x, w.head, w.levelCount);
    if (w.shaped)
        v.shape = loopmath::detail::correlateDirect (x, w.shapeA, w.shapeB, w.shapeCount, w.shapeStep);
    v.wave = loopmath::detail::correlateDirect (x, w.waveA, w.waveB, w.waveCount, w.waveStep);
    return v;
}

// The same values with the windows' sums side by side in one pass. The two RMS
// windows are one job: their square sums run in the same lanes and order as
// rms's.
SeamSums seamSumsTogether (const std::vector<float>& x, const SeamWindows& w)
{
    const auto inside = [n = size (x)] (int a, int b, int count) { return count > 0 && a >= 0 && b >= 0 && a + count <= n && b + count <= n; };
    // The joint pass reads through raw pointers, so one window outside the signal sends them all
    // to the checked path, which reads 0 there. A short loop near the beginning does this: s = 10
    // and e = 40 put the tail window at 40 - 64 = -24.
    if (! inside (w.tail, w.head, w.levelCount) || (w.shaped && ! inside (w.shapeA, w.shapeB, w.shapeCount)) || ! inside (w.waveA, w.waveB, w.waveCount))
        return seamSumsDirect (x, w);
    const float* X = x.data();
    const auto terms = [] (int count, int step) { return (count + step - 1) / step; };
    // The sums are outputs: nothing to clear.
    loopmath::detail::LaneJob jobs[3];
    const auto set = [] (loopmath::detail::LaneJob& job, const float* a, const float* b, int terms, int step) {
        job.a = a;
        job.b = b;
        job.terms = terms;
        job.step = step;
    };
    set (jobs[0], X + w.tail, X + w.head, w.levelCount, 1);
    set (jobs[1], X + w.waveA, X + w.waveB, terms (w.waveCount, w.waveStep), w.waveStep);
    // The shape job comes last so that leaving it out only lowers the count to 2.
    if (w.shaped)
        set (jobs[2], X + w.shapeA, X + w.shapeB, terms (w.shapeCount, w.shapeStep), w.shapeStep);
    loopmath::detail::sumProductLaneJobs (jobs, w.shaped ? 3 : 2);
    const auto total = [] (const loopmath::detail::LaneSums& l) { return (l[0] + l[1]) + (l[2] + l[3]); };
    SeamSums v;
    // One job yields both levels: aa holds the tail's squares and bb the head's, while its ab goes
    // unused.
    v.tail = std::sqrt (total (jobs[0].aa) / w.levelCount);
    v.head = std::sqrt (total (jobs[0].bb) / w.levelCount);
    v.wave = loopmath::detail::normalisedFromLanes (jobs[1].ab, jobs[1].aa, jobs[1].bb);
    if (w.shaped)
        v.shape = loopmath::detail::normalisedFromLanes (jobs[2].ab, jobs[2].aa, jobs[2].bb);
    return v;
}

// The terms below are seamCost's cheap ones, already known.
struct CheapTerms
{
    float direction, step, slopeStep, periodFit;
    bool havePeriod;
};

// The costlier terms, each followed by the bound so far. Kept out of line: most
// calls stop at the cheap bound and need none of this one's stack.
template <typename Sums>
__attribute__ ((noinline)) float withCostlierTerms (const std::vector<float>& x, int s, int e, PeriodHint p, float cutoff, const CheapTerms& c, Sums sumsOf)
{
    const int L = e - s;
    SeamWindows w;
    // The level compares the last o frames before the end with the first o after the start: a
    // third of the loop, within 64 to 256 frames.
    const int o = limit (L / 3, 64, 256);
    w.tail = e - o;
    w.head = s;
    w.levelCount = o;
    w.shaped = false;
    if (c.havePeriod)
    {
        // About two and a half periods from the start are set against as many before the end. A
        // period of 100 gives 250 frames, read at every second one. A loop too short to hold the
        // window plus four frames goes without this term.
        const int g0 = roundToInt (2.5 * (double) *p);
        const int G = limit (g0, 32, 512);
        w.shaped = s + 4 < e - G;
        w.shapeA = s;
        w.shapeB = e - G;
        w.shapeCount = G;
        w.shapeStep = g0 > 240 ? 2 : 1;
    }
    const int h = limit (L / 2, 128, 1024);
    w.waveA = s;
    w.waveB = e - h;
    w.waveCount = h;
    w.waveStep = L > 1025 ? 2 : 1;
    const SeamSums sums = sumsOf (x, w);

    // A silent head would divide by zero; a ratio of 1 makes the level term 0 instead.
    const double ratio = sums.head == 0.0 ? 1.0 : sums.tail / sums.head;
    // Differences up to 1.5 dB are free and the term is full from 11.5 dB, in either direction:
    // 6.5 dB gives 0.5.
    const float level = (float) clamp01 ((ratioDb (ratio) - 1.5) / 10.0);
    if (const float withLevel = combineSeamCost (c.direction, level, c.step, c.slopeStep, 0.0f, c.periodFit, 0.0f); withLevel > cutoff)
        return withLevel;

    float periodShape = 0.0f;
    if (c.havePeriod)
    {
        if (w.shaped)
            periodShape = (float) (0.1 * (1.0 - similarity (sums.shape)));
        if (const float withShape = combineSeamCost (c.direction, level, c.step, c.slopeStep, 0.0f, c.periodFit, periodShape); withShape > cutoff)
            return withShape;
    }

    const float wave = (float) (1.0 - similarity (sums.wave));
    return combineSeamCost (c.direction, level, c.step, c.slopeStep, wave, c.periodFit, periodShape);
}

// seamCost's terms in rising order of cost, each followed by the bound so far;
// fitOf (L, period) gives the period fit and sumsOf (x, windows) the sums of
// the costlier terms, all worked out once the cheap bound is below cutoff.
template <typename PeriodFit, typename Sums>
float seamCostWith (const std::vector<float>& x, int s, int e, PeriodHint p, float cutoff, PeriodFit fitOf, Sums sumsOf)
{
    const int n = size (x);
    if (! judgeable (n, s, e))
        return FLT_MAX;
    const float* X = x.data();
    CheapTerms c;
    // Slopes across two frames, used for their sign alone: a rising start against a falling end
    // costs 0.7, while a flat side never counts as opposite.
    const float slopeS = X[s + 1] - X[s - 1];
    const float slopeE = X[e + 1] - X[e - 1];
    c.direction = oppositeNonZero (slopeS, slopeE) ? 0.7f : 0.0f;
    // The end is exclusive, so playback goes from e - 1 to s and X[s] takes the place of X[e].
    // Their difference is the step this swap adds to the recorded motion.
    c.step = std::abs (X[e] - X[s]);
    c.slopeStep = std::abs ((X[e] - X[e - 1]) - (X[s] - X[s - 1]));
    c.havePeriod = usablePeriod (p);
    c.periodFit = c.havePeriod ? fitOf (e - s, *p) : 0.0f;

    // Terms not worked out yet enter as 0. A result above cutoff is therefore only a lower bound
    // and must not be kept as the cost.
    const float bound = combineSeamCost (c.direction, 0.0f, c.step, c.slopeStep, 0.0f, c.periodFit, 0.0f);
    if (bound > cutoff)
        return bound;
    return withCostlierTerms (x, s, e, p, cutoff, c, sumsOf);
}

// Level, slope and curvature steps at the seam, relative to the seam's level.
void fillJumps (const std::vector<float>& x, int s, int e, SeamMetrics& m) noexcept
{
    const auto X = [&x] (int i) { return x[static_cast<size_t> (i)]; };
    // The floor of 0.004 keeps quotients bounded at zero crossings, where both samples are tiny: 0
    // against 0.002 gives a level jump of 0.002 / 0.004 = 0.5.
    const float a = std::max (std::sqrt ((X (s) * X (s) + X (e) * X (e)) / 2.0f), 0.004f);
    m.levelJump = std::abs (X (e) - X (s)) / a;
    m.slopeJump = std::abs ((X (e) - X (e - 1)) - (X (s) - X (s - 1))) / a;
    m.curvatureJump = std::abs ((X (e) - 2.0f * X (e - 1) + X (e - 2)) - (X (s) - 2.0f * X (s - 1) + X (s - 2))) / a;
}

// A level term of its own, not the one inside seamCost: shorter windows, 1 dB free and full at 9
// dB, so 5 dB gives 0.5.
float levelPenaltyOf (const std::vector<float>& x, int s, int e)
{
    const int w = limit ((e - s) / 3, 48, 192);
    const double tail = rms (x, e - w, w);
    const double head = rms (x, s, w);
    const double ratio = head == 0.0 ? 1.0 : tail / head;
    return static_cast<float> (clamp01 ((ratioDb (ratio) - 1.0) * 0.125));
}

// A pair evaluated for the pair order. The level penalty and the seam cost are
// only needed to break near-ties, so they are computed on first use.
class PairRecord
{
public:
    // Works out what compare may look at first and leaves the rest for later. The record keeps a
    // pointer to x, so the signal must outlive it; copying a record takes the cached values along.
    PairRecord (const std::vector<float>& x, PeriodHint p, int s, int e) : signal (&x), period (p), start (s), end (e)
    {
        const auto [ok, score] = seamdetail::seamPassAndScore (x, s, e);
        passes = ok;
        seamScore = score;
        windowError = seamWindowError (x, s, e, p).total;
    }

    float levelPenalty() const
    {
        if (! haveLevelPenalty)
        {
            cachedLevelPenalty = levelPenaltyOf (*signal, start, end);
            haveLevelPenalty = true;
        }
        return cachedLevelPenalty;
    }

    float cost() const
    {
        if (! haveCost)
        {
            cachedCost = seamCost (*signal, start, end, period);
            haveCost = true;
        }
        return cachedCost;
    }

    // The exact cost when it is at most cutoff, else some value above cutoff.
    float costBelow (float cutoff) const
    {
        if (haveCost)
            return cachedCost;
        // An earlier, higher bound can answer at once. If cutoff 0.5 returned 0.8, a later cutoff
        // of 0.6 gets 0.8 again without work, but 0.9 needs a new run.
        if (cutoff < knownAbove)
            return knownAbove;
        const float c = seamdetail::seamCostBelow (*signal, start, end, period, cutoff);
        if (c <= cutoff)
        {
            cachedCost = c;
            haveCost = true;
        }
        else
            knownAbove = c;
        return c;
    }

    EndProbe toProbe() const
    {
        return { end, passes, windowError, levelPenalty(), cost(), seamScore };
    }

    const std::vector<float>* signal;
    PeriodHint period;
    int start, end;
    bool passes = false;
    float seamScore = 1.0f;
    float windowError = FLT_MAX;

private:
    mutable bool haveLevelPenalty = false, haveCost = false;
    mutable float cachedLevelPenalty = 0.0f, cachedCost = 0.0f;
    mutable float knownAbove = -1.0f; // a lower bound of the cost found on the way
};

enum class Order
{
    better,
    worse,
    same
};

Order byValue (float c, float b) noexcept
{
    return c < b ? Order::better : (c > b ? Order::worse : Order::same);
}

// Orders by seam cost; the challenger's cost is only worked out as far as needed
// to tell whether it exceeds the other's.
Order byCost (const PairRecord& c, const PairRecord& b)
{
    return byValue (c.costBelow (b.cost()), b.cost());
}

// A passing pair beats a failing one whatever their other figures. Two passing pairs are decided
// by window error, then level penalty, then cost; two failing ones by seam score, then cost.
// Differences up to 1e-6 fall through to the next measure, so the lazy values are computed only on
// near-ties. Lower is better throughout.
Order compare (const PairRecord& c, const PairRecord& b)
{
    if (c.passes != b.passes)
        return c.passes ? Order::better : Order::worse;
    if (c.passes)
    {
        if (std::abs (c.windowError - b.windowError) > 1e-6f)
            return byValue (c.windowError, b.windowError);
        if (std::abs (c.levelPenalty() - b.levelPenalty()) > 1e-6f)
            return byValue (c.levelPenalty(), b.levelPenalty());
        return byCost (c, b);
    }
    if (std::abs (c.seamScore - b.seamScore) > 1e-6f)
        return byValue (c.seamScore, b.seamScore);
    return byCost (c, b);
}

// Takes the candidate when it is better by the pair order, or equal and nearer.
void keepBetter (PairRecord& best, int& bestDistance, const PairRecord& candidate, int distance)
{
    const auto order = compare (candidate, best);
    if (order == Order::better || (order == Order::same && distance < bestDistance))
    {
        best = candidate;
        bestDistance = distance;
    }
}

// Tries the ends within r frames of c for a fixed start. The minimum length wins over endLimit and
// maxLen: with s = 100, minLen = 50 and endLimit = 120, both lo and hi are 150 and that single end
// is tried. Distances count from the requested c, even when c itself lies outside lo to hi.
PairRecord probe (const std::vector<float>& x, PeriodHint p, int s, int c, int r, int minLen, int endLimit, int maxLen)
{
    const int lo = std::max (s + minLen, s + 2);
    const int hi = std::max (std::min (s + maxLen, endLimit), lo);
    const int e0 = limit (c, lo, hi);
    PairRecord best (x, p, s, e0);
    int bestDistance = std::abs (e0 - c);
    int previous = -1;
    for (int k = -r; k <= r; ++k)
    {
        const int e = limit (c + k, lo, hi);
        if (e == previous) // a clamped repeat decides as the try before it did
            continue;
        previous = e;
        keepBetter (best, bestDistance, PairRecord (x, p, s, e), std::abs (e - c));
    }
    return best;
}
} // namespace

namespace seamdetail
{
// Distance of the length from the nearest whole number of periods, at least one, as a share of a
// period; the first 6% are free. For a period of 100, L = 420 is 0.2 off and gives (0.2 - 0.06) /
// 0.85 = 0.165, while L = 405 gives 0.
float periodFit (int L, float period) noexcept
{
    const double P = period;
    const double Lp = L < 2 ? 1.0 : (double) L;
    const double k = std::max (1.0, std::round (Lp / P));
    return (float) clamp01 (((std::abs (Lp - k * P) / P) - 0.06) / 0.85);
}

// Fills only the jump figures, a fixed handful of reads; the wave and slope-shape mismatches that
// measureSeam adds keep their defaults. A pair too close to the signal's edges is judged on the
// defaults alone.
std::pair<bool, float> seamPassAndScore (const std::vector<float>& x, int s, int e)
{
    SeamMetrics m;
    if (judgeable (size (x), s, e))
        fillJumps (x, s, e, m);
    return { m.passes(), m.seamScore() };
}

float seamCostBelow (const std::vector<float>& x, int s, int e, PeriodHint p, float cutoff)
{
    // Lambdas rather than function pointers, so that both go inline.
    return seamCostWith (x, s, e, p, cutoff, [] (int L, float P) { return periodFitOf (L, P); }, [] (const std::vector<float>& v, const SeamWindows& w) {
        return seamSumsTogether (v, w);
    });
}

// The same terms, order and early exits as seamCostBelow, but without the period fit table and the
// joint sums.
float seamCostBelowDirect (const std::vector<float>& x, int s, int e, PeriodHint p, float cutoff)
{
    return seamCostWith (x, s, e, p, cutoff, seamdetail::periodFit, seamSumsDirect);
}

} // namespace seamdetail

SeamMetrics measureSeam (const std::vector<float>& x, int s, int e, PeriodHint p)
{
    SeamMetrics m;
    const int n = size (x);
    if (! judgeable (n, s, e))
        return m;

    // 1.75 periods within 48 to 220 frames, or 96 without a hint: a period of 100 gives 175
    // frames, read at every second one. The window at the end includes frame e itself.
    const int W = p ? limit (roundToInt (1.75 * (double) *p), 48, 220) : 96;
    if (e - W >= 0 && s + W < n)
        m.waveMismatch = (float) (1.0 - similarity (correlate (x, s, e - W + 1, W, W >= 121 ? 2 : 1)));

    fillJumps (x, s, e, m);

    const int H = p ? limit (roundToInt (1.5 * (double) *p), 24, 96) : 48;
    if (s + H < n && H < e)
    {
        double sab = 0.0, saa = 0.0, sbb = 0.0;
        // Compares the H - 1 frame-to-frame differences following s with those leading up to e;
        // the last one on the end side is x[e] - x[e - 1].
        for (int i = 0; i <= H - 2; ++i)
        {
            const double da = x[(size_t) (s + i + 1)] - x[(size_t) (s + i)];
            const double db = x[(size_t) (e - H + i + 2)] - x[(size_t) (e - H + i + 1)];
            sab += da * db;
            saa += da * da;
            sbb += db * db;
        }
        // The small constant avoids a division by zero. Flat windows correlate as 0, which gives a
        // mismatch of 0.5.
        m.slopeShapeMismatch = (float) (1.0 - similarity (sab / (std::sqrt (saa * sbb) + 1e-12)));
    }
    return m;
}

SeamWindowError seamWindowError (const std::vector<float>& x, int s, int e, PeriodHint p)
{
    const int n = size (x);
    const SeamWindowError none { FLT_MAX, 0.0f };
    if (! judgeable (n, s, e))
        return none;
    // Half the window's width. Without a usable period the windows span 51 frames; a period of 20
    // gives a = 20 and 41 frames, and periods of 60 or more stay at 121.
    int a = 25;
    if (usablePeriod (p))
        a = limit (roundToInt (2.0 * (double) *p), 24, 120) / 2;
    // Both windows must lie inside the signal, and the end's must begin at least two frames after
    // s. Otherwise the error is FLT_MAX, which loses to any measured one.
    if (! (a < s && e - a >= s + 2 && e + a < n - 1))
        return none;

    double sum = 0.0;
    const float* ps = x.data() + (s - a);
    const float* pe = x.data() + (e - a);
    for (int k = 0; k <= 2 * a; ++k)
    {
        const double d = ps[k] - pe[k];
        sum += d * d;
    }
    const double mse = sum / (2 * a + 1);
    const float dS = x[(size_t) s + 1] - x[(size_t) s - 1];
    const float dE = x[(size_t) e + 1] - x[(size_t) e - 1];
    const float q = (dS - dE) * (dS - dE);
    // Each part saturates: slope at 0.28 and wave at 0.62, the latter once the mean squared
    // difference reaches 0.01. A value of 0.0025 gives a wave part of 0.155. With the 0.02 for
    // opposite slopes the total stays within 0.92.
    const float slope = std::max (0.0f, 0.28f * std::min (q / 0.05f, 1.0f));
    const float wave = std::max (0.0f, 0.62f * (float) std::min (mse / 0.01, 1.0));
    return { wave + slope + (oppositeNonZero (dS, dE) ? 0.02f : 0.0f), slope };
}

float seamCost (const std::vector<float>& x, int s, int e, PeriodHint p)
{
    // No bound can exceed FLT_MAX, so the early exits never trigger and the result is the full
    // cost.
    return seamdetail::seamCostBelow (x, s, e, p, FLT_MAX);
}

EndProbe probeLoopEnd (const std::vector<float>& x, PeriodHint p, int s, int c, int r, int minLen, int endLimit, int maxLen)
{
    return probe (x, p, s, c, r, minLen, endLimit, maxLen).toProbe();
}

// Scans the ends within r frames of the clamped target. A pass beats a fail, then the lower score
// wins, and on equal scores the nearer end. The scan starts with the target as best, so an equal
// score elsewhere cannot displace it.
int settleLoopEnd (const std::vector<float>& x, PeriodHint, int s, int t, int r, int lo, int hi)
{
    // Only the pass state and the seam score decide here, both O(1) per end.
    const int e0 = std::max (std::min (t, hi), lo);
    auto [bestPasses, bestScore] = seamdetail::seamPassAndScore (x, s, e0);
    int best = e0, bestDistance = 0;
    for (int i = 0; i <= 2 * r; ++i)
    {
        const int e = limit (e0 - r + i, lo, hi);
        const int distance = std::abs (e - e0);
        const auto [passes, score] = seamdetail::seamPassAndScore (x, s, e);
        bool replace = false;
        if (passes && ! bestPasses)
            replace = true;
        else if (passes == bestPasses)
            replace = score < bestScore - 1e-6f || (std::abs (score - bestScore) < 1e-6f && distance < bestDistance);
        if (replace)
        {
            best = e;
            bestDistance = distance;
            bestPasses = passes;
            bestScore = score;
        }
    }
    return best;
}

// Improves the two ends in turn: each round probes ends for the present start, then scans starts
// for the present end, and adopts a find only if it is strictly better. The first round uses the
// full radii, the other two half of them. A wide probe of the end follows, and settleLoopEnd has
// the last word on it.
std::pair<int, int> refineLoopPair (const std::vector<float>& x,
                                    int s,
                                    int e,
                                    int minStart,
                                    int endLimit,
                                    int minLen,
                                    int maxLen,
                                    int startRadius,
                                    int endRadius,
                                    PeriodHint p)
{
    const int startLo = std::max (std::min (minStart, std::max (endLimit - 2, 0)), 0);
    const int startHi = std::max (endLimit - 2, startLo);
    const int minGap = std::max (minLen, 2);
    s = limit (s, startLo, startHi);
    e = std::max (std::min (e, endLimit), s + minGap);

    PairRecord current (x, p, s, e);
    for (int round = 0; round < 3; ++round)
    {
        const int sr = round == 0 ? startRadius : startRadius / 2;
        const int er = round == 0 ? endRadius : endRadius / 2;

        PairRecord probed = probe (x, p, s, e, std::max (er, 8), minLen, endLimit, maxLen);
        if (compare (probed, current) == Order::better)
        {
            e = probed.end;
            current = probed;
        }

        const int sHi = std::min (startHi, e - 2);
        const int s0 = limit (s, startLo, sHi);
        PairRecord scanBest (x, p, s0, e);
        int scanDistance = std::abs (s0 - s);
        const int R = std::max (sr, 6);
        int previous = std::numeric_limits<int>::min();
        for (int k = -R; k <= R; ++k)
        {
            const int sc = limit (s + k, startLo, sHi);
            // Starts that would leave the loop shorter than minGap are passed over, as are clamped
            // repeats.
            if (e < sc + minGap || sc == previous)
                continue;
            previous = sc;
            keepBetter (scanBest, scanDistance, PairRecord (x, p, sc, e), std::abs (sc - s));
        }
        if (compare (scanBest, current) == Order::better)
        {
            s = scanBest.start;
            current = scanBest;
        }
    }

    // A last, wider look for an end that the small radii could not reach: an endRadius of 200
    // gives 1200 frames to either side.
    PairRecord wide = probe (x, p, s, e, limit (6 * endRadius, 640, 2200), minLen, endLimit, maxLen);
    if (compare (wide, current) == Order::better)
        e = wide.end;

    const int lo = s + minGap;
    const int hi = std::max (std::min (s + maxLen, endLimit), lo);
    int t = e;
    if (usablePeriod (p))
    {
        const float m = std::max (1.0f, std::round ((float) std::max (e - s, minLen) / *p));
        // Aims halfway between the present end and the nearest whole-period end. With s = 1000, e
        // = 1460 and a period of 100, five periods end at 1500, so t = 1480.
        t = (s + e + roundToInt (m * *p)) / 2;
    }
    t = limit (t, lo, hi);
    // From here only the pass state and the seam score count, so the end may move far from the
    // probed one. The second, narrower scan starts from the new end and measures distances from
    // there.
    e = settleLoopEnd (x, p, s, t, 7500, lo, hi);
    e = settleLoopEnd (x, p, s, e, 500, lo, hi);
    return { s, e };
}

std::optional<float> estimatePeriodByAutocorrelation (const std::vector<float>& x, int regionStart, int regionEnd, double rate)
{
    const int n = size (x);
    // Written as a negation so that a NaN rate is refused too.
    if (! (rate >= 1000.0) || n < 1024)
        return std::nullopt;
    const int a = std::max (std::min (regionStart, n - 2), 0);
    const int b = std::max (std::min (regionEnd, n - 1), a + 2);
    // A tenth of a second within 1024 to 12000 frames, 4410 at 44100 Hz, centred on the region and
    // shifted to stay inside the signal.
    const int W = limit (roundToInt (0.1 * rate), 1024, 12000);
    int upper = n - 1 - W;
    if (upper < 1)
        upper = 0;
    const int o = std::max (std::min ((a + b) / 2 - W / 2, upper), 0);
    if (! (o + W < n))
        return std::nullopt;

    // Lags for pitches from 1400 Hz down to 35 Hz: 31 to 1260 frames at 44100 Hz. The upper one is
    // also held to 55% of the window, so that enough frames overlap.
    const int minLag = std::max (std::min (floorToInt (rate / 1400.0), W - 4), 12);
    const int maxLag = std::max (std::min (floorToInt (rate / 35.0), floorToInt (0.55 * W)), minLag + 1);
    const auto best = seamdetail::bestAutocorrelationLag (x.data() + o, W, minLag, maxLag);
    if (best.score >= 0.15)
        return static_cast<float> (best.lag);
    return std::nullopt;
}

int snapToZeroCrossing (const std::vector<float>& x, double P, double Pref, int t, int anchor, int r, int lo, int hi)
{
    const int n = size (x);
    // rising reads the frame before i, so frame 0 can never be a candidate.
    lo = std::max (lo, 1);
    hi = std::min (hi, n - 1);
    const auto rising = [&x] (int i) { return x[(size_t) i - 1] <= 0.0f && x[(size_t) i] > 0.0f; };

    // Walks outward from the clamped target, later frame first at equal distance. Without a
    // crossing in reach the target itself is returned, so the result need not lie on a crossing.
    const auto plainSnap = [&]() -> int
    {
        if (hi < lo)
            return lo;
        const int tc = std::max (std::min (t, hi), lo);
        for (int k = 0; k <= r; ++k)
        {
            if (tc + k <= hi && rising (tc + k))
                return tc + k;
            if (tc - k >= lo && rising (tc - k))
                return tc - k;
        }
        return tc;
    };

    if (P <= 8.0 || Pref <= 8.0 || hi < lo)
        return plainSnap();

    // The second fmod lifts negative anchors into the period: -30 with a reference period of 100
    // becomes 70.
    const double phi = std::fmod (std::fmod ((double) anchor, Pref) + Pref, Pref);
    const int from = std::max (std::min (t - r, hi), lo);
    const int to = std::max (std::min (t + r, hi), lo);
    int best = -1;
    float bestCost = 0.0f;
    for (int i = from; i <= to; ++i)
    {
        if (! rising (i))
            continue;
        const double psi = std::fmod (std::fmod ((double) i, P) + P, P);
        const double d = std::abs (psi / P - phi / Pref);
        // Phase runs in a circle: 0.95 and 0.05 are 0.1 apart, not 0.9. The distance from t weighs
        // so little (1000 frames cost 0.0001 of a cycle) that it only separates crossings of
        // nearly equal phase.
        const float cost = (float) std::min (d, 1.0 - d) + 1e-7f * (float) std::abs (i - t);
        if (best < 0 || cost < bestCost - 1e-8f || (std::abs (cost - bestCost) <= 1e-8f && std::abs (i - t) < std::abs (best - t)))
        {
            best = i;
            bestCost = cost;
        }
    }
    return best >= 0 ? best : plainSnap();
}
