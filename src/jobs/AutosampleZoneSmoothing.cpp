/*
 * Measures every zone, then compares each with the weighted averages around its note and corrects
 * loudness, brightness and width in that order, followed by a peak limit. The averages come from
 * measurements taken before any change, so the order of the samples does not affect the
 * corrections. With fewer than three measured notes the audio stays as it is, and width needs
 * three stereo zones of its own.
 */
#include "jobs/AutosampleZoneSmoothing.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

float largestAbs (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const auto r = juce::FloatVectorOperations::findMinAndMax (audio.getReadPointer (ch), audio.getNumSamples());
        peak = std::max ({ peak, std::abs (r.getStart()), std::abs (r.getEnd()) });
    }
    return peak;
}

void scaleAll (juce::AudioBuffer<float>& audio, float gain)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        juce::FloatVectorOperations::multiply (audio.getWritePointer (ch), gain, audio.getNumSamples());
}
} // namespace

// The result is the smoothing factor of a one-pole low-pass: about 0.123 at 48000 Hz and 0.133 at
// 44100 Hz.
float zoneSplitAlpha (double sampleRate)
{
    if (sampleRate <= 0.0)
        return 0.0f;
    return (float) juce::jlimit (0.0, 1.0, 1.0 - std::exp (-2.0 * pi * 1000.0 / sampleRate));
}

ZoneMeasurement measureZone (const SampleModel& sample)
{
    ZoneMeasurement m;
    // A root outside 0..127 becomes -1, which keeps the zone out of the averages and the
    // corrections.
    m.note = sample.rootNote >= 0 && sample.rootNote <= 127 ? sample.rootNote : -1;
    const auto& audio = sample.audio.read();
    m.stereo = audio.getNumChannels() >= 2 && sample.numberOfChannels >= 2;
    const int frames = audio.getNumSamples();
    // Each early return leaves measured false, and applyZoneSmoothing skips such zones.
    if (frames < 64 || audio.getNumChannels() < 1 || sample.sampleRate <= 0.0)
        return m;

    // Short notes skip an eighth of their length instead of the full 20 ms. At 48000 Hz the skip
    // is 960 frames once the note has 7680 frames or more.
    const int start = std::min ((int) (sample.length / 8), (int) (0.02 * sample.sampleRate));
    const int windowLength = std::max ((int) std::llround (1.5 * sample.sampleRate), 64);
    const int end = (int) std::min<juce::int64> (frames, (juce::int64) start + windowLength);
    if (end <= start || start < 0)
        return m;

    const float* left = audio.getReadPointer (0);
    // A mono buffer is read as both sides, which makes the side signal and the width zero.
    const float* right = audio.getReadPointer (audio.getNumChannels() >= 2 ? 1 : 0);
    const float alpha = zoneSplitAlpha (sample.sampleRate);

    // The filter starts on the first mid value, so no rise from zero is counted as brightness.
    float state = (left[start] + right[start]) * 0.5f;
    double sumMid = 0.0, sumSide = 0.0, sumHigh = 0.0, sumLow = 0.0;
    for (int i = start; i < end; ++i)
    {
        const float mid = (left[i] + right[i]) * 0.5f;
        const float side = (left[i] - right[i]) * 0.5f;
        state += (mid - state) * alpha;
        const float high = mid - state;
        sumMid += (double) mid * mid;
        sumSide += (double) side * side;
        sumHigh += (double) high * high;
        sumLow += (double) state * state;
    }
    const double n = end - start;
    const double rmsMid = std::sqrt (sumMid / n);
    // A zone without mid signal has no usable level or ratio and stays unmeasured.
    if (rmsMid < 1e-9)
        return m;
    const double rmsHigh = std::sqrt (sumHigh / n), rmsLow = std::sqrt (sumLow / n), rmsSide = std::sqrt (sumSide / n);
    m.loudnessDb = (float) (20.0 * std::log10 (rmsMid + 1e-12));
    // A ratio of two bands does not change with the level, so the loudness correction leaves
    // brightness as measured. The small constants keep the logarithm finite when a band is empty.
    m.brightnessDb = (float) (20.0 * std::log10 ((rmsHigh + 1e-12) / (rmsLow + 1e-12)));
    m.width = rmsMid > 1e-12 ? (float) (rmsSide / rmsMid) : 0.0f;
    m.measured = true;
    return m;
}

// The zone's own point takes part with weight 1; a point 6 semitones away weighs about 0.61 and
// one 12 away about 0.14. For -20 dB at note 60 and -14 dB at notes 54 and 66, the average at 60
// is about -16.7 dB.
double weightedZoneAverage (const std::vector<ZonePoint>& points, int note)
{
    double sum = 0.0, weights = 0.0;
    for (const auto& p : points)
    {
        const float d = (float) (p.note - note) / 6.0f;
        const double w = (double) std::exp (-0.5f * d * d);
        sum += w * p.value;
        weights += w;
    }
    return weights > 1e-9 ? sum / weights : 0.0;
}

void applyBrightnessTilt (juce::AudioBuffer<float>& audio, float tiltDb, double sampleRate)
{
    const float gHigh = std::pow (10.0f, tiltDb / 20.0f);
    const float gLow = std::pow (10.0f, -tiltDb / 20.0f);
    const float alpha = zoneSplitAlpha (sampleRate);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        float* x = audio.getWritePointer (ch);
        const int n = audio.getNumSamples();
        if (n <= 0)
            continue;
        float state = x[0];
        for (int i = 0; i < n; ++i)
        {
            // The low band is updated from the input sample before that sample is overwritten,
            // which lets the filter run in place. A tilt of 2 dB multiplies the low band by about
            // 0.79 and the rest by about 1.26.
            state += (x[i] - state) * alpha;
            x[i] = state * gLow + (x[i] - state) * gHigh;
        }
    }
}

juce::String ZoneSmoothingOutcome::summary() const
{
    const int total = loudnessCount + brightnessCount + widthCount;
    if (loudnessPoints < 3 || total <= 0)
        return {};
    juce::String text = "Zone smoothing: " + juce::String (total) + " correction(s) across " + juce::String (zones)
                      + " zone(s)";
    if (loudnessCount > 0)
        text << " - loudness " << loudnessCount << " (max " << juce::String (maxLoudnessDb, 2) << " dB)";
    if (brightnessCount > 0)
        text << " - brightness " << brightnessCount << " (max " << juce::String (maxBrightnessDb, 2) << " dB tilt)";
    if (widthCount > 0)
        text << " - width " << widthCount << " (max " << juce::String (100.0f * maxWidthRatio, 1) << " %)";
    return text;
}

ZoneSmoothingOutcome applyZoneSmoothing (std::vector<SampleModel>& samples)
{
    ZoneSmoothingOutcome out;
    out.zones = (int) samples.size();

    std::vector<ZoneMeasurement> measurements;
    measurements.reserve (samples.size());
    // All zones are measured before the first is changed; otherwise corrected zones would shift
    // the averages of later ones.
    for (const auto& s : samples)
        measurements.push_back (measureZone (s));

    std::vector<ZonePoint> loudness, brightness, width;
    for (const auto& m : measurements)
    {
        if (! m.measured || m.note < 0)
            continue;
        loudness.push_back ({ m.note, m.loudnessDb });
        brightness.push_back ({ m.note, m.brightnessDb });
        if (m.stereo)
            width.push_back ({ m.note, m.width });
    }
    out.loudnessPoints = (int) loudness.size();
    if (loudness.size() < 3)
        return out;
    const bool widthStage = width.size() >= 3;

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& m = measurements[i];
        if (! m.measured || m.note < 0)
            continue;

        float cL = 0.0f, cB = 0.0f, r = 1.0f;
        const float dL = (float) (weightedZoneAverage (loudness, m.note) - m.loudnessDb);
        // Differences up to 0.6 dB are left alone. A zone 3.3 dB below its average is raised by
        // the limit of 2.5 dB.
        if (std::abs (dL) > 0.6f)
        {
            cL = juce::jlimit (-2.5f, 2.5f, dL);
            ++out.loudnessCount;
        }
        const float dB = (float) (weightedZoneAverage (brightness, m.note) - m.brightnessDb);
        if (std::abs (dB) > 0.8f)
        {
            // The tilt moves the two bands in opposite directions, so their ratio changes by about
            // twice the tilt. Half the difference is therefore enough: 1.5 dB gives a tilt of 0.75
            // dB.
            cB = juce::jlimit (-2.0f, 2.0f, dB * 0.5f);
            ++out.brightnessCount;
        }
        if (widthStage && m.stereo)
        {
            const float average = (float) weightedZoneAverage (width, m.note);
            if (std::abs (average - m.width) > 0.06f)
            {
                // The floor under the width avoids a division by zero. A width of 0.5 against an
                // average of 0.7 asks for 1.4 and gets 1.15.
                r = juce::jlimit (0.85f, 1.15f, average / std::max (m.width, 1e-4f));
                if (std::abs (r - 1.0f) <= 1e-4f)
                    r = 1.0f;
            }
            if (r != 1.0f)
                ++out.widthCount;
        }

        // An uncorrected zone leaves here, before its audio is edited, and keeps its rendered loop
        // and level flag.
        if (std::abs (cL) <= 1e-4f && std::abs (cB) <= 1e-4f && std::abs (r - 1.0f) <= 1e-4f)
            continue;

        auto& s = samples[i];
        auto& audio = s.audio.edit();
        if (std::abs (cL) > 1e-4f)
            scaleAll (audio, std::pow (10.0f, cL / 20.0f));
        if (std::abs (cB) > 1e-4f)
            applyBrightnessTilt (audio, cB, s.sampleRate);
        if (widthStage && audio.getNumChannels() >= 2 && m.stereo && std::abs (r - 1.0f) >= 1e-4f)
        {
            float* l = audio.getWritePointer (0);
            float* rr = audio.getWritePointer (1);
            for (int f = 0; f < audio.getNumSamples(); ++f)
            {
                const float mid = (l[f] + rr[f]) * 0.5f;
                // Only the side signal is scaled, so the mono sum of the two channels keeps its
                // level.
                const float side = (l[f] - rr[f]) * 0.5f * r;
                l[f] = mid + side;
                rr[f] = mid - side;
            }
        }
        const float peak = largestAbs (audio);
        // The limit comes after all corrections, as each of them can raise the peak. It scales the
        // whole zone and may take back part of a loudness gain.
        if (peak > 0.96f)
            scaleAll (audio, 0.96f / peak);
        // The rendered loop was made from the audio before the correction, and the peak may no
        // longer be at the marked level.
        s.renderedLoop = juce::AudioBuffer<float>();
        s.alreadyNormalizedToMinus3Db = false;

        out.maxLoudnessDb = std::max (out.maxLoudnessDb, std::abs (cL));
        out.maxBrightnessDb = std::max (out.maxBrightnessDb, std::abs (cB));
        out.maxWidthRatio = std::max (out.maxWidthRatio, std::abs (r - 1.0f));
    }
    return out;
}
