/*
 * Readies one note in a fixed order: rate conversion with its frame positions, levelling, removal
 * of a rendered loop, trimming of trailing zero frames and, for one-shots, clearing of the loop
 * state. Levelling follows the conversion so that the peak is measured on the samples that are
 * kept.
 */
#include "jobs/AutosamplePreparation.h"

#include "export/ExportResample.h"
#include "model/SourceAudio.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double targetRate = 48000.0;

// The upper bound is raised to low when it lies below it, because std::clamp needs ordered bounds.
// Going from 44100 to 48000 Hz, frame 22050 becomes 24000.
juce::int64 scaleFrames (juce::int64 value, double ratio, juce::int64 low, juce::int64 high)
{
    return std::clamp<juce::int64> (std::llround ((double) value * ratio), low, std::max (low, high));
}

float channelPeak (const juce::AudioBuffer<float>& audio, int ch)
{
    const auto r = juce::FloatVectorOperations::findMinAndMax (audio.getReadPointer (ch), audio.getNumSamples());
    return std::max (std::abs (r.getStart()), std::abs (r.getEnd()));
}

// Each channel is brought to the target by its own peak, so a quieter channel is raised more than
// a louder one. A target of -3 dB is a gain of about 0.708.
void levelNote (SampleModel& s)
{
    const int target = autosampleTargetLevelDb (s);
    const float gain = std::pow (10.0f, (float) target / 20.0f);
    if (s.audio.getNumChannels() > 0 && s.audio.getNumSamples() > 0 && ! s.audio.hasBeenCleared())
    {
        auto& audio = s.audio.edit();
        const int n = audio.getNumSamples();
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            const float peak = channelPeak (audio, ch);
            // A near-silent channel is left alone, since dividing by its peak would blow up noise
            // or divide by zero.
            if (peak > 1e-8f)
                juce::FloatVectorOperations::multiply (audio.getWritePointer (ch), gain / peak, n);
        }
        float peak = 0.0f;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            peak = std::max (peak, channelPeak (audio, ch));
        if (peak > gain + 1e-6f)
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                juce::FloatVectorOperations::multiply (audio.getWritePointer (ch), gain / peak, n);
    }
    // Of the possible targets only -3 sets the flag; a softer layer at -7 or below stays unmarked.
    s.alreadyNormalizedToMinus3Db = target >= -3.01;
}
} // namespace

int autosampleTargetLevelDb (const SampleModel& s)
{
    if (! s.autosampleUsedVelocityLayers)
        return -3;
    const int v = s.autosampleVelocity;
    if (v >= 110)
        return -3;
    if (v >= 90)
        return -7;
    if (v >= 60)
        return -11;
    if (v >= 30)
        return -14;
    return -22;
}

void prepareAutosample (SampleModel& s, bool fromAutosampler)
{
    if (fromAutosampler && s.sampleRate > 1000.0 && std::abs (s.sampleRate - targetRate) > 0.001
        && s.audio.getNumSamples() >= 1)
    {
        const double r = targetRate / s.sampleRate;
        s.audio = resampleAudioBuffer (s.audio.read(), s.sampleRate, targetRate);
        s.sampleRate = targetRate;
        s.length = s.audio.getNumSamples();
        s.renderedLoop = juce::AudioBuffer<float>();

        const juce::int64 len = s.length;
        const juce::int64 last = len < 2 ? 0 : len - 1;
        s.autosampleSustainSamples = (int) scaleFrames (s.autosampleSustainSamples, r, 0, last);
        // Zero means no locked length and must stay zero; scaling it with a lower bound of 1 would
        // turn it into a length.
        if (s.autosampleLockedOutputSamples > 0)
            s.autosampleLockedOutputSamples = (int) scaleFrames (s.autosampleLockedOutputSamples, r, 1, len);
        s.loopStart = scaleFrames (s.loopStart, r, 0, last);
        s.loopEnd = scaleFrames (s.loopEnd, r, 0, last);
        // Rounding and clamping can collapse a very short loop.
        if (s.hasExistingLoop && s.loopStart >= s.loopEnd)
            s.hasExistingLoop = false;
    }

    if (! s.alreadyNormalizedToMinus3Db)
        levelNote (s);

    if (s.renderedLoop.getNumChannels() > 0 || s.renderedLoop.getNumSamples() > 0)
        s.renderedLoop = juce::AudioBuffer<float>();

    trimTrailingZeroFrames (s);

    if (s.oneShot)
    {
        s.crossfadeSamples = 0;
        s.hasExistingLoop = false;
        s.fluxMode = s.helixMode = s.helixManualPending = false;
        s.loopStart = s.loopEnd = 0;
    }
}
