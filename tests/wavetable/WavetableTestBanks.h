#pragma once

#include "wavetable/TonverkWavetableBank.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

// Banks and table checks the wavetable tests share.
namespace wavetable_test
{
inline constexpr double twoPi = 6.283185307179586;

// A normalised bank whose tables differ: a sine gaining harmonics from table to
// table, every fifth table a thin spike train that normalisation lifts (such a
// table changes when it is normalised a second time).
inline TonverkWavetableBank shownBank (int tables, int frameLength)
{
    TonverkWavetableBank bank { std::vector<float> (static_cast<std::size_t> (tables) * static_cast<std::size_t> (frameLength)),
                                tables, frameLength };
    for (int t = 0; t < tables; ++t)
    {
        float* table = bank.samples.data() + static_cast<std::size_t> (t) * static_cast<std::size_t> (frameLength);
        for (int k = 0; k < frameLength; ++k)
        {
            const double x = twoPi * k / frameLength;
            table[k] = t % 5 == 4 ? (k % (frameLength / 4) == 0 ? 1.0f : 0.0f)
                                  : static_cast<float> (std::sin (x) + 0.1 * (t % 7) * std::sin (3.0 * x + t));
        }
    }
    normaliseTonverkWavetableBank (bank);
    return bank;
}

inline const float* tableOf (const TonverkWavetableBank& bank, int t)
{
    return bank.samples.data() + static_cast<std::size_t> (t) * static_cast<std::size_t> (effectiveFrameLength (bank));
}

inline float peakOf (const float* table, int n)
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (table[i]));
    return peak;
}

inline double meanOf (const float* table, int n)
{
    return std::accumulate (table, table + n, 0.0) / n;
}
} // namespace wavetable_test
