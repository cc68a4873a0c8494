#pragma once

// Shared by the import fuzz targets: a private work folder holding the input
// file and a short WAV that presets may name, seeds written on request, and
// the checks every imported sample must pass (abort on failure, so libFuzzer
// reports the input).
//
// BRINDLEX_FUZZ_WORK_DIR names a folder the caller removes afterwards
// (libFuzzer may end the process without destructors); BRINDLEX_FUZZ_SEED_DIR
// makes start-up write the target's seed corpus there.

#include "model/SampleModel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace import_fuzz
{
struct WorkFolder
{
    explicit WorkFolder (const juce::String& name)
        : base ((std::getenv ("BRINDLEX_FUZZ_WORK_DIR") != nullptr ? juce::File (std::getenv ("BRINDLEX_FUZZ_WORK_DIR"))
                                                                  : juce::File::getSpecialLocation (juce::File::tempDirectory))
                    .getChildFile ("brindlex-fuzz-" + name + "-" + juce::String (juce::Time::currentTimeMillis())))
    {
        base.createDirectory();
        // 4,000 frames of 220 Hz at 44.1 kHz with a loop in its smpl chunk.
        juce::AudioBuffer<float> tone (1, 4000);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / 44100.0f));
        juce::StringPairArray metadata;
        metadata.set ("NumSampleLoops", "1");
        metadata.set ("Loop0Start", "1000");
        metadata.set ("Loop0End", "3000");
        metadata.set ("Loop0Type", "0");
        metadata.set ("MidiUnityNote", "57");
        juce::WavAudioFormat wav;
        const auto file = base.getChildFile ("tone.wav");
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, metadata, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()))
        {
            std::fprintf (stderr, "cannot write the fuzz fixture %s\n", file.getFullPathName().toRawUTF8());
            std::abort();
        }
        stream.release();
    }

    ~WorkFolder() { base.deleteRecursively(); }

    juce::File input (const juce::String& name) const { return base.getChildFile (name); }

    juce::File base;
};

// The target's work folder (one target per program), made on first use.
inline WorkFolder& work (const char* name = nullptr)
{
    static WorkFolder folder (name != nullptr ? name : "import");
    return folder;
}

// What each target's LLVMFuzzerInitialize does: the work folder, then the seeds.
inline int initialise (const char* name, void (*writeSeeds)())
{
    work (name);
    writeSeeds();
    return 0;
}

// Writes one seed when BRINDLEX_FUZZ_SEED_DIR is set.
inline void writeSeed (const juce::String& name, const void* data, size_t size)
{
    if (const char* dir = std::getenv ("BRINDLEX_FUZZ_SEED_DIR"))
    {
        const juce::File folder (dir);
        folder.createDirectory();
        folder.getChildFile (name).replaceWithData (data, size);
    }
}

inline void writeSeed (const juce::String& name, const juce::String& text)
{
    writeSeed (name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

[[noreturn]] inline void fail (const char* what, const SampleModel& s)
{
    std::fprintf (stderr, "imported sample breaks an invariant: %s (%s: %d frames, loop %lld..%lld, root %d)\n", what,
                  s.fileName.toRawUTF8(), s.audio.getNumSamples(), (long long) s.loopStart, (long long) s.loopEnd, s.rootNote);
    std::abort();
}

// What playback, the loop searches and the session writer take for granted.
inline void checkImportedSamples (const std::vector<SampleModel>& samples)
{
    for (const auto& s : samples)
    {
        const auto frames = (juce::int64) s.audio.getNumSamples();
        if (s.audio.getNumChannels() < 1 || frames < 1)
            fail ("no audio", s);
        if (s.length != frames)
            fail ("length is not the audio's", s);
        if (! (s.sampleRate > 0.0) || ! std::isfinite (s.sampleRate))
            fail ("sample rate", s);
        if (s.loopStart < 0 || s.loopEnd < 0 || s.loopStart > frames || s.loopEnd > frames)
            fail ("loop outside the audio", s);
        if (s.hasExistingLoop && s.loopStart >= s.loopEnd)
            fail ("an existing loop that is empty", s);
        if (s.rootNote < -1 || s.rootNote > 127)
            fail ("root note", s);
        if (s.autosampleVelocity != -1 && (s.autosampleVelocity < 1 || s.autosampleVelocity > 127))
            fail ("velocity", s);
        if ((s.importSf2KeyLo != -1 || s.importSf2KeyHi != -1)
            && (s.importSf2KeyLo < 0 || s.importSf2KeyHi > 127 || s.importSf2KeyLo > s.importSf2KeyHi))
            fail ("key range", s);
        if (s.crossfadeSamples < 0)
            fail ("crossfade", s);
        for (int c = 0; c < s.audio.getNumChannels(); ++c)
            for (juce::int64 i = 0; i < frames; ++i)
                if (! std::isfinite (s.audio.getSample (c, (int) i)))
                    fail ("audio that is not finite", s);
    }
}
} // namespace import_fuzz
