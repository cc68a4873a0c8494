#include "loop/LoopEngine.h"
#include "loop/SeamSmoothing.h"

#include "loop/LoopMath.h"

#include <cmath>

using namespace loopmath;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

int smoothingPeriod (const juce::AudioBuffer<float>& rendered, int loopStart, int loopEnd, int rootNote, double rate)
{
    const int L = loopEnd - loopStart;
    if (L <= 7)
        return L;
    if (rootNote >= 0 && rootNote <= 127 && rate > 1000.0)
    {
        const double f = 440.0 * std::pow (2.0, (rootNote - 69) / 12.0);
        if (f > 1.0)
            return std::min (limit (roundToInt (rate / f), 8, 8192), L);
    }

    const int from = std::max (loopEnd - std::min (L, 4096), loopStart);
    const int m = loopEnd - from;
    if (m <= 127)
        return std::min (L / 2 >= 9 ? L / 2 : 8, L);

    std::vector<double> a ((size_t) m, 0.0);
    const int channels = rendered.getNumChannels();
    for (int j = 0; j < m; ++j)
    {
        double sum = 0.0;
        for (int ch = 0; ch < channels; ++ch)
            sum += rendered.getSample (ch, from + j);
        a[(size_t) j] = sum / channels;
    }
    const int lo = std::max (std::min (roundToInt (rate / 2000.0), m / 3), 8);
    const int hi = std::max (std::min (roundToInt (rate / 40.0), m / 2), lo + 2);
    int bestLag = lo;
    double bestScore = -2.0;
    for (int k = lo; k <= hi; k += (k < 320 ? 1 : 2))
    {
        if (m - k < 16)
            continue;
        double sab = 0.0, saa = 0.0, sbb = 0.0;
        for (int j = 0; j < m - k; ++j)
        {
            sab += a[(size_t) j] * a[(size_t) (j + k)];
            saa += a[(size_t) j] * a[(size_t) j];
            sbb += a[(size_t) (j + k)] * a[(size_t) (j + k)];
        }
        const double score = sab / (std::sqrt (saa) * std::sqrt (sbb) + 1e-18);
        if (score > bestScore)
        {
            bestScore = score;
            bestLag = k;
        }
    }
    return std::min (limit (bestLag, 8, 8192), L);
}

bool isSteady (const juce::AudioBuffer<float>& rendered, int loopEnd, int L, int f)
{
    if (loopEnd < 48)
        return false;
    const int t = std::max (std::min (limit (2 * f, 256, 4096), L), 64);
    const int count = std::min (t, loopEnd);
    const int channels = rendered.getNumChannels();
    std::vector<double> level ((size_t) count);
    double sum = 0.0;
    for (int j = 0; j < count; ++j)
    {
        double v = 0.0;
        for (int ch = 0; ch < channels; ++ch)
            v += std::abs (rendered.getSample (ch, loopEnd - count + j));
        level[(size_t) j] = v / channels;
        sum += level[(size_t) j];
    }
    const double mu = sum / count;
    double var = 0.0;
    for (double v : level)
        var += (v - mu) * (v - mu);
    const double sigma = std::sqrt (var / count);
    return mu >= 1e-10 && sigma / mu < 0.11;
}

double rmsOf (const float* data, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (double) data[i] * data[i];
    return count > 0 ? std::sqrt (sum / count) : 0.0;
}

// The weights of frame G of the continuation, n frames long.
struct FrameWeights
{
    double loop, source, fadeOut, decay;
};

FrameWeights frameWeights (int G, int n, double h)
{
    const double x = (double) G / (double) std::max (n - 1, 1);
    FrameWeights w;
    w.loop = x <= 0.2 ? 1.0 : (1.0 + std::cos ((x - 0.2) / 0.8 * pi)) / 2.0;
    w.source = 0.0;
    if (x > 0.4 && x < 1.0)
    {
        w.source = 0.22 * (1.0 - std::cos ((x - 0.4) / 0.6 * 2.0 * pi)) / 2.0;
        if (x < 0.65)
            w.source += 0.05 * (1.0 - std::cos ((x - 0.4) / 0.25 * 2.0 * pi)) / 2.0;
    }
    w.fadeOut = x <= 0.85 ? 1.0 : (1.0 + std::cos (std::min ((x - 0.85) / 0.15, 1.0) * pi)) / 2.0;
    w.decay = std::exp (-G / h);
    return w;
}

float continuationFrame (const FrameWeights& w, const seamsmoothing::ChannelScale& scale, double loopPart, float sourceFrame)
{
    const double value = (scale.gain * sourceFrame * w.source + loopPart * w.loop) * w.decay * w.fadeOut;
    const double bound = scale.ceiling * w.decay;
    return (float) limit (value, -bound, bound);
}
} // namespace

namespace seamsmoothing
{
Plan planContinuation (const juce::AudioBuffer<float>& rendered, const juce::AudioBuffer<float>& source, int loopStart, int loopEnd, int rootNote, double sampleRate)
{
    Plan plan;
    const int frames = rendered.getNumSamples();
    if (rendered.getNumChannels() < 1 || frames < 1 || source.getNumChannels() != rendered.getNumChannels() || source.getNumSamples() != frames
        || loopStart < 0 || ! (loopStart + 1 < loopEnd) || ! (loopEnd < frames))
        return plan;

    const double rate = sampleRate > 500.0 && sampleRate < 384000.0 ? sampleRate : 48000.0;
    const int L = loopEnd - loopStart;
    const int n = frames - loopEnd;
    const int p = smoothingPeriod (rendered, loopStart, loopEnd, rootNote, rate);
    const int f = std::max (std::min ({ p, n, L }), 1);
    double h = std::max (0.48 * rate, 220.0);
    const bool steady = isSteady (rendered, loopEnd, L, f);
    if (steady && n >= 1801)
        h = std::max ({ 0.62 * rate, n / 5.8, h });

    plan.loopStart = loopStart;
    plan.loopEnd = loopEnd;
    plan.decayFrames = h;
    for (int ch = 0; ch < rendered.getNumChannels(); ++ch)
    {
        const float* out = rendered.getReadPointer (ch);
        const float* src = source.getReadPointer (ch);

        float peak = 0.0f;
        for (int k = loopEnd - f; k < loopEnd; ++k)
            peak = std::max (peak, std::abs (out[k]));
        for (int k = loopStart; k < loopStart + std::min (f, L); ++k)
            peak = std::max (peak, std::abs (out[k]));

        const double loopRms = std::max (rmsOf (out + loopEnd - f, f), 1e-9);
        const double tailRms = std::max (rmsOf (src + loopEnd, std::min (f, n)), 1e-9);
        double C = loopRms / tailRms;
        C = C < 0.03 ? 0.03 : std::min (C, 6.0);
        if (steady)
            C = std::min (C, 1.18);

        const int O = std::max (std::min (std::max (std::min (f, n), 6 * f), n), 1);
        float tailPeak = 0.0f;
        for (int k = 0; k < O; ++k)
            tailPeak = std::max (tailPeak, std::abs (src[loopEnd + k]));
        plan.channels.push_back ({ C, std::max ({ 1e-9, (double) peak, 1.05 * tailPeak * C }) });
    }
    return plan;
}

// The continuation reads only frames before the loop end, so the channels
// may be written block by block, side by side.
void continueLoop (const Plan& plan, juce::AudioBuffer<float>& rendered, const juce::AudioBuffer<float>& source)
{
    const int L = plan.loopEnd - plan.loopStart;
    const int n = rendered.getNumSamples() - plan.loopEnd;
    constexpr int blockFrames = 1024;
    std::vector<FrameWeights> weights ((size_t) std::min (n, blockFrames));
    for (int from = 0; from < n; from += blockFrames)
    {
        const int count = std::min (blockFrames, n - from);
        for (int j = 0; j < count; ++j)
            weights[(size_t) j] = frameWeights (from + j, n, plan.decayFrames);

        for (size_t ch = 0; ch < plan.channels.size(); ++ch)
        {
            const auto& scale = plan.channels[ch];
            float* out = rendered.getWritePointer ((int) ch);
            const float* src = source.getReadPointer ((int) ch) + plan.loopEnd + from;
            float* to = out + plan.loopEnd + from;
            int inLoop = from % L;
            for (int j = 0; j < count; ++j)
            {
                to[j] = continuationFrame (weights[(size_t) j], scale, out[plan.loopStart + inLoop], src[j]);
                if (++inLoop == L)
                    inLoop = 0;
            }
        }
    }
}

void continueLoopDirect (const Plan& plan, juce::AudioBuffer<float>& rendered, const juce::AudioBuffer<float>& source)
{
    const int L = plan.loopEnd - plan.loopStart;
    const int n = rendered.getNumSamples() - plan.loopEnd;
    for (size_t ch = 0; ch < plan.channels.size(); ++ch)
    {
        float* out = rendered.getWritePointer ((int) ch);
        const float* src = source.getReadPointer ((int) ch);
        for (int G = 0; G < n; ++G)
            out[plan.loopEnd + G] = continuationFrame (frameWeights (G, n, plan.decayFrames), plan.channels[ch],
                                                       out[plan.loopStart + (G % L)], src[plan.loopEnd + G]);
    }
}
} // namespace seamsmoothing

void LoopEngine::smoothRenderedSeam (juce::AudioBuffer<float>& rendered, const juce::AudioBuffer<float>& source, int loopStart, int loopEnd, int rootNote, double sampleRate)
{
    const auto plan = seamsmoothing::planContinuation (rendered, source, loopStart, loopEnd, rootNote, sampleRate);
    if (! plan.channels.empty())
        seamsmoothing::continueLoop (plan, rendered, source);
}
