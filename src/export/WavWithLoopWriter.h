#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// A loop clamped into a file of a given frame count, as the "smpl" chunk
// stores it: the loop always lies inside the data and holds at least one frame.
struct ClampedLoop
{
    int start = 0;
    int endExclusive = 1;

    int endInclusive() const noexcept { return endExclusive - 1; }
};

ClampedLoop clampLoopToFrames (int loopStart, int loopEndExclusive, int frames);

// The PCM depth that writeWavWithSmplChunk writes for a requested bit depth:
// 24 for exactly 24, else 16.
int writtenWavBitDepth (int requestedBitDepth) noexcept;

// Size in bytes of the file writeWavWithSmplChunk makes.
std::int64_t wavWithSmplChunkSize (int channels, int frames, int bitDepth, bool loops) noexcept;

// Replaces the block's contents with a complete RIFF/WAVE file: integer PCM
// (24-bit for a bit depth of exactly 24, else 16-bit), the "data" chunk at
// byte 44, then a "smpl" chunk with the unity note and, when the sample loops,
// one forward loop (end stored inclusive). The loop end is exclusive here.
//
// Returns false, leaving the block empty, when the file would not fit the
// 32-bit RIFF sizes (a size field would wrap and corrupt the file).
bool writeWavWithSmplChunk (juce::MemoryBlock& output,
                            const juce::AudioBuffer<float>& buffer,
                            int sampleRate,
                            int bitDepth,
                            int loopStart,
                            int loopEndExclusive,
                            int unityNote,
                            bool loops);

// Writes the file writeWavWithSmplChunk would write for a buffer of
// totalFrames frames without a loop, piece by piece, so audio too large to
// hold twice never has to be joined in memory. Channels an appended buffer
// lacks repeat its last channel.
class StreamedWavWithSmplChunk
{
public:
    // Writes the header; isOk() is false when nothing was written because
    // the file would not fit the 32-bit RIFF sizes (or holds no frame).
    StreamedWavWithSmplChunk (juce::OutputStream& stream, int channels, std::int64_t totalFrames, int sampleRate, int bitDepth);

    bool appendAudio (const juce::AudioBuffer<float>& buffer);
    bool appendSilence (int frames);
    // The "smpl" chunk, after exactly totalFrames frames; false otherwise.
    bool finish (int unityNote);

    bool isOk() const noexcept { return ok; }

private:
    bool append (const std::vector<const float*>& sources, int bufferFrames, int count);

    juce::OutputStream& stream;
    const int channels;
    const std::int64_t frames;
    const int sampleRate;
    const int bytesPerSample;
    std::int64_t written = 0;
    bool ok = false;
};
