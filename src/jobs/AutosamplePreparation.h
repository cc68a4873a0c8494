#pragma once

// The first stage of the autosample import: every note is brought to one rate
// (48000 Hz for notes from the autosampler), a level set by its velocity, no
// trailing digital silence, and no loop when it is a one-shot.

#include "model/SampleModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Peak target in dBFS of a note not yet normalised.
int autosampleTargetLevelDb (const SampleModel& sample);

// Conversion (when fromAutosampler), level, trailing silence and one-shot state.
void prepareAutosample (SampleModel& sample, bool fromAutosampler);
