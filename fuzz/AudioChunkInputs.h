#pragma once

// The audio file fuzz target's input, shared with the GoogleTest that runs the
// kept regression inputs: the first byte picks the file's extension, the rest
// is the file, read by the chunk readers, the chunk-layout check, the CAF
// parser, the loader and the loop-point reader. What must hold is checked
// through `fail`.

#include "model/AudioFileLoader.h"
#include "model/LoopChunkReaders.h"
#include "platform/AudioFormats.h"
#include "platform/CafAudioFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace audio_fuzz
{
using Fail = std::function<void (const juce::String&)>;

inline const char* const extensions[] = { "wav", "aif", "caf", "flac" };

// Whether a RIFF or RF64 WAVE file holds a "fmt " chunk whose channels JUCE's
// reader cannot number: more than 1,024 (the count read as JUCE reads it, a
// signed 16-bit number widened to unsigned), or with WAVE_FORMAT_EXTENSIBLE
// more than 128 that the mask's magnitude leaves unnamed.
inline bool declaresChannelsTheReaderCannotNumber (const juce::uint8* p, size_t size)
{
    if (size < 12 || (std::memcmp (p, "RIFF", 4) != 0 && std::memcmp (p, "RF64", 4) != 0) || std::memcmp (p + 8, "WAVE", 4) != 0)
        return false;
    for (size_t at = 12; at + 8 <= size;)
    {
        const auto length = (size_t) juce::ByteOrder::littleEndianInt (p + at + 4);
        const auto body = at + 8;
        if (std::memcmp (p + at, "fmt ", 4) == 0 && size - body >= 4)
        {
            juce::uint8 fields[24] {};
            std::memcpy (fields, p + body, std::min<size_t> (sizeof (fields), size - body));
            const auto channels = (juce::uint32) (juce::int32) (juce::int16) juce::ByteOrder::littleEndianShort (fields + 2);
            if (channels > 1024)
                return true;
            if (juce::ByteOrder::littleEndianShort (fields) == 0xfffe && length >= 40)
            {
                const auto mask = (juce::int64) (juce::int32) juce::ByteOrder::littleEndianInt (fields + 20);
                const auto named = (juce::uint32) juce::countNumberOfBits ((juce::uint64) std::abs (mask));
                if (named < channels && ! (channels <= 2 && mask == 0) && channels - named > 128)
                    return true;
            }
        }
        if (length > size - body)
            break;
        at = body + length + (length & 1);
    }
    return false;
}

inline void readAudioChunkInput (const void* data, size_t size, const juce::File& folder, const Fail& fail)
{
    static juce::AudioFormatManager formats;
    static const bool registered = [] { registerBasicAudioFormats (formats); return true; }();
    juce::ignoreUnused (registered);
    if (size == 0)
        return;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    folder.createDirectory();
    const auto file = folder.getChildFile (juce::String ("input.") + extensions[bytes[0] % 4]);
    file.replaceWithData (bytes + 1, size - 1);

    (void) readWavUnityNote (file);
    (void) readWavFirstSmplLoop (file);
    (void) readAiffLoopAndRoot (file);
    (void) readFlacKeptSmpl (file);
    // JUCE's WAV reader makes an invalid channel type in its constructor for
    // channels it cannot number: the check runs first and must refuse them.
    const auto problem = describeChunkLayoutProblem (file);
    if (declaresChannelsTheReaderCannotNumber (bytes + 1, size - 1) && problem.isEmpty())
        fail ("a WAV of channels the reader cannot number passed the chunk check");

    juce::MemoryInputStream in (bytes + 1, size - 1, false);
    (void) CafAudioFormat::describeProblem (in);

    juce::String error;
    if (const auto sample = loadAudioFileWithLoop (file, formats, &error))
    {
        if (sample->numberOfChannels > maximumAudioFileChannels || sample->audio.getNumSamples() != sample->length)
            fail ("a loaded sample holds " + juce::String (sample->numberOfChannels) + " channels of "
                  + juce::String (sample->audio.getNumSamples()) + " frames for a length of " + juce::String (sample->length));
    }
    else if (error.isEmpty())
    {
        fail ("a file that did not load gives no reason");
    }

    juce::int64 start = 0, end = 0;
    (void) readLoopPoints (file, start, end);
}

// Seeds: files JUCE's writers make, with a loop and root in their chunks.
inline void writeAudioChunkSeeds (const juce::File& seeds, const juce::File&)
{
    seeds.createDirectory();
    juce::AudioBuffer<float> tone (2, 400);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample (c, i, 0.5f * std::sin ((float) i * 0.07f * (float) (c + 1)));
    juce::StringPairArray metadata;
    metadata.set ("NumSampleLoops", "1");
    metadata.set ("Loop0Start", "100");
    metadata.set ("Loop0End", "300");
    metadata.set ("Loop0Type", "0");
    metadata.set ("MidiUnityNote", "60");
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    const std::pair<juce::AudioFormat*, int> written[] = { { &wav, 0 }, { &aiff, 1 } };
    for (const auto& [format, first] : written)
    {
        juce::MemoryBlock bytes;
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format->createWriterFor (new juce::MemoryOutputStream (bytes, false), 44100.0, 2, 16, metadata, 0));
            if (writer != nullptr)
                writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
        }
        bytes.insert (&first, 1, 0);
        seeds.getChildFile (juce::String ("tone.") + extensions[first]).replaceWithData (bytes.getData(), bytes.getSize());
    }
}
} // namespace audio_fuzz
