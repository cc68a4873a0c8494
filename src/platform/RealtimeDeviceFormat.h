#pragma once

#include <juce_core/juce_core.h>

// The format every plug-in that plays live is prepared for, from what the
// audio device reports. One rule for every caller, so an instrument never
// runs at a rate other than the device's and plays out of tune.

// The device's own rate, at most 384000 Hz; 48000 Hz when the device reports
// no rate (zero, negative or not a number).
double realtimePrepareSampleRate (double deviceRate);

// The device's current buffer size when it is 16 or more; otherwise the
// largest of 16 and its available sizes.
int realtimePrepareBlockSize (int currentBufferSize, const juce::Array<int>& availableBufferSizes);
