/*
 * Converts between samples in memory and the audio files of a session. On the way out a sample
 * becomes a buffer a 24-bit writer can store; on the way in a header-only pass runs first, so that
 * a false length is refused before the full decode allocates. The size estimate uses that same
 * header pass and decodes nothing.
 */
#include "session/SessionAudio.h"

#include "model/SourceAudio.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

SessionAudioEntry makeSessionAudioEntry (const SampleModel& sample)
{
    const auto& source = sample.audio;
    const int bufferChannels = source.getNumChannels();
    // The buffer's own channel count wins over the sample's field. Six channels give 2; an empty
    // buffer with a field of 0 gives 1.
    const int channels = std::min (bufferChannels > 0 ? bufferChannels : std::max (sample.numberOfChannels, 1), 2);
    const int frames = std::max (source.getNumSamples(), 1);

    SessionAudioEntry entry;
    entry.sampleRate = std::isfinite (sample.sampleRate) && sample.sampleRate >= 1000.0 ? sample.sampleRate : 48000.0;
    entry.audio.setSize (channels, frames);
    // setSize leaves the contents undefined, and with an empty source this cleared frame is the
    // whole entry.
    entry.audio.clear();

    if (bufferChannels > 0 && source.getNumSamples() > 0)
    {
        for (int ch = 0; ch < std::min (bufferChannels, channels); ++ch)
        {
            const auto* in = source.getReadPointer (ch);
            auto* out = entry.audio.getWritePointer (ch);
            // NaN becomes 0, and an infinity becomes full scale with its sign kept.
            for (int i = 0; i < source.getNumSamples(); ++i)
                out[i] = std::isfinite (in[i]) ? in[i] : (std::isnan (in[i]) ? 0.0f : std::copysign (1.0f, in[i]));
        }
    }
    return entry;
}

namespace
{
bool isUncompressedFormat (const juce::AudioFormatReader& reader)
{
    // These are the names JUCE's own formats report. FLAC is left out because its file size sets
    // no limit on the frame count.
    return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
}

// A reader of the formats a session entry may have, for its header; null when none takes the file.
std::unique_ptr<juce::AudioFormatReader> openEntryHeader (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    std::unique_ptr<juce::AudioFormatReader> reader;
    if (file.existsAsFile())
        reader.reset (formats.createReaderFor (file));
    return reader;
}
} // namespace

std::optional<juce::int64> sessionAudioDecodedBytes (const juce::File& file)
{
    const auto reader = openEntryHeader (file);
    if (reader == nullptr)
        return std::nullopt;

    const auto frames = std::max<juce::int64> (reader->lengthInSamples, 0);
    // Mono counts as two channels, as it is widened on reading: 1000 mono frames give 1000 * 2 * 4
    // = 8000 bytes.
    const auto channels = (juce::int64) std::max (2, (int) reader->numChannels);
    // Saturates instead of overflowing: a header may claim anything.
    const auto limit = std::numeric_limits<juce::int64>::max() / (channels * (juce::int64) sizeof (float));
    return std::min (frames, limit) * channels * (juce::int64) sizeof (float);
}

std::optional<SessionAudioRead> readSessionAudioFile (const juce::File& file, juce::String& error)
{
    const auto path = file.getFullPathName();

    {
        // A header may claim any length: refuse what the file cannot really hold
        // before the reader allocates for it.
        const auto reader = openEntryHeader (file);
        if (reader != nullptr)
        {
            const auto frames = reader->lengthInSamples;
            const auto channels = (int) reader->numChannels;
            // Stereo at 24 bits takes 2 * 3 = 6 bytes a frame, so a file of 6044 bytes passes with
            // up to 6044 / 6 + 1 = 1008 frames. The header bytes count too, which keeps the bound
            // on the generous side.
            const auto bytesPerFrame = (juce::int64) std::max (channels, 1) * std::max (1, (int) reader->bitsPerSample / 8);
            const bool plausible = frames <= std::numeric_limits<int>::max()
                                   && channels <= 64
                                   && (! isUncompressedFormat (*reader) || frames <= file.getSize() / bytesPerFrame + 1);
            if (! plausible)
            {
                error = "Failed to read audio data: " + path;
                return std::nullopt;
            }
        }
    }

    // A file without a readable header also gets here, and this call decides on it.
    auto source = readSourceAudioFile (file, error, false);
    if (! source)
        return std::nullopt;

    SessionAudioRead result;
    result.sampleRate = source->sampleRate;
    result.numberOfChannels = source->numChannels;
    result.bitsPerSample = source->bitsPerSample;
    result.length = source->length;
    result.audio = std::move (source->audio);
    return result;
}
