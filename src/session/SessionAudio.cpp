#include "session/SessionAudio.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

SessionAudioEntry makeSessionAudioEntry (const SampleModel& sample)
{
    const auto& source = sample.audio;
    const int bufferChannels = source.getNumChannels();
    const int channels = std::min (bufferChannels > 0 ? bufferChannels : std::max (sample.numberOfChannels, 1), 2);
    const int frames = std::max (source.getNumSamples(), 1);

    SessionAudioEntry entry;
    entry.sampleRate = std::isfinite (sample.sampleRate) && sample.sampleRate >= 1000.0 ? sample.sampleRate : 48000.0;
    entry.audio.setSize (channels, frames);
    entry.audio.clear();

    if (bufferChannels > 0 && source.getNumSamples() > 0)
    {
        for (int ch = 0; ch < std::min (bufferChannels, channels); ++ch)
        {
            const auto* in = source.getReadPointer (ch);
            auto* out = entry.audio.getWritePointer (ch);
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
    return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
}
} // namespace

std::optional<SessionAudioRead> readSessionAudioFile (const juce::File& file, juce::String& error)
{
    const auto path = file.getFullPathName();

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    std::unique_ptr<juce::AudioFormatReader> reader;
    if (file.existsAsFile())
        reader.reset (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        error = "Unsupported or unreadable source file: " + path;
        return std::nullopt;
    }

    const auto frames = reader->lengthInSamples;
    const auto channels = (int) reader->numChannels;
    if (frames <= 0 || channels <= 0)
    {
        error = "Source file contains no readable audio: " + path;
        return std::nullopt;
    }

    // A header may claim any length: allocate only what the file can really hold.
    const auto bytesPerFrame = (juce::int64) channels * std::max (1, (int) reader->bitsPerSample / 8);
    const bool plausible = frames <= std::numeric_limits<int>::max()
                           && channels <= 64
                           && (! isUncompressedFormat (*reader) || frames <= file.getSize() / bytesPerFrame + 1);
    if (! plausible)
    {
        error = "Failed to read audio data: " + path;
        return std::nullopt;
    }

    SessionAudioRead result;
    result.sampleRate = reader->sampleRate;
    result.bitsPerSample = (int) reader->bitsPerSample;
    result.length = frames;
    result.numberOfChannels = channels == 1 ? 2 : channels;
    result.audio.setSize (result.numberOfChannels, (int) frames);

    if (! reader->read (&result.audio, 0, (int) frames, 0, true, channels > 1))
    {
        error = "Failed to read audio data: " + path;
        return std::nullopt;
    }
    if (channels == 1)
        result.audio.copyFrom (1, 0, result.audio, 0, 0, (int) frames);
    return result;
}
