#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Band-limited sample-rate conversion for the export: a Kaiser-windowed sinc
// whose cutoff sits below the Nyquist frequency of the lower of the two rates.
// Integer rates with a small common ratio (48000 -> 44100 is 147/160) use exact
// polyphase coefficients; other ratios interpolate between 1024 phases.
//
// The result has the same channel count and round(n x target / source) frames
// for n input frames; frames outside the input count as silence, so nothing is
// delayed. Non-finite output samples become 0. An input without frames or a
// rate of 0 or less gives a buffer without frames.
juce::AudioBuffer<float> resampleAudioBuffer (const juce::AudioBuffer<float>& input, double sourceRate, double targetRate);

namespace resampledetail
{
// The straightforward form, one output at a time from a freshly built kernel,
// kept to check the fast one against.
juce::AudioBuffer<float> resampleAudioBufferDirect (const juce::AudioBuffer<float>& input, double sourceRate, double targetRate);

// resampleAudioBuffer's form; wideVectors lets it use AVX where the CPU has it.
// Both choices give the direct form's samples bit for bit.
juce::AudioBuffer<float> resampleAudioBufferFast (const juce::AudioBuffer<float>& input, double sourceRate, double targetRate, bool wideVectors);
} // namespace resampledetail
