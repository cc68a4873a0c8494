#pragma once

// Quiet lead-in at the start of a sample: the count the import dialog shows
// and the cut the import worker makes use the same onset test.

#include "model/SampleModel.h"

#include <optional>

// The first frame from which three frames in a row peak above -78 dBFS over
// all channels, searched within min(2.5 s, frames - 32); a value only when that
// onset lies at least max(48, round(0.0005 x rate)) frames in and leaves 32
// frames after it. A rate of 1000 Hz or less counts as 48000.
std::optional<int> findLeadingSilenceOnset (const juce::AudioBuffer<float>& audio, double sampleRate);

// Cuts the lead-in (at most 1.2 s, always leaving 32 frames) in place and
// shifts the loop, sustain, trims and Helix marks with it. Returns the number
// of frames removed (0: untouched).
int removeLeadingSilence (SampleModel& sample);
