#pragma once

// Notes as a capture run delivers them: harmonic tones with an attack, a
// steady sustain and a release, with the fields an autosampling run sets.

#include "model/SampleModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace captured_notes
{
struct Spec
{
    int root = 60;
    int velocity = 100;
    int roundRobin = 0;
    bool velocityLayers = false;
    double seconds = 2.0;       // attack + sustain + release
    double releaseSeconds = 0.3;
    double silenceSeconds = 0.1; // digital silence after the release
    double rate = 44100.0;
    int channels = 2;
    bool markSustain = true;   // autosampleSustainSamples at the release start
    bool lockedOutput = false; // autosampleLockedOutputSamples = all frames
    int layerRoute = 0;
    int splitNote = -1;
    bool oneShot = false;
    float peakDb = -6.0f;     // peak of the rendered note
    float width = 0.2f;       // side against mid
    float brightness = 0.35f; // ratio of each harmonic to the one below
    juce::String name = {};   // file name; derived from root, velocity and round robin when empty
};

inline const char* noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

inline juce::String defaultName (const Spec& spec)
{
    return "Capture_" + juce::String (noteNames[spec.root % 12]) + juce::String (spec.root / 12 - 2) + "_v"
         + juce::String (spec.velocity) + "_rr" + juce::String (spec.roundRobin + 1) + ".wav";
}

inline SampleModel make (const Spec& spec)
{
    const double f = 440.0 * std::pow (2.0, (spec.root - 69) / 12.0);
    const int toneFrames = (int) std::lround (spec.seconds * spec.rate);
    const int frames = toneFrames + (int) std::lround (spec.silenceSeconds * spec.rate);
    const int attack = (int) (0.02 * spec.rate);
    const int releaseStart = toneFrames - (int) std::lround (spec.releaseSeconds * spec.rate);
    juce::AudioBuffer<float> audio (spec.channels, frames);
    audio.clear();

    float peak = 0.0f;
    for (int i = 0; i < toneFrames; ++i)
    {
        double env = 1.0;
        if (i < attack)
            env = (double) i / attack;
        else if (i >= releaseStart)
            env = std::exp (-6.0 * (i - releaseStart) / std::max (1.0, spec.releaseSeconds * spec.rate));
        const double t = i / spec.rate;
        double mid = 0.0, amp = 1.0;
        for (int k = 1; k <= 6 && f * k < spec.rate * 0.45; ++k, amp *= spec.brightness)
            mid += amp * std::sin (2.0 * M_PI * f * k * t + 0.3 * k);
        const double side = spec.width * std::sin (2.0 * M_PI * f * t + 1.3);
        const float l = (float) (env * (mid + side));
        const float r = (float) (env * (mid - side));
        audio.setSample (0, i, l);
        if (spec.channels > 1)
            audio.setSample (1, i, r);
        peak = std::max ({ peak, std::abs (l), spec.channels > 1 ? std::abs (r) : 0.0f });
    }
    if (peak > 0.0f)
        audio.applyGain (std::pow (10.0f, spec.peakDb / 20.0f) / peak);

    SampleModel s;
    s.fileName = spec.name.isNotEmpty() ? spec.name : defaultName (spec);
    s.format = "wav";
    s.sampleRate = spec.rate;
    s.numberOfChannels = spec.channels;
    s.length = frames;
    s.audio = std::move (audio);
    s.rootNote = spec.root;
    s.autosampleVelocity = spec.velocity;
    s.autosampleUsedVelocityLayers = spec.velocityLayers;
    s.autosampleRoundRobinIndex = spec.roundRobin;
    s.autosampleSustainSamples = spec.markSustain ? releaseStart : 0;
    s.autosampleLockedOutputSamples = spec.lockedOutput ? frames : 0;
    s.autosampleDualLayerRoute = spec.layerRoute;
    s.autosampleDualLayerSplitMidi = spec.splitNote;
    s.oneShot = spec.oneShot;
    return s;
}

// count notes from firstRoot, step semitones apart, all from one spec.
inline std::vector<SampleModel> run (int count, int firstRoot, int step, Spec spec = {})
{
    std::vector<SampleModel> notes;
    for (int i = 0; i < count; ++i)
    {
        spec.root = firstRoot + i * step;
        notes.push_back (make (spec));
    }
    return notes;
}
} // namespace captured_notes
