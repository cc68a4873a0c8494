#pragma once

#include "model/SampleModel.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>

// The audio of one session entry: what the writer stores for a sample.
struct SessionAudioEntry
{
    juce::AudioBuffer<float> audio; // one or two channels, at least one frame
    double sampleRate = 48000.0;
};

// At most the first two channels of the sample's buffer, at least one frame
// (silence when the buffer is empty), at the sample's rate when it is usable.
// Non-finite values become silence: the WAV writer's conversion is undefined for them.
SessionAudioEntry makeSessionAudioEntry (const SampleModel& sample);

// Audio read back from a session: all frames as float, a mono file widened to
// two identical channels.
struct SessionAudioRead
{
    double sampleRate = 0.0;
    int numberOfChannels = 0;
    int bitsPerSample = 0;
    juce::int64 length = 0;
    juce::AudioBuffer<float> audio;
};

// Reads a WAV, AIFF or FLAC file. Headers that claim more frames than the file
// can hold, or more than an AudioBuffer can index, are refused before anything
// is allocated. Failure texts end with the file's full path.
std::optional<SessionAudioRead> readSessionAudioFile (const juce::File& file, juce::String& error);
