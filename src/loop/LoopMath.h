#pragma once

// Small numeric helpers shared by the loop searches. Rounding is half away from
// zero; "lowered to hi, raised to lo" lets the lower limit win when the two cross.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace loopmath
{
inline int roundToInt (double v) noexcept
{
    const double r = std::round (v);
    if (! (r > -2147483648.0))
        return std::numeric_limits<int>::min();
    if (! (r < 2147483647.0))
        return std::numeric_limits<int>::max();
    return static_cast<int> (r);
}

inline int floorToInt (double v) noexcept
{
    return roundToInt (std::floor (v));
}

inline int ceilToInt (double v) noexcept
{
    return roundToInt (std::ceil (v));
}

// min then max: lo wins when lo > hi.
template <typename T>
constexpr T limit (T v, T lo, T hi) noexcept
{
    return std::max (std::min (v, hi), lo);
}

inline float clamp01 (float v) noexcept
{
    return limit (v, 0.0f, 1.0f);
}

inline double clamp01 (double v) noexcept
{
    return limit (v, 0.0, 1.0);
}

// x[i], or 0 outside the signal.
inline float at (const std::vector<float>& x, int i) noexcept
{
    return (i >= 0 && i < static_cast<int> (x.size())) ? x[static_cast<size_t> (i)] : 0.0f;
}

inline int size (const std::vector<float>& x) noexcept
{
    return static_cast<int> (x.size());
}

namespace detail
{
// The three sums of correlate over x[a + i * step] and x[b + i * step] for
// i < terms, all inside the signal: term i goes to lane i mod 4. The vector
// forms keep every lane's order, and a packed multiply or add rounds as the
// scalar one does, so each lane is the plain loop's to the bit. The AVX2 form
// is used where the processor has it.
using LaneSums = double[4];
void sumProductLanes (const float* pa, const float* pb, int terms, int step, LaneSums& ab, LaneSums& aa, LaneSums& bb) noexcept;
void sumProductLanesSse2 (const float* pa, const float* pb, int terms, int step, LaneSums& ab, LaneSums& aa, LaneSums& bb) noexcept;
void sumProductLanesAvx2 (const float* pa, const float* pb, int terms, int step, LaneSums& ab, LaneSums& aa, LaneSums& bb) noexcept;
bool haveAvx2() noexcept;

// Several such sums at once (at most three run side by side), each to the bit
// as sumProductLanes gives it on its own.
struct LaneJob
{
    const float* a;
    const float* b;
    int terms, step;
    LaneSums ab, aa, bb;
};
void sumProductLaneJobs (LaneJob* jobs, int count) noexcept;
void sumProductLaneJobsSse2 (LaneJob* jobs, int count) noexcept;
void sumProductLaneJobsAvx2 (LaneJob* jobs, int count) noexcept;

inline double normalisedFromLanes (const LaneSums& ab, const LaneSums& aa, const LaneSums& bb) noexcept
{
    const double sab = (ab[0] + ab[1]) + (ab[2] + ab[3]);
    const double saa = (aa[0] + aa[1]) + (aa[2] + aa[3]);
    const double sbb = (bb[0] + bb[1]) + (bb[2] + bb[3]);
    return sab / (std::sqrt (saa * sbb) + 1e-12);
}

// correlate term by term, every read checked.
inline double correlateDirect (const std::vector<float>& x, int a, int b, int count, int step) noexcept
{
    if (count <= 0)
        return 0.0;
    const int terms = (count + step - 1) / step;
    LaneSums ab = {}, aa = {}, bb = {};
    for (int i = 0; i < terms; ++i)
    {
        const double va = at (x, a + i * step), vb = at (x, b + i * step);
        ab[i & 3] += va * vb;
        aa[i & 3] += va * va;
        bb[i & 3] += vb * vb;
    }
    return normalisedFromLanes (ab, aa, bb);
}
} // namespace detail

// Normalised correlation of x[a + k] and x[b + k] for k = 0, step, 2 * step ... < count,
// reading 0 outside the signal. The sums run in four interleaved lanes (term i
// goes to lane i mod 4), added as (l0 + l1) + (l2 + l3): independent chains that
// the processor can overlap.
inline double correlate (const std::vector<float>& x, int a, int b, int count, int step) noexcept
{
    const int n = size (x);
    if (count <= 0 || ! (a >= 0 && b >= 0 && a + count <= n && b + count <= n))
        return detail::correlateDirect (x, a, b, count, step);
    detail::LaneSums ab, aa, bb;
    detail::sumProductLanes (x.data() + a, x.data() + b, (count + step - 1) / step, step, ab, aa, bb);
    return detail::normalisedFromLanes (ab, aa, bb);
}

inline double similarity (double correlation) noexcept
{
    return clamp01 ((correlation + 1.0) * 0.5);
}

// RMS of x[start] .. x[start + count - 1], reading 0 outside the signal; the
// squares are summed in four interleaved lanes like correlate's.
inline double rms (const std::vector<float>& x, int start, int count) noexcept
{
    if (count <= 0)
        return 0.0;
    double lanes[4] = {};
    if (start >= 0 && start + count <= size (x))
    {
        const float* p = x.data() + start;
        int k = 0;
        for (; k + 4 <= count; k += 4)
            for (int lane = 0; lane < 4; ++lane)
                lanes[lane] += (double) p[k + lane] * p[k + lane];
        for (; k < count; ++k)
            lanes[k & 3] += (double) p[k] * p[k];
    }
    else
        for (int k = 0; k < count; ++k)
        {
            const double v = at (x, start + k);
            lanes[k & 3] += v * v;
        }
    return std::sqrt (((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) / count);
}

// |20 log10 (max (ratio, 1e-9))|
inline double ratioDb (double ratio) noexcept
{
    return std::abs (20.0 * std::log10 (std::max (ratio, 1e-9)));
}

inline bool oppositeNonZero (float a, float b) noexcept
{
    return a != 0.0f && b != 0.0f && ((a > 0.0f) != (b > 0.0f));
}

// Element at floor(q * (m - 1)) of an ascending copy.
inline float percentile (std::vector<float> values, float q) noexcept
{
    if (values.empty())
        return 0.0f;
    const int m = static_cast<int> (values.size());
    const int idx = limit (static_cast<int> (std::floor (q * static_cast<float> (m - 1))), 0, m - 1);
    std::nth_element (values.begin(), values.begin() + idx, values.end());
    return values[static_cast<size_t> (idx)];
}

// Rates the frame analysis can work with; anything else (1000 Hz or less, NaN,
// infinite) gets the fixed fallback loop.
inline bool analysableRate (double rate) noexcept
{
    return rate > 1000.0 && rate < 1.0e7;
}

} // namespace loopmath
