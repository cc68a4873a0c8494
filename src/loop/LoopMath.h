#pragma once

// Small numeric helpers shared by the loop searches. Rounding is half away from
// zero; "lowered to hi, raised to lo" lets the lower limit win when the two cross.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// correlate's sums over every other frame, four terms at a time (the compiler
// leaves this gather scalar). Lanes 0-1 and 2-3 sit in two registers; a packed
// multiply and add round as the scalar ones do, so the sums stay the same to
// the bit.
inline void sumEveryOtherFramePacked (const float* pa, const float* pb, int terms, double (&ab)[4], double (&aa)[4], double (&bb)[4]) noexcept
{
    __m128d ab01 = _mm_setzero_pd(), ab23 = _mm_setzero_pd();
    __m128d aa01 = _mm_setzero_pd(), aa23 = _mm_setzero_pd();
    __m128d bb01 = _mm_setzero_pd(), bb23 = _mm_setzero_pd();
    // Frames 0, 2, 4, 6 of a group, read without touching frame 7.
    const auto evenFrames = [] (const float* p) {
        return _mm_shuffle_ps (_mm_loadu_ps (p), _mm_loadu_ps (p + 3), _MM_SHUFFLE (3, 1, 2, 0));
    };
    const auto add = [&] (__m128d a01, __m128d a23, __m128d b01, __m128d b23) {
        ab01 = _mm_add_pd (ab01, _mm_mul_pd (a01, b01));
        ab23 = _mm_add_pd (ab23, _mm_mul_pd (a23, b23));
        aa01 = _mm_add_pd (aa01, _mm_mul_pd (a01, a01));
        aa23 = _mm_add_pd (aa23, _mm_mul_pd (a23, a23));
        bb01 = _mm_add_pd (bb01, _mm_mul_pd (b01, b01));
        bb23 = _mm_add_pd (bb23, _mm_mul_pd (b23, b23));
    };
    int i = 0;
    for (; i + 4 <= terms; i += 4)
    {
        const __m128 fa = evenFrames (pa + 2 * i), fb = evenFrames (pb + 2 * i);
        const __m128d a01 = _mm_cvtps_pd (fa), a23 = _mm_cvtps_pd (_mm_movehl_ps (fa, fa));
        const __m128d b01 = _mm_cvtps_pd (fb), b23 = _mm_cvtps_pd (_mm_movehl_ps (fb, fb));
        add (a01, a23, b01, b23);
    }
    for (; i < terms; i += 4) // the last, partial group, lane by lane
    {
        const int left = terms - i;
        double a[4] = {}, b[4] = {};
        for (int lane = 0; lane < left && lane < 4; ++lane)
        {
            a[lane] = pa[2 * (i + lane)];
            b[lane] = pb[2 * (i + lane)];
        }
        const __m128d a01 = _mm_loadu_pd (a), a23 = _mm_loadu_pd (a + 2);
        const __m128d b01 = _mm_loadu_pd (b), b23 = _mm_loadu_pd (b + 2);
        // Lanes past the end add 0 * 0: their sums keep their value exactly.
        add (a01, a23, b01, b23);
    }
    _mm_storeu_pd (ab, ab01);
    _mm_storeu_pd (ab + 2, ab23);
    _mm_storeu_pd (aa, aa01);
    _mm_storeu_pd (aa + 2, aa23);
    _mm_storeu_pd (bb, bb01);
    _mm_storeu_pd (bb + 2, bb23);
}
#endif

// Normalised correlation of x[a + k] and x[b + k] for k = 0, step, 2 * step ... < count,
// reading 0 outside the signal. The sums run in four interleaved lanes (term i
// goes to lane i mod 4), added as (l0 + l1) + (l2 + l3): independent chains that
// the processor can overlap.
inline double correlate (const std::vector<float>& x, int a, int b, int count, int step) noexcept
{
    if (count <= 0)
        return 0.0;
    const int n = size (x);
    const int terms = (count + step - 1) / step;
    double ab[4] = {}, aa[4] = {}, bb[4] = {};
    if (a >= 0 && b >= 0 && a + count <= n && b + count <= n)
    {
        const float* pa = x.data() + a;
        const float* pb = x.data() + b;
        int i = 0;
#if defined(__SSE2__)
        if (step == 2)
        {
            sumEveryOtherFramePacked (pa, pb, terms, ab, aa, bb);
            i = terms;
        }
#endif
        for (; i + 4 <= terms; i += 4)
            for (int lane = 0; lane < 4; ++lane)
            {
                const double va = pa[(i + lane) * step], vb = pb[(i + lane) * step];
                ab[lane] += va * vb;
                aa[lane] += va * va;
                bb[lane] += vb * vb;
            }
        for (; i < terms; ++i)
        {
            const double va = pa[i * step], vb = pb[i * step];
            ab[i & 3] += va * vb;
            aa[i & 3] += va * va;
            bb[i & 3] += vb * vb;
        }
    }
    else
    {
        for (int i = 0; i < terms; ++i)
        {
            const double va = at (x, a + i * step), vb = at (x, b + i * step);
            ab[i & 3] += va * vb;
            aa[i & 3] += va * va;
            bb[i & 3] += vb * vb;
        }
    }
    const double sab = (ab[0] + ab[1]) + (ab[2] + ab[3]);
    const double saa = (aa[0] + aa[1]) + (aa[2] + aa[3]);
    const double sbb = (bb[0] + bb[1]) + (bb[2] + bb[3]);
    return sab / (std::sqrt (saa * sbb) + 1e-12);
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
