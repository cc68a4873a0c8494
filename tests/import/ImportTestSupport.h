#pragma once

// Samples and WAV files for the import tests.

#include "model/SampleModel.h"
#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <optional>

namespace import_test
{
struct WavLoop
{
    int start = 0;
    int endInclusive = 0; // as a WAV smpl chunk stores it
};

// A WAV written by JUCE's writer (24-bit), with an optional smpl loop and root.
inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate,
                      std::optional<WavLoop> loop = std::nullopt, int rootNote = -1)
{
    file.deleteFile();
    juce::StringPairArray metadata;
    if (loop || rootNote >= 0)
    {
        metadata.set ("MidiUnityNote", juce::String (rootNote >= 0 ? rootNote : 60));
        metadata.set ("NumSampleLoops", loop ? "1" : "0");
        if (loop)
        {
            metadata.set ("Loop0Type", "0");
            metadata.set ("Loop0Start", juce::String (loop->start));
            metadata.set ("Loop0End", juce::String (loop->endInclusive));
        }
    }

    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), 24, metadata, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// A sine of `frames` frames at `amplitude` in every channel.
inline juce::AudioBuffer<float> sine (int channels, int frames, double periodFrames, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (2.0 * M_PI * i / periodFrames));
    return buffer;
}

// Silence, then sound (0.5 sine) from `onset` on.
inline juce::AudioBuffer<float> soundFrom (int onset, int frames, int channels = 1)
{
    auto buffer = sine (channels, frames, 100.0);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            if (i < onset)
                buffer.setSample (ch, i, 0.0f);
            else if (std::abs (buffer.getSample (ch, i)) < 0.01f)
                buffer.setSample (ch, i, 0.01f); // keep every frame audible
    return buffer;
}

inline SampleModel makeSample (juce::AudioBuffer<float> audio, double rate, const juce::String& path = {})
{
    SampleModel s;
    if (path.isNotEmpty())
    {
        s.audioFile = juce::File (path);
        s.fileName = s.audioFile.getFileName();
    }
    s.format = "wav";
    s.sampleRate = rate;
    s.numberOfChannels = audio.getNumChannels();
    s.length = audio.getNumSamples();
    s.audio = std::move (audio);
    return s;
}

inline SampleModel namedSample (const juce::String& fileName, int rootNote)
{
    SampleModel s;
    s.fileName = fileName;
    s.rootNote = rootNote;
    return s;
}
} // namespace import_test
