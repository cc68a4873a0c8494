#include "export/ExportResample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#if defined(__SSE__) || defined(_M_X64)
 #include <xmmintrin.h>
 #define BRINDLEX_RESAMPLE_SSE 1
#endif

namespace
{
// Zero crossings of the kernel on each side, counted at the lower rate, and
// the Kaiser shape: about 80 dB of stop band, reached at the lower Nyquist.
constexpr int zeroCrossings = 32;
constexpr double kaiserBeta = 8.0;
constexpr double cutoffFraction = 0.92;
constexpr int approximatePhases = 1024;
constexpr std::int64_t maxExactPhases = 1024;

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    const double q = x * x * 0.25;
    for (int k = 1; k < 64; ++k)
    {
        term *= q / (static_cast<double> (k) * static_cast<double> (k));
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

// Coefficient rows, one per phase; row p is for an output that lies p / phases
// of an input frame after input frame i, and covers frames i - half + 1 .. i + half.
struct Kernel
{
    int half = 0;
    int taps = 0;
    int stride = 0; // row length rounded up to 4 floats
    int phases = 0;
    std::vector<float> rows;

    const float* row (int phase) const noexcept { return rows.data() + static_cast<size_t> (phase) * static_cast<size_t> (stride); }
};

Kernel makeKernel (double ratio, int phases)
{
    Kernel k;
    const double scale = std::min (1.0, ratio); // cutoff relative to the input rate
    k.half = static_cast<int> (std::ceil (zeroCrossings / scale));
    k.taps = 2 * k.half;
    k.stride = (k.taps + 3) & ~3;
    k.phases = phases;
    k.rows.assign (static_cast<size_t> (k.stride) * static_cast<size_t> (phases + 1), 0.0f);

    const double fc = 0.5 * scale * cutoffFraction; // cycles per input frame
    const double i0Beta = besselI0 (kaiserBeta);

    // One row more than the phases, so that interpolation can read row p + 1.
    for (int p = 0; p <= phases; ++p)
    {
        const double frac = static_cast<double> (p) / phases;
        std::vector<double> h (static_cast<size_t> (k.taps));
        double sum = 0.0;
        for (int t = 0; t < k.taps; ++t)
        {
            const double d = (t - k.half + 1) - frac;
            const double x = 2.0 * fc * d;
            const double sinc = std::abs (x) < 1e-12 ? 1.0 : std::sin (juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x);
            const double w = d / k.half;
            const double window = std::abs (w) >= 1.0 ? 0.0 : besselI0 (kaiserBeta * std::sqrt (1.0 - w * w)) / i0Beta;
            h[static_cast<size_t> (t)] = 2.0 * fc * sinc * window;
            sum += h[static_cast<size_t> (t)];
        }
        // Every phase passes DC at unity, so the phases do not ripple.
        float* row = k.rows.data() + static_cast<size_t> (p) * static_cast<size_t> (k.stride);
        for (int t = 0; t < k.taps; ++t)
            row[t] = static_cast<float> (h[static_cast<size_t> (t)] / sum);
    }
    return k;
}

inline float dot (const float* a, const float* b, int count) noexcept
{
#if BRINDLEX_RESAMPLE_SSE
    __m128 acc0 = _mm_setzero_ps(), acc1 = _mm_setzero_ps();
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        acc0 = _mm_add_ps (acc0, _mm_mul_ps (_mm_loadu_ps (a + i), _mm_loadu_ps (b + i)));
        acc1 = _mm_add_ps (acc1, _mm_mul_ps (_mm_loadu_ps (a + i + 4), _mm_loadu_ps (b + i + 4)));
    }
    for (; i + 4 <= count; i += 4)
        acc0 = _mm_add_ps (acc0, _mm_mul_ps (_mm_loadu_ps (a + i), _mm_loadu_ps (b + i)));
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_add_ps (acc0, acc1));
    float sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; i < count; ++i)
        sum += a[i] * b[i];
    return sum;
#else
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    float sum = (s0 + s1) + (s2 + s3);
    for (; i < count; ++i)
        sum += a[i] * b[i];
    return sum;
#endif
}

inline float finiteOrZero (float v) noexcept
{
    return std::isfinite (v) ? v : 0.0f;
}

// Integer rates whose ratio reduces to at most maxExactPhases output phases.
bool exactRatio (double sourceRate, double targetRate, std::int64_t& up, std::int64_t& down)
{
    const auto s = std::llround (sourceRate), t = std::llround (targetRate);
    if (s <= 0 || t <= 0 || std::abs (sourceRate - static_cast<double> (s)) > 1e-9
        || std::abs (targetRate - static_cast<double> (t)) > 1e-9)
        return false;
    const auto g = std::gcd (s, t);
    up = t / g;
    down = s / g;
    return up <= maxExactPhases;
}
} // namespace

juce::AudioBuffer<float> resampleAudioBuffer (const juce::AudioBuffer<float>& input, double sourceRate, double targetRate)
{
    const int channels = input.getNumChannels();
    const int n = input.getNumSamples();
    if (n <= 0 || channels <= 0 || ! (sourceRate > 0.0) || ! (targetRate > 0.0)
        || ! std::isfinite (sourceRate) || ! std::isfinite (targetRate))
        return juce::AudioBuffer<float> (std::max (channels, 0), 0);

    const double ratio = targetRate / sourceRate;
    const double wanted = std::round (static_cast<double> (n) * ratio);
    if (! (wanted >= 1.0) || wanted > static_cast<double> (std::numeric_limits<int>::max()))
        return juce::AudioBuffer<float> (channels, 0);
    const int outFrames = static_cast<int> (wanted);

    std::int64_t up = 0, down = 0;
    const bool exact = exactRatio (sourceRate, targetRate, up, down);
    const auto kernel = makeKernel (ratio, exact ? static_cast<int> (up) : approximatePhases);

    juce::AudioBuffer<float> output (channels, outFrames);

    // The input with silence on both sides, so every row reads in bounds.
    const int pad = kernel.half + 4;
    std::vector<float> padded (static_cast<size_t> (n + 2 * pad), 0.0f);

    for (int c = 0; c < channels; ++c)
    {
        std::copy (input.getReadPointer (c), input.getReadPointer (c) + n, padded.begin() + pad);
        const float* x = padded.data() + pad - kernel.half + 1; // x[i] is the first frame row p covers for input i
        float* y = output.getWritePointer (c);

        if (exact)
        {
            std::int64_t position = 0; // j * down
            for (int j = 0; j < outFrames; ++j, position += down)
            {
                const auto i = static_cast<int> (position / up);
                const auto phase = static_cast<int> (position % up);
                y[j] = i < n ? finiteOrZero (dot (x + i, kernel.row (phase), kernel.taps)) : 0.0f;
            }
        }
        else
        {
            const double step = 1.0 / ratio;
            for (int j = 0; j < outFrames; ++j)
            {
                const double t = j * step;
                const auto i = static_cast<int> (std::floor (t));
                const double phasePosition = (t - i) * kernel.phases;
                const auto phase = std::min (static_cast<int> (phasePosition), kernel.phases - 1);
                const auto blend = static_cast<float> (phasePosition - phase);
                if (i >= n)
                {
                    y[j] = 0.0f;
                    continue;
                }
                const float a = dot (x + i, kernel.row (phase), kernel.taps);
                const float b = dot (x + i, kernel.row (phase + 1), kernel.taps);
                y[j] = finiteOrZero (a + (b - a) * blend);
            }
        }
    }
    return output;
}
