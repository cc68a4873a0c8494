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

// What one session entry takes once decoded (float, mono widened to two
// channels), read from its header; nothing when no reader takes the file.
std::optional<juce::int64> sessionAudioDecodedBytes (const juce::File& file);

// Decoded audio may take at most this many times the bytes of the entries it
// comes from: WAV and AIFF take at most 8 (8-bit mono widened to two float
// channels), lossless compression gets room up to 16.
inline constexpr juce::int64 maximumDecodedBytesPerEntryByte = 16;
