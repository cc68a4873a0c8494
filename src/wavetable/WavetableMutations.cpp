/*
 * Reshapes wavetables by a mutation id and an amount from 0 to 1. A bank is copied, and each whole
 * table then goes through mutateFrame on its own, except for ids 13 and 14, which mix neighbouring
 * tables; the bank is normalised at the end in either case. Spectral mutations transform a table,
 * change magnitudes and phases, and transform it back, using FFT objects and buffers that belong
 * to the calling thread. Source tables are only read, so a result never feeds back into its own
 * input.
 */
#include "wavetable/WavetableMutations.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// At or below this magnitude a bin has no usable phase, and dividing by it would give huge gains.
constexpr float silentBin = 1.0e-8f;
constexpr float offAmount = 0.0008f;

// The FFT order of n, or -1 when the spectral passes leave a table of n alone.
int spectralOrderFor (int n) noexcept
{
    // A power of two has a single bit set, so 2048 & 2047 is 0 while 1000 & 999 is not. For 2048
    // the loop below ends at 11.
    if (n < 32 || (n & (n - 1)) != 0)
        return -1;
    int order = 0;
    while ((1 << order) < n)
        ++order;
    return order;
}

// One FFT object per order and the spectrum buffers, kept per thread: JUCE's
// fallback engine runs each object's transforms under a spin lock, so a worker
// and the message thread sharing one would spin on each other. Buffers are a
// stack so that a visitor may itself analyse another table.
struct SpectralWorkspace
{
    // 31 slots cover orders 0 to 30, the largest power of two that a positive int can hold.
    std::array<std::unique_ptr<juce::dsp::FFT>, 31> ffts;
    // A deque keeps its elements in place when it grows at the end. A live Spectrum points at its
    // buffer here, and a vector would move that buffer away from under it.
    std::deque<std::vector<float>> spectra;
    // The number of Spectrum objects alive on this thread, which is also the index of the next
    // free buffer.
    size_t depth = 0;

    juce::dsp::FFT& fft (int order)
    {
        auto& slot = ffts[static_cast<size_t> (order)];
        if (slot == nullptr)
            slot = std::make_unique<juce::dsp::FFT> (order);
        return *slot;
    }
};

SpectralWorkspace& spectralWorkspace()
{
    thread_local SpectralWorkspace workspace;
    return workspace;
}

// The forward transform of one table: bins 0 .. n/2 as (re, im) pairs.
class Spectrum
{
public:
    Spectrum (const float* table, int length, int order)
        : workspace (spectralWorkspace()), n (length), fft (workspace.fft (order))
    {
        if (workspace.spectra.size() <= workspace.depth)
            workspace.spectra.emplace_back();
        // Takes the buffer at the current depth; the destructor gives it back by lowering the
        // depth. Objects must therefore end in the reverse order of their creation and on the
        // thread that made them, as local variables do.
        buffer = &workspace.spectra[workspace.depth++];
        // The real-only transform works in place on twice the table length. The buffer may still
        // hold an earlier table, hence the zero fill of its second half.
        buffer->resize (2 * static_cast<size_t> (n));
        std::copy (table, table + n, buffer->begin());
        std::fill (buffer->begin() + n, buffer->end(), 0.0f);
        fft.performRealOnlyForwardTransform (buffer->data(), true);
    }

    ~Spectrum() { --workspace.depth; }

    // A copy would lower the depth a second time and hand out a buffer that is still in use.
    Spectrum (const Spectrum&) = delete;
    Spectrum& operator= (const Spectrum&) = delete;

    float* bin (int k) noexcept { return buffer->data() + 2 * k; }

    float magnitude (int k) noexcept
    {
        const float* b = bin (k);
        return std::sqrt (b[0] * b[0] + b[1] * b[1]);
    }

    // Scales bin k from magnitude `from` to `to`; a silent bin becomes real.
    void setMagnitude (int k, float from, float to) noexcept
    {
        float* b = bin (k);
        if (from <= silentBin)
        {
            b[0] = to;
            b[1] = 0.0f;
            return;
        }
        // Scaling both parts by the same gain changes the magnitude and keeps the phase.
        const float gain = to / from;
        b[0] *= gain;
        b[1] *= gain;
    }

    // DC removed, inverse transform into the table, then the tidy step.
    void resynthesise (float* table) noexcept
    {
        buffer->at (0) = 0.0f;
        buffer->at (1) = 0.0f;
        // The inverse overwrites the bins with samples, so bins and magnitudes can't be read after
        // this and the call has to come last.
        fft.performRealOnlyInverseTransform (buffer->data());
        std::copy (buffer->begin(), buffer->begin() + n, table);
        tidyWavetableFrame (table, n);
    }

private:
    SpectralWorkspace& workspace;
    int n;
    juce::dsp::FFT& fft;
    std::vector<float>* buffer = nullptr;
};

// Shows the visitor harmonics 1 to n/2 - 1 as magnitude and phase, and rebuilds the table from
// what it leaves in them. The bin at n/2 passes through unchanged. Even a visitor that changes
// nothing gets its table rewritten without DC and tidied. A length with no FFT order leaves the
// table alone and the visitor is not called.
template <typename Visitor>
void analyseHarmonics (float* table, int n, Visitor&& visit)
{
    const int order = spectralOrderFor (n);
    if (table == nullptr || order < 0)
        return;
    Spectrum spectrum (table, n, order);
    for (int k = 1; k < n / 2; ++k)
    {
        float* b = spectrum.bin (k);
        float magnitude = std::sqrt (b[0] * b[0] + b[1] * b[1]);
        float phase = std::atan2 (b[1], b[0]);
        visit (k, magnitude, phase);
        // A negative magnitude would come back as a phase turned by half a cycle, so it becomes
        // silence instead.
        magnitude = std::max (magnitude, 0.0f);
        b[0] = magnitude * std::cos (phase);
        b[1] = magnitude * std::sin (phase);
    }
    spectrum.resynthesise (table);
}

// The 48-bit linear congruential generator of the drand48 family, seeded
// with the state itself.
class PhaseScatter
{
public:
    explicit PhaseScatter (std::uint64_t seed) noexcept : state (seed & mask) {}

    float next() noexcept
    {
        state = (state * 0x5DEECE66DULL + 11u) & mask;
        const auto bits = static_cast<std::uint32_t> (state >> 16);
        // The largest 32-bit values round up to 1.0 as a float; the limit keeps the result below
        // 1.
        return std::min (static_cast<float> (bits * 0x1.0p-32), 0.99999988f);
    }

private:
    static constexpr std::uint64_t mask = (std::uint64_t { 1 } << 48) - 1;
    std::uint64_t state;
};

// Reads table p at a fractional position, wrapping around its end.
float readWrapped (const float* p, int n, double pos) noexcept
{
    // The remainder of an infinite position is not a number, and converting that to an integer
    // index is undefined.
    if (! std::isfinite (pos))
        pos = 0.0;
    pos = std::fmod (pos, static_cast<double> (n));
    if (pos < 0.0)
        pos += n;
    // Adding n to a tiny negative remainder can round to exactly n, so the index is wrapped once
    // more. With n = 2048, position -1.5 becomes 2046.5, halfway between frames 2046 and 2047.
    const int i0 = static_cast<int> (pos) % n;
    const int i1 = (i0 + 1) % n;
    const auto frac = static_cast<float> (pos - std::floor (pos));
    return p[i0] + (p[i1] - p[i0]) * frac;
}

// Magnitudes and phases of one table, and the smoothed envelope of Formant.
struct FrameScratch
{
    std::vector<float> mags, phases, envelope, tilt;

    // Records the spectrum through a visitor that changes nothing, yet s itself comes back tidied.
    // The stored magnitudes are those from before that step. Element 0 stays 0, as the visitor
    // starts at harmonic 1.
    void collect (float* s, int n)
    {
        const auto half = static_cast<size_t> (n / 2);
        mags.assign (half, 0.0f);
        phases.assign (half, 0.0f);
        analyseHarmonics (s, n, [this] (int k, float& magnitude, float& phase)
        {
            mags[static_cast<size_t> (k)] = magnitude;
            phases[static_cast<size_t> (k)] = phase;
        });
    }
};

float clampAmount (float amount) noexcept
{
    // A value that is not a number fails the comparison and gives 0.
    return amount > 0.0f ? std::min (amount, 1.0f) : 0.0f;
}

// Adds upper harmonics by waveshaping first, so that the tilt has something to lift even in a
// plain sine. At full amount an input of 0.5 becomes 0.72. The tilt leaves harmonic 1 alone and
// raises harmonic 8, three octaves up, by 13.5 dB.
void bright (const float* p, float* s, int n, float a, FrameScratch& scratch)
{
    for (int i = 0; i < n; ++i)
    {
        const float c = std::clamp (p[i], -1.0f, 1.0f);
        s[i] = c + std::sin (pi * c) * (0.22f * a);
    }
    // Up to 4.5·a dB per octave above the fundamental, full from 5.5 octaves on.
    auto& tilt = scratch.tilt;
    tilt.resize (static_cast<size_t> (std::max (n / 2, 1)));
    for (int k = 1; k < n / 2; ++k)
        tilt[static_cast<size_t> (k)] = std::pow (10.0f, std::min (5.5f, std::log2 (static_cast<float> (k))) * (4.5f * a) / 20.0f);
    analyseHarmonics (s, n, [&tilt] (int k, float& magnitude, float&) { magnitude *= tilt[static_cast<size_t> (k)]; });
    transformWavetableFrame (s, n);
}

void crush (const float* p, float* s, int n, float a)
{
    const int hold = wavetableCrushHoldLength (a);
    const auto levels = static_cast<float> (wavetableCrushLevels (a));
    float held = p[0];
    for (int i = 0; i < n; ++i)
    {
        if (i % hold == 0)
            held = p[i];
        // Rounds to steps of 1 / levels and mixes with the unheld input. At amount 0.5 there are
        // 11 levels: a held 0.30 becomes 3 / 11 = 0.273, and mixed with its own input gives 0.286.
        s[i] = std::round (held * levels) / levels * a + p[i] * (1.0f - a);
    }
    tidyWavetableFrame (s, n);
}

// Moves the spectral envelope up while the fine structure stays on its harmonics. The spectrum is
// collected first because the second pass reads envelope values of lower bins as well as its own.
// At amount 0.5 the shift is 10, so harmonic 30 is scaled by the envelope at 20 over the envelope
// at 30.
void formant (float* s, int n, float a, FrameScratch& scratch)
{
    const int shift = wavetableFormantShift (a);
    scratch.collect (s, n);
    const int half = n / 2;
    auto& mags = scratch.mags;
    auto& env = scratch.envelope;
    env.assign (static_cast<size_t> (half), 0.0f);
    if (n >= 4)
        for (int k = 1; k < half; ++k)
        {
            float sum = 0.0f;
            // The weights 1 to 8 and back to 1 add up to 64, the divisor below, so a flat spectrum
            // keeps its level. At the borders the outermost harmonic is counted repeatedly.
            for (int d = -7; d <= 7; ++d)
                sum += static_cast<float> (8 - std::abs (d)) * mags[static_cast<size_t> (std::clamp (k + d, 1, half - 1))];
            env[static_cast<size_t> (k)] = sum / 64.0f;
        }
    analyseHarmonics (s, n, [&] (int k, float& magnitude, float& phase)
    {
        int src = k - shift;
        if (src < 2)
            src = 1;
        const auto bin = static_cast<size_t> (k);
        magnitude = env[static_cast<size_t> (src)] / std::max (env[bin], 1.0e-8f) * mags[bin];
        phase = scratch.phases[bin];
    });
    transformWavetableFrame (s, n);
}

// Stretches the spectrum upwards: harmonic k takes the level found at k / stretch. At full amount
// harmonic 10 reads position 3.51, about midway between harmonics 3 and 4, and takes the phase of
// 3. Collecting first matters, since the pass overwrites harmonics that later ones still read.
void metal (float* s, int n, float a, FrameScratch& scratch)
{
    scratch.collect (s, n);
    const float stretch = 1.0f + 1.85f * a;
    const int top = n / 2 - 1;
    analyseHarmonics (s, n, [&] (int k, float& magnitude, float& phase)
    {
        const float x = static_cast<float> (k) / stretch;
        int i = static_cast<int> (std::floor (x));
        if (i < 2)
            i = 1;
        const int hi = std::min (i + 1, top);
        const float f = x - static_cast<float> (i);
        const auto& mags = scratch.mags;
        // Below bin 1 f is negative: extrapolated, and a negative result is silenced.
        magnitude = mags[static_cast<size_t> (i)] + (mags[static_cast<size_t> (hi)] - mags[static_cast<size_t> (i)]) * f;
        phase = scratch.phases[static_cast<size_t> (i)];
    });
}

// Expects an amount already limited to 0 to 1, and tables p and s that don't overlap, because
// several cases read p out of order while they write s. Ids without a case, among them 1, 13 and
// 14, leave a plain copy.
void mutateFrame (const float* p, float* s, int n, int id, float a, int tableIndex, FrameScratch& scratch)
{
    std::copy (p, p + n, s);
    switch (id)
    {
        case 2:
            bright (p, s, n, a, scratch);
            break;
        case 3:
            analyseHarmonics (s, n, [a] (int k, float& magnitude, float&)
            {
                if (k % 2 == 0)
                    magnitude *= 1.0f - a;
            });
            break;
        case 4:
            // A sample at 1 runs through 1 + 11a quarter turns of the sine, one at amount 0 and
            // twelve at amount 1, and folds back at each peak. Even amount 0 bends the wave, since
            // the sine is not a straight line.
            for (int i = 0; i < n; ++i)
                s[i] = std::sin (p[i] * (1.0f + 11.0f * a) * pi / 2.0f);
            tidyWavetableFrame (s, n);
            break;
        case 5:
            // The gain runs from 1 to 31; at amount 0.5 an input of 0.1 is already at tanh (1.6),
            // about 0.92.
            for (int i = 0; i < n; ++i)
                s[i] = std::tanh (p[i] * (1.0f + 30.0f * a));
            tidyWavetableFrame (s, n);
            break;
        case 6:
            crush (p, s, n, a);
            break;
        case 7:
        {
            const double ratio = wavetableSyncRatio (a);
            // At amount 0.5 the ratio is 2.425, so a table of 2048 frames starts over after about
            // 845. The pass that follows raises the fundamental above harmonics 2 to 8, which the
            // faster cycle would otherwise let dominate.
            for (int i = 0; i < n; ++i)
                s[i] = readWrapped (p, n, i * ratio);
            transformWavetableFrame (s, n);
            break;
        }
        case 8:
        {
            // The depth is counted in frames: at full amount a sample of 1 reads 62% of a cycle
            // ahead, and a negative one reads behind.
            const double depth = a * 0.62 * n;
            for (int j = 0; j < n; ++j)
                s[j] = readWrapped (p, n, p[j] * depth + j);
            tidyWavetableFrame (s, n);
            break;
        }
        case 9:
            formant (s, n, a, scratch);
            break;
        case 10:
            metal (s, n, a, scratch);
            break;
        case 11:
        {
            // The seed depends on the table index alone, so the same bank gives the same result
            // each time while its tables differ: table 0 starts from 10007, table 1 from 10104.
            PhaseScatter scatter (97u * static_cast<std::uint64_t> (std::max (tableIndex, 0)) + 10007u);
            analyseHarmonics (s, n, [&scatter, a] (int, float&, float& phase)
            {
                // The random value is spread over -1 to 1, so a phase moves by at most a half
                // cycles either way.
                phase += (2.0f * scatter.next() - 1.0f) * a * pi;
            });
            break;
        }
        case 12:
            // Multiplying the angle of an arcsine raises the order of the shaping curve, up to 15
            // at full amount. The limit of 0.98 avoids the ends, where the arcsine becomes
            // infinitely steep.
            for (int i = 0; i < n; ++i)
                s[i] = std::sin (std::asin (std::clamp (p[i], -0.98f, 0.98f)) * (1.0f + 14.0f * a));
            tidyWavetableFrame (s, n);
            break;
        case 15:
            for (int i = 0; i < n; ++i)
                s[i] = a * p[n - 1 - i] + (1.0f - a) * p[i];
            tidyWavetableFrame (s, n);
            break;
        case 16:
            // The second half reads the first one backwards: of 2048 frames, 1024 reads 1023 and
            // 2047 reads 0.
            for (int i = 0; i < n; ++i)
                s[i] = a * p[i < n / 2 ? i : n - 1 - i] + (1.0f - a) * p[i];
            tidyWavetableFrame (s, n);
            break;
        default:
            break;
    }
}

// Running double-precision sums of one block of sample columns down the
// tables: prefix[t] holds the sum of tables 0 .. t-1, prefixOfPrefix[t] the
// sum of prefix[0 .. t-1]. With the bank held at its first and last whole
// table beyond its ends, the triangular window of radius R is
//   C(t + R + 2) - 2 C(t + 1) + C(t - R)
// of the second sum C extended past both ends in closed form, so the work does
// not depend on R.
class TriangularTableFilter
{
public:
    static constexpr int blockWidth = 32;

    TriangularTableFilter (int wholeTables, int radius)
        : tables (wholeTables),
          r (radius),
          prefix (static_cast<size_t> (wholeTables + 1) * blockWidth),
          prefixOfPrefix (static_cast<size_t> (wholeTables + 1) * blockWidth)
    {
    }

    // Loads columns [x0, x0 + width) of every whole table.
    void load (const float* samples, int frameLength, int x0, int width) noexcept
    {
        w = width;
        first = samples + x0;
        // Only the pointers to the first and last table are kept, so the samples must stay alive
        // and unchanged until filter has run for this block.
        last = samples + static_cast<size_t> (tables - 1) * static_cast<size_t> (frameLength) + x0;
        std::fill_n (prefix.begin(), blockWidth, 0.0);
        std::fill_n (prefixOfPrefix.begin(), blockWidth, 0.0);
        for (int t = 0; t < tables; ++t)
        {
            const float* row = samples + static_cast<size_t> (t) * static_cast<size_t> (frameLength) + x0;
            const double* p = row0 (prefix, t);
            const double* pp = row0 (prefixOfPrefix, t);
            double* pNext = row0 (prefix, t + 1);
            double* ppNext = row0 (prefixOfPrefix, t + 1);
            for (int c = 0; c < w; ++c)
            {
                pNext[c] = p[c] + row[c];
                // Adds the sum before this table, not the new one; filter's formula depends on
                // that offset.
                ppNext[c] = pp[c] + p[c];
            }
        }
    }

    // The weighted sum divided by the weights' sum (R + 1)², for table t.
    void filter (int t, double* out) noexcept
    {
        // With radius 1 the three terms reduce to x[t-1] + 2 x[t] + x[t+1], divided by 4. The
        // result is a small difference of large sums, which is why they are kept in double
        // precision.
        double high[blockWidth], mid[blockWidth], low[blockWidth];
        extended (static_cast<double> (t) + r + 2, high);
        extended (static_cast<double> (t) + 1, mid);
        extended (static_cast<double> (t) - r, low);
        const double norm = 1.0 / ((static_cast<double> (r) + 1.0) * (static_cast<double> (r) + 1.0));
        for (int c = 0; c < w; ++c)
            out[c] = (high[c] - 2.0 * mid[c] + low[c]) * norm;
    }

private:
    double* row0 (std::vector<double>& v, int t) noexcept { return v.data() + static_cast<size_t> (t) * blockWidth; }

    // The second sum at m, for any m: below 0 the tables hold the first one,
    // from `tables` on the last one.
    void extended (double m, double* out) noexcept
    {
        if (m <= 0.0)
        {
            const double q = -m;
            // Running the sums backwards over a constant table gives 1, 3, 6 times that table at
            // -1, -2, -3.
            const double weight = q * (q + 1.0) / 2.0;
            for (int c = 0; c < w; ++c)
                out[c] = first[c] * weight;
            return;
        }
        if (m <= tables)
        {
            const double* pp = row0 (prefixOfPrefix, static_cast<int> (m));
            std::copy (pp, pp + w, out);
            return;
        }
        const double beyond = m - tables;
        // Three tables past the end, the sum gains 3 times the full prefix and 0 + 1 + 2 = 3 times
        // the last table.
        const double weight = beyond * (beyond - 1.0) / 2.0;
        const double* pp = row0 (prefixOfPrefix, tables);
        const double* p = row0 (prefix, tables);
        for (int c = 0; c < w; ++c)
            out[c] = pp[c] + beyond * p[c] + weight * last[c];
    }

    int tables;
    int r;
    int w = 0;
    const float* first = nullptr;
    const float* last = nullptr;
    std::vector<double> prefix, prefixOfPrefix;
};

// Blur (13) and Sharp (14). Only whole tables are neighbours: a bank whose
// sample vector is shorter than tableCount·F is held at its last whole table.
void mutateAcrossTables (const TonverkWavetableBank& source, TonverkWavetableBank& result, int id, float a)
{
    const int f = effectiveFrameLength (source);
    const auto whole = static_cast<int> (std::min<size_t> (static_cast<size_t> (source.tableCount),
                                                           source.samples.size() / static_cast<size_t> (f)));
    if (whole <= 0)
        return;
    // Blur widens with the amount; Sharp compares each table with its direct neighbours alone.
    const int radius = id == 13 ? wavetableBlurRadius (a, source.tableCount) : 1;
    const float sharpen = 3.4f * a;

    TriangularTableFilter filter (whole, radius);
    double blurred[TriangularTableFilter::blockWidth];
    for (int x0 = 0; x0 < f; x0 += TriangularTableFilter::blockWidth)
    {
        const int width = std::min (TriangularTableFilter::blockWidth, f - x0);
        filter.load (source.samples.data(), f, x0, width);
        for (int t = 0; t < whole; ++t)
        {
            filter.filter (t, blurred);
            const auto offset = static_cast<size_t> (t) * static_cast<size_t> (f) + static_cast<size_t> (x0);
            const float* orig = source.samples.data() + offset;
            float* out = result.samples.data() + offset;
            for (int c = 0; c < width; ++c)
            {
                const auto b = static_cast<float> (blurred[c]);
                // Sharp pushes a table away from its local average: at full amount, 0.5 against an
                // average of 0.4 becomes 0.84.
                out[c] = id == 13 ? b : orig[c] + (orig[c] - b) * sharpen;
            }
        }
    }
    // Tidying needs complete tables, and the loop above fills them 32 columns at a time, so it has
    // to wait until all blocks are done.
    for (int t = 0; t < whole; ++t)
        tidyWavetableFrame (result.samples.data() + static_cast<size_t> (t) * static_cast<size_t> (f), f);
}
} // namespace

int wavetableCrushHoldLength (float amount) noexcept
{
    // Runs from 1, where each frame is its own, to 57 frames held at full amount.
    return static_cast<int> (std::lround (56.0f * clampAmount (amount))) + 1;
}

int wavetableCrushLevels (float amount) noexcept
{
    // Halves with each fifth of the amount: 64 at 0, 32 at 0.2 and 2 at full.
    const auto levels = static_cast<int> (std::lround (std::exp2 (6.0f - 5.0f * clampAmount (amount))));
    return levels < 3 ? 2 : levels;
}

double wavetableSyncRatio (float amount) noexcept
{
    float ratio = 1.15f + 2.55f * clampAmount (amount);
    const float nearest = std::round (ratio);
    // Near-integer ratios sound like plain transposition: keep a quarter away.
    if (nearest >= 2.0f && std::abs (ratio - nearest) < 0.2f)
        ratio = ratio >= nearest ? nearest + 0.25f : nearest - 0.25f;
    return ratio;
}

int wavetableFormantShift (float amount) noexcept
{
    const auto shift = static_cast<int> (std::lround (20.0f * clampAmount (amount)));
    return shift < 2 ? 1 : shift;
}

int wavetableBlurRadius (float amount, int tableCount) noexcept
{
    // At full amount the radius is tableCount - 1, so the window reaches from one end of the bank
    // to the other. Half amount on 64 tables gives 31.5, rounded to 32.
    const auto radius = static_cast<int> (std::lround (clampAmount (amount) * static_cast<float> (std::max (1, tableCount - 1))));
    return radius < 2 ? 1 : radius;
}

// Handles a single table, so the ids that need neighbours, 13 and 14, give a plain copy. Unlike
// the bank version it has no threshold for small amounts and does not normalise a bank afterwards.
// The two tables must not overlap.
void mutateWavetableFrame (const float* source, float* result, int n, int mutationId, float amount, int tableIndex)
{
    if (source == nullptr || result == nullptr || n <= 0)
        return;
    FrameScratch scratch;
    mutateFrame (source, result, n, mutationId, clampAmount (amount), tableIndex, scratch);
}

TonverkWavetableBank mutateTonverkWavetable (const TonverkWavetableBank& source, int mutationId, float amount)
{
    // Starting from a copy carries over the bank's other fields and any samples past the last
    // whole table.
    TonverkWavetableBank result = source;
    const float a = clampAmount (amount);
    // The unmutated path normalises as well, so switching a mutation off returns a bank treated
    // the same way at the end.
    if (! isUsableWavetableBank (source) || a <= offAmount || mutationId < 2 || mutationId > wavetableMutationCount)
    {
        normaliseTonverkWavetableBank (result);
        return result;
    }

    if (mutationId == 13 || mutationId == 14)
    {
        mutateAcrossTables (source, result, mutationId, a);
    }
    else
    {
        const int f = effectiveFrameLength (source);
        FrameScratch scratch;
        for (int t = 0; t < source.tableCount && isWholeTable (source, t); ++t)
        {
            const auto offset = static_cast<size_t> (t) * static_cast<size_t> (f);
            // The table's index goes along as the seed for the phase scramble.
            mutateFrame (source.samples.data() + offset, result.samples.data() + offset, f, mutationId, a, t, scratch);
        }
    }
    normaliseTonverkWavetableBank (result);
    return result;
}

void analyseWavetableHarmonics (float* table, int n, const HarmonicVisitor& visitor)
{
    analyseHarmonics (table, n, [&visitor] (int k, float& magnitude, float& phase)
    {
        if (visitor)
            visitor (k, magnitude, phase);
    });
}

// Keeps the pitch of a reshaped table audible by strengthening its fundamental and limiting high
// harmonics. The fundamental is settled first, because the limits are fractions or multiples of
// it.
void transformWavetableFrame (float* table, int n)
{
    const int order = spectralOrderFor (n);
    if (table == nullptr || order < 0)
        return;
    Spectrum spectrum (table, n, order);
    const int half = n / 2;

    float strongestLow = 0.0f;
    for (int k = 2; k <= 8; ++k)
        strongestLow = std::max (strongestLow, spectrum.magnitude (k));
    const float m1 = spectrum.magnitude (1);
    // With the fundamental at 0.2 and the strongest of harmonics 2 to 8 at 0.8, the fundamental
    // rises to 1.0; one that is already 1.25 times as strong stays.
    const float fundamental = std::max (m1, 1.25f * strongestLow);
    spectrum.setMagnitude (1, m1, fundamental);

    const float lowLimit = 0.82f * fundamental;
    for (int k = 2; k <= 8; ++k)
        if (const float m = spectrum.magnitude (k); m > lowLimit)
            spectrum.setMagnitude (k, m, lowLimit);

    // Harmonics from 9 up may exceed the fundamental, but by no more than four times, about 12 dB.
    const float highLimit = 4.0f * fundamental;
    for (int k = 9; k < std::max (10, half); ++k)
        if (const float m = spectrum.magnitude (k); m > highLimit)
            spectrum.setMagnitude (k, m, highLimit);

    spectrum.resynthesise (table);
}
