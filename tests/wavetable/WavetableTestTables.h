#pragma once

#include "wavetable/TonverkWavetableBank.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <numeric>
#include <vector>

// Cycles, banks and a plain DFT for the wavetable tests.
namespace wavetable_test
{
inline constexpr double twoPi = 6.283185307179586476925286766559;

// Sum of harmonics: amplitudes[k - 1] of harmonic k, sine phase plus phases[k - 1].
inline std::vector<float> harmonicCycle (int n, const std::vector<double>& amplitudes, const std::vector<double>& phases = {})
{
    std::vector<float> cycle (static_cast<size_t> (n), 0.0f);
    for (int i = 0; i < n; ++i)
    {
        double v = 0.0;
        for (size_t k = 1; k <= amplitudes.size(); ++k)
            v += amplitudes[k - 1] * std::sin (twoPi * static_cast<double> (k) * i / n + (k <= phases.size() ? phases[k - 1] : 0.0));
        cycle[static_cast<size_t> (i)] = static_cast<float> (v);
    }
    return cycle;
}

// A rising ramp from -0.9 to just below 0.9.
inline std::vector<float> sawCycle (int n)
{
    std::vector<float> cycle (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        cycle[static_cast<size_t> (i)] = static_cast<float> (-0.9 + 1.8 * i / n);
    return cycle;
}

// Tables t = 0 .. count-1 from make (t), end to end.
inline TonverkWavetableBank makeBank (int count, int frameLength, const std::function<std::vector<float> (int)>& make)
{
    TonverkWavetableBank bank;
    bank.tableCount = count;
    bank.frameLength = frameLength;
    for (int t = 0; t < count; ++t)
    {
        const auto table = make (t);
        bank.samples.insert (bank.samples.end(), table.begin(), table.end());
    }
    return bank;
}

// Morphing tables with some harmonics and a DC offset, different per table.
inline TonverkWavetableBank morphingBank (int count, int frameLength)
{
    return makeBank (count, frameLength, [frameLength] (int t)
    {
        const double m = 1.0 + 0.37 * t;
        auto cycle = harmonicCycle (frameLength, { 0.8, 0.3 * std::sin (m), 0.2, 0.1 * std::cos (m), 0.05 }, { 0.0, 0.3 * t, 1.0, 0.0, 0.2 * t });
        for (auto& v : cycle)
            v += 0.05f * static_cast<float> (std::sin (m));
        return cycle;
    });
}

inline std::vector<float> tableOf (const TonverkWavetableBank& bank, int t)
{
    const auto f = static_cast<size_t> (effectiveFrameLength (bank));
    return { bank.samples.begin() + static_cast<long> (f * static_cast<size_t> (t)),
             bank.samples.begin() + static_cast<long> (f * static_cast<size_t> (t + 1)) };
}

// Bin k of the plain DFT (e^-i2πki/n), computed in double.
inline std::complex<double> dftBin (const std::vector<float>& x, int k)
{
    const auto n = static_cast<int> (x.size());
    std::complex<double> sum;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double> (x[static_cast<size_t> (i)]) * std::polar (1.0, -twoPi * static_cast<double> (k) * i / n);
    return sum;
}

inline double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    double worst = a.size() == b.size() ? 0.0 : 1.0e9;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        worst = std::max (worst, static_cast<double> (std::abs (a[i] - b[i])));
    return worst;
}

inline TonverkWavetableBank normalised (TonverkWavetableBank bank)
{
    normaliseTonverkWavetableBank (bank);
    return bank;
}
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

inline const float* tableStart (const TonverkWavetableBank& bank, int t)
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
