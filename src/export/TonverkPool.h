#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

// The pooled Tonverk export: every rendered sample goes into one WAV, 4800
// silent frames apart, and each becomes a trimmed stretch of it in the
// .elmulti.

// One rendered sample held for the pool.
struct TonverkPoolItem
{
    juce::AudioBuffer<float> audio; // moved in
    bool loopEnabled = false;
    int loopStart = 0;
    int loopEndExclusive = 0;
    int crossfade = 0;
    int midiNote = -1;
    int velocity = 0;
    int rrIndex = 0;
    int sampleRate = 44100;
    int bitDepth = 16;
    bool autosampleUsedVelocityLayers = false;
    bool importUsedRoundRobinLayers = false;
};

namespace TonverkPoolTexts
{
inline const juce::String noRegions = "Export produced no pooled regions.";
inline const juce::String loopOnlyHint = " Loop-only mode skips samples without a valid loop.";
inline const juce::String tooManyChannels = "Tonverk+ pool export: a sample has more than 2 channels (not supported).";
inline const juce::String mixedFormats = "Tonverk+ pool export failed: mixed sample rates or bit depths in one batch.";
inline const juce::String invalidLength = "Tonverk+ pool export failed: invalid total audio length.";
inline const juce::String couldNotWrite = "Tonverk+ pool export failed: could not write temporary WAV.";
} // namespace TonverkPoolTexts

constexpr int tonverkPoolGapFrames = 4800;

// Checks the items, writes the pooled WAV to poolFile (straight from the
// items, gaps as zeros) and appends one region record per item, in item
// order. Items are mixed to mono in place when `mono` is set. Returns the
// status line of a failure, or empty text on success; a refused pool writes
// no file and no record. `fileStem` is the export's base name S: the records
// name S + ".wav".
juce::String buildTonverkPool (std::vector<TonverkPoolItem>& items, const juce::String& fileStem, bool mono,
                               bool loopOnly, const juce::File& poolFile, juce::Array<juce::var>& regions);
