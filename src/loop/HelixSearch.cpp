#include "loop/HelixSearch.h"

#include "loop/LoopEngine.h"
#include "loop/LoopMath.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace loopmath;

namespace
{
constexpr double unmeasured = 3.4028235e38;
constexpr float noMatch = 2.5521175e38f;

float c01 (float v)
{
    return clamp01 (v);
}

float slopeSignPenalty (const std::vector<float>& x, int i, int j)
{
    const int n = size (x);
    const int a = limit (i, 1, n - 2), b = limit (j, 1, n - 2);
    return oppositeNonZero (x[(size_t) a + 1] - x[(size_t) a - 1], x[(size_t) b + 1] - x[(size_t) b - 1]) ? 1.2f : 0.0f;
}

int blendLength (int loopStart, int loopEnd, int percent)
{
    const float share = (float) limit (percent, 0, 100) / 100.0f * 0.7f;
    if (! (share > 0.0f))
        return 0;
    const int span = std::max (loopEnd - loopStart, 1);
    const int d = roundToInt ((double) share * span);
    const int lim = std::min (span / 2, loopStart);
    if (d < 9 || lim < 8)
        return 0;
    return std::min (std::max (d, 16), lim);
}

bool previewValid (int n, int start, int end)
{
    return n > end && start >= 2 && n >= 64 && start + 2 < end;
}

struct Differences
{
    double maxDiff = 0.0, mean = 0.0;
    bool complete = false;
};

// Largest and mean absolute difference of a[k] and b[k], summed in blocks of 64
// with four running sums. After each block, stops early once
// 0.52 max + 0.3 mean so far + floor exceeds cutoff (both only grow); knownMax,
// a lower bound of the largest difference, lets that happen sooner. Neither
// changes a complete result.
Differences blendDifferences (const float* a, const float* b, int N, double cutoff, double floor = 0.0, double knownMax = 0.0)
{
    Differences d;
    double sum = 0.0;
    int k = 0;
    while (k < N)
    {
        const int stop = std::min (N, k + 64);
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0, m0 = 0.0, m1 = 0.0, m2 = 0.0, m3 = 0.0;
        for (; k + 4 <= stop; k += 4)
        {
            const double d0 = std::abs ((double) a[k] - (double) b[k]);
            const double d1 = std::abs ((double) a[k + 1] - (double) b[k + 1]);
            const double d2 = std::abs ((double) a[k + 2] - (double) b[k + 2]);
            const double d3 = std::abs ((double) a[k + 3] - (double) b[k + 3]);
            s0 += d0;
            s1 += d1;
            s2 += d2;
            s3 += d3;
            m0 = std::max (m0, d0);
            m1 = std::max (m1, d1);
            m2 = std::max (m2, d2);
            m3 = std::max (m3, d3);
        }
        for (; k < stop; ++k)
        {
            const double dk = std::abs ((double) a[k] - (double) b[k]);
            s0 += dk;
            m0 = std::max (m0, dk);
        }
        sum += (s0 + s1) + (s2 + s3);
        d.maxDiff = std::max (d.maxDiff, std::max (std::max (m0, m1), std::max (m2, m3)));
        if (0.52 * std::max (d.maxDiff, knownMax) + 0.3 * (sum / N) + floor > cutoff)
            return d;
    }
    d.mean = sum / N;
    d.complete = true;
    return d;
}

int endBlendLength (const std::vector<float>& x, int L0, int e, int percent)
{
    return previewValid (size (x), L0, e) ? blendLength (L0, e, percent) : 0;
}

// What is known of an end before comparing the whole stretch: the seam term
// (exactly as endCost adds it, once worked out; before that, its cheap part)
// and a lower bound of the largest difference.
struct EndHead
{
    int N = 0;
    double seam = 0.0;
    bool seamExact = false;
    double knownMax = 0.0;
};

// Cost of a Helix end: 0.52 max + 0.3 mean difference of the blend stretches
// + 0.18 seam cost. With a cutoff, gives up (returns +inf) as soon as the
// differences alone prove the cost exceeds it; a head lets the seam count too.
double endCost (const std::vector<float>& x, int L0, int e, int percent, PeriodHint hint, double cutoff, bool& skipped, const EndHead* head = nullptr)
{
    skipped = false;
    const int N = endBlendLength (x, L0, e, percent);
    if (N <= 0)
    {
        skipped = true;
        return unmeasured;
    }
    jassert (head == nullptr || head->seamExact);
    const auto diff = head != nullptr ? blendDifferences (x.data() + (L0 - N), x.data() + (e - N), N, cutoff, head->seam, head->knownMax)
                                      : blendDifferences (x.data() + (L0 - N), x.data() + (e - N), N, cutoff);
    if (! diff.complete)
        return std::numeric_limits<double>::infinity();
    const double maxDiff = diff.maxDiff, mean = diff.mean;
    if (! std::isfinite (maxDiff) || ! std::isfinite (mean))
    {
        skipped = true;
        return unmeasured;
    }
    return 0.52 * maxDiff + 0.3 * mean + (head != nullptr ? head->seam : 0.18 * (double) seamCost (x, L0, e, hint));
}

// Lower bounds of endCost that cost a small part of the whole comparison.
//
// Rounding: every bound is either built from the very terms endCost rounds
// (a largest difference over some of its pairs, its seam term), so it rounds no
// higher, or carries a margin larger than any rounding of endCost's sum.
class EndBounds
{
public:
    EndBounds (const std::vector<float>& signal, int loopStart, int percent, PeriodHint period)
        : x (signal), L0 (loopStart), assist (percent), hint (period)
    {
    }

    EndHead head (int e) const
    {
        EndHead h;
        h.N = endBlendLength (x, L0, e, assist);
        if (h.N > 0)
            h.seam = 0.18 * (double) seamdetail::seamCostBelow (x, L0, e, hint, -1.0f); // its cheap terms
        return h;
    }

    void completeSeam (int e, EndHead& h) const
    {
        if (! h.seamExact)
            h.seam = 0.18 * (double) seamCost (x, L0, e, hint);
        h.seamExact = true;
    }

    // 0.52 x the largest difference over `runs` runs of `length` pairs spread
    // evenly (runs keep the reads in few cache lines), plus the seam term so
    // far; raises h.knownMax.
    double sparse (int e, EndHead& h, int runs, int length) const
    {
        const float* a = x.data() + (L0 - h.N);
        const float* b = x.data() + (e - h.N);
        const int spacing = std::max (h.N / runs, length);
        double largest = h.knownMax;
        for (int k0 = (spacing - length) / 2; k0 < h.N; k0 += spacing)
            for (int k = k0; k < std::min (k0 + length, h.N); ++k)
                largest = std::max (largest, std::abs ((double) a[k] - (double) b[k]));
        h.knownMax = largest;
        return 0.52 * largest + h.seam;
    }

    // Whether endCost (e) is provably above cutoff.
    bool above (int e, EndHead& h, double cutoff) const
    {
        if (h.N <= 0)
            return false;
        if (sparse (e, h, 32, 8) > cutoff || sparse (e, h, 256, 16) > cutoff)
            return true;
        completeSeam (e, h);
        return 0.52 * h.knownMax + h.seam > cutoff || blockBound (e, h) > cutoff;
    }

private:
    static constexpr int block = 16;
    static constexpr double u = DBL_EPSILON / 2.0;

    // The sum of |a[k] - b[k]| is at least the sum over blocks of |sum of
    // a[k] - b[k]|, and the largest |a[k] - b[k]| at least any block's mean.
    // Blocks end at the stretches' ends, so the first stretch's block sums are
    // the same for every end and the second's come from one of 16 grids. A
    // block sum rounds by at most 16 gamma_16 max |x|; that is taken off.
    double blockBound (int e, const EndHead& h) const
    {
        const int N = h.N, blocks = N / block;
        if (blocks < 1 || L0 - N < 0)
            return 0.0;
        const auto& ga = grid (L0 % block);
        const auto& gb = grid (e % block);
        const double* pa = ga.data() + (L0 - block) / block; // the block ending at L0, going back
        const double* pb = gb.data() + (e - block) / block;
        double sum = 0.0, largest = 0.0;
        for (int j = 0; j < blocks; ++j)
        {
            const double t = std::abs (pa[-j] - pb[-j]);
            sum += t;
            largest = std::max (largest, t);
        }
        const double nb = blocks;
        const double sumBound = std::max (sum * (1.0 - 2.0 * (nb + 2.0) * u) - 1.01 * nb * blockError(), 0.0);
        const double maxBound = std::max (h.knownMax, (largest - blockError()) / block);
        const double bound = 0.52 * maxBound + 0.3 * (sumBound / N) + h.seam;
        // endCost's own sums round by at most about N u of their value.
        return bound * (1.0 - (4.0 * N + 64.0) * u);
    }

    // Sums of x over blocks starting at phase, phase + 16, ...
    const std::vector<double>& grid (int phase) const
    {
        auto& g = grids[(size_t) phase];
        if (g.empty())
        {
            const int n = size (x);
            g.resize ((size_t) std::max ((n - phase) / block, 0));
            for (size_t i = 0; i < g.size(); ++i)
            {
                const float* p = x.data() + phase + (int) i * block;
                double sum = 0.0;
                for (int k = 0; k < block; ++k)
                    sum += (double) p[k];
                g[i] = sum;
            }
        }
        return g;
    }

    // How far a computed |block difference| may be from the true one: each
    // block sum by gamma_15 x 16 max |x|, the subtraction by u of twice that sum.
    double blockError() const
    {
        if (largestSample < 0.0)
        {
            largestSample = 0.0;
            for (const float v : x)
                largestSample = std::max (largestSample, std::abs ((double) v));
        }
        return 64.0 * block * u * largestSample;
    }

    const std::vector<float>& x;
    const int L0, assist;
    const PeriodHint hint;
    mutable std::array<std::vector<double>, block> grids;
    mutable double largestSample = -1.0;
};

// The end search, candidates in the order the straightforward form takes them:
// ends E1 - m .. E1 + m by step (held inside lowest..highest), then, for wide
// searches, every end within a step of the best. An end replaces the best when
// it costs more than 1e-7 less, or about the same and lies nearer E1.
class EndSearch
{
public:
    EndSearch (const std::vector<float>& signal, int loopStart, int currentEnd, int lowestEnd, int highestEnd, int percent, PeriodHint period, int radius)
        : x (signal), L0 (loopStart), E1 (currentEnd), lowest (lowestEnd), highest (highestEnd), assist (percent), hint (period),
          bounds (signal, loopStart, percent, period)
    {
        radius = std::max (radius, 64);
        m = std::min (std::max (highest - lowest, 64), radius);
        step = m >= 8001 ? 8 : (m >= 3001 ? 4 : 1);
    }

    HelixEndChoice direct() const
    {
        return run (false, std::nullopt);
    }

    // The same choice, with most ends ruled out by lower bounds. A threshold
    // from a few likely ends, whose cost is known exactly, rules ends out even
    // before the search meets a good one (see run).
    HelixEndChoice fast() const
    {
        return run (true, likelyCost());
    }

private:
    int coarseEnd (int u) const { return std::max (std::min (E1 + u, highest), lowest); }

    // The least exact cost among the ends with the lowest coarse bounds.
    std::optional<double> likelyCost() const
    {
        std::vector<std::pair<double, int>> ranked;
        int previous = INT_MIN;
        for (int u = -m; u <= m; u += step)
        {
            const int e = coarseEnd (u);
            if (e == previous)
                continue;
            previous = e;
            auto h = bounds.head (e);
            if (h.N > 0)
                ranked.emplace_back (bounds.sparse (e, h, 32, 8), e);
        }
        const size_t keep = std::min<size_t> (ranked.size(), 4);
        std::partial_sort (ranked.begin(), ranked.begin() + (std::ptrdiff_t) keep, ranked.end());
        std::optional<double> least;
        for (size_t i = 0; i < keep; ++i)
        {
            bool skipped = false;
            const double cost = endCost (x, L0, ranked[i].second, assist, hint, std::numeric_limits<double>::infinity(), skipped);
            if (! skipped && std::isfinite (cost) && (! least || cost < *least))
                least = cost;
        }
        return least;
    }

    // With a threshold theta (a little above a cost some candidate has), the
    // best is (startCost, 0) and stays above theta until the first candidate
    // at or below theta: the best is always the start or a candidate already
    // taken. Candidates above theta before that one therefore leave nothing
    // behind that matters: whatever they did, the best is above theta when
    // that first one comes. If it costs more than 1e-7 less than theta, it
    // replaces any best above theta, so the state afterwards is the same as
    // in the straightforward order; the search then goes on from there. If it
    // lands within 1e-7 below theta (history could decide), the search starts
    // over without a threshold.
    HelixEndChoice run (bool fast, std::optional<double> likely) const
    {
        bool skipped = false;
        const double startCost = endCost (x, L0, E1, assist, hint, std::numeric_limits<double>::infinity(), skipped);
        if (skipped)
            return { E1, unmeasured };
        HelixEndChoice best { E1, startCost };
        int bestDistance = 0;

        const double theta = likely ? std::nextafter (*likely + 1e-7, std::numeric_limits<double>::infinity()) : 0.0;
        bool beforeTheta = likely.has_value() && startCost > theta;

        // Returns false when the threshold has to be dropped.
        const auto consider = [&] (int e) -> bool
        {
            if (beforeTheta)
            {
                auto h = bounds.head (e);
                if (bounds.above (e, h, theta))
                    return true;
                bounds.completeSeam (e, h);
                const double cost = endCost (x, L0, e, assist, hint, theta, skipped, &h);
                if (skipped || ! std::isfinite (cost) || cost > theta)
                    return true;
                if (! (theta > cost + 1e-7))
                    return false;
                best = { e, cost };
                bestDistance = std::abs (e - E1);
                beforeTheta = false;
                return true;
            }

            // An end can only win when its cost is within 1e-7 of the best; the
            // margin keeps the early exits exact.
            double cost = 0.0;
            if (fast)
            {
                const double cutoff = best.cost + 2e-7;
                auto h = bounds.head (e);
                if (bounds.above (e, h, cutoff))
                    return true;
                bounds.completeSeam (e, h);
                cost = endCost (x, L0, e, assist, hint, cutoff, skipped, &h);
            }
            else
            {
                cost = endCost (x, L0, e, assist, hint, std::numeric_limits<double>::infinity(), skipped);
            }
            if (skipped || ! std::isfinite (cost))
                return true;
            const int distance = std::abs (e - E1);
            if (best.cost > cost + 1e-7 || (std::abs (best.cost - cost) <= 1e-7 && distance < bestDistance))
            {
                best = { e, cost };
                bestDistance = distance;
            }
            return true;
        };

        // The same end twice in a row (held at a limit) changes nothing the
        // second time: it either lost already or is the best at the same distance.
        int previous = INT_MIN;
        for (int u = -m; u <= m; u += step)
        {
            const int e = coarseEnd (u);
            if (fast && e == previous)
                continue;
            previous = e;
            if (! consider (e))
                return run (fast, std::nullopt);
        }
        if (beforeTheta) // no candidate reached theta after all: never, as one has its cost
            return run (fast, std::nullopt);
        if (m > 3000)
        {
            const int centre = best.end;
            for (int e = std::max (centre - step, lowest); e <= std::min (centre + step, highest); ++e)
                consider (e);
        }
        return best;
    }

    const std::vector<float>& x;
    const int L0, E1, lowest, highest, assist;
    const PeriodHint hint;
    int m = 0, step = 1;
    EndBounds bounds;
};

// The pitch period of the W samples before the feature's position, when one shows.
void addPeriod (HelixSeamFeature& f, const std::vector<float>& x, int W, double rate)
{
    if (W >= 256)
        if (const auto period = estimatePeriodByAutocorrelation (x, f.position - W, f.position - 1, rate))
        {
            f.period = *period;
            f.periodValid = true;
        }
}

// The profile's figures from its window's sums, all but the tilt and the period.
void finishProfile (HelixSeamFeature& f, int W, double sumSq, float peak, int changes, double positive, double absolute, float maxStep)
{
    const double level = std::sqrt (sumSq / W);
    f.level = (float) (20.0 * std::log10 (level + 1e-6));
    f.crest = (float) (peak / std::max (level, 1e-9));
    f.zeroCrossingRate = (float) changes / (float) (W - 1);
    f.positiveChange = (float) (positive / (W - 1));
    f.maxStep = maxStep;
    f.absoluteChange = (float) (absolute / (W - 1));
    f.roughness = 0.24f * c01 (f.absoluteChange / 0.08f) + 0.43f * c01 (f.positiveChange / 0.08f) + 0.05f * c01 (f.zeroCrossingRate / 0.35f)
                  + 0.28f * c01 ((f.crest - 1.4f) / 5.0f);
}

// Profile of the W samples before p, all but the period: sample (m) is
// x[p - W + m] and ramp (m) is m / (W - 1) - 0.5, however they are looked up.
template <typename Sample, typename Ramp>
HelixSeamFeature profileWith (int p, int W, Sample sample, Ramp ramp)
{
    HelixSeamFeature f;
    f.position = p;
    double sumSq = 0.0, tilt = 0.0, positive = 0.0, absolute = 0.0;
    float peak = 0.0f, maxStep = 0.0f;
    int changes = 0;
    float previous = 0.0f;
    for (int m = 0; m < W; ++m)
    {
        const float v = sample (m);
        sumSq += (double) v * v;
        peak = std::max (peak, std::abs (v));
        tilt += ramp (m) * v;
        if (m > 0)
        {
            if ((previous <= 0.0f && v > 0.0f) || (previous >= 0.0f && v < 0.0f))
                ++changes;
            positive += std::max (std::abs (v) - std::abs (previous), 0.0f);
            absolute += std::abs (std::abs (v) - std::abs (previous));
            maxStep = std::max (maxStep, std::abs (v - previous));
        }
        previous = v;
    }
    finishProfile (f, W, sumSq, peak, changes, positive, absolute, maxStep);
    f.tilt = (float) (tilt / W);
    return f;
}

// The sums profileWith runs through its window in order: squares, rises and
// changes of size of the magnitude.
struct WindowChains
{
    double sumSq = 0.0, positive = 0.0, absolute = 0.0;
    double tilt = 0.0;
};

#if defined(__SSE2__)
// The chains of four windows side by side, one window to a lane: each lane
// adds its own window's terms in the window's order, and a packed operation
// rounds as the scalar one does, so every sum is profileWith's to the bit.
// With a ramp, the tilt sums instead.
void chainsOfFour (const float* const* w, int W, const double* ramp, WindowChains* out)
{
    const auto load = [w] (int m) { return _mm_set_ps (w[3][m], w[2][m], w[1][m], w[0][m]); };
    const auto low = [] (__m128 v) { return _mm_cvtps_pd (v); };
    const auto high = [] (__m128 v) { return _mm_cvtps_pd (_mm_movehl_ps (v, v)); };
    const auto store = [] (double* to, __m128d lanes01, __m128d lanes23)
    {
        _mm_storeu_pd (to, lanes01);
        _mm_storeu_pd (to + 2, lanes23);
    };
    if (ramp != nullptr)
    {
        __m128d t01 = _mm_setzero_pd(), t23 = _mm_setzero_pd();
        for (int m = 0; m < W; ++m)
        {
            const __m128 v = load (m);
            const __m128d r = _mm_set1_pd (ramp[m]);
            t01 = _mm_add_pd (t01, _mm_mul_pd (r, low (v)));
            t23 = _mm_add_pd (t23, _mm_mul_pd (r, high (v)));
        }
        double t[4];
        store (t, t01, t23);
        for (int g = 0; g < 4; ++g)
            out[g].tilt = t[g];
        return;
    }
    const __m128 signless = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 zero = _mm_setzero_ps();
    __m128 v = load (0);
    __m128 magnitude = _mm_and_ps (v, signless);
    __m128d sq01 = _mm_mul_pd (low (v), low (v)), sq23 = _mm_mul_pd (high (v), high (v));
    __m128d up01 = _mm_setzero_pd(), up23 = _mm_setzero_pd(), size01 = _mm_setzero_pd(), size23 = _mm_setzero_pd();
    for (int m = 1; m < W; ++m)
    {
        v = load (m);
        const __m128 next = _mm_and_ps (v, signless);
        const __m128 rise = _mm_sub_ps (next, magnitude);
        const __m128 up = _mm_max_ps (zero, rise); // keeps a NaN rise as std::max (rise, 0) does
        const __m128 size = _mm_and_ps (rise, signless);
        sq01 = _mm_add_pd (sq01, _mm_mul_pd (low (v), low (v)));
        sq23 = _mm_add_pd (sq23, _mm_mul_pd (high (v), high (v)));
        up01 = _mm_add_pd (up01, low (up));
        up23 = _mm_add_pd (up23, high (up));
        size01 = _mm_add_pd (size01, low (size));
        size23 = _mm_add_pd (size23, high (size));
        magnitude = next;
    }
    double sq[4], ups[4], sizes[4];
    store (sq, sq01, sq23);
    store (ups, up01, up23);
    store (sizes, size01, size23);
    for (int g = 0; g < 4; ++g)
    {
        out[g].sumSq = sq[g];
        out[g].positive = ups[g];
        out[g].absolute = sizes[g];
    }
}
#endif

// The chains (or with a ramp, the tilt sums) of each window of W samples.
void chainsOf (const std::vector<const float*>& windows, int W, const double* ramp, std::vector<WindowChains>& out)
{
    const size_t count = windows.size();
    out.resize (count);
    size_t g = 0;
#if defined(__SSE2__)
    for (; g + 4 <= count; g += 4)
        chainsOfFour (windows.data() + g, W, ramp, out.data() + g);
#endif
    for (; g < count; ++g)
    {
        const float* w = windows[g];
        auto& c = out[g];
        if (ramp != nullptr)
        {
            c.tilt = 0.0;
            for (int m = 0; m < W; ++m)
                c.tilt += ramp[m] * w[m];
            continue;
        }
        c.sumSq = (double) w[0] * w[0];
        for (int m = 1; m < W; ++m)
        {
            const float v = w[m], previous = w[m - 1];
            c.sumSq += (double) v * v;
            c.positive += std::max (std::abs (v) - std::abs (previous), 0.0f);
            c.absolute += std::abs (std::abs (v) - std::abs (previous));
        }
    }
}

// profileWith's figures for the W samples from w on, all but the tilt and the
// period, its sums given. The largest values and the sign changes do not
// depend on the order and go in four lanes.
HelixSeamFeature profileInside (const float* w, int p, int W, const WindowChains& sums)
{
    HelixSeamFeature f;
    f.position = p;
    float peak = 0.0f, maxStep = 0.0f;
    int changes = 0;
    int m = 0;
#if defined(__SSE2__)
    {
        // Four samples at a time; a NaN never becomes a maximum, as with std::max.
        const __m128 signless = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const __m128 zero = _mm_setzero_ps();
        __m128 peaks = zero, steps = zero;
        __m128i counts = _mm_setzero_si128();
        for (; m + 4 <= W; m += 4)
            peaks = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (w + m), signless), peaks);
        int k = 1;
        for (; k + 4 <= W; k += 4)
        {
            const __m128 v = _mm_loadu_ps (w + k), previous = _mm_loadu_ps (w + k - 1);
            const __m128 change = _mm_or_ps (_mm_and_ps (_mm_cmple_ps (previous, zero), _mm_cmpgt_ps (v, zero)),
                                             _mm_and_ps (_mm_cmpge_ps (previous, zero), _mm_cmplt_ps (v, zero)));
            counts = _mm_sub_epi32 (counts, _mm_castps_si128 (change));
            steps = _mm_max_ps (_mm_and_ps (_mm_sub_ps (v, previous), signless), steps);
        }
        float p4[4], s4[4];
        int c4[4];
        _mm_storeu_ps (p4, peaks);
        _mm_storeu_ps (s4, steps);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (c4), counts);
        for (int g = 0; g < 4; ++g)
        {
            peak = std::max (peak, p4[g]);
            maxStep = std::max (maxStep, s4[g]);
            changes += c4[g];
        }
        for (; k < W; ++k)
        {
            changes += ((w[k - 1] <= 0.0f && w[k] > 0.0f) || (w[k - 1] >= 0.0f && w[k] < 0.0f)) ? 1 : 0;
            maxStep = std::max (maxStep, std::abs (w[k] - w[k - 1]));
        }
    }
#else
    for (int k = 1; k < W; ++k)
    {
        changes += ((w[k - 1] <= 0.0f && w[k] > 0.0f) || (w[k - 1] >= 0.0f && w[k] < 0.0f)) ? 1 : 0;
        maxStep = std::max (maxStep, std::abs (w[k] - w[k - 1]));
    }
#endif
    for (; m < W; ++m)
        peak = std::max (peak, std::abs (w[m]));
    finishProfile (f, W, sums.sumSq, peak, changes, sums.positive, sums.absolute, maxStep);
    return f;
}

double rampAt (int m, int W)
{
    return (double) m / (double) (W - 1) - 0.5;
}

// The profiles smoothest first, at most 28.
std::vector<HelixSeamFeature> keepSmoothest (std::vector<HelixSeamFeature> list)
{
    std::sort (list.begin(), list.end(), [] (const HelixSeamFeature& a, const HelixSeamFeature& b) { return a.roughness < b.roughness; });
    if (list.size() > 28)
        list.resize (28);
    return list;
}

// Profiles of the candidate positions, smoothest first, at most 28.
template <typename Profile>
std::vector<HelixSeamFeature> collectFeatures (int first, int last, int step, int W, int rs, int re, Profile profile)
{
    std::vector<HelixSeamFeature> list;
    if (step <= 0 || W < 2)
        return list;
    for (int p = first; p <= last; p += step)
    {
        if (p - W < rs || p > re)
            continue;
        list.push_back (profile (p));
    }
    return keepSmoothest (std::move (list));
}

struct EnvelopeFrames
{
    std::vector<float> level, crest, flux, smooth, change, absChange;
};

EnvelopeFrames analyseEnvelope (const std::vector<float>& x, int w, int h, int F)
{
    EnvelopeFrames f;
    const size_t count = (size_t) F + 1;
    f.level.assign (count, -120.0f);
    f.crest.assign (count, 1.0f);
    f.flux.assign (count, 0.0f);
    for (int k = 0; k <= F; ++k)
    {
        const int p = k * h;
        double sum = 0.0, rise = 0.0;
        float peak = 0.0f;
        for (int i = 0; i < w; ++i)
        {
            const float v = at (x, p + i);
            sum += (double) v * v;
            peak = std::max (peak, std::abs (v));
            if (k > 0)
                rise += std::max (std::abs (v) - std::abs (at (x, p + i - h)), 0.0f);
        }
        const double rmsValue = std::sqrt (sum / w);
        f.level[(size_t) k] = (float) (20.0 * std::log10 (rmsValue + 1e-6));
        f.crest[(size_t) k] = (float) (peak / std::max (rmsValue, 1e-9));
        if (k > 0)
            f.flux[(size_t) k] = (float) (rise / w);
    }
    f.smooth.resize (count);
    f.change.assign (count, 0.0f);
    f.absChange.assign (count, 0.0f);
    for (int k = 0; k <= F; ++k)
    {
        const int a = std::max (k - 2, 0), b = std::min (k + 2, F);
        double sum = 0.0;
        for (int i = a; i <= b; ++i)
            sum += f.level[(size_t) i];
        f.smooth[(size_t) k] = (float) (sum / (b - a + 1));
    }
    for (int k = 1; k <= F; ++k)
    {
        f.change[(size_t) k] = f.smooth[(size_t) k] - f.smooth[(size_t) k - 1];
        f.absChange[(size_t) k] = std::abs (f.change[(size_t) k]);
    }
    return f;
}

// What the seam terms read on one side of fineAlign's pairs, for the
// positions first .. first + count - 1: x[k], x[k] - x[k - 1], the slope
// x[k + 1] - x[k - 1] and the level in dB of the 256 samples after k (a start)
// or before it (an end). Positions without both neighbours hold 0; pairs that
// reach them are judged without the tables.
struct SeamSide
{
    SeamSide (const std::vector<float>& x, int firstPosition, int count, bool start) : first (firstPosition)
    {
        const int n = size (x);
        const size_t m = (size_t) std::max (count, 0);
        value.assign (m, 0.0f);
        rise.assign (m, 0.0f);
        slope.assign (m, 0.0f);
        levelDb.assign (m, 0.0);
        for (size_t q = 0; q < m; ++q)
        {
            const int k = first + (int) q;
            if (k < 1 || k > n - 2)
                continue;
            value[q] = x[(size_t) k];
            rise[q] = x[(size_t) k] - x[(size_t) k - 1];
            slope[q] = x[(size_t) k + 1] - x[(size_t) k - 1];
            levelDb[q] = 20.0 * std::log10 (rms (x, start ? k : k - 256, 256));
        }
    }

    int first;
    std::vector<float> value, rise, slope;
    std::vector<double> levelDb;
};

// Correlation sums of fineAlign's pairs as seamCost's correlate takes them,
// x[i + step k] x[j - span + step k] over the terms of a span, for one start i
// at a time and every end j: moving from start i to i - step adds one product
// and takes off another per end. With the two windows' norms they bound the
// correlation seamCost works out; the margins cover the rounding of both.
class WindowSums
{
public:
    WindowSums (const std::vector<float>& signal, int span, int step, int lowestStart, int highestStart, int lowestEnd, int highestEnd)
        : x (signal.data()), span (span), step (step), terms ((span + step - 1) / step), firstStart (lowestStart), firstEnd (lowestEnd),
          lowestOffset (lowestEnd - span - highestStart), offsets (highestEnd - span - lowestStart - lowestOffset + 1),
          n (size (signal))
    {
        usable = span > 0 && (step == 1 || step == 2) && highestStart >= lowestStart && highestEnd >= lowestEnd && offsets > 0
                 && lowestStart >= 0 && lowestStart + lowestOffset >= 0 && highestEnd <= size (signal);
        if (! usable)
            return;
        double largest = 0.0;
        for (int k = lowestStart + lowestOffset; k < highestEnd; ++k)
            largest = std::max (largest, std::abs ((double) x[k]));
        sumMargin = 1e-6 * largest * largest;
        startNorm = norms (lowestStart, highestStart);
        endNorm = norms (lowestEnd - span, highestEnd - span);
        for (int i = highestStart; i > highestStart - step && i >= lowestStart; --i)
        {
            auto& row = rows[(size_t) (i % step)];
            row.assign ((size_t) offsets, 0.0);
            for (int k = 0; k < terms; ++k)
            {
                const double a = x[i + step * k];
                const int from = i + step * k + lowestOffset;
                const float* b = x + from;
                for (int q = 0, count = reachable (from); q < count; ++q)
                    row[(size_t) q] += a * (double) b[q];
            }
        }
    }

    // Moves start i's sums to start i - step.
    void stepBack (int i)
    {
        if (! usable || i - step < firstStart)
            return;
        auto& row = rows[(size_t) (i % step)];
        const int last = i + step * (terms - 1);
        const double added = x[i - step], removed = x[last];
        const float* b = x + i - step + lowestOffset;
        const float* c = x + last + lowestOffset;
        // c's window starts later, so it leaves the signal first.
        const int both = reachable (last + lowestOffset), onlyB = reachable (i - step + lowestOffset);
        int q = 0;
        for (; q < both; ++q)
            row[(size_t) q] += added * (double) b[q] - removed * (double) c[q];
        for (; q < onlyB; ++q)
            row[(size_t) q] += added * (double) b[q];
    }

    // At most 1 - similarity (correlate (x, i, j - span, span, step)), start
    // i's sums current; 0 when unknown.
    double dissimilarityBound (int i, int j) const
    {
        if (! usable || j < firstEnd || j - span - i - lowestOffset >= offsets)
            return 0.0;
        const double ab = startNorm[(size_t) (i - firstStart)] * endNorm[(size_t) (j - firstEnd)];
        const double upper = rows[(size_t) (i % step)][(size_t) (j - span - i - lowestOffset)] + sumMargin + 1e-9 * ab;
        if (! (ab > 0.0) || ! std::isfinite (upper) || ! std::isfinite (ab))
            return 0.0;
        // The sums' norms may be a hair larger than these, and correlate adds
        // 1e-12 below: the quotient is raised for either sign.
        const double c = upper > 0.0 ? std::min (upper / ab * (1.0 + 1e-9), 1.0) : upper / (ab * (1.0 + 1e-9) + 1e-12);
        return 1.0 - clamp01 ((c + 1.0) * 0.5);
    }

private:
    // How many of a row's offsets from x[from] on lie inside the signal. The
    // rows are kept for every start at once, so a late start's longest offsets
    // run past the last frame; those ends are never asked for with that start,
    // and counting the frames past the end as silence adds and later takes
    // off the same nothing.
    int reachable (int from) const noexcept { return std::clamp (n - from, 0, offsets); }

    // Root of the sum of x[p + step k]^2 over the terms, for p = from .. to.
    std::vector<double> norms (int from, int to) const
    {
        std::vector<double> v;
        for (int p = from; p <= to; ++p)
        {
            double sum = 0.0;
            for (int k = 0; k < terms; ++k)
                sum += (double) x[p + step * k] * (double) x[p + step * k];
            v.push_back (std::sqrt (sum));
        }
        return v;
    }

    const float* x;
    const int span, step, terms, firstStart, firstEnd, lowestOffset, offsets, n;
    bool usable = false;
    double sumMargin = 0.0;
    std::vector<double> startNorm, endNorm;
    std::array<std::vector<double>, 2> rows; // by start modulo step
};

// fineAlign with bounds: every pair gets a lower bound of its total from
// per-start and per-end tables before any window is compared, and the match
// from every fourth of its terms before all of them.
//
// Why the result stays the same: a pair is only dropped once a lower bound of
// its total reaches the best total so far, when the straightforward loop
// would not take it either; every pair it would take is worked out as it does.
class FineAlignment
{
public:
    FineAlignment (const std::vector<float>& signal, int s1, int e1, int rs, int M, int V, int H, PeriodHint period)
        : x (signal), n (size (signal)), s1 (s1), e1 (e1), M (M), V (V), H (H), hint (period), lowestStart (std::max (s1 - V, rs)),
          lowestEnd (endsFrom (lowestStart)), highestEnd (std::max (endsFrom (s1), std::min (e1, n - 2))),
          starts (signal, lowestStart, s1 - lowestStart + 1, true), ends (signal, lowestEnd, highestEnd - lowestEnd + 1, false),
          waves (signal, 1024, 2, lowestStart, s1, lowestEnd, highestEnd),
          shapes (signal, shapeSpan (period), shapeSpan (period) > 240 ? 2 : 1, lowestStart, s1, lowestEnd, highestEnd)
    {
        shortest = lowestEnd - s1;
        for (int L = shortest; L <= highestEnd - lowestStart; ++L)
        {
            // seamCost's period fit, as it works it out (0 without a period).
            periodFit.push_back (hint && *hint > 8.0f ? seamdetail::periodFit (L, *hint) : 0.0f);
        }
        rowBound.assign ((size_t) std::max (highestEnd - lowestEnd + 1, 0), 0.0f);
    }

    helixdetail::AlignedPair run()
    {
        helixdetail::AlignedPair best { s1, e1 };
        float bestCost = seamCost (x, s1, e1, hint) + 0.6f * seamWindowError (x, s1, e1, hint).total + slopeSignPenalty (x, s1, e1);
        for (int i = s1; i >= lowestStart; --i)
        {
            const int jlow = endsFrom (i);
            boundRow (i, std::max (jlow, lowestEnd), std::min (std::max (jlow, std::min (e1, n - 2)), highestEnd));
            for (int j = std::max (jlow, std::min (e1, n - 2)); j >= jlow; --j)
            {
                const auto terms = termsBelow (i, j, bestCost);
                if (! terms)
                    continue;
                const auto t = totalBelow (i, j, *terms, bestCost);
                if (t && *t < bestCost)
                {
                    bestCost = *t;
                    best = { i, j };
                }
            }
            waves.stepBack (i);
            shapes.stepBack (i);
        }
        return best;
    }

private:
    struct Terms
    {
        float penalty = 0.0f, slopePart = 0.0f, seamBound = 0.0f;
        bool matchable = false;

        float matchOf (double err) const { return 0.75f * (0.62f * c01 ((float) (err / 0.01)) + slopePart); }
    };

    // total = seamCost + match + penalty, summed in this order everywhere, so a
    // sum with a term still missing (counted as 0) or a lower bound in its place
    // never exceeds the full sum.
    static float total (float cost, float match, float penalty) { return cost + match + penalty; }

    // seamCost's period shape window (its correlation runs every other
    // sample when the unlimited window exceeds 240); 0 without a period.
    static int shapeSpan (PeriodHint p)
    {
        if (! (p && *p > 8.0f))
            return 0;
        return limit (roundToInt (2.5 * (double) *p), 32, 512);
    }

    int endsFrom (int i) const { return std::max ({ i + 2, i + M, e1 - V, s1 + M }); }

    bool judgeable (int i, int j) const { return i > 1 && i + 2 < j && j < n - 2 && j >= lowestEnd && j <= highestEnd; }

    // The penalty and the match's slope part exactly and a lower bound of the
    // seam cost, or nothing once these prove the total reaches cutoff.
    std::optional<Terms> termsBelow (int i, int j, float cutoff) const
    {
        Terms t;
        t.matchable = i >= 2 && i + 2 < j && j < n - 2 && H < i && j - H >= i + 2 && j < n - 1 - H;
        const auto below = [&t, cutoff]() -> std::optional<Terms>
        {
            if (total (t.seamBound, t.matchable ? t.matchOf (0.0) : noMatch, t.penalty) >= cutoff)
                return std::nullopt;
            return t;
        };
        if (! judgeable (i, j))
        {
            t.penalty = slopeSignPenalty (x, i, j);
            if (t.matchable)
                t.slopePart = slopePartOf (x[(size_t) i + 1] - x[(size_t) i - 1], x[(size_t) j + 1] - x[(size_t) j - 1]);
            t.seamBound = seamdetail::seamCostBelow (x, i, j, hint, -1.0f); // cheap terms only
            return below();
        }
        const size_t a = (size_t) (i - starts.first), b = (size_t) (j - ends.first);
        if (rowBound[b] >= cutoff)
            return std::nullopt;
        const int L = j - i;
        t = tableTerms (i, j, t.matchable);

        // The level from both sides' levels in dB, less a hair for the rounding
        // of their difference; the wave (its window is 1024 long from a loop of
        // 2048 on) and the period shape from the correlation sums.
        float level = 0.0f;
        if (L / 3 >= 256 && std::isfinite (starts.levelDb[a])) // a silent start gives level 0
            level = (float) clamp01 ((std::abs (ends.levelDb[b] - starts.levelDb[a]) - 1.5 - 1e-9) / 10.0);
        const float wave = L >= 2048 ? (float) waves.dissimilarityBound (i, j) : 0.0f;
        const int G = shapeSpan (hint);
        const float shape = G > 0 && i + 4 < j - G ? (float) (0.1 * shapes.dissimilarityBound (i, j)) : 0.0f;
        const float direction = t.penalty > 0.0f ? 0.7f : 0.0f;
        const float step = std::abs (ends.value[b] - starts.value[a]);
        const float slopeStep = std::abs (ends.rise[b] - starts.rise[a]);
        const float fit = periodFit[(size_t) (L - shortest)];
        t.seamBound = (direction + 0.12f * level + 0.62f * step + 0.3f * slopeStep + 0.24f * wave + 0.14f * fit + shape) * margin;
        return below();
    }

    // seamCost's terms are summed with a margin wider than any reordering of
    // its float sum can shift it.
    static constexpr float margin = 1.0f - 1.0f / (1 << 20);

    // A judgeable pair's penalty and slope part, and the seam terms read from
    // the tables (the cheap ones).
    Terms tableTerms (int i, int j, bool matchable) const
    {
        const size_t a = (size_t) (i - starts.first), b = (size_t) (j - ends.first);
        Terms t;
        t.matchable = matchable;
        const float di = starts.slope[a], dj = ends.slope[b];
        const bool opposite = oppositeNonZero (di, dj);
        t.penalty = opposite ? 1.2f : 0.0f;
        t.slopePart = matchable ? slopePartOf (di, dj) : 0.0f;
        const float step = std::abs (ends.value[b] - starts.value[a]);
        const float slopeStep = std::abs (ends.rise[b] - starts.rise[a]);
        const float fit = periodFit[(size_t) (j - i - shortest)];
        t.seamBound = ((opposite ? 0.7f : 0.0f) + 0.62f * step + 0.3f * slopeStep + 0.14f * fit) * margin;
        return t;
    }

    // The total's lower bound from the table terms for start i and the ends
    // from .. to, all at once.
    void boundRow (int i, int from, int to)
    {
        const auto matchableAt = [this, i] (int j) { return i >= 2 && i + 2 < j && j < n - 2 && H < i && j - H >= i + 2 && j < n - 1 - H; };
        int j = from;
#if defined(__SSE2__)
        // Four ends at a time, each lane the scalar operations of tableTerms
        // and the bound in their order (a NaN compares and clamps as there).
        const size_t a = (size_t) (i - starts.first);
        const float di = starts.slope[a];
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f);
        const __m128 signless = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const __m128 vi = _mm_set1_ps (starts.value[a]), ri = _mm_set1_ps (starts.rise[a]), dis = _mm_set1_ps (di);
        const __m128 startSlopeSet = di != 0.0f ? _mm_castsi128_ps (_mm_set1_epi32 (-1)) : zero;
        const __m128 startRising = di > 0.0f ? _mm_castsi128_ps (_mm_set1_epi32 (-1)) : zero;
        const auto pick = [] (__m128 mask, __m128 yes, __m128 no) { return _mm_or_ps (_mm_and_ps (mask, yes), _mm_andnot_ps (mask, no)); };
        for (; j + 4 <= to + 1; j += 4)
        {
            const size_t b = (size_t) (j - ends.first);
            const __m128 dj = _mm_loadu_ps (ends.slope.data() + b);
            const __m128 opposite = _mm_and_ps (_mm_and_ps (startSlopeSet, _mm_cmpneq_ps (dj, zero)), _mm_xor_ps (startRising, _mm_cmpgt_ps (dj, zero)));
            const __m128 difference = _mm_sub_ps (dis, dj);
            const __m128 clamped = _mm_max_ps (zero, _mm_min_ps (one, _mm_div_ps (_mm_mul_ps (difference, difference), _mm_set1_ps (0.05f))));
            const __m128 slopePart = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.28f), clamped), _mm_and_ps (opposite, _mm_set1_ps (0.02f)));
            const __m128 matchable = _mm_castsi128_ps (_mm_set_epi32 (matchableAt (j + 3) ? -1 : 0, matchableAt (j + 2) ? -1 : 0, matchableAt (j + 1) ? -1 : 0,
                                                                      matchableAt (j) ? -1 : 0));
            const __m128 match = pick (matchable, _mm_mul_ps (_mm_set1_ps (0.75f), _mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.62f), zero), slopePart)),
                                       _mm_set1_ps (noMatch));
            const __m128 step = _mm_and_ps (_mm_sub_ps (_mm_loadu_ps (ends.value.data() + b), vi), signless);
            const __m128 slopeStep = _mm_and_ps (_mm_sub_ps (_mm_loadu_ps (ends.rise.data() + b), ri), signless);
            const __m128 fit = _mm_loadu_ps (periodFit.data() + (j - i - shortest));
            __m128 seam = _mm_add_ps (_mm_and_ps (opposite, _mm_set1_ps (0.7f)), _mm_mul_ps (_mm_set1_ps (0.62f), step));
            seam = _mm_add_ps (seam, _mm_mul_ps (_mm_set1_ps (0.3f), slopeStep));
            seam = _mm_mul_ps (_mm_add_ps (seam, _mm_mul_ps (_mm_set1_ps (0.14f), fit)), _mm_set1_ps (margin));
            _mm_storeu_ps (rowBound.data() + b, _mm_add_ps (_mm_add_ps (seam, match), _mm_and_ps (opposite, _mm_set1_ps (1.2f))));
        }
#endif
        for (; j <= to; ++j)
        {
            const auto t = tableTerms (i, j, matchableAt (j));
            rowBound[(size_t) (j - ends.first)] = total (t.seamBound, t.matchable ? t.matchOf (0.0) : noMatch, t.penalty);
        }
    }

    static float slopePartOf (float di, float dj)
    {
        return 0.28f * c01 ((di - dj) * (di - dj) / 0.05f) + (oppositeNonZero (di, dj) ? 0.02f : 0.0f);
    }

    // The pair's exact total, or nothing once it is proven to reach cutoff.
    std::optional<float> totalBelow (int i, int j, const Terms& terms, float cutoff) const
    {
        float match = noMatch;
        if (terms.matchable)
        {
            const int count = 2 * H + 1;
            const float* pa = x.data() + (i - H);
            const float* pb = x.data() + (j - H);
            // Every fourth term first: their sum, less a margin for its
            // rounding, is at most the whole sum, and a pair out of step
            // shows within them.
            double every4 = 0.0;
            for (int k = 1; k < count; k += 4)
            {
                const double d = (double) pa[k] - (double) pb[k];
                every4 += d * d;
            }
            if (total (terms.seamBound, terms.matchOf (every4 * (1.0 - 1e-12) / count), terms.penalty) >= cutoff)
                return std::nullopt;
            double sum = 0.0;
            for (int k = 0; k < count; ++k)
            {
                const double d = (double) pa[k] - (double) pb[k];
                sum += d * d;
                if ((k & 15) == 15 && total (terms.seamBound, terms.matchOf (sum / count), terms.penalty) >= cutoff)
                    return std::nullopt;
            }
            match = terms.matchOf (sum / count);
        }
        // The seam cost only as far as the cutoff leaves room; a partial sum
        // that proves nothing is finished.
        float cost = seamdetail::seamCostBelow (x, i, j, hint, cutoff - match - terms.penalty);
        if (total (cost, match, terms.penalty) >= cutoff)
            return std::nullopt;
        if (cost > cutoff - match - terms.penalty)
            cost = seamCost (x, i, j, hint);
        return total (cost, match, terms.penalty);
    }

    const std::vector<float>& x;
    const int n, s1, e1, M, V, H;
    const PeriodHint hint;
    const int lowestStart, lowestEnd, highestEnd;
    const SeamSide starts, ends;
    WindowSums waves, shapes;
    int shortest = 0;
    std::vector<float> periodFit; // by length - shortest
    std::vector<float> rowBound;  // by end - lowestEnd, for the current start
};
} // namespace

namespace
{
// collectHelixSeamFeatures but the periods.
std::vector<HelixSeamFeature> collectWithoutPeriods (int first, int last, int step, int W, int rs, int re, const std::vector<float>& mono)
{
    if (step <= 0 || W < 2)
        return {};
    // The ramp once per window length instead of a division per sample, and
    // the samples read without a range check where the window lies inside.
    thread_local std::vector<double> ramp;
    if ((int) ramp.size() != W)
    {
        ramp.resize ((size_t) W);
        for (int m = 0; m < W; ++m)
            ramp[(size_t) m] = rampAt (m, W);
    }
    const double* r = ramp.data();
    const int n = size (mono);
    const auto inside = [n, W] (int p) { return p - W >= 0 && p <= n; };
    const auto windowAt = [&mono, W] (int p) { return mono.data() + (p - W); };

    // The profiles in collectFeatures' order, so that the sort keeps the same
    // ones; windows inside the signal get their sums four at a time.
    std::vector<HelixSeamFeature> list;
    std::vector<const float*> windows;
    std::vector<size_t> insideAt;
    for (int p = first; p <= last; p += step)
    {
        if (p - W < rs || p > re)
            continue;
        if (inside (p))
        {
            windows.push_back (windowAt (p));
            insideAt.push_back (list.size());
            list.emplace_back().position = p;
        }
        else
            list.push_back (profileWith (p, W, [&mono, p, W] (int m) { return at (mono, p - W + m); }, [r] (int m) { return r[m]; }));
    }
    std::vector<WindowChains> chains;
    chainsOf (windows, W, nullptr, chains);
    for (size_t q = 0; q < windows.size(); ++q)
        list[insideAt[q]] = profileInside (windows[q], list[insideAt[q]].position, W, chains[q]);
    auto kept = keepSmoothest (std::move (list));

    // The order only reads the roughness: the tilt and the period (the costly
    // part) are only needed for the kept profiles.
    windows.clear();
    insideAt.clear();
    for (size_t k = 0; k < kept.size(); ++k)
        if (inside (kept[k].position))
        {
            windows.push_back (windowAt (kept[k].position));
            insideAt.push_back (k);
        }
    chainsOf (windows, W, r, chains);
    for (size_t q = 0; q < windows.size(); ++q)
        kept[insideAt[q]].tilt = (float) (chains[q].tilt / W);
    return kept;
}

// How well start profile u joins end profile v, lower is better, with the
// periods' term given (at most 0.03).
float joinCost (const HelixSeamFeature& u, const HelixSeamFeature& v, float ncc, float periodTerm)
{
    return 0.36f * (1.0f - c01 ((ncc + 1.0f) / 2.0f)) + 0.14f * c01 (std::abs (u.level - v.level) / 10.0f)
           + 0.14f * c01 (std::abs (u.positiveChange - v.positiveChange) / 0.1f) + 0.11f * c01 (std::abs (u.absoluteChange - v.absoluteChange) / 0.1f)
           + 0.07f * c01 (0.25f * std::abs (u.crest - v.crest)) + 0.05f * c01 (std::abs (u.zeroCrossingRate - v.zeroCrossingRate) / 0.18f)
           + 0.03f * c01 (std::abs (u.tilt - v.tilt) / 0.08f) + 0.07f * c01 (std::abs (u.maxStep - v.maxStep) / 0.35f) + periodTerm + 0.24f * u.roughness
           + 0.2f * v.roughness;
}

float periodTermOf (const HelixSeamFeature& u, const HelixSeamFeature& v)
{
    return u.periodValid && v.periodValid ? 0.03f * c01 (std::abs (u.period - v.period) / std::max (1.5f * u.period, 8.0f)) : 0.0105f;
}

int joinStep (int W)
{
    return W < 2049 ? 1 : (W < 4097 ? 2 : 4);
}
} // namespace

std::vector<HelixSeamFeature> collectHelixSeamFeatures (int first, int last, int step, int W, int rs, int re, const std::vector<float>& mono, double rate)
{
    auto kept = collectWithoutPeriods (first, last, step, W, rs, re, mono);
    for (auto& f : kept)
        addPeriod (f, mono, W, rate);
    return kept;
}

HelixBlendPreview previewHelixSeamBlend (const std::vector<float>& mono, int start, int end, int percent)
{
    HelixBlendPreview preview;
    const int n = size (mono);
    const int N = previewValid (n, start, end) ? blendLength (start, end, percent) : 0;
    if (N <= 0)
        return preview;
    const auto diff = blendDifferences (mono.data() + (start - N), mono.data() + (end - N), N, std::numeric_limits<double>::infinity());
    return { N, diff.maxDiff, diff.mean };
}

HelixEndChoice refineHelixLoopEnd (const std::vector<float>& x, int L0, int E1, int lowest, int highest, int percent, PeriodHint hint, int radius)
{
    return EndSearch (x, L0, E1, lowest, highest, percent, hint, radius).fast();
}

namespace helixdetail
{
std::vector<HelixSeamFeature> collectHelixSeamFeaturesDirect (int first, int last, int step, int W, int rs, int re, const std::vector<float>& mono, double rate)
{
    return collectFeatures (first, last, step, W, rs, re, [&] (int p)
    {
        auto f = profileWith (p, W, [&mono, p, W] (int m) { return at (mono, p - W + m); }, [W] (int m) { return rampAt (m, W); });
        addPeriod (f, mono, W, rate);
        return f;
    });
}

HelixEndChoice refineHelixLoopEndDirect (const std::vector<float>& x, int L0, int E1, int lowest, int highest, int percent, PeriodHint hint, int radius)
{
    return EndSearch (x, L0, E1, lowest, highest, percent, hint, radius).direct();
}

AlignedPair fineAlignDirect (const std::vector<float>& x, int s1, int e1, int rs, int M, int V, int H, PeriodHint hint, bool exhaustive)
{
    const int n = size (x);
    AlignedPair best { s1, e1 };
    float bestCost = seamCost (x, s1, e1, hint) + 0.6f * seamWindowError (x, s1, e1, hint).total + slopeSignPenalty (x, s1, e1);
    // total = seamCost + match + penalty, summed in this order everywhere, so a
    // sum with a term still missing (counted as 0) never exceeds the full sum.
    const auto total = [] (float cost, float match, float penalty) { return cost + match + penalty; };

    for (int i = s1; i >= std::max (s1 - V, rs); --i)
    {
        const int jlow = std::max ({ i + 2, i + M, e1 - V, s1 + M });
        for (int j = std::max (jlow, std::min (e1, n - 2)); j >= jlow; --j)
        {
            const float penalty = slopeSignPenalty (x, i, j);
            const bool matchable = i >= 2 && i + 2 < j && j < n - 2 && H < i && j - H >= i + 2 && j < n - 1 - H;
            float di = 0.0f, dj = 0.0f, slopePart = 0.0f;
            if (matchable)
            {
                di = x[(size_t) i + 1] - x[(size_t) i - 1];
                dj = x[(size_t) j + 1] - x[(size_t) j - 1];
                slopePart = 0.28f * c01 ((di - dj) * (di - dj) / 0.05f) + (oppositeNonZero (di, dj) ? 0.02f : 0.0f);
            }
            const auto matchOf = [&] (double err) { return 0.75f * (0.62f * c01 ((float) (err / 0.01)) + slopePart); };

            float bound = 0.0f;
            if (! exhaustive)
            {
                bound = seamdetail::seamCostBelow (x, i, j, hint, -1.0f); // cheap terms only
                if (total (bound, matchable ? matchOf (0.0) : noMatch, penalty) >= bestCost)
                    continue;
            }

            float match = noMatch;
            if (matchable)
            {
                const int count = 2 * H + 1;
                const float* a = x.data() + (i - H);
                const float* b = x.data() + (j - H);
                double sum = 0.0;
                bool cut = false;
                for (int k = 0; k < count; ++k)
                {
                    const double d = (double) a[k] - (double) b[k];
                    sum += d * d;
                    if (! exhaustive && (k & 15) == 15 && total (bound, matchOf (sum / count), penalty) >= bestCost)
                    {
                        cut = true;
                        break;
                    }
                }
                if (cut)
                    continue;
                match = matchOf (sum / count);
            }

            const float cost = exhaustive ? seamCost (x, i, j, hint) : seamdetail::seamCostBelow (x, i, j, hint, bestCost);
            const float t = total (cost, match, penalty);
            if (t < bestCost)
            {
                bestCost = t;
                best = { i, j };
            }
        }
    }
    return best;
}

FeaturePair joinSeamFeaturesDirect (const std::vector<HelixSeamFeature>& starts, const std::vector<HelixSeamFeature>& ends, const std::vector<float>& x, int W, int M)
{
    FeaturePair best;
    float bestCost = 0.0f;
    for (size_t a = 0; a < starts.size(); ++a)
        for (size_t b = 0; b < ends.size(); ++b)
        {
            const auto &u = starts[a], &v = ends[b];
            if (! (v.position > u.position + M))
                continue;
            const float ncc = (float) correlate (x, u.position - W, v.position - W, W, joinStep (W));
            const float cost = joinCost (u, v, ncc, periodTermOf (u, v));
            if (best.start < 0 || cost < bestCost)
            {
                best = { (int) a, (int) b };
                bestCost = cost;
            }
        }
    return best;
}

FeaturePair joinSeamFeatures (std::vector<HelixSeamFeature>& starts,
                              std::vector<HelixSeamFeature>& ends,
                              const std::vector<float>& x,
                              int W,
                              int M,
                              const std::function<void (HelixSeamFeature&)>& measurePeriod)
{
    // Every pair's cost with the periods' term at 0 and at its most, 0.03: a
    // pair whose lowest cost exceeds some pair's highest cannot win, so only
    // the profiles of the others need a period. A NaN cost keeps every pair.
    const size_t count = starts.size() * ends.size();
    std::vector<float> correlation (count), lowest (count);
    std::vector<char> joinable (count, 0);
    float leastHighest = std::numeric_limits<float>::infinity();
    bool unordered = false;
    for (size_t a = 0; a < starts.size(); ++a)
        for (size_t b = 0; b < ends.size(); ++b)
        {
            const auto &u = starts[a], &v = ends[b];
            const size_t k = a * ends.size() + b;
            if (! (v.position > u.position + M))
                continue;
            joinable[k] = 1;
            correlation[k] = (float) correlate (x, u.position - W, v.position - W, W, joinStep (W));
            lowest[k] = joinCost (u, v, correlation[k], 0.0f);
            const float highest = joinCost (u, v, correlation[k], 0.03f);
            unordered = unordered || std::isnan (lowest[k]) || std::isnan (highest);
            leastHighest = std::min (leastHighest, highest);
        }
    const auto contender = [&] (size_t k) { return joinable[k] != 0 && (unordered || ! (lowest[k] > leastHighest)); };
    std::vector<char> measured (starts.size() + ends.size(), 0);
    for (size_t a = 0; a < starts.size(); ++a)
        for (size_t b = 0; b < ends.size(); ++b)
            if (contender (a * ends.size() + b))
                for (const auto& [index, feature] : { std::pair { a, &starts[a] }, std::pair { starts.size() + b, &ends[b] } })
                    if (! measured[index])
                    {
                        measurePeriod (*feature);
                        measured[index] = 1;
                    }

    FeaturePair best;
    float bestCost = 0.0f;
    for (size_t a = 0; a < starts.size(); ++a)
        for (size_t b = 0; b < ends.size(); ++b)
        {
            const size_t k = a * ends.size() + b;
            if (! contender (k))
                continue;
            const float cost = joinCost (starts[a], ends[b], correlation[k], periodTermOf (starts[a], ends[b]));
            if (best.start < 0 || cost < bestCost)
            {
                best = { (int) a, (int) b };
                bestCost = cost;
            }
        }
    return best;
}

AlignedPair fineAlign (const std::vector<float>& x, int s1, int e1, int rs, int M, int V, int H, PeriodHint hint, bool exhaustive)
{
    if (exhaustive)
        return fineAlignDirect (x, s1, e1, rs, M, V, H, hint, true);
    return FineAlignment (x, s1, e1, rs, M, V, H, hint).run();
}
} // namespace helixdetail

void LoopEngine::findLoopHelix (LoopSearchResult& out, const juce::AudioBuffer<float>& buffer, const FindLoopOptions& options, double rate)
{
    const auto handOver = [&] { findLoopXray (out, buffer, options, rate); };
    if (! analysableRate (rate) || buffer.getNumSamples() <= 2047)
        return handOver();
    const PooledMonoMix mono (buffer);
    const auto& x = mono.signal();
    const int n = size (x);
    const int w = limit (roundToInt (0.02 * rate), 256, 4096);
    const int h = limit (roundToInt (0.01 * rate), 64, 2048);
    const int F = (n - w) / h;
    if (n <= 2047 || F <= 6)
        return handOver();

    const auto env = analyseEnvelope (x, w, h, F);
    // Frame percentiles: element floor(q * F) of the F + 1 sorted values.
    const auto pct = [] (const std::vector<float>& v, float q) { return percentile (v, q); };
    const float quietFlux = 1.2f * pct (env.flux, 0.38f) + 1e-6f;
    const float f85 = pct (env.flux, 0.85f);
    const float c55 = pct (env.crest, 0.55f);
    const float d35 = pct (env.absChange, 0.35f);
    const float s55 = pct (env.smooth, 0.55f);

    int onset = -1;
    for (int k = 1; k <= F && onset < 0; ++k)
        if (env.smooth[(size_t) k] > s55 - 18.0f && (env.flux[(size_t) k] > f85 || env.change[(size_t) k] > 0.35f))
            onset = k;
    if (onset < 0)
        onset = std::max (roundToInt (0.03 * (F + 1)), 1);

    int s = std::max (std::min (onset + std::max (2, roundToInt (0.18 * rate / h)), F - 2), 0);
    if (s < F - 1)
        for (int k = s; k <= F - 2; ++k)
            if (env.flux[(size_t) k] <= quietFlux && env.crest[(size_t) k] <= 1.3f * c55 + 1e-6f
                && env.absChange[(size_t) k] <= 1.35f * d35 + 0.05f && env.smooth[(size_t) k] > s55 - 16.0f)
            {
                s = k;
                break;
            }

    const int releaseGuard = std::max (4, roundToInt (0.2 * rate / h));
    const float d18 = pct (env.change, 0.18f);
    const float releaseLevel = percentile (std::vector<float> (env.smooth.begin() + s, env.smooth.end()), 0.6f) - 2.5f;
    int e = F - 1;
    for (int k = s + releaseGuard; k <= F - 1; ++k)
        if (env.change[(size_t) k] < std::min (d18, -0.05f) && env.smooth[(size_t) k] < releaseLevel)
        {
            e = k - 1;
            break;
        }
    e = std::max (std::min (e, F), s + 2);

    int rs = std::max (std::min (s * h, n - 2), 0);
    int re = std::max (std::min (e * h + w, n - 1), rs + 2);
    if (options.searchStart && options.searchEnd && *options.searchEnd > *options.searchStart + 16)
    {
        rs = std::max (std::min (*options.searchStart, n - 2), 0);
        re = std::max (std::min (*options.searchEnd, n - 1), rs + 2);
    }
    const int D = re - rs;

    LoopSearchResult seed;
    {
        auto seedOptions = options;
        seedOptions.searchStart = rs;
        seedOptions.searchEnd = re;
        findLoopXrayOnMono (seed, x, seedOptions, rate);
    }
    const int M = std::max ({ 1024, roundToInt (0.28 * rate), roundToInt (0.12 * n), floorToInt (0.45 * D) });
    const int hi = std::max (re - 2, rs);
    int start = limit (seed.loopStart, rs, hi);
    int end = std::max (std::min (seed.loopEnd, re), start + 1);
    if (end - start < M)
    {
        end = std::min (start + M, re);
        if (end - start < M)
            start = std::max (end - M, rs);
    }
    start = limit (start, rs, hi);
    end = limit (end, start + 1, re);

    PeriodHint hint;
    if (options.rootNote && *options.rootNote >= 0 && *options.rootNote <= 127)
        hint = (float) rate / (440.0f * std::pow (2.0f, (float) (*options.rootNote - 69) / 12.0f));
    else
        hint = estimatePeriodByAutocorrelation (x, rs, re, rate);

    const int d3 = roundToInt (0.3f * (float) D), d6 = roundToInt (0.6f * (float) D), d9 = roundToInt (0.9f * (float) D);
    if (D >= M + 32 && d6 - d3 >= 32 && d9 - d6 >= 32)
    {
        const int W = limit (roundToInt (0.1 * D), 512, 8192);
        const int step = limit (D / 170, 16, 512);
        auto starts = collectWithoutPeriods (rs + d3, rs + d6, step, W, rs, re, x);
        auto ends = collectWithoutPeriods (rs + d6, rs + d9, step, W, rs, re, x);
        const auto joined = helixdetail::joinSeamFeatures (starts, ends, x, W, M, [&] (HelixSeamFeature& f) { addPeriod (f, x, W, rate); });
        const HelixSeamFeature* bestU = joined.start >= 0 ? &starts[(size_t) joined.start] : nullptr;
        const HelixSeamFeature* bestV = joined.end >= 0 ? &ends[(size_t) joined.end] : nullptr;
        if (bestU != nullptr)
        {
            const int startP = limit (bestU->position, rs, hi);
            const int endP = std::max (std::min (bestV->position, re), startP + M);
            start = startP;
            end = endP;
            if (endP - startP >= M)
            {
                const int s1 = std::max (std::min (startP, re - 2), rs);
                const int e1 = std::max (std::min (endP, re), s1 + M);
                const int V = limit (roundToInt (0.02 * D), 6, 512);
                const int H = hint && *hint > 8.0f ? limit (roundToInt (2.0 * (double) *hint), 24, 120) / 2 : 25;
                const auto aligned = helixdetail::fineAlign (x, s1, e1, rs, M, V, H, hint, false);
                start = limit (aligned.start, rs, hi);
                end = std::max (std::min (aligned.end, re), start + M);
            }
        }
    }

    auto [L0, L1] = refineLoopPair (x, start, end, rs, re, M, std::max (D, M + 64), 52, 68, hint);
    L1 = std::min (L1, re);

    if (re > L0 + M + 8)
    {
        const int E1 = std::max (std::min (L1, re), L0 + M);
        if (previewHelixSeamBlend (x, L0, E1, options.helixAssistPercent).length >= 512)
        {
            const int span = std::max (E1 - L0, 1);
            const int radius = std::max (roundToInt ((c01 ((float) options.helixAssistPercent / 100.0f) * 0.12 + 0.06) * span), 64);
            auto chosen = refineHelixLoopEnd (x, L0, E1, L0 + M, re, options.helixAssistPercent, hint, radius);
            if (std::abs (chosen.end - E1) >= radius - 6)
            {
                const int wide = std::max (roundToInt (0.24 * span), radius + 128);
                const auto second = refineHelixLoopEnd (x, L0, E1, L0 + M, re, options.helixAssistPercent, hint, wide);
                if (chosen.cost > second.cost + 1e-6)
                    chosen = second;
            }
            L1 = std::max (std::min (chosen.end, re), L0 + M);
        }
    }

    // Steadiness of the note between sustain and release.
    const int fs = limit (s, 0, F);
    const int fe = limit (e, fs + 1, F);
    double meanFlux = 0.0, meanCrest = 0.0, meanChange = 0.0;
    for (int k = fs; k <= fe; ++k)
    {
        meanFlux += env.flux[(size_t) k];
        meanCrest += env.crest[(size_t) k];
        meanChange += env.absChange[(size_t) k];
    }
    const int frames = fe - fs + 1;
    meanFlux /= frames;
    meanCrest /= frames;
    meanChange /= frames;
    const double S = clamp01 (1.0 - 0.45 * clamp01 (meanFlux / std::max ((double) f85, 0.001))
                              - 0.25 * clamp01 ((meanCrest - 1.0) / (std::max (1.7 * c55, 1.1) - 1.0))
                              - 0.3 * clamp01 (meanChange / std::max (2.0 * d35 + 0.02, 0.01)));

    out = seed;
    out.loopStart = L0;
    out.loopEnd = L1;
    out.crossfadeSamples = L1 - L0 <= 2 ? 0 : std::max (std::min (seed.crossfadeSamples, (L1 - L0) / 3), 0);
    out.score = (float) clamp01 (0.75 * seed.score + 0.25 * S);
    out.endCorrelation = (float) clamp01 (0.7 * seed.endCorrelation + 0.3 * S);
}
