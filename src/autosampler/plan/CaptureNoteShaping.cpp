#include "autosampler/plan/CaptureNoteShaping.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace capture_shaping
{
bool allFinite (const juce::AudioBuffer<float>& buffer, int length)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* samples = buffer.getReadPointer (c);
        std::uint32_t nonFinite = 0;
        for (int i = 0; i < length; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            nonFinite |= (bits & 0x7f800000u) == 0x7f800000u ? 1u : 0u;
        }
        if (nonFinite != 0)
            return false;
    }
    return true;
}

float peak (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    float result = 0.0f;
    if (length <= 0)
        return result;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (c, start), length);
        result = std::max ({ result, std::abs (range.getStart()), std::abs (range.getEnd()) });
    }
    return result;
}

namespace
{
float fadeGain (int j, float step)
{
    return std::pow (std::max (0.0f, 1.0f - (float)j * step), 2.4f);
}

void applyFadeCurve (juce::AudioBuffer<float>& buffer, int from, int n)
{
    if (n < 2)
        return;
    // One gain per frame for every channel: the power is the costly part.
    const int channels = buffer.getNumChannels();
    const float step = 1.0f / (float)(n - 1);
    for (int j = 0; j < n; ++j)
    {
        const float gain = fadeGain (j, step);
        for (int c = 0; c < channels; ++c)
            buffer.getWritePointer (c, from)[j] *= gain;
    }
}

double rms (const juce::AudioBuffer<float>& buffer, int start, int n)
{
    if (n <= 0)
        return 0.0;
    double sum = 0.0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* samples = buffer.getReadPointer (c, start);
        for (int i = 0; i < n; ++i)
            sum += (double)samples[i] * samples[i];
    }
    return std::sqrt (sum / ((double)n * std::max (1, buffer.getNumChannels())));
}
} // namespace

int applyFixedShortTail (juce::AudioBuffer<float>& buffer, int length, int sustainIndex, int fadeSamples)
{
    if (length <= sustainIndex + 1)
        return length;
    const int end = std::min (length, sustainIndex + fadeSamples);
    applyFadeCurve (buffer, sustainIndex, end - sustainIndex);
    return end;
}

const float* FadeCurve::gains (int n)
{
    n = std::max (0, n);
    if (n != tableLength)
    {
        table.resize ((size_t)n);
        const float step = n > 1 ? 1.0f / (float)(n - 1) : 0.0f;
        for (int j = 0; j < n; ++j)
            table[(size_t)j] = fadeGain (j, step);
        tableLength = n;
    }
    return table.data();
}

int applyFixedShortTail (juce::AudioBuffer<float>& buffer, int length, int sustainIndex, int fadeSamples, FadeCurve& curve)
{
    if (length <= sustainIndex + 1)
        return length;
    const int end = std::min (length, sustainIndex + fadeSamples);
    const int n = end - sustainIndex;
    if (n >= 2)
    {
        const float* gains = curve.gains (n);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (c, sustainIndex), gains, n);
    }
    return end;
}

void correctReleaseBump (juce::AudioBuffer<float>& buffer, int length, int s, double sr)
{
    if (sr < 1000.0 || s < 256 || s + 256 >= length)
        return;
    const int pre = s < 1024 ? 256 : std::min (s / 4, 9600);
    const int post = std::max (128, std::min (length - s, 640));
    const double preRms = rms (buffer, s - pre, pre);
    const double postRms = rms (buffer, s, std::min (post, length - s));
    if (preRms <= 0.000001 || postRms <= 1.12 * preRms)
        return;
    const double g0 = juce::jlimit (0.22, 1.0, preRms / (postRms + 0.000000001));
    const int ramp = std::max (64, std::min ((int)std::max (std::llround (sr * 0.1), (long long)3 * post), length - s));
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c, s);
        for (int j = 0; j < ramp && s + j < length; ++j)
        {
            const double t = ramp > 1 ? (double)j / (double)(ramp - 1) : 1.0;
            const double w = t * t * (3.0 - 2.0 * t);
            samples[j] *= (float)(g0 + (1.0 - g0) * w);
        }
    }
}

void fadeBeforeCut (juce::AudioBuffer<float>& buffer, int end, int sustainIndex, int fadeSamples)
{
    const int n = std::min (fadeSamples, end - sustainIndex);
    if (n >= 2)
        applyFadeCurve (buffer, end - n, n);
}

int setCanonicalLength (juce::AudioBuffer<float>& buffer, int length, int total)
{
    const int capacity = buffer.getNumSamples();
    total = std::min (total, capacity);
    if (total > length)
        buffer.clear (length, total - length);
    return total;
}

void applyGainWithCeiling (juce::AudioBuffer<float>& buffer, int length, float gain)
{
    if (length <= 0)
        return;
    float factor = std::abs (gain - 1.0f) > 0.0000001f ? gain : 1.0f;
    const float loudest = peak (buffer, 0, length) * std::abs (factor);
    // A hair under the ceiling, so float rounding cannot lift a sample above it.
    if (loudest > peakCeiling)
        factor *= (peakCeiling * 0.9999996f) / loudest;
    if (factor != 1.0f)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), factor, length);
}
} // namespace capture_shaping
