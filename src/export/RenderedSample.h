#pragma once

#include "model/SampleModel.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

// One sample as the export job rendered it, handed to the region stage.
// Loop points and the crossfade are frames of the rendered buffer; all 0
// when the loop is not enabled.
struct RenderedSample
{
    const SampleModel* sample = nullptr; // owned by the job's sample list
    juce::String fileBase;               // file name without ".wav"
    juce::String wavFileName;            // fileBase + ".wav"
    juce::AudioBuffer<float> buffer;
    double rate = 44100.0;
    int bitDepth = 16;
    bool loopEnabled = false;
    int loopStart = 0;
    int loopEndExclusive = 0;
    int crossfade = 0;
    juce::File temporaryWavFile;
};
