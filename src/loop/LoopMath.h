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

// Normalised correlation of x[a + k] and x[b + k] for k = 0, step, 2 * step ... < count,
// reading 0 outside the signal.
inline double correlate (const std::vector<float>& x, int a, int b, int count, int step) noexcept
{
    double sab = 0.0, saa = 0.0, sbb = 0.0;
    const int n = size (x);
    if (count <= 0)
        return 0.0;
    if (a >= 0 && b >= 0 && a + count <= n && b + count <= n)
    {
        const float* pa = x.data() + a;
        const float* pb = x.data() + b;
        for (int k = 0; k < count; k += step)
        {
            const double va = pa[k], vb = pb[k];
            sab += va * vb;
            saa += va * va;
            sbb += vb * vb;
        }
    }
    else
    {
        for (int k = 0; k < count; k += step)
        {
            const double va = at (x, a + k), vb = at (x, b + k);
            sab += va * vb;
            saa += va * va;
            sbb += vb * vb;
        }
    }
    return sab / (std::sqrt (saa * sbb) + 1e-12);
}

inline double similarity (double correlation) noexcept
{
    return clamp01 ((correlation + 1.0) * 0.5);
}

// RMS of x[start] .. x[start + count - 1], reading 0 outside the signal.
inline double rms (const std::vector<float>& x, int start, int count) noexcept
{
    if (count <= 0)
        return 0.0;
    double sum = 0.0;
    for (int k = 0; k < count; ++k)
    {
        const double v = at (x, start + k);
        sum += v * v;
    }
    return std::sqrt (sum / count);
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

// Pitch period in frames of a MIDI note, or 0 when the note is outside 0..127.
inline double notePeriod (int note, double rate) noexcept
{
    if (note < 0 || note > 127)
        return 0.0;
    return rate / (440.0 * std::pow (2.0, (note - 69) / 12.0));
}
} // namespace loopmath
