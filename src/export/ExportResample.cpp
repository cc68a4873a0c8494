#include "export/ExportResample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <vector>

#if defined(__SSE__) || defined(_M_X64)
 #include <xmmintrin.h>
 #define BRINDLEX_RESAMPLE_SSE 1
#endif
#if defined(__linux__)
 #include <sys/mman.h>
 #include <unistd.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
 #define BRINDLEX_RESAMPLE_AVX 1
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

// Four dot products at once, each summed exactly as dot() sums it: lane k of
// the two accumulators takes the products at i = k mod 8, the tails follow in
// the same order. Independent sums keep the adder busy where one chain waits.
void dot4Portable (const float* const* a, const float* const* b, int count, float* out) noexcept
{
#if BRINDLEX_RESAMPLE_SSE
    __m128 lo[4] = { _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps() };
    __m128 hi[4] = { _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps() };
    int i = 0;
    for (; i + 8 <= count; i += 8)
        for (int k = 0; k < 4; ++k)
        {
            lo[k] = _mm_add_ps (lo[k], _mm_mul_ps (_mm_loadu_ps (a[k] + i), _mm_loadu_ps (b[k] + i)));
            hi[k] = _mm_add_ps (hi[k], _mm_mul_ps (_mm_loadu_ps (a[k] + i + 4), _mm_loadu_ps (b[k] + i + 4)));
        }
    const int vectorEnd = i;
    for (int k = 0; k < 4; ++k)
    {
        int t = vectorEnd;
        for (; t + 4 <= count; t += 4)
            lo[k] = _mm_add_ps (lo[k], _mm_mul_ps (_mm_loadu_ps (a[k] + t), _mm_loadu_ps (b[k] + t)));
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, _mm_add_ps (lo[k], hi[k]));
        float sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
        for (; t < count; ++t)
            sum += a[k][t] * b[k][t];
        out[k] = sum;
    }
#else
    for (int k = 0; k < 4; ++k)
        out[k] = dot (a[k], b[k], count);
#endif
}

#if BRINDLEX_RESAMPLE_AVX
// The same sums with eight lanes: lanes 0..3 are dot()'s first accumulator,
// lanes 4..7 its second, so the result is bit for bit dot()'s.
__attribute__ ((target ("avx"))) void dot4Avx (const float* const* a, const float* const* b, int count, float* out) noexcept
{
    __m256 acc[4] = { _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps() };
    int i = 0;
    for (; i + 8 <= count; i += 8)
        for (int k = 0; k < 4; ++k)
            acc[k] = _mm256_add_ps (acc[k], _mm256_mul_ps (_mm256_loadu_ps (a[k] + i), _mm256_loadu_ps (b[k] + i)));
    const int vectorEnd = i;
    for (int k = 0; k < 4; ++k)
    {
        __m128 lo = _mm256_castps256_ps128 (acc[k]);
        const __m128 hi = _mm256_extractf128_ps (acc[k], 1);
        int t = vectorEnd;
        for (; t + 4 <= count; t += 4)
            lo = _mm_add_ps (lo, _mm_mul_ps (_mm_loadu_ps (a[k] + t), _mm_loadu_ps (b[k] + t)));
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, _mm_add_ps (lo, hi));
        float sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
        for (; t < count; ++t)
            sum += a[k][t] * b[k][t];
        out[k] = sum;
    }
}
#endif

using Dot4 = void (*) (const float* const*, const float* const*, int, float*) noexcept;

Dot4 chooseDot4 (bool wideVectors) noexcept
{
#if BRINDLEX_RESAMPLE_AVX
    if (wideVectors && __builtin_cpu_supports ("avx"))
        return dot4Avx;
#endif
    juce::ignoreUnused (wideVectors);
    return dot4Portable;
}

// Fresh output memory is otherwise faulted in page by page as the conversion
// first writes it; one request for the whole run costs far less where page
// faults are dear (virtual machines). Only a hint: where the kernel does not
// know it, the pages come on first write as before.
void prefaultForWriting (float* data, size_t count) noexcept
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const auto page = static_cast<std::uintptr_t> (sysconf (_SC_PAGESIZE));
    if (page == 0 || count * sizeof (float) < 16 * page)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t> (data);
    const auto first = (begin + page - 1) & ~(page - 1);
    const auto last = (begin + count * sizeof (float)) & ~(page - 1);
    if (last > first)
        madvise (reinterpret_cast<void*> (first), last - first, MADV_POPULATE_WRITE);
#else
    juce::ignoreUnused (data, count);
#endif
}

// Scratch of one thread above this many floats is given back after use.
constexpr size_t keptScratchFloats = size_t { 1 } << 22;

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
// What both forms agree on before converting: output length and kernel choice.
struct Conversion
{
    int channels = 0, n = 0, outFrames = 0;
    double ratio = 1.0;
    bool exact = false;
    std::int64_t up = 0, down = 0;
};

// The conversion, or nullopt with the empty result to give back in `empty`.
std::optional<Conversion> planConversion (const juce::AudioBuffer<float>& input, double sourceRate, double targetRate, juce::AudioBuffer<float>& empty)
{
    Conversion c;
    c.channels = input.getNumChannels();
    c.n = input.getNumSamples();
    if (c.n <= 0 || c.channels <= 0 || ! (sourceRate > 0.0) || ! (targetRate > 0.0)
        || ! std::isfinite (sourceRate) || ! std::isfinite (targetRate))
    {
        empty = juce::AudioBuffer<float> (std::max (c.channels, 0), 0);
        return std::nullopt;
    }
    c.ratio = targetRate / sourceRate;
    const double wanted = std::round (static_cast<double> (c.n) * c.ratio);
    if (! (wanted >= 1.0) || wanted > static_cast<double> (std::numeric_limits<int>::max()))
    {
        empty = juce::AudioBuffer<float> (c.channels, 0);
        return std::nullopt;
    }
    c.outFrames = static_cast<int> (wanted);
    c.exact = exactRatio (sourceRate, targetRate, c.up, c.down);
    return c;
}

int kernelPhases (const Conversion& c)
{
    return c.exact ? static_cast<int> (c.up) : approximatePhases;
}

// Kernels are costly to build and the same few ratios recur (every note of an
// import converts 44.1 to 48 kHz), so they are kept, a handful at most.
std::shared_ptr<const Kernel> sharedKernel (double ratio, int phases)
{
    static std::mutex lock;
    static std::vector<std::pair<std::pair<double, int>, std::shared_ptr<const Kernel>>> kept;
    const std::lock_guard<std::mutex> hold (lock);
    for (const auto& [key, kernel] : kept)
        if (key.first == ratio && key.second == phases)
            return kernel;
    if (kept.size() >= 8)
        kept.erase (kept.begin());
    kept.emplace_back (std::pair { ratio, phases }, std::make_shared<const Kernel> (makeKernel (ratio, phases)));
    return kept.back().second;
}
} // namespace

juce::AudioBuffer<float> resampleAudioBuffer (const juce::AudioBuffer<float>& input, double sourceRate, double targetRate)
{
    return resampledetail::resampleAudioBufferFast (input, sourceRate, targetRate, true);
}

namespace resampledetail
{
juce::AudioBuffer<float> resampleAudioBufferFast (const juce::AudioBuffer<float>& input, double sourceRate, double targetRate, bool wideVectors)
{
    juce::AudioBuffer<float> empty;
    const auto plan = planConversion (input, sourceRate, targetRate, empty);
    if (! plan)
        return empty;
    const auto [channels, n, outFrames, ratio, exact, up, down] = *plan;
    const auto kernelHolder = sharedKernel (ratio, kernelPhases (*plan));
    const Kernel& kernel = *kernelHolder;
    const Dot4 dot4 = chooseDot4 (wideVectors);

    juce::AudioBuffer<float> output (channels, outFrames);

    // The input with silence on both sides, so every row reads in bounds; kept
    // per thread, so converting many notes touches no fresh memory.
    const int pad = kernel.half + 4;
    thread_local std::vector<float> padded;
    padded.resize (static_cast<size_t> (n + 2 * pad));
    std::fill (padded.begin(), padded.begin() + pad, 0.0f);
    std::fill (padded.end() - pad, padded.end(), 0.0f);

    for (int c = 0; c < channels; ++c)
    {
        std::copy (input.getReadPointer (c), input.getReadPointer (c) + n, padded.begin() + pad);
        const float* x = padded.data() + pad - kernel.half + 1;
        float* y = output.getWritePointer (c);
        prefaultForWriting (y, static_cast<size_t> (outFrames));
        const float* rows[4];
        const float* frames[4];
        float sums[4];

        if (exact)
        {
            // Four outputs at a time while all four read input frames.
            // j x down / up stepped without dividing: frame i, phase p.
            const std::int64_t lastFull = (static_cast<std::int64_t> (n) * up - 1) / down; // last j with j * down / up < n
            const auto upPhases = static_cast<int> (up);
            const auto frameStep = static_cast<int> (down / up), phaseStep = static_cast<int> (down % up);
            int i = 0, p = 0, j = 0;
            const auto advance = [&]
            {
                i += frameStep;
                p += phaseStep;
                if (p >= upPhases)
                {
                    p -= upPhases;
                    ++i;
                }
            };
            for (; j + 3 <= lastFull && j + 4 <= outFrames; j += 4)
            {
                for (int k = 0; k < 4; ++k, advance())
                {
                    frames[k] = x + i;
                    rows[k] = kernel.row (p);
                }
                dot4 (frames, rows, kernel.taps, sums);
                for (int k = 0; k < 4; ++k)
                    y[j + k] = finiteOrZero (sums[k]);
            }
            for (; j < outFrames; ++j, advance())
                y[j] = i < n ? finiteOrZero (dot (x + i, kernel.row (p), kernel.taps)) : 0.0f;
        }
        else
        {
            // Two outputs at a time, each from its two neighbouring rows.
            const double step = 1.0 / ratio;
            int i[2] = {}, phase[2] = {};
            float blend[2] = {};
            const auto locate = [&] (int j, int k)
            {
                const double t = j * step;
                i[k] = static_cast<int> (std::floor (t));
                const double phasePosition = (t - i[k]) * kernel.phases;
                phase[k] = std::min (static_cast<int> (phasePosition), kernel.phases - 1);
                blend[k] = static_cast<float> (phasePosition - phase[k]);
            };
            int j = 0;
            for (; j + 2 <= outFrames; j += 2)
            {
                locate (j, 0);
                locate (j + 1, 1);
                if (i[1] >= n)
                    break;
                for (int k = 0; k < 2; ++k)
                {
                    frames[2 * k] = frames[2 * k + 1] = x + i[k];
                    rows[2 * k] = kernel.row (phase[k]);
                    rows[2 * k + 1] = kernel.row (phase[k] + 1);
                }
                dot4 (frames, rows, kernel.taps, sums);
                for (int k = 0; k < 2; ++k)
                    y[j + k] = finiteOrZero (sums[2 * k] + (sums[2 * k + 1] - sums[2 * k]) * blend[k]);
            }
            for (; j < outFrames; ++j)
            {
                locate (j, 0);
                if (i[0] >= n)
                {
                    y[j] = 0.0f;
                    continue;
                }
                const float a = dot (x + i[0], kernel.row (phase[0]), kernel.taps);
                const float b = dot (x + i[0], kernel.row (phase[0] + 1), kernel.taps);
                y[j] = finiteOrZero (a + (b - a) * blend[0]);
            }
        }
    }
    if (padded.capacity() > keptScratchFloats)
        std::vector<float>().swap (padded);
    return output;
}

juce::AudioBuffer<float> resampleAudioBufferDirect (const juce::AudioBuffer<float>& input, double sourceRate, double targetRate)
{
    juce::AudioBuffer<float> empty;
    const auto plan = planConversion (input, sourceRate, targetRate, empty);
    if (! plan)
        return empty;
    const auto [channels, n, outFrames, ratio, exact, up, down] = *plan;
    const auto kernel = makeKernel (ratio, kernelPhases (*plan));

    juce::AudioBuffer<float> output (channels, outFrames);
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
} // namespace resampledetail
