#pragma once

#include "model/SampleModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// A whole decoded source file, without the loop, root-note or name handling of
// the sample loader: the audio a preset slices, an .elmulti maps or a session
// stores.
struct SourceAudio
{
    juce::File file;
    juce::String format;          // extension without the dot, lower-case
    double sampleRate = 0.0;
    int numChannels = 0;          // 2 for a mono file unless it was kept mono
    int bitsPerSample = 0;
    juce::int64 length = 0;
    juce::AudioBuffer<float> audio;
};

// Failure: no value and the error text "Unsupported or unreadable source
// file: ", "Source file contains no readable audio: " or "Failed to read audio
// data: " followed by the full path.
std::optional<SourceAudio> readSourceAudioFile (const juce::File& file, juce::String& error, bool keepMono);

// Shortens a sample that ends in digital silence to its last non-zero frame
// plus a 128-frame tail, keeping the lengths an autosampling run asked for, and
// brings the loop and trims back into range. The loop end stays exclusive, so a
// loop reaching the old end now ends with the new last frame.
void trimTrailingZeroFrames (SampleModel& sample);
