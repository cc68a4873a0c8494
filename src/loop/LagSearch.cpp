// Autocorrelation lag search over even offsets. The direct form costs
// lags x window; here an FFT gives every lag's correlation to within a known
// error, and only the lags that could still be the winner are summed directly,
// in the same order as the direct form, so the chosen lag and its score are the
// direct form's exactly.

#include "loop/SeamScoring.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;

// Everything one thread's searches reuse: the transform of one size (its
// twiddles per stage), the spectrum and the per-lag tables.
struct LagScratch
{
    size_t n = 0;
    // Per stage pair of span q: in blocks of four k, the real then imaginary
    // parts of w1 = e^(-i pi k / 2q), w2 = w1^2 and w3 = w1^3, four each.
    std::vector<double> twiddles;
    std::vector<size_t> stageOffset; // where span 2^j's twiddles start
    std::vector<double> re, im, productRe, productIm;
    std::vector<double> evenEnergy, oddEnergy;
    std::vector<double> numerators, firstEnergies, secondEnergies, lows, highs; // per lag

    void prepare (size_t size)
    {
        if (n == size)
            return;
        n = size;
        twiddles.clear();
        stageOffset.clear();
        for (size_t q = 1; q < n; q <<= 1)
        {
            stageOffset.push_back (twiddles.size());
            twiddles.resize (twiddles.size() + 6 * std::max<size_t> (q, 4), 0.0);
            double* block = twiddles.data() + stageOffset.back();
            for (size_t k = 0; k < q; ++k)
            {
                double* t = block + 24 * (k / 4) + k % 4;
                const double angle = -pi * (double) k / (double) (2 * q);
                t[0] = std::cos (angle);
                t[4] = std::sin (angle);
                t[8] = std::cos (2.0 * angle);
                t[12] = std::sin (2.0 * angle);
                t[16] = std::cos (3.0 * angle);
                t[20] = std::sin (3.0 * angle);
            }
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

// Four doubles as one value; element-wise arithmetic, the same operations as
// on single doubles (AVX registers in the AVX2 form, SSE pairs otherwise).
// Moved in and out by copies, as the points and twiddles need no alignment.
typedef double Four __attribute__ ((vector_size (32)));

__attribute__ ((always_inline)) inline void load (Four& v, const double* p)
{
    std::memcpy (&v, p, sizeof v);
}

__attribute__ ((always_inline)) inline void store (double* p, const Four& v)
{
    std::memcpy (p, &v, sizeof v);
}

// Radix-4 butterflies over a, b, c, d = the points k, q + k, 2 q + k, 3 q + k
// of a block of 4 q. Without twiddles (span 1, where all are 1), and with the
// twiddles w1 = e^(-i pi k / 2q), w2, w3: decimation in time rotates b, c, d
// on the way in, decimation in frequency on the way out.
struct PlainTimeButterfly
{
    template <typename T>
    __attribute__ ((always_inline)) void operator() (T& ar, T& ai, T& br, T& bi, T& cr, T& ci, T& dr, T& di) const
    {
        const T s0r = ar + br, s0i = ai + bi, s1r = ar - br, s1i = ai - bi;
        const T t0r = cr + dr, t0i = ci + di, t1r = cr - dr, t1i = ci - di;
        ar = s0r + t0r;
        ai = s0i + t0i;
        cr = s0r - t0r;
        ci = s0i - t0i;
        br = s1r + t1i; // s1 - i t1
        bi = s1i - t1r;
        dr = s1r - t1i; // s1 + i t1
        di = s1i + t1r;
    }
};

struct PlainFrequencyButterfly
{
    template <typename T>
    __attribute__ ((always_inline)) void operator() (T& ar, T& ai, T& br, T& bi, T& cr, T& ci, T& dr, T& di) const
    {
        const T sacr = ar + cr, saci = ai + ci, sbdr = br + dr, sbdi = bi + di;
        const T dacr = ar - cr, daci = ai - ci, dbdr = br - dr, dbdi = bi - di;
        ar = sacr + sbdr;
        ai = saci + sbdi;
        br = sacr - sbdr;
        bi = saci - sbdi;
        cr = dacr + dbdi; // (a - c) - i (b - d)
        ci = daci - dbdr;
        dr = dacr - dbdi; // (a - c) + i (b - d)
        di = daci + dbdr;
    }
};

template <typename T>
__attribute__ ((always_inline)) inline void rotate (T& r, T& i, const T& wr, const T& wi)
{
    const T xr = r, xi = i;
    r = xr * wr - xi * wi;
    i = xr * wi + xi * wr;
}

struct TimeButterfly
{
    template <typename T>
    __attribute__ ((always_inline)) void operator() (T& ar, T& ai, T& br, T& bi, T& cr, T& ci, T& dr, T& di, const T* w) const
    {
        rotate (br, bi, w[2], w[3]);
        rotate (cr, ci, w[0], w[1]);
        rotate (dr, di, w[4], w[5]);
        PlainTimeButterfly() (ar, ai, br, bi, cr, ci, dr, di);
    }
};

struct FrequencyButterfly
{
    template <typename T>
    __attribute__ ((always_inline)) void operator() (T& ar, T& ai, T& br, T& bi, T& cr, T& ci, T& dr, T& di, const T* w) const
    {
        PlainFrequencyButterfly() (ar, ai, br, bi, cr, ci, dr, di);
        rotate (br, bi, w[2], w[3]);
        rotate (cr, ci, w[0], w[1]);
        rotate (dr, di, w[4], w[5]);
    }
};

// Loads the eight parts of a, b, c, d (four k at a time when T is Four), runs
// the butterfly on the copies and stores them once at the end, so no store is
// ever taken for one that changes a twiddle or a point still to be read.
template <typename T, typename Butterfly, typename... Twiddles>
__attribute__ ((always_inline)) inline void onPoints (double* re, double* im, size_t q, size_t k, Butterfly butterfly, const Twiddles*... w)
{
    double *r0 = re + k, *r1 = r0 + q, *r2 = r1 + q, *r3 = r2 + q;
    double *i0 = im + k, *i1 = i0 + q, *i2 = i1 + q, *i3 = i2 + q;
    T ar, ai, br, bi, cr, ci, dr, di;
    if constexpr (std::is_same_v<T, Four>)
    {
        load (ar, r0), load (ai, i0), load (br, r1), load (bi, i1), load (cr, r2), load (ci, i2), load (dr, r3), load (di, i3);
        butterfly (ar, ai, br, bi, cr, ci, dr, di, w...);
        store (r0, ar), store (i0, ai), store (r1, br), store (i1, bi), store (r2, cr), store (i2, ci), store (r3, dr), store (i3, di);
    }
    else
    {
        ar = *r0, ai = *i0, br = *r1, bi = *i1, cr = *r2, ci = *i2, dr = *r3, di = *i3;
        butterfly (ar, ai, br, bi, cr, ci, dr, di, w...);
        *r0 = ar, *i0 = ai, *r1 = br, *i1 = bi, *r2 = cr, *i2 = ci, *r3 = dr, *i3 = di;
    }
}

// Two radix-2 stages, of spans 2 q and q, in one pass over each block of 4 q
// points, with the pair's packed twiddles.
template <typename Butterfly>
__attribute__ ((always_inline)) inline void stagePair (double* re, double* im, size_t n, size_t q, const double* twiddles, Butterfly butterfly)
{
    for (size_t b = 0; b < n; b += 4 * q)
    {
        if (q >= 4)
            for (size_t k = 0; k < q; k += 4)
            {
                const double* t = twiddles + 6 * k;
                Four w[6];
                load (w[0], t), load (w[1], t + 4), load (w[2], t + 8), load (w[3], t + 12), load (w[4], t + 16), load (w[5], t + 20);
                onPoints<Four> (re + b, im + b, q, k, butterfly, w);
            }
        else
            for (size_t k = 0; k < q; ++k)
            {
                double w[6];
                for (int m = 0; m < 6; ++m)
                    w[m] = twiddles[k + 4 * m];
                onPoints<double> (re + b, im + b, q, k, butterfly, w);
            }
    }
}

// The stage pair of span 1, where every twiddle is 1.
template <typename Butterfly>
__attribute__ ((always_inline)) inline void firstOrLastPair (double* re, double* im, size_t n, Butterfly butterfly)
{
    for (size_t b = 0; b < n; b += 4)
        onPoints<double> (re + b, im + b, 1, 0, butterfly);
}

bool oddStageCount (size_t n)
{
    size_t stages = 0;
    while (((size_t) 1 << stages) < n)
        ++stages;
    return stages % 2 == 1;
}

// Stage pairs whose blocks of 4 q points fit in this many run block by block,
// all of them on one block before the next, while the block stays in the
// first-level cache; only the wider stages pass over the whole transform.
constexpr size_t cachedBlock = 1024;

struct Transform
{
    const double* twiddles;
    const size_t* stageOffset;

    const double* of (size_t q) const { return twiddles + stageOffset[__builtin_ctzll (q)]; }
};

// The forward transform (exponent -2 pi i j k / n) by decimation in time over
// split real and imaginary parts: input in bit-reversed order, output in
// natural order. Stages go in pairs, radix 4, after a two-point stage when
// their number is odd.
__attribute__ ((always_inline)) inline void butterfliesBody (double* re, double* im, size_t n, const Transform& t)
{
    const size_t block = std::min (n, cachedBlock);
    const bool odd = oddStageCount (n);
    size_t q = odd ? 2 : 1;
    for (size_t b = 0; b < n; b += block)
    {
        if (odd)
            pairStage (re + b, im + b, block);
        else if (block >= 4)
            firstOrLastPair (re + b, im + b, block, PlainTimeButterfly());
        for (q = odd ? 2 : 4; 4 * q <= block; q *= 4)
            stagePair (re + b, im + b, block, q, t.of (q), TimeButterfly());
    }
    for (; 2 * q < n; q *= 4)
        stagePair (re, im, n, q, t.of (q), TimeButterfly());
}

// The same transform by decimation in frequency: input in natural order,
// output in bit-reversed order.
__attribute__ ((always_inline)) inline void butterfliesToReversedBody (double* re, double* im, size_t n, const Transform& t)
{
    const size_t block = std::min (n, cachedBlock);
    size_t q = n / 4;
    for (; q >= 1 && 4 * q > block; q /= 4)
        stagePair (re, im, n, q, t.of (q), FrequencyButterfly());
    for (size_t b = 0; b < n; b += block)
    {
        for (size_t r = q; r >= 2; r /= 4)
            stagePair (re + b, im + b, block, r, t.of (r), FrequencyButterfly());
        if (oddStageCount (n))
            pairStage (re + b, im + b, block);
        else if (block >= 4)
            firstOrLastPair (re + b, im + b, block, PlainFrequencyButterfly());
    }
}

// P = conj(FE) FE + i conj(FE) FO from z = E + i O's spectrum in bit-reversed
// order, stored conjugated (the inverse runs as a forward transform). Bin k
// needs bin n - k: both sit in the same octave of positions [o, 2 o), mirrored
// (p + q = 3 o - 1), and positions 0 and 1 (bins 0 and n / 2) are their own
// partners. A pair's two products share every term up to signs, exactly, so
// each pair is worked out once (for a bin of its own, crossI is 0 and the two
// stores agree).
__attribute__ ((always_inline)) inline void binPair (const double* re, const double* im, double* pRe, double* pIm, size_t p, size_t q)
{
    const double zr = re[p], zi = im[p], mr = re[q], mi = -im[q];
    const double fer = (zr + mr) * 0.5, fei = (zi + mi) * 0.5;
    const double dr = zr - mr, di = zi - mi;
    const double forr = di * 0.5, foi = -dr * 0.5; // (z - conj z_m) x (-i / 2)
    // conj(fe) x fo and conj(fe) x fe
    const double crossR = fer * forr + fei * foi, crossI = fer * foi - fei * forr;
    const double powerR = fer * fer + fei * fei;
    pRe[p] = powerR - crossI;
    pIm[p] = -crossR; // conj of (powerR - crossI) + i crossR
    pRe[q] = powerR + crossI; // the partner's fe and fo are the conjugates
    pIm[q] = -crossR;
}

__attribute__ ((always_inline)) inline void spectrumProductBody (const double* re, const double* im, double* pRe, double* pIm, size_t n)
{
    for (size_t p = 0; p < std::min<size_t> (n, 2); ++p)
        binPair (re, im, pRe, pIm, p, p);
    for (size_t o = 2; o < n; o <<= 1)
    {
        const size_t sum = 3 * o - 1;
#if ! defined(__clang__) // clang knows no ivdep (and warns where its own hint cannot be met)
#pragma GCC ivdep
#endif
        for (size_t p = o; p < o + o / 2; ++p)
            binPair (re, im, pRe, pIm, p, sum - p);
    }
}

// Bounds of every lag's normalised correlation from its FFT numerator and the
// energies of its two runs; -2 .. 2 (confirm directly) where either run is too
// quiet to judge. Each value is worked out with the same operations for every
// lag, so the loop runs on vectors.
__attribute__ ((always_inline)) inline void correlationBoundsBody (const double* numerators,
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

// Each kernel compiled twice, for AVX2 and for any x86-64 processor, chosen
// once by what the processor has. (Not ifunc clones: their resolvers run
// while the program is being loaded, before a sanitizer's runtime is up.)
bool hasAvx2() noexcept
{
    static const bool has = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return has;
}

__attribute__ ((target ("avx2"))) void butterfliesAvx2 (double* re, double* im, size_t n, const Transform& t)
{
    butterfliesBody (re, im, n, t);
}

void butterfliesPlain (double* re, double* im, size_t n, const Transform& t)
{
    butterfliesBody (re, im, n, t);
}

void butterflies (double* re, double* im, size_t n, const Transform& t)
{
    if (hasAvx2())
        butterfliesAvx2 (re, im, n, t);
    else
        butterfliesPlain (re, im, n, t);
}

__attribute__ ((target ("avx2"))) void butterfliesToReversedAvx2 (double* re, double* im, size_t n, const Transform& t)
{
    butterfliesToReversedBody (re, im, n, t);
}

void butterfliesToReversedPlain (double* re, double* im, size_t n, const Transform& t)
{
    butterfliesToReversedBody (re, im, n, t);
}

void butterfliesToReversed (double* re, double* im, size_t n, const Transform& t)
{
    if (hasAvx2())
        butterfliesToReversedAvx2 (re, im, n, t);
    else
        butterfliesToReversedPlain (re, im, n, t);
}

__attribute__ ((target ("avx2"))) void spectrumProductAvx2 (const double* re, const double* im, double* pRe, double* pIm, size_t n)
{
    spectrumProductBody (re, im, pRe, pIm, n);
}

void spectrumProductPlain (const double* re, const double* im, double* pRe, double* pIm, size_t n)
{
    spectrumProductBody (re, im, pRe, pIm, n);
}

void spectrumProduct (const double* re, const double* im, double* pRe, double* pIm, size_t n)
{
    if (hasAvx2())
        spectrumProductAvx2 (re, im, pRe, pIm, n);
    else
        spectrumProductPlain (re, im, pRe, pIm, n);
}

__attribute__ ((target ("avx2"))) void correlationBoundsAvx2 (const double* numerators, const double* firstEnergies, const double* secondEnergies, int count, double numeratorError, double energyFloor, double* lows, double* highs)
{
    correlationBoundsBody (numerators, firstEnergies, secondEnergies, count, numeratorError, energyFloor, lows, highs);
}

void correlationBoundsPlain (const double* numerators, const double* firstEnergies, const double* secondEnergies, int count, double numeratorError, double energyFloor, double* lows, double* highs)
{
    correlationBoundsBody (numerators, firstEnergies, secondEnergies, count, numeratorError, energyFloor, lows, highs);
}

void correlationBounds (const double* numerators, const double* firstEnergies, const double* secondEnergies, int count, double numeratorError, double energyFloor, double* lows, double* highs)
{
    if (hasAvx2())
        correlationBoundsAvx2 (numerators, firstEnergies, secondEnergies, count, numeratorError, energyFloor, lows, highs);
    else
        correlationBoundsPlain (numerators, firstEnergies, secondEnergies, count, numeratorError, energyFloor, lows, highs);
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
    const Transform transform { scratch.twiddles.data(), scratch.stageOffset.data() };
    butterfliesToReversed (re.data(), im.data(), n, transform);

    // Unpack the spectra of E and O, form P = conj(FE) FE + i conj(FE) FO; both
    // correlations are real, so one inverse transform returns them together.
    // The inverse runs as the forward transform of conj(P), conjugated after.
    auto& pRe = scratch.productRe;
    auto& pIm = scratch.productIm;
    spectrumProduct (re.data(), im.data(), pRe.data(), pIm.data(), n);
    butterflies (pRe.data(), pIm.data(), n, transform);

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
