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
    if (fileSize - 8 > std::numeric_limits<juce::uint32>::max())
    {
        output.reset();
        return false;
    }

    const auto dataBytes = static_cast<juce::uint32> (std::int64_t { channels } * bytesPerSample * frames);
    const juce::uint32 pad = dataBytes & 1;
    const juce::uint32 smplBytes = loops ? smplBytesWithLoop : smplBytesWithoutLoop;
    const auto blockAlign = static_cast<juce::uint32> (channels * bytesPerSample);

    juce::MemoryBlock bytes (static_cast<size_t> (fileSize), false);
    auto* p = static_cast<juce::uint8*> (bytes.getData());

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

    // A buffer without channels or frames still gives one silent frame, so
    // the header never disagrees with the data.
    const int bufferFrames = buffer.getNumSamples();
    const int fullScale = bytesPerSample == 3 ? 8388607 : 32767;
    std::vector<const float*> sources (static_cast<size_t> (channels), nullptr);
    for (int channel = 0; channel < std::min (channels, buffer.getNumChannels()); ++channel)
        sources[static_cast<size_t> (channel)] = buffer.getReadPointer (channel);

    for (int frame = 0; frame < frames; ++frame)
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

    if (pad != 0)
        *p++ = 0;

    putTag (p, "smpl");
    putU32 (p, smplBytes);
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
        const auto loop = clampLoopToFrames (loopStart, loopEndExclusive, frames);
        putU32 (p, 0); // cue point id
        putU32 (p, 0); // forward
        putU32 (p, static_cast<juce::uint32> (loop.start));
        putU32 (p, static_cast<juce::uint32> (loop.endInclusive()));
        putU32 (p, 0); // fraction
        putU32 (p, 0); // endless
    }

    jassert (p == static_cast<juce::uint8*> (bytes.getData()) + fileSize);
    output = std::move (bytes);
    return true;
}
