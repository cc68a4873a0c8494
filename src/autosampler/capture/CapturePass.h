#pragma once

#include "autosampler/plan/RoundRobinPlan.h"

#include <juce_core/juce_core.h>

#include <vector>

// One pass of a capture run as the driver hands it to the path that produces
// it: the note, its velocity and the per-note lengths in samples.
struct CapturePass
{
    int note = 60;
    int velocity = 100;
    int sustainSamples = 1;
    int fadeSamples = 1;
    int minTailSamples = 1;
    int channels = 2;
    const std::vector<RoundRobinParamTouch>* touches = nullptr;
    bool nextNoteExists = false;
    int nextNote = -1;
};

// What the path left in the pass buffer: `length` samples with the note ended
// at `sustainIndex`. Not produced: nothing to keep (no instance, a cancel
// before the note, or a failure named in `failure`).
struct CapturePassResult
{
    bool produced = false;
    int length = 0;
    int sustainIndex = 0;
    juce::String failure;
};
