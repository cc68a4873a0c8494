/*
 * Synthesizes decaying two-partial tones, one per MIDI note, writes them to disk one at a time and
 * returns the files in ascending note order.
 */
#pragma once

// 88 notes (A0 to C8) of 6 s stereo 48 kHz 24-bit WAV with their root in the
// metadata, named "Keys <note>.wav": the benchmarks' full keyboard.

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

inline juce::Array<juce::File> writeKeyboardWavs (const juce::File& folder)
{
    folder.createDirectory();
    juce::Array<juce::File> list;
    // The fixed seed gives the same noise on every run.
    juce::Random random (88);
    juce::WavAudioFormat wav;
    for (int note = 21; note <= 108; ++note)
    {
        const int frames = 6 * 48000;
        juce::AudioBuffer<float> audio (2, frames);
        // Equal temperament around note 69: note 21 gives 440 * 2^-4 = 27.5 Hz.
        const double f = 440.0 * std::pow (2.0, (note - 69) / 12.0);
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / 48000.0;
            // A 10 ms linear attack avoids a click at the start; the decay leaves about 0.14 at 6
            // s.
            const double env = std::min (1.0, t / 0.01) * std::exp (-t / 3.0);
            const double v = env * (0.5 * std::sin (2 * M_PI * f * t) + 0.2 * std::sin (4 * M_PI * f * t));
            audio.setSample (0, i, (float) (v + 0.001 * (random.nextFloat() - 0.5f)));
            audio.setSample (1, i, (float) (0.9 * v));
        }

        juce::StringPairArray metadata;
        metadata.set ("MidiUnityNote", juce::String (note));
        metadata.set ("NumSampleLoops", "0");
        // Middle C counts as octave 3 here, so note 21 is named A-1 and note 108 C7.
        const auto file = folder.getChildFile ("Keys " + juce::MidiMessage::getMidiNoteName (note, true, true, 3)
                                               + ".wav");
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 24, metadata, 0));
        if (writer == nullptr)
            std::abort();
        // The writer now owns the stream; keeping it here too would delete it twice.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
        list.add (file);
    }
    return list;
}
