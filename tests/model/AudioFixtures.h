#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

// Test material: files written by libsndfile (an independent writer), and
// byte-exact builders for crafted RIFF, AIFF and CAF files.
namespace fixtures
{
struct Instrument
{
    int baseNote = 60;
    unsigned loopStart = 0;
    unsigned loopEnd = 0; // libsndfile's loop end: exclusive
};

// A ramp of `frames` frames per channel, written by libsndfile in `format`
// (SF_FORMAT_* flags). Returns false when libsndfile refused.
bool writeWithSndfile (const juce::File& file, int format, int channels, int sampleRate, int frames,
                       std::optional<Instrument> instrument = std::nullopt);

// The first loop and base note as libsndfile reads them back.
std::optional<Instrument> readInstrumentWithSndfile (const juce::File& file);

// Interleaved samples as libsndfile decodes them, in [-1, 1].
std::vector<float> readSamplesWithSndfile (const juce::File& file, int& channels);

// Runs a program (no shell); true when it exits with 0.
bool runProgram (const juce::StringArray& arguments);

struct Bytes
{
    juce::MemoryOutputStream out;

    Bytes& tag (const char* fourCC) { out.write (fourCC, 4); return *this; }
    Bytes& u8 (int v) { out.writeByte ((char) v); return *this; }
    Bytes& le16 (int v) { out.writeShort ((short) v); return *this; }
    Bytes& le32 (juce::uint32 v) { out.writeInt ((int) v); return *this; }
    Bytes& be16 (int v) { out.writeShortBigEndian ((short) v); return *this; }
    Bytes& be32 (juce::uint32 v) { out.writeIntBigEndian ((int) v); return *this; }
    Bytes& be64 (juce::int64 v) { out.writeInt64BigEndian (v); return *this; }
    Bytes& beF32 (float v) { out.writeFloatBigEndian (v); return *this; }
    Bytes& beF64 (double v) { out.writeDoubleBigEndian (v); return *this; }
    Bytes& zeros (size_t n) { out.writeRepeatedByte (0, n); return *this; }
    Bytes& raw (const juce::MemoryBlock& b) { out.write (b.getData(), b.getSize()); return *this; }

    juce::MemoryBlock block() const { return out.getMemoryBlock(); }
    size_t size() const { return out.getDataSize(); }
};

// A RIFF/WAVE file: "fmt " (16-bit PCM) first, then the given chunks, then
// a "data" chunk of `frames` silent mono frames (each chunk is id, size, body;
// odd bodies are padded).
struct RawChunk
{
    std::string id;
    juce::MemoryBlock body;
    std::optional<juce::uint32> claimedSize; // a lying size field
};

juce::MemoryBlock riffWave (const std::vector<RawChunk>& chunks, int frames = 16);
juce::MemoryBlock aiffForm (const std::vector<RawChunk>& chunks, int frames = 16);

// AIFF chunk bodies.
struct AiffMarker { int id; juce::uint32 position; std::string name; };
juce::MemoryBlock markChunk (const std::vector<AiffMarker>& markers);
struct AiffLoop { int playMode; int beginId; int endId; };
juce::MemoryBlock instChunk (int baseNote, AiffLoop sustain, std::optional<AiffLoop> release);

// WAV `smpl` body: unity note, loops of (start, end as stored).
juce::MemoryBlock smplChunk (juce::uint32 unityNote, const std::vector<std::pair<juce::uint32, juce::uint32>>& loops);

bool writeFile (const juce::File& file, const juce::MemoryBlock& bytes);
} // namespace fixtures
