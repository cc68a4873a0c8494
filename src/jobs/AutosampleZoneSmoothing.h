#pragma once

// Zone smoothing of an autosampled set: every sample is one zone at its root
// note; loudness, brightness (the band above 1 kHz against the band below) and
// stereo width are compared with a Gaussian-weighted average of the zones
// around the note, and zones that stand out are corrected by a bounded amount.

#include "model/SampleModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

struct ZoneMeasurement
{
    int note = -1;
    float loudnessDb = -120.0f;
    float brightnessDb = 0.0f;
    float width = 0.0f;
    bool measured = false;
    bool stereo = false;
};

// One pass over at most 1.5 s after the first 20 ms of the sample.
ZoneMeasurement measureZone (const SampleModel& sample);

struct ZonePoint
{
    int note = 0;
    float value = 0.0f;
};

// Average of the points weighted by a Gaussian of 6 semitones around note; 0
// when the weights vanish.
double weightedZoneAverage (const std::vector<ZonePoint>& points, int note);

// The one-pole 1 kHz split of the measurement and the tilt (0 without a rate).
float zoneSplitAlpha (double sampleRate);

// Raises the band above 1 kHz by tiltDb and lowers the band below by as much.
void applyBrightnessTilt (juce::AudioBuffer<float>& audio, float tiltDb, double sampleRate);

struct ZoneSmoothingOutcome
{
    int loudnessPoints = 0;
    int loudnessCount = 0, brightnessCount = 0, widthCount = 0;
    float maxLoudnessDb = 0.0f, maxBrightnessDb = 0.0f, maxWidthRatio = 0.0f; // |r - 1|
    int zones = 0;
    // The status line; empty when nothing was corrected.
    juce::String summary() const;
};

// Corrects the samples in place (message thread; the samples are the call's own).
ZoneSmoothingOutcome applyZoneSmoothing (std::vector<SampleModel>& samples);
