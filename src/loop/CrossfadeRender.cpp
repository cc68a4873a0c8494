/*
 * Blends the end of a loop into the audio just before its start, so that the jump from loop end
 * back to loop start continues a waveform already under way. The length comes first:
 * standardLength trims a requested length and fits it to the note's period, while helixLength
 * takes a share of the loop. The public length query and the renderer both use these helpers, and
 * a length of 0 leaves the copied audio unchanged. The source is only read; results go into a new
 * buffer. The last part supplies mono mixes, with buffers reused per thread, and a zero-crossing
 * search.
 */
#include "loop/LoopEngine.h"

#include "loop/LoopMath.h"

#include <cmath>

using namespace loopmath;

namespace
{
constexpr float peakCeiling = 0.9885531f; // -0.1 dBFS
constexpr double halfPi = juce::MathConstants<double>::halfPi;

bool isFlux (const juce::String& algorithm)
{
    return algorithm.equalsIgnoreCase ("flux");
}

bool isHelix (const juce::String& algorithm)
{
    return algorithm.equalsIgnoreCase ("helix");
}

struct LoopSpan
{
    int end;    // the larger of start and end
    int length; // at least 1
    int half;
};

// A loop from 100 to 301 gives end 301, length 201 and half 100. An end at or before the start
// gives length 1 and half 0, from which both length helpers arrive at 0.
LoopSpan spanOf (int loopStart, int loopEnd)
{
    const int end = std::max (loopStart, loopEnd);
    const juce::int64 span = (juce::int64) end - loopStart; // wide: any two ints
    const int length = span >= 2 ? (int) std::min<juce::int64> (span, std::numeric_limits<int>::max()) : 1;
    return { end, length, length / 2 };
}

int standardLength (int loopStart, int loopEnd, int requested, int rootNote, double rate, const juce::String& algorithm)
{
    if (isFlux (algorithm))
        return 0;
    const auto span = spanOf (loopStart, loopEnd);
    // The fade reads X samples ahead of loopStart and rewrites the last X of the loop, so neither
    // the lead-in nor half the loop may be shorter than X. A loop starting at 0 therefore gets no
    // fade.
    const int C = std::min (span.half, loopStart);
    int X = std::max (std::min (requested, C), 0);
    if (X < 8 || ! ((juce::int64) loopStart + X < loopEnd))
        return 0;
    // Fits the fade to whole periods of the root note, at least two. Note 69 at 44100 Hz has a
    // period of 100.23 samples, so a request of 1000 becomes 10 periods, or 1002 samples. Without
    // a usable rate or note, or with a period of 8 samples or less, the trimmed request stands.
    if (rate > 0.0 && rootNote >= 0 && rootNote <= 127)
    {
        const double f = 440.0 * std::pow (2.0, (rootNote - 69) / 12.0);
        if (f > 0.0)
        {
            const double P = rate / f;
            if (P > 8.0)
            {
                const double m = std::max (2.0, std::round (X / P));
                // C wins over the period: a length cut here need not be a whole number of periods.
                X = std::max (std::min (roundToInt (m * P), C), 8);
            }
        }
    }
    return X;
}

int helixLength (int loopStart, int loopEnd, int assistPercent)
{
    if (loopStart <= 0)
        return 0;
    const auto span = spanOf (loopStart, loopEnd);
    const float share = (float) limit (assistPercent, 0, 100) / 100.0f * 0.7f;
    if (! (share > 0.0f))
        return 0;
    // At 50 percent a loop of 10000 gives 3500; at 100 percent it gives 7000, which the cap below
    // reduces to 5000.
    const int N0 = roundToInt ((double) share * (double) span.length);
    if (N0 < 9)
        return 0;
    // The cap is applied after the floor of 16, so a loopStart of 5 returns 5. Callers must
    // therefore test for 9 again.
    return std::min (std::max (N0, 16), std::min (span.half, loopStart));
}

// Values within -1..1 pass unchanged; beyond, a tanh knee that joins them with
// the same value and slope and never exceeds 1.5. A hard switch to tanh(v) would
// drop 1.0001 to 0.76, a click; the peak gain below brings the knee back under 0 dBFS.
float softLimit (float v) noexcept
{
    constexpr float knee = 0.5f;
    if (v > 1.0f)
        return 1.0f + knee * std::tanh ((v - 1.0f) / knee);
    if (v < -1.0f)
        return -1.0f - knee * std::tanh ((-v - 1.0f) / knee);
    return v;
}

void renderStandard (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& source, int loopStart, int E, int X, const juce::String& curve)
{
    const auto shape = normaliseCrossfadeCurveName (curve);
    const bool linear = shape == "linear", smooth = shape == "smooth", late = shape == "late";
    // Length of the lead-in ramp below: X = 100 gives 12, X = 8 gives the minimum of 6. It stays
    // shorter than X, so the end of the fade is not touched by the ramp.
    const int M = limit ((int) std::floor (0.12f * (float) X), 6, 24);
    std::vector<float> blended ((size_t) X);

    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        const float* src = source.getReadPointer (ch);
        // pre ends at the sample before loopStart and tail at the sample before E. The last
        // blended sample thus comes from loopStart - 1, and playback carries on at loopStart as in
        // the source.
        const float* pre = src + (loopStart - X);
        const float* tail = src + (E - X);
        float* dst = out.getWritePointer (ch) + (E - X);
        for (int j = 0; j < X; ++j)
        {
            const double t = clamp01 (X > 1 ? (double) j / (double) (X - 1) : 0.0);
            double s = t;
            // Holds the tail longer: halfway through, s is only about 0.08.
            if (late)
                s = std::pow (t, 3.6);
            else if (smooth)
                s = t * t * (3.0 - 2.0 * t);
            // Linear weights add up to 1. The others have squares that add up to 1, which keeps
            // the power of unrelated signals even but makes two identical ones 1.41 times larger
            // at the middle; hence the limiter and the peak pass.
            const double wTail = linear ? 1.0 - s : std::cos (s * halfPi);
            const double wPre = linear ? s : std::sin (s * halfPi);
            blended[(size_t) j] = softLimit ((float) (wTail * tail[j] + wPre * pre[j]));
        }
        for (int k = 0; k < std::min (M, X); ++k)
        {
            // Eases from the raw tail into the limited blend: with M = 12, r runs from 1/13 to
            // 12/13.
            const float r = (float) (k + 1) / (float) (M + 1);
            blended[(size_t) k] = r * blended[(size_t) k] + (1.0f - r) * tail[k];
        }
        std::copy (blended.begin(), blended.end(), dst);
    }

    float peak = 0.0f;
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (out.getReadPointer (ch), out.getNumSamples());
        peak = std::max ({ peak, std::abs (range.getStart()), std::abs (range.getEnd()) });
    }
    // One gain for all channels and the whole sample: scaling only the fade would put a step at
    // its edges, and separate gains would shift the stereo balance.
    if (peak > peakCeiling)
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply (out.getWritePointer (ch), peakCeiling / peak, out.getNumSamples());
}

// W is the number of samples compared when aligning the two signals, O the place in the fade where
// that comparison starts.
struct MorphWindow
{
    int W, O;
};

// With N = 2000 and note 69 at 44100 Hz, P is 100, so W is three periods, 300, and O is 1700.
// Without a usable note or rate the window starts at 70 percent: O = 1400, W = 320. For a short
// fade W can exceed N, so the search has to check its indices.
MorphWindow morphWindow (int N, int rootNote, double rate)
{
    const double f = rootNote >= 0 && rootNote <= 127 ? 440.0 * std::pow (2.0, (rootNote - 69) / 12.0) : 0.0;
    if (rootNote >= 0 && rootNote <= 127 && rate > 1000.0 && f > 1.0)
    {
        const int P = limit (roundToInt (rate / f), 8, 256);
        const int W = std::max (std::min ({ N, 320, 3 * P }), 24);
        return { W, std::max (N - W, 0) };
    }
    const int S = std::min (roundToInt (0.7f * (float) N), std::max (N, 16) - 16);
    const int W = std::max (std::min (N - std::max (S, 0), 320), 16);
    return { W, std::max (S, 0) };
}

// Finds the shift F at which pre best matches tail, measures the mean and level of both at that
// shift, then crossfades while shift and corrections fade out towards the loop start. tail must
// not overlap dst.
void renderMorph (float* dst, const float* pre, const float* tail, int N, MorphWindow mw)
{
    const int W = mw.W, O = mw.O;
    int F = 0;
    double bestCost = 0.0;
    bool haveBest = false;
    for (int k = -(W / 8); k <= W / 8; ++k)
    {
        double sum = 0.0;
        int count = 0;
        for (int m = 0; m < W; ++m)
        {
            if (O + k + m < 0 || O + k + m >= N || O + m >= N)
                continue;
            const double pos = clamp01 (W > 1 ? (double) m / (double) (W - 1) : 0.0);
            // The weight grows from 0.1 to 1, so the match counts most near the end of the window.
            const double weight = 0.1 + 0.9 * pos * pos;
            const double d = (double) pre[O + k + m] - (double) tail[O + m];
            sum += weight * d * d;
            ++count;
        }
        // A mean, not a sum, so that shifts with fewer overlapping samples do not look better for
        // that alone. On a tie the earlier, lower shift stays.
        const double cost = count > 0 ? sum / count : 0.0;
        if (! haveBest || cost < bestCost)
        {
            haveBest = true;
            bestCost = cost;
            F = k;
        }
    }

    // With N = 100, F = 5 leaves m from 0 to 94 and F = -5 leaves 5 to 99.
    const int from = std::max (0, -F), to = std::min (N, N - F); // m with 0 <= F + m < N
    const int count = std::max (to - from, 0);
    double muP = 0.0, muT = 0.0, g = 1.0;
    if (count > 0)
    {
        for (int m = from; m < to; ++m)
        {
            muP += pre[F + m];
            muT += tail[m];
        }
        muP /= count;
        muT /= count;
        double varP = 0.0, varT = 0.0;
        for (int m = from; m < to; ++m)
        {
            varP += (pre[F + m] - muP) * (pre[F + m] - muP);
            varT += (tail[m] - muT) * (tail[m] - muT);
        }
        const double sigmaP = std::sqrt (varP / count), sigmaT = std::sqrt (varT / count);
        // Can lower pre by at most 6 percent and never raises it; a nearly constant pre keeps a
        // gain of 1.
        if (sigmaP > 1e-8)
            g = limit (sigmaT / sigmaP, 0.94, 1.0);
    }

    for (int k = 0; k < N; ++k)
    {
        const double x = N > 1 ? (double) k / (double) (N - 1) : 0.0;
        // The tail reaches zero weight at 95 percent of the fade, so the last stretch is pre
        // alone. Dividing by norm makes the squares of the two weights add up to 1.
        const double y = std::min (x / 0.95, 1.0);
        const double sx = x * x * (3.0 - 2.0 * x);
        const double sy = y * y * (3.0 - 2.0 * y);
        double wTail = 1.0 - sy, wPre = sx;
        const double norm = std::sqrt (wTail * wTail + wPre * wPre);
        if (norm > 1e-8)
        {
            wTail /= norm;
            wPre /= norm;
        }
        else
        {
            wTail = 0.0;
            wPre = 1.0;
        }
        // The shift shrinks as the fade proceeds: F = 20 reads 20 samples ahead at the start, 10
        // at the middle and 0 at the end. The last sample is then pre[N - 1], directly before
        // loopStart.
        const int i = limit (k + roundToInt ((1.0 - x) * F), 0, N - 1);
        const double a = pre[i];
        // The mean and gain corrections fade out with x as well, so no level step remains at the
        // loop start.
        const double b = x * a + (1.0 - x) * ((a - muP) * g + muT);
        dst[k] = (float) limit (wTail * tail[k] + wPre * b, -1.0, 1.0);
    }
}

void renderHelix (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& source, int loopStart, int E, int N, int preset, int rootNote, double rate)
{
    // 1 is linear, 2 equal power, 3 a mixture of both and 4 the aligned morph. Numbers outside the
    // range take the nearest preset.
    preset = limit (preset, 1, 4);
    std::vector<float> tail ((size_t) N);
    const auto mw = morphWindow (N, rootNote, rate);
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        const float* pre = source.getReadPointer (ch) + (loopStart - N);
        float* dst = out.getWritePointer (ch) + (E - N);
        // dst still holds the copied source here; the blends read this saved tail while they
        // overwrite dst.
        std::copy (dst, dst + N, tail.begin());
        if (preset == 4)
        {
            renderMorph (dst, pre, tail.data(), N, mw);
            continue;
        }
        for (int k = 0; k < N; ++k)
        {
            const double x = N > 1 ? (double) k / (double) (N - 1) : 0.0;
            double wPre = x, wTail = 1.0 - x;
            if (preset == 2)
            {
                wPre = std::sin (x * halfPi);
                wTail = std::cos (x * halfPi);
            }
            else if (preset == 3)
            {
                // Three parts equal power to one part linear: both weights are about 0.655 at the
                // middle, between 0.5 and 0.707.
                wPre = 0.25 * x + 0.75 * std::sin (x * halfPi);
                wTail = 0.75 * std::cos (x * halfPi) + 0.25 * (1.0 - x);
            }
            dst[k] = (float) (wPre * pre[k] + wTail * tail[(size_t) k]);
        }
    }
}
} // namespace

// Case is ignored, and a name not listed here falls back to equal power.
juce::String normaliseCrossfadeCurveName (const juce::String& curve)
{
    const auto lower = curve.toLowerCase();
    if (lower == "linear" || lower == "smooth" || lower == "late")
        return lower;
    return "equal";
}

int LoopEngine::effectiveCrossfadeLength (int loopStart,
                                          int loopEnd,
                                          int crossfadeSamples,
                                          int sampleLength,
                                          int rootNote,
                                          const juce::String& algorithm,
                                          double sampleRate,
                                          int helixAssistPercent)
{
    if (! isHelix (algorithm))
        return standardLength (loopStart, loopEnd, crossfadeSamples, rootNote, sampleRate, algorithm);
    const int N = helixLength (loopStart, loopEnd, helixAssistPercent);
    const int E = std::max (loopStart, loopEnd);
    // The renderer returns an unblended copy for such bounds, so the length reported is 0.
    if (N < 9 || N > loopStart || loopStart > sampleLength || E > sampleLength)
        return 0;
    return N;
}

juce::AudioBuffer<float> LoopEngine::renderCrossfadedLoop (const juce::AudioBuffer<float>& source,
                                                           int loopStart,
                                                           int loopEnd,
                                                           int crossfadeSamples,
                                                           int rootNote,
                                                           double sampleRate,
                                                           const juce::String& algorithm,
                                                           const juce::String& curve,
                                                           int helixAssistPercent,
                                                           int helixBlendPreset)
{
    juce::AudioBuffer<float> out (source.getNumChannels(), source.getNumSamples());
    for (int ch = 0; ch < source.getNumChannels(); ++ch)
        out.copyFrom (ch, 0, source, ch, 0, source.getNumSamples());

    const int E = std::max (loopStart, loopEnd);
    // The render helpers index the buffers without checks, so bounds outside the sample must stop
    // here.
    if (loopStart < 0 || E > source.getNumSamples() || source.getNumChannels() == 0)
        return out;

    if (isHelix (algorithm))
    {
        const int N = helixLength (loopStart, loopEnd, helixAssistPercent);
        if (N >= 9)
            renderHelix (out, source, loopStart, E, N, helixBlendPreset, rootNote, sampleRate);
        return out;
    }

    const int X = standardLength (loopStart, loopEnd, crossfadeSamples, rootNote, sampleRate, algorithm);
    if (X > 0)
        renderStandard (out, source, loopStart, E, X, curve);
    return out;
}

namespace
{
// Averages the channels: 0.5 and 1.0 give 0.75. Existing capacity in mono is reused, and an empty
// buffer leaves it empty.
void mixInto (std::vector<float>& mono, const juce::AudioBuffer<float>& buffer)
{
    const int channels = buffer.getNumChannels(), n = buffer.getNumSamples();
    if (channels <= 0 || n <= 0)
    {
        mono.clear();
        return;
    }
    const float* first = buffer.getReadPointer (0);
    mono.assign (first, first + n);
    if (channels == 1)
        return;
    const float gain = 1.0f / (float) channels;
    juce::FloatVectorOperations::multiply (mono.data(), gain, n);
    for (int ch = 1; ch < channels; ++ch)
        juce::FloatVectorOperations::addWithMultiply (mono.data(), buffer.getReadPointer (ch), gain, n);
}

// A search holds at most two mixes at once (Helix runs X-ray inside); larger
// ones than a few minutes of audio are not kept.
constexpr size_t pooledMixesPerThread = 4;
// In samples, 8388608, or about 190 seconds at 44100 Hz. It is compared with a vector's capacity,
// which may exceed its size.
constexpr size_t largestPooledMix = (size_t) 1 << 23;

// One pool per thread, so no lock is needed; a mix goes back to the pool of the thread that
// destroys it.
std::vector<std::vector<float>>& mixPool()
{
    thread_local std::vector<std::vector<float>> pool;
    return pool;
}
} // namespace

std::vector<float> mixToMono (const juce::AudioBuffer<float>& buffer)
{
    std::vector<float> mono;
    mixInto (mono, buffer);
    return mono;
}

PooledMonoMix::PooledMonoMix (const juce::AudioBuffer<float>& buffer)
{
    auto& pool = mixPool();
    if (! pool.empty())
    {
        // The old contents do not matter, as mixInto replaces them; only the allocation is wanted.
        mono = std::move (pool.back());
        pool.pop_back();
    }
    mixInto (mono, buffer);
}

PooledMonoMix::~PooledMonoMix()
{
    auto& pool = mixPool();
    if (pool.size() < pooledMixesPerThread && mono.capacity() <= largestPooledMix)
        pool.push_back (std::move (mono));
}

// Returns crossings in order of position, not of distance from centre. The range starts at 1
// because each step reads the sample before it; an empty signal gives no crossings.
std::vector<ZeroCrossing> findZeroCrossings (const std::vector<float>& signal, int centre, int radius)
{
    std::vector<ZeroCrossing> crossings;
    const int from = std::max (centre - radius, 1);
    const int to = std::min (centre + radius, size (signal) - 1);
    for (int i = from; i <= to; ++i)
    {
        const float previous = signal[(size_t) i - 1], current = signal[(size_t) i];
        // Leaving zero counts, arriving at it does not: -0.2, 0, 0.2 yields one crossing, at the
        // last sample, and a run of zeros yields none.
        if ((previous <= 0.0f && current > 0.0f) || (previous >= 0.0f && current < 0.0f))
            crossings.push_back ({ i, current >= previous ? 1 : -1, std::max (std::abs (previous), std::abs (current)), std::abs (i - centre) });
    }
    return crossings;
}
