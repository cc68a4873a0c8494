#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The shaping every captured note goes through, on the first `length`
// samples of a pass buffer (its capacity may be larger).
namespace capture_shaping
{
inline constexpr float peakCeiling = 0.8912509f; // -1 dBFS

// No NaN or infinity in the first `length` samples: a float whose exponent
// bits are all set, which the compiler checks eight at a time.
bool allFinite (const juce::AudioBuffer<float>& buffer, int length);
float peak (const juce::AudioBuffer<float>& buffer, int start, int length);

// The gains of the short-tail curve for one fade length, kept across the
// notes of a run: the power per frame costs more than the copy of the note.
// Computed again (and grown only then) when the length changes.
class FadeCurve
{
public:
    const float* gains (int n);

private:
    std::vector<float> table;
    int tableLength = -1;
};

// Fades sustainIndex .. sustainIndex + fadeSamples with (1 - j / (n - 1))^2.4
// and cuts there; returns the new length.
int applyFixedShortTail (juce::AudioBuffer<float>& buffer, int length, int sustainIndex, int fadeSamples);
// The same with the gains taken from `curve`.
int applyFixedShortTail (juce::AudioBuffer<float>& buffer, int length, int sustainIndex, int fadeSamples, FadeCurve& curve);

// Evens out a jump in level right after the note end (some instruments
// bump their release).
void correctReleaseBump (juce::AudioBuffer<float>& buffer, int length, int sustainIndex, double sampleRate);

// A tail cut while it still sounds: its last fadeSamples before `end` get the
// short-tail curve, so the cut does not click. The length stays.
void fadeBeforeCut (juce::AudioBuffer<float>& buffer, int end, int sustainIndex, int fadeSamples);

// Pads with zeros (the buffer's capacity allows it) or cuts to `total`.
int setCanonicalLength (juce::AudioBuffer<float>& buffer, int length, int total);

// The calibration gain, then one factor for the whole note so that its peak
// is at most the -1 dBFS ceiling: the level never steps inside a note.
void applyGainWithCeiling (juce::AudioBuffer<float>& buffer, int length, float gain);
} // namespace capture_shaping
