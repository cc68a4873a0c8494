// Autocorrelation lag search over even offsets. The direct form costs
// lags x window; here an FFT gives every lag's correlation to within a known
// error, and only the lags that could still be the winner are summed directly,
// in the same order as the direct form, so the chosen lag and its score are the
// direct form's exactly.

#include "loop/SeamScoring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;

// Everything one thread's searches reuse: the transform of one size (bit
// reversal, twiddles per stage), the spectrum and the per-lag tables.
struct LagScratch
{
    size_t n = 0;
    std::vector<std::uint32_t> mirrored; // where bin n - k sits in bit-reversed order when bin k sits at p
    std::vector<double> twiddleRe, twiddleIm; // stage `half` at [half, 2 half)
    std::vector<double> re, im, productRe, productIm;
    std::vector<double> evenEnergy, oddEnergy;
    std::vector<double> numerators, firstEnergies, secondEnergies, lows, highs; // per lag

    void prepare (size_t size)
    {
        if (n == size)
            return;
        n = size;
        int bits = 0;
        while (((size_t) 1 << bits) < n)
            ++bits;
        std::vector<std::uint32_t> reversed (n, 0);
        for (size_t i = 0; i < n; ++i)
        {
            std::uint32_t r = 0;
            for (int b = 0; b < bits; ++b)
                r |= (std::uint32_t) ((i >> b) & 1u) << (bits - 1 - b);
            reversed[i] = r;
        }
        mirrored.assign (n, 0);
        for (size_t p = 0; p < n; ++p)
            mirrored[p] = reversed[(n - reversed[p]) & (n - 1)];
        twiddleRe.assign (n, 0.0);
        twiddleIm.assign (n, 0.0);
        for (size_t half = 1; half < n; half <<= 1)
            for (size_t k = 0; k < half; ++k)
            {
                const double angle = -pi * (double) k / (double) half;
                twiddleRe[half + k] = std::cos (angle);
                twiddleIm[half + k] = std::sin (angle);
            }
        re.assign (n, 0.0);
        im.assign (n, 0.0);
        productRe.assign (n, 0.0);
        productIm.assign (n, 0.0);
    }
};

// The stage of two-point transforms, where every twiddle is 1.
__attribute__ ((always_inline)) inline void pairStage (double* re, double* im, size_t n)
{
    for (size_t i = 0; i + 1 < n; i += 2)
    {
        const double ur = re[i], ui = im[i], vr = re[i + 1], vi = im[i + 1];
        re[i] = ur + vr;
        im[i] = ui + vi;
        re[i + 1] = ur - vr;
        im[i + 1] = ui - vi;
    }
}

// One stage of butterflies of span `half`: each pair lo[k], hi[k] of every
// block of 2 half points, with the stage's twiddles w[k], goes through the
// butterfly. Contiguous runs let the compiler use vectors.
template <typename Butterfly>
__attribute__ ((always_inline)) inline void stage (double* re, double* im, size_t n, size_t half, const double* twiddleRe, const double* twiddleIm, Butterfly butterfly)
{
    const double* wr = twiddleRe + half;
    const double* wi = twiddleIm + half;
    for (size_t i = 0; i < n; i += 2 * half)
    {
        double* lr = re + i;
        double* li = im + i;
        double* hr = re + i + half;
        double* hi = im + i + half;
#pragma GCC ivdep
        for (size_t k = 0; k < half; ++k)
            butterfly (lr[k], li[k], hr[k], hi[k], wr[k], wi[k]);
    }
}

// Radix-2 butterflies over split real and imaginary parts, input in
// bit-reversed order, output in natural order: the forward transform
// (exponent -2 pi i j k / n).
__attribute__ ((target_clones ("avx2", "default"))) void butterflies (double* re, double* im, size_t n, const double* twiddleRe, const double* twiddleIm)
{
    pairStage (re, im, n);
    for (size_t half = 2; half < n; half <<= 1)
        stage (re, im, n, half, twiddleRe, twiddleIm, [] (double& lr, double& li, double& hr, double& hi, double wr, double wi)
        {
            const double vr = hr * wr - hi * wi;
            const double vi = hr * wi + hi * wr;
            const double ur = lr, ui = li;
            lr = ur + vr;
            li = ui + vi;
            hr = ur - vr;
            hi = ui - vi;
        });
}

// The same transform by decimation in frequency: input in natural order,
// output in bit-reversed order.
__attribute__ ((target_clones ("avx2", "default"))) void butterfliesToReversed (double* re, double* im, size_t n, const double* twiddleRe, const double* twiddleIm)
{
    for (size_t half = n / 2; half >= 2; half >>= 1)
        stage (re, im, n, half, twiddleRe, twiddleIm, [] (double& lr, double& li, double& hr, double& hi, double wr, double wi)
        {
            const double ar = lr, ai = li, br = hr, bi = hi;
            lr = ar + br;
            li = ai + bi;
            const double dr = ar - br, di = ai - bi;
            hr = dr * wr - di * wi;
            hi = dr * wi + di * wr;
        });
    pairStage (re, im, n);
}

// Bounds of every lag's normalised correlation from its FFT numerator and the
// energies of its two runs; -2 .. 2 (confirm directly) where either run is too
// quiet to judge. Each value is worked out with the same operations for every
// lag, so the loop runs on vectors.
__attribute__ ((target_clones ("avx2", "default"), optimize ("no-math-errno"))) void correlationBounds (const double* numerators,
                                                                                                      const double* firstEnergies,
                                                                                                      const double* secondEnergies,
                                                                                                      int count,
                                                                                                      double numeratorError,
                                                                                                      double energyFloor,
                                                                                                      double* lows,
                                                                                                      double* highs)
{
    for (int k = 0; k < count; ++k)
    {
        const double saa = firstEnergies[k], sbb = secondEnergies[k];
        const bool known = saa > energyFloor && sbb > energyFloor;
        const double den = std::sqrt (saa * sbb);
        const double value = numerators[k] / (den + 1e-12);
        const double error = numeratorError / den + 1e-8 * std::abs (value) + 1e-12;
        lows[k] = known ? value - error : -2.0;
        highs[k] = known ? value + error : 2.0;
    }
}
} // namespace

namespace seamdetail
{
double lagScore (const float* w, int length, int lag)
{
    double sab = 0.0, saa = 0.0, sbb = 0.0;
    for (int k = 0; lag + k < length; k += 2)
    {
        const double a = w[k], b = w[lag + k];
        sab += a * b;
        saa += a * a;
        sbb += b * b;
    }
    return sab / (std::sqrt (saa * sbb) + 1e-12);
}

LagScore bestAutocorrelationLagDirect (const float* w, int length, int minLag, int maxLag)
{
    LagScore best;
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (const double c = lagScore (w, length, lag); c > best.score)
            best = { lag, c };
    return best;
}

LagScore bestAutocorrelationLag (const float* w, int length, int minLag, int maxLag)
{
    maxLag = std::min (maxLag, length - 1);
    if (minLag > maxLag || minLag < 0)
        return bestAutocorrelationLagDirect (w, length, minLag, maxLag);
    if ((double) (maxLag - minLag + 1) * length < 400000.0)
        return bestAutocorrelationLagDirect (w, length, minLag, maxLag);

    // Split the window into its even and odd samples E and O: the sum for an even
    // lag 2l is sum_j E[j] E[j + l], for an odd lag 2l + 1 it is sum_j E[j] O[j + l].
    const int evenCount = (length + 1) / 2;
    const int oddCount = length / 2;
    const int maxHalfLag = maxLag / 2 + 1;
    size_t n = 1;
    while (n < (size_t) (evenCount + maxHalfLag + 1))
        n <<= 1;

    thread_local LagScratch scratch;
    scratch.prepare (n);
    auto& re = scratch.re;
    auto& im = scratch.im;

    // z = E + i O in natural order, zero past the window.
    for (int j = 0; j < oddCount; ++j)
    {
        re[(size_t) j] = w[2 * j];
        im[(size_t) j] = w[2 * j + 1];
    }
    if (evenCount > oddCount)
        re[(size_t) oddCount] = w[2 * oddCount];
    std::fill (re.begin() + evenCount, re.end(), 0.0);
    std::fill (im.begin() + oddCount, im.end(), 0.0);

    auto& evenEnergy = scratch.evenEnergy;
    auto& oddEnergy = scratch.oddEnergy;
    evenEnergy.resize ((size_t) evenCount + 1);
    oddEnergy.resize ((size_t) oddCount + 1);
    evenEnergy[0] = oddEnergy[0] = 0.0;
    // Both running sums in one loop, so the two chains of additions overlap.
    double evenSum = 0.0, oddSum = 0.0;
    for (int j = 0; j < oddCount; ++j)
    {
        const double e = re[(size_t) j], o = im[(size_t) j];
        evenEnergy[(size_t) j + 1] = evenSum += e * e;
        oddEnergy[(size_t) j + 1] = oddSum += o * o;
    }
    if (evenCount > oddCount)
    {
        const double e = re[(size_t) oddCount];
        evenEnergy[(size_t) evenCount] = evenSum += e * e;
    }
    // The forward transform leaves the spectrum in bit-reversed order, where
    // the product is formed; the inverse takes it from there back to natural
    // order, so no sample or bin is ever moved to a bit-reversed place.
    butterfliesToReversed (re.data(), im.data(), n, scratch.twiddleRe.data(), scratch.twiddleIm.data());

    // Unpack the spectra of E and O, form P = conj(FE) FE + i conj(FE) FO; both
    // correlations are real, so one inverse transform returns them together.
    // The inverse runs as the forward transform of conj(P), conjugated after.
    auto& pRe = scratch.productRe;
    auto& pIm = scratch.productIm;
    const auto& mirrored = scratch.mirrored;
    for (size_t k = 0; k < n; ++k)
    {
        const size_t m = mirrored[k];
        const double zr = re[k], zi = im[k], mr = re[m], mi = -im[m];
        const double fer = (zr + mr) * 0.5, fei = (zi + mi) * 0.5;
        const double dr = zr - mr, di = zi - mi;
        const double forr = di * 0.5, foi = -dr * 0.5; // (z - conj z_m) x (-i / 2)
        // conj(fe) x fo and conj(fe) x fe
        const double crossR = fer * forr + fei * foi, crossI = fer * foi - fei * forr;
        const double powerR = fer * fer + fei * fei;
        pRe[k] = powerR - crossI;
        pIm[k] = -crossR; // conj of (powerR - crossI) + i crossR
    }
    butterflies (pRe.data(), pIm.data(), n, scratch.twiddleRe.data(), scratch.twiddleIm.data());

    const double totalEven = evenEnergy.back(), totalOdd = oddEnergy.back();
    const double scale = 1.0 / (double) n;
    const double numeratorError = 1e-11 * std::sqrt (totalEven * (totalEven + totalOdd)) + 1e-300;
    const double energyFloor = 1e-3 * (totalEven + totalOdd);

    const int count = maxLag - minLag + 1;
    for (auto* v : { &scratch.numerators, &scratch.firstEnergies, &scratch.secondEnergies, &scratch.lows, &scratch.highs })
        v->resize ((size_t) count);
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const int l = lag / 2;
        const int terms = (length - 1 - lag) / 2 + 1; // even k with k + lag < length
        const auto slot = (size_t) (lag - minLag);
        scratch.numerators[slot] = (lag % 2 == 0 ? pRe[(size_t) l] : -pIm[(size_t) l]) * scale;
        scratch.firstEnergies[slot] = evenEnergy[(size_t) terms];
        scratch.secondEnergies[slot] = lag % 2 == 0 ? evenEnergy[(size_t) (terms + l)] - evenEnergy[(size_t) l]
                                                    : oddEnergy[(size_t) (terms + l)] - oddEnergy[(size_t) l];
    }
    correlationBounds (scratch.numerators.data(), scratch.firstEnergies.data(), scratch.secondEnergies.data(), count, numeratorError,
                       energyFloor, scratch.lows.data(), scratch.highs.data());
    double bestLow = -1e300;
    for (const double low : scratch.lows)
        bestLow = std::max (bestLow, low);

    LagScore best;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        if (scratch.highs[(size_t) (lag - minLag)] < bestLow)
            continue;
        const double c = lagScore (w, length, lag);
        if (c > best.score)
            best = { lag, c };
    }
    return best;
}
} // namespace seamdetail
