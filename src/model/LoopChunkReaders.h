#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>

// Readers for the loop and root-note chunks of audio files, used when the
// decoder's metadata lacks them. They read only the few fields they need,
// seek past everything else, never trust a chunk size beyond the file's end,
// and report nothing: a malformed file yields nothing (or what was read before
// the fault).

struct AiffLoopInfo
{
    std::optional<int> loopStart;
    std::optional<int> loopEnd; // exclusive: the marker after the last looped frame
    std::optional<int> rootNote;
};

std::optional<juce::uint32> readLittleEndianUInt32 (juce::InputStream& stream);

// MIDI unity note of the first usable `smpl` chunk, 0..127.
std::optional<int> readWavUnityNote (const juce::File& file);

// Start and end of the first `smpl` loop as stored; the end is the last frame
// played (inclusive).
std::optional<std::pair<juce::uint32, juce::uint32>> readWavFirstSmplLoop (const juce::File& file);

// The sustain (else release) loop of an AIFF/AIFC `INST` chunk, resolved
// through its `MARK` markers, and the base note. AIFF markers sit between
// frames, so the begin marker's position is the first looped frame and the end
// marker's position is the exclusive end.
AiffLoopInfo readAiffLoopAndRoot (const juce::File& file);

// FLAC keeps a WAV file's chunks in APPLICATION blocks with the id "riff"
// (flac --keep-foreign-metadata). Reads the `smpl` chunk kept there.
struct FlacSmplInfo
{
    std::optional<int> unityNote;
    std::optional<std::pair<juce::uint32, juce::uint32>> firstLoop; // end inclusive, as stored
};

FlacSmplInfo readFlacKeptSmpl (const juce::File& file);

// The most channels a file may have, and the reason the loader refuses one
// with more.
inline constexpr int maximumAudioFileChannels = 1024;
inline const char* const tooManyChannelsReason = "too many channels";

// The chunk table of a RIFF/RF64 WAVE or AIFF/AIFC file, checked before a
// decoder sees it: every chunk must lie inside the file, except that the
// audio data chunk ("data", "SSND") may claim more than the file holds when
// nothing follows it, as streaming recorders leave it (size 0xFFFFFFFF) and a
// copy cut short does. Such a file holds the audio up to its end. An AIFF
// MARK or COMT chunk must hold the entries its count declares, and an INST
// chunk be of a sane size, since the decoder trusts both. A WAVE "fmt "
// chunk may declare at most maximumAudioFileChannels channels, and with
// WAVE_FORMAT_EXTENSIBLE at most 128 that its channel mask leaves unnamed
// (JUCE's reader cannot number more). Anything but a regular file is refused
// unopened.
struct ChunkLayout
{
    juce::String problem;                  // why the file is refused, "" when it is not
    std::optional<juce::int64> audioBytes; // bytes of audio the file holds, when its data chunk claims more
};

ChunkLayout inspectChunkLayout (const juce::File& file);

// Why a file is refused, or "" when its layout is sound or it is not one of those forms.
juce::String describeChunkLayoutProblem (const juce::File& file);
