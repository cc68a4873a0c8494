// The playback source's render on an audio thread of its own, watched for
// allocations, while the message thread does all it does to it: audition in
// every mode, live notes with reverb, wavetable banks swapped in and out, and
// device blocks shorter and longer than prepared.
#include "PlaybackTestSupport.h"
#include "support/CountingAllocator.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace playback_test;

// The audio thread renders without pause while this thread steps through a fixed rota of engine
// calls. Only the audio thread is watched, and its count is read after the join.
TEST (PlaybackRealtimeSafety, TheRenderNeverAllocates)
{
    BRINDLEX_SKIP_WITHOUT_ALLOCATION_COUNTS();
    EngineFixture fixture;
    auto& engine = fixture.engine;
    auto& source = fixture.source;

    std::vector<SampleModel> set;
    // Even samples run at the device rate and odd ones at 44.1 kHz, so both rates are rendered.
    // Roots go from 36 to 91 in steps of 5, and samples 0, 3, 6 and 9 carry a rendered loop.
    for (int i = 0; i < 12; ++i)
    {
        auto s = makeSample (6000, i % 2 == 0 ? deviceRate : 44100.0, 2,
                             [i] (int c, int f) { return 0.5f * std::sin ((float) (f * (i + 1) + c) * 0.01f); });
        s.rootNote = 36 + i * 5;
        s.hasExistingLoop = true;
        s.loopStart = 1000;
        s.loopEnd = 5000;
        s.importRoundRobinIndex = i % 3 + 1;
        s.oneShot = i == 5;
        s.crossfadeCurve = i % 2 == 0 ? "smooth" : "late";
        if (i % 3 == 0)
            s.renderedLoop = s.audio;
        set.push_back (std::move (s));
    }
    std::atomic<float> gain { 0.7f };
    {
        // From here the source holds a pointer to the vector, so it must not grow or go away while
        // the audio thread runs.
        const std::lock_guard lock (source.mutex);
        source.liveSamples = &set;
        source.liveEnabled = true;
        source.gainSource = &gain;
    }
    std::vector<float> bank (16 * 256);
    for (size_t i = 0; i < bank.size(); ++i)
        bank[i] = std::sin ((float) i * 0.05f);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<long> allocations { 0 };
    std::thread audio ([&] {
        // Shorter and longer than the 512 frames prepared, mono and stereo.
        const int sizes[] = { 64, 512, 1000, 256, 2048, 1 };
        // Both buffers are built before watching starts, so their own allocations stay out of the
        // count.
        juce::AudioBuffer<float> stereo (2, 2048), mono (1, 2048);
        watchThisThread (true);
        const auto before = watchedAllocationCount();
        for (int b = 0; ! stop; ++b)
        {
            // With 7 and 6 sharing no factor, every size meets the mono buffer once in 42 blocks:
            // block 3 renders 256 frames in mono, block 10 renders 2048.
            auto& out = b % 7 == 3 ? mono : stereo;
            const auto frames = sizes[b % 6];
            source.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, frames));
            allocations = watchedAllocationCount() - before;
            ++blocks;
        }
        watchThisThread (false);
    });

    std::mt19937 rng (3);
    // At least 4000 steps, then more until 600 blocks are rendered. The cap makes a slow audio
    // thread fail the block count below instead of looping on.
    for (int i = 0; i < 4000 || (blocks < 600 && i < 1000000); ++i)
    {
        const auto note = (int) (rng() % 128);
        // Since i % 16 is fixed within a case, i / 16 counts the rounds and alternates the
        // arguments: case 3 loops at i = 3 and plays from the start at i = 19.
        switch (i % 16)
        {
            case 0: engine.setLivePlaySettings (i % 3, i % 2 == 0, true, 5.0f, 60.0f, 1 + i / 16 % 3); break;
            case 1: engine.noteOn (note, i % 5 == 0 ? (int) (rng() % set.size()) : -1, 1 + (int) (rng() % 127)); break;
            case 2: engine.setPreviewSample (&set[(size_t) i / 16 % set.size()]); break;
            case 3: i / 16 % 2 == 0 ? engine.playLoop() : engine.playFromStart(); break;
            case 4: engine.setEditInProgress (true); break;
            case 5: engine.setEditInProgress (false); break;
            case 6: engine.noteOff (note, i % 3 == 0); break;
            case 7: engine.setWavetable (bank.data(), 16, 256, i / 16 % 4 != 3); break;
            case 8:
            {
                // This case touches the source directly rather than through the engine, so it
                // takes the lock itself.
                const std::lock_guard lock (source.mutex);
                source.monoMonitoring = ! source.monoMonitoring;
                source.startPlaybackMode (i / 16 % 2 == 0 ? PlaybackMode::Transition : PlaybackMode::Full);
                break;
            }
            case 9: engine.noteOn (note, -1, 100); break;
            case 10: engine.stopPreview(); break;
            case 11: gain = i / 16 % 2 == 0 ? 1.0f : 1.5f; break;
            default: std::this_thread::yield(); break;
        }
    }
    stop = true;
    audio.join();

    // Zero allocations would prove little if hardly any blocks had been rendered.
    EXPECT_GE (blocks.load(), 600);
    EXPECT_EQ (allocations.load(), 0);
}

// A device block longer than prepared sounds as the same frames in prepared
// blocks do, reverb and its LFO included.
TEST (PlaybackRealtimeSafety, ALongBlockSoundsAsPreparedBlocksDo)
{
    std::vector<SampleModel> set { makeSineSample (48000, 100) };
    set[0].rootNote = 60;
    // Each call builds a new engine, so no voice or reverb state carries over. The block sizes
    // must add up to the 4096 frames compared below.
    const auto play = [&set] (const std::vector<int>& blocks) {
        EngineFixture fixture;
        {
            const std::lock_guard lock (fixture.source.mutex);
            fixture.source.liveSamples = &set;
            fixture.source.liveEnabled = true;
        }
        fixture.engine.setLivePlaySettings (livePlayStartAndLoop, false, true, 5.0f, 60.0f, 3);
        fixture.engine.noteOn (60, -1, 100);
        juce::AudioBuffer<float> out (2, 4096);
        int at = 0;
        for (const auto frames : blocks)
        {
            fixture.source.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, at, frames));
            at += frames;
        }
        return out;
    };
    const auto prepared = play ({ 512, 512, 512, 512, 512, 512, 512, 512 });
    const auto whole = play ({ 4096 });
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (whole.getSample (c, i), prepared.getSample (c, i)) << "channel " << c << " frame " << i;
    // Two silent renders would also match, so the note has to be heard.
    EXPECT_GT (whole.getMagnitude (0, 4096), 0.05f);
}
