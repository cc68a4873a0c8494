#include "export/WavWithLoopWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr int headerBytes = 44;
constexpr int smplBytesWithoutLoop = 36;
constexpr int smplBytesWithLoop = 60;

void putU16 (juce::uint8*& p, juce::uint32 v) noexcept
{
    *p++ = static_cast<juce::uint8> (v & 0xff);
    *p++ = static_cast<juce::uint8> ((v >> 8) & 0xff);
}

void putU32 (juce::uint8*& p, juce::uint32 v) noexcept
{
    putU16 (p, v & 0xffff);
    putU16 (p, v >> 16);
}

void putTag (juce::uint8*& p, const char* tag) noexcept
{
    for (int i = 0; i < 4; ++i)
        *p++ = static_cast<juce::uint8> (tag[i]);
}

// round(min(x, 1) * fullScale), halves away from zero; below -1 gives
// -fullScale, NaN gives 0. The negative full scale is never produced.
int toPcm (float x, int fullScale) noexcept
{
    if (std::isnan (x))
        return 0;
    const double clamped = std::clamp (static_cast<double> (x), -1.0, 1.0);
    return static_cast<int> (std::round (clamped * fullScale));
}

int frameCountOf (const juce::AudioBuffer<float>& buffer) noexcept
{
    return std::max (buffer.getNumSamples(), 1);
}
} // namespace

ClampedLoop clampLoopToFrames (int loopStart, int loopEndExclusive, int frames)
{
    const int f = std::max (frames, 1);
    ClampedLoop loop;
    loop.start = juce::jlimit (0, f - 1, loopStart);
    const int endInclusive = loopEndExclusive <= loop.start
                           ? loop.start
                           : std::max (loop.start, std::min (loopEndExclusive, f) - 1);
    loop.endExclusive = endInclusive + 1;
    return loop;
}

int writtenWavBitDepth (int requestedBitDepth) noexcept
{
    return requestedBitDepth == 24 ? 24 : 16;
}

std::int64_t wavWithSmplChunkSize (int channels, int frames, int bitDepth, bool loops) noexcept
{
    const std::int64_t dataBytes = std::int64_t { std::max (channels, 1) } * (writtenWavBitDepth (bitDepth) / 8) * std::max (frames, 1);
    return headerBytes + dataBytes + (dataBytes & 1) + 8 + (loops ? smplBytesWithLoop : smplBytesWithoutLoop);
}

namespace
{
// The 44 bytes before the samples.
void putHeader (juce::uint8*& p, std::int64_t fileSize, int channels, int sampleRate, int bytesPerSample, juce::uint32 dataBytes) noexcept
{
    const auto blockAlign = static_cast<juce::uint32> (channels * bytesPerSample);
    putTag (p, "RIFF");
    putU32 (p, static_cast<juce::uint32> (fileSize - 8));
    putTag (p, "WAVE");
    putTag (p, "fmt ");
    putU32 (p, 16);
    putU16 (p, 1);
    putU16 (p, static_cast<juce::uint32> (channels));
    putU32 (p, static_cast<juce::uint32> (sampleRate));
    putU32 (p, blockAlign * static_cast<juce::uint32> (sampleRate));
    putU16 (p, blockAlign);
    putU16 (p, static_cast<juce::uint32> (bytesPerSample * 8));
    putTag (p, "data");
    putU32 (p, dataBytes);
}

// The pad byte of an odd data chunk, then the "smpl" chunk.
void putSmplChunk (juce::uint8*& p, juce::uint32 dataBytes, int sampleRate, int unityNote, bool loops, ClampedLoop loop) noexcept
{
    if ((dataBytes & 1) != 0)
        *p++ = 0;

    putTag (p, "smpl");
    putU32 (p, static_cast<juce::uint32> (loops ? smplBytesWithLoop : smplBytesWithoutLoop));
    putU32 (p, 0); // manufacturer
    putU32 (p, 0); // product
    putU32 (p, static_cast<juce::uint32> (std::round (1.0e9 / std::max (1, sampleRate))));
    putU32 (p, static_cast<juce::uint32> (juce::jlimit (0, 127, unityNote)));
    putU32 (p, 0); // pitch fraction
    putU32 (p, 0); // SMPTE format
    putU32 (p, 0); // SMPTE offset
    putU32 (p, loops ? 1u : 0u);
    putU32 (p, 0); // sampler data

    if (loops)
    {
        putU32 (p, 0); // cue point id
        putU32 (p, 0); // forward
        putU32 (p, static_cast<juce::uint32> (loop.start));
        putU32 (p, static_cast<juce::uint32> (loop.endInclusive()));
        putU32 (p, 0); // fraction
        putU32 (p, 0); // endless
    }
}

// Interleaved PCM of frames [first, first + count) of the sources; a null
// source or a frame past bufferFrames is silence.
void putFrames (juce::uint8*& p, const std::vector<const float*>& sources, int bufferFrames, int first, int count, int bytesPerSample) noexcept
{
    const int fullScale = bytesPerSample == 3 ? 8388607 : 32767;
    for (int frame = first; frame < first + count; ++frame)
    {
        for (const float* source : sources)
        {
            const float x = (source != nullptr && frame < bufferFrames) ? source[frame] : 0.0f;
            const auto v = static_cast<juce::uint32> (toPcm (x, fullScale));
            *p++ = static_cast<juce::uint8> (v & 0xff);
            *p++ = static_cast<juce::uint8> ((v >> 8) & 0xff);
            if (bytesPerSample == 3)
                *p++ = static_cast<juce::uint8> ((v >> 16) & 0xff);
        }
    }
}

bool fitsRiff (std::int64_t fileSize) noexcept
{
    return fileSize - 8 <= std::numeric_limits<juce::uint32>::max();
}
} // namespace

bool writeWavWithSmplChunk (juce::MemoryBlock& output,
                            const juce::AudioBuffer<float>& buffer,
                            int sampleRate,
                            int bitDepth,
                            int loopStart,
                            int loopEndExclusive,
                            int unityNote,
                            bool loops)
{
    const int channels = std::max (1, buffer.getNumChannels());
    const int frames = frameCountOf (buffer);
    const int bytesPerSample = writtenWavBitDepth (bitDepth) / 8;

    const std::int64_t fileSize = wavWithSmplChunkSize (channels, frames, bitDepth, loops);
    if (! fitsRiff (fileSize))
    {
        output.reset();
        return false;
    }

    const auto dataBytes = static_cast<juce::uint32> (std::int64_t { channels } * bytesPerSample * frames);
    juce::MemoryBlock bytes (static_cast<size_t> (fileSize), false);
    auto* p = static_cast<juce::uint8*> (bytes.getData());
    putHeader (p, fileSize, channels, sampleRate, bytesPerSample, dataBytes);

    // A buffer without channels or frames still gives one silent frame, so
    // the header never disagrees with the data.
    std::vector<const float*> sources (static_cast<size_t> (channels), nullptr);
    for (int channel = 0; channel < std::min (channels, buffer.getNumChannels()); ++channel)
        sources[static_cast<size_t> (channel)] = buffer.getReadPointer (channel);
    putFrames (p, sources, buffer.getNumSamples(), 0, frames, bytesPerSample);

    putSmplChunk (p, dataBytes, sampleRate, unityNote, loops, clampLoopToFrames (loopStart, loopEndExclusive, frames));

    jassert (p == static_cast<juce::uint8*> (bytes.getData()) + fileSize);
    output = std::move (bytes);
    return true;
}

StreamedWavWithSmplChunk::StreamedWavWithSmplChunk (juce::OutputStream& s, int numChannels, std::int64_t totalFrames,
                                                    int rate, int bitDepth)
    : stream (s),
      channels (std::max (1, numChannels)),
      frames (totalFrames),
      sampleRate (rate),
      bytesPerSample (writtenWavBitDepth (bitDepth) / 8)
{
    const std::int64_t dataBytes = std::int64_t { channels } * bytesPerSample * frames;
    const std::int64_t fileSize = headerBytes + dataBytes + (dataBytes & 1) + 8 + smplBytesWithoutLoop;
    if (frames < 1 || ! fitsRiff (fileSize))
        return;

    juce::uint8 header[headerBytes];
    auto* p = header;
    putHeader (p, fileSize, channels, sampleRate, bytesPerSample, static_cast<juce::uint32> (dataBytes));
    ok = stream.write (header, headerBytes);
}

bool StreamedWavWithSmplChunk::appendAudio (const juce::AudioBuffer<float>& buffer)
{
    // Channels past the buffer's repeat its last one (a mono item in a stereo file).
    std::vector<const float*> sources (static_cast<size_t> (channels), nullptr);
    if (buffer.getNumChannels() > 0)
        for (int channel = 0; channel < channels; ++channel)
            sources[static_cast<size_t> (channel)] = buffer.getReadPointer (std::min (channel, buffer.getNumChannels() - 1));
    return append (sources, buffer.getNumSamples(), buffer.getNumSamples());
}

bool StreamedWavWithSmplChunk::appendSilence (int count)
{
    return append (std::vector<const float*> (static_cast<size_t> (channels), nullptr), 0, count);
}

bool StreamedWavWithSmplChunk::append (const std::vector<const float*>& sources, int bufferFrames, int count)
{
    if (! ok || count < 0 || written + count > frames)
        return ok = false;

    constexpr int chunkFrames = 8192;
    std::vector<juce::uint8> bytes (static_cast<size_t> (chunkFrames * channels * bytesPerSample));
    for (int first = 0; first < count && ok; first += chunkFrames)
    {
        const int n = std::min (chunkFrames, count - first);
        auto* p = bytes.data();
        putFrames (p, sources, bufferFrames, first, n, bytesPerSample);
        ok = stream.write (bytes.data(), static_cast<size_t> (p - bytes.data()));
    }
    written += count;
    return ok;
}

bool StreamedWavWithSmplChunk::finish (int unityNote)
{
    if (! ok || written != frames)
        return ok = false;

    const auto dataBytes = static_cast<juce::uint32> (std::int64_t { channels } * bytesPerSample * frames);
    juce::uint8 tail[1 + 8 + smplBytesWithoutLoop];
    auto* p = tail;
    putSmplChunk (p, dataBytes, sampleRate, unityNote, false, {});
    ok = stream.write (tail, static_cast<size_t> (p - tail));
    stream.flush();
    return ok;
}
