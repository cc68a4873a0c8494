#include "PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace playback_test;

// Control calls from the message thread and note-offs from a MIDI-like thread
// while an audio-like thread renders: every shared member goes through the
// source mutex (run under a thread sanitizer to see it).
TEST (PlaybackConcurrency, ControlCallsWhileTheAudioThreadRenders)
{
    EngineFixture fixture;
    auto& engine = fixture.engine;
    auto& source = fixture.source;

    std::vector<SampleModel> set;
    for (int i = 0; i < 8; ++i)
    {
        auto s = makeSample (4000, deviceRate, 2, [i] (int c, int f) { return std::sin ((float) (f * (i + 1) + c) * 0.01f); });
        s.rootNote = 36 + i * 6;
        s.hasExistingLoop = true;
        s.loopStart = 1000;
        s.loopEnd = 3000;
        s.importRoundRobinIndex = i % 2 + 1;
        set.push_back (std::move (s));
    }
    {
        const std::lock_guard lock (source.mutex);
        source.liveSamples = &set;
        source.liveEnabled = true;
    }
    std::vector<float> bank (8 * 64, 0.25f);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> out (2, 256);
        while (! stop)
        {
            source.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 256));
            ++blocks;
        }
    });
    std::thread midi ([&]
    {
        std::mt19937 rng (7);
        while (! stop)
        {
            engine.noteOff ((int) (rng() % 128), rng() % 2 == 0);
            std::this_thread::yield();
        }
    });

    // At least 3,000 rounds, and on until the audio thread has rendered a good
    // number of blocks among them (bounded).
    std::mt19937 rng (42);
    for (int i = 0; i < 3000 || (blocks < 200 && i < 1000000); ++i)
    {
        const auto note = (int) (rng() % 128);
        engine.noteOn (note, i % 5 == 0 ? (int) (rng() % 8) : -1, 1 + (int) (rng() % 127));
        if (i % 7 == 0)
            engine.noteOff (note, false);
        if (i % 50 == 0)
        {
            engine.setPreviewSample (&set[(size_t) (i / 50) % set.size()]);
            engine.playLoop();
        }
        if (i % 97 == 0)
            engine.stopPreview();
        if (i % 31 == 0)
            engine.setLivePlaySettings (i % 3, i % 2 == 0, true, 5.0f, 40.0f, i % 4);
        if (i % 400 == 0)
            engine.setWavetable (bank.data(), 8, 64, (i / 400) % 2 == 0);
        if (i % 13 == 0)
            engine.setEditInProgress (i % 26 == 0);
    }

    stop = true;
    audio.join();
    midi.join();

    EXPECT_GE (blocks.load(), 200);
    const std::lock_guard lock (source.mutex);
    for (const auto& v : source.voices)
    {
        EXPECT_GE (v.envelope, 0.0f - 1.0e-3f);
        EXPECT_LE (v.envelope, 1.0f);
    }
}
