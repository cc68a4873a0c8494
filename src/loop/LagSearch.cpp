// Autocorrelation lag search over even offsets. The direct form costs
// lags x window; here an FFT gives every lag's correlation to within a known
// error, and only the lags that could still be the winner are summed directly,
// in the same order as the direct form, so the chosen lag and its score are the
// direct form's exactly.

#include "loop/SeamScoring.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
using Complex = std::complex<double>;
constexpr double pi = 3.141592653589793238462643383279502884;

// Plain complex product: std::complex's operator* takes a slow path for inf/NaN.
inline Complex mul (Complex a, Complex b) noexcept
{
    return { a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real() };
}

// Twiddles of every stage, stage len at [len / 2, len): contiguous per stage.
const std::vector<Complex>& stageTwiddles (size_t n)
{
    thread_local std::vector<Complex> table;
    if (table.size() != n)
    {
        table.assign (n, Complex {});
        for (size_t half = 1; half < n; half <<= 1)
            for (size_t k = 0; k < half; ++k)
            {
                const double angle = -pi * (double) k / (double) half;
                table[half + k] = { std::cos (angle), std::sin (angle) };
            }
    }
    return table;
}

void fft (std::vector<Complex>& a, bool inverse)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    const auto& table = stageTwiddles (n);
    const double sign = inverse ? -1.0 : 1.0;
    double* data = reinterpret_cast<double*> (a.data());
    for (size_t half = 1; half < n; half <<= 1)
    {
        const Complex* w = table.data() + half;
        for (size_t i = 0; i < n; i += 2 * half)
        {
            double* lo = data + 2 * i;
            double* hi = data + 2 * (i + half);
            for (size_t k = 0; k < half; ++k)
            {
                const double wr = w[k].real(), wi = sign * w[k].imag();
                const double vr = hi[2 * k] * wr - hi[2 * k + 1] * wi;
                const double vi = hi[2 * k] * wi + hi[2 * k + 1] * wr;
                const double ur = lo[2 * k], ui = lo[2 * k + 1];
                lo[2 * k] = ur + vr;
                lo[2 * k + 1] = ui + vi;
                hi[2 * k] = ur - vr;
                hi[2 * k + 1] = ui - vi;
            }
        }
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

    std::vector<Complex> z (n);
    std::vector<double> evenEnergy ((size_t) evenCount + 1, 0.0), oddEnergy ((size_t) oddCount + 1, 0.0);
    for (int j = 0; j < evenCount; ++j)
    {
        const double e = w[2 * j];
        z[(size_t) j].real (e);
        evenEnergy[(size_t) j + 1] = evenEnergy[(size_t) j] + e * e;
    }
    for (int j = 0; j < oddCount; ++j)
    {
        const double o = w[2 * j + 1];
        z[(size_t) j].imag (o);
        oddEnergy[(size_t) j + 1] = oddEnergy[(size_t) j] + o * o;
    }
    fft (z, false);

    // Unpack the spectra of E and O, form conj(FE) FE + i conj(FE) FO; both
    // correlations are real, so one inverse transform returns them together.
    std::vector<Complex> product (n);
    for (size_t k = 0; k < n; ++k)
    {
        const Complex zk = z[k], zm = std::conj (z[(n - k) % n]);
        const Complex fe = (zk + zm) * 0.5;
        const Complex diff = zk - zm;
        const Complex fo { diff.imag() * 0.5, -diff.real() * 0.5 }; // diff * (-i / 2)
        const Complex cfe = std::conj (fe);
        const Complex cross = mul (cfe, fo);
        product[k] = mul (cfe, fe) + Complex (-cross.imag(), cross.real()); // + i * cross
    }
    fft (product, true);

    const double totalEven = evenEnergy.back(), totalOdd = oddEnergy.back();
    const double scale = 1.0 / (double) n;
    const double numeratorError = 1e-11 * std::sqrt (totalEven * (totalEven + totalOdd)) + 1e-300;
    const double energyFloor = 1e-3 * (totalEven + totalOdd);

    struct Approx
    {
        double low, high;
    };
    std::vector<Approx> approx ((size_t) (maxLag - minLag + 1));
    double bestLow = -1e300;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const int l = lag / 2;
        const int terms = (length - 1 - lag) / 2 + 1; // even k with k + lag < length
        const double numerator = (lag % 2 == 0 ? product[(size_t) l].real() : product[(size_t) l].imag()) * scale;
        const double saa = evenEnergy[(size_t) terms];
        const double sbb = lag % 2 == 0 ? evenEnergy[(size_t) (terms + l)] - evenEnergy[(size_t) l]
                                        : oddEnergy[(size_t) (terms + l)] - oddEnergy[(size_t) l];
        Approx a { -2.0, 2.0 }; // unknown: confirm directly
        if (saa > energyFloor && sbb > energyFloor)
        {
            const double den = std::sqrt (saa * sbb);
            const double value = numerator / (den + 1e-12);
            const double error = numeratorError / den + 1e-8 * std::abs (value) + 1e-12;
            a = { value - error, value + error };
        }
        approx[(size_t) (lag - minLag)] = a;
        bestLow = std::max (bestLow, a.low);
    }

    LagScore best;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        if (approx[(size_t) (lag - minLag)].high < bestLow)
            continue;
        const double c = lagScore (w, length, lag);
        if (c > best.score)
            best = { lag, c };
    }
    return best;
}
} // namespace seamdetail
