/*
 * Gives the import targets a known WAV to refer to, helpers that store seeds, and one common test
 * of what an import produced. prepareImportFolder has to run before an input that names tone.wav
 * is imported; checkImportedSamples runs on the result afterwards. Problems go through the Fail
 * callback, so the caller decides whether one ends the process or fails a test.
 */
#pragma once

// Shared by the import fuzz targets (ImportInputs.h): a short WAV beside the
// input that presets may name, and the checks every imported sample must pass.

#include "model/SampleModel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <vector>

namespace import_fuzz
{
using Fail = std::function<void (const juce::String&)>;

// The folder with "tone.wav" in it: 4,000 frames of 220 Hz at 44.1 kHz with a
// loop in its smpl chunk (written once).
inline void prepareImportFolder (const juce::File& folder, const Fail& fail)
{
    const auto file = folder.getChildFile ("tone.wav");
    // Checked for each input, but the file is made only once per folder; later inputs reuse it and
    // spare the encoding.
    if (file.existsAsFile())
        return;
    folder.createDirectory();
    juce::AudioBuffer<float> tone (1, 4000);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / 44100.0f));
    juce::StringPairArray metadata;
    // The metadata goes into the WAV's smpl chunk. Note 57 is the A an octave below 440 Hz, which
    // fits the 220 Hz tone, and the loop 1000 to 3000 lies well inside the 4,000 frames.
    metadata.set ("NumSampleLoops", "1");
    metadata.set ("Loop0Start", "1000");
    metadata.set ("Loop0End", "3000");
    metadata.set ("Loop0Type", "0");
    metadata.set ("MidiUnityNote", "57");
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // createWriterFor takes over the stream only when it succeeds. Until that is known, `stream`
    // keeps ownership, so a null result still closes the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, metadata, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()))
        fail ("cannot write the fuzz fixture " + file.getFullPathName());
    // The writer now deletes the stream itself. Without the release both pointers would delete it.
    if (writer != nullptr)
        stream.release();
}

inline void writeSeed (const juce::File& seeds, const juce::String& name, const void* data, size_t size)
{
    seeds.createDirectory();
    seeds.getChildFile (name).replaceWithData (data, size);
}

// Stores the text as UTF-8; the byte count leaves out the terminating NUL, so none gets into the
// seed.
inline void writeSeed (const juce::File& seeds, const juce::String& name, const juce::String& text)
{
    writeSeed (seeds, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// What playback, the loop searches and the session writer take for granted.
inline void checkImportedSamples (const std::vector<SampleModel>& samples, const Fail& fail)
{
    // An empty list passes, since an import may refuse its input.
    for (const auto& s : samples)
    {
        // Reports the sample with its numbers but does not stop the checks. If `fail` returns, one
        // sample can be reported for several reasons.
        const auto broken = [&fail, &s] (const char* what)
        {
            fail (juce::String ("imported sample breaks an invariant: ") + what + " (" + s.fileName + ": "
                  + juce::String (s.audio.getNumSamples()) + " frames, loop " + juce::String (s.loopStart) + ".."
                  + juce::String (s.loopEnd) + ", root " + juce::String (s.rootNote) + ")");
        };
        const auto frames = (juce::int64) s.audio.getNumSamples();
        if (s.audio.getNumChannels() < 1 || frames < 1)
            broken ("no audio");
        if (s.length != frames)
            broken ("length is not the audio's");
        // The negated comparison also catches NaN, for which `> 0.0` is false; isfinite then
        // catches infinity.
        if (! (s.sampleRate > 0.0) || ! std::isfinite (s.sampleRate))
            broken ("sample rate");
        // The end may equal the frame count: with 4,000 frames a loop end of 4000 passes and 4001
        // fails.
        if (s.loopStart < 0 || s.loopEnd < 0 || s.loopStart > frames || s.loopEnd > frames)
            broken ("loop outside the audio");
        // Order matters only when a loop is claimed, so a sample without one may keep 0 and 0.
        if (s.hasExistingLoop && s.loopStart >= s.loopEnd)
            broken ("an existing loop that is empty");
        if (s.rootNote < -1 || s.rootNote > 127)
            broken ("root note");
        // -1 stands apart from the range 1 to 127, so 0 is reported.
        if (s.autosampleVelocity != -1 && (s.autosampleVelocity < 1 || s.autosampleVelocity > 127))
            broken ("velocity");
        // Both ends at -1 mean no range. A half-set pair such as -1 and 60 enters the test and
        // fails on its low end.
        if ((s.importSf2KeyLo != -1 || s.importSf2KeyHi != -1)
            && (s.importSf2KeyLo < 0 || s.importSf2KeyHi > 127 || s.importSf2KeyLo > s.importSf2KeyHi))
            broken ("key range");
        if (s.crossfadeSamples < 0)
            broken ("crossfade");
        for (int c = 0; c < s.audio.getNumChannels(); ++c)
            for (juce::int64 i = 0; i < frames; ++i)
                if (! std::isfinite (s.audio.getSample (c, (int) i)))
                {
                    broken ("audio that is not finite");
                    // Leaves the whole function, not just this sample, so damaged audio gives one
                    // report instead of one per frame.
                    return;
                }
    }
}
} // namespace import_fuzz
