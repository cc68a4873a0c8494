#pragma once

// The first stage of the autosample import: every note is brought to one rate
// (48000 Hz for notes from the autosampler), a level set by its velocity, no
// trailing digital silence, and no loop when it is a one-shot.

#include "model/SampleModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Band-limited conversion, one fresh Lagrange interpolator per channel;
// round(frames x toRate / fromRate) frames (at least 1). A copy when there is
// nothing to convert.
juce::AudioBuffer<float> resampleAudioBuffer (const juce::AudioBuffer<float>& source, double fromRate, double toRate);

// Peak target in dBFS of a note not yet normalised.
int autosampleTargetLevelDb (const SampleModel& sample);

// Conversion (when fromAutosampler), level, trailing silence and one-shot state.
void prepareAutosample (SampleModel& sample, bool fromAutosampler);
