// Live-play render cost and how long the message thread keeps the audio
// thread waiting (a note-on; every call that takes the source's lock).
#include "LockHolds.h"
#include "playback/PlaybackEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockFrames = 512;

using Clock = std::chrono::steady_clock;

SampleModel makeLoopedSample (int frames, int root, std::mt19937& rng)
{
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    SampleModel s;
    s.sampleRate = rate;
    s.numberOfChannels = 2;
    s.length = frames;
    s.audio.setSize (2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            s.audio.setSample (c, i, noise (rng));
    s.renderedLoop = s.audio;
    s.hasExistingLoop = true;
    s.loopStart = frames / 4;
    s.loopEnd = frames - frames / 8;
    s.rootNote = root;
    return s;
}

// One 512-frame block at 48 kHz with every voice sounding, reported as the share
// of the block's real-time budget (target: at most 4 % with reverb). Arg: reverb
// level; the second arg 1 renders the voices frame by frame, the straightforward
// form the block renderer must equal, for the speed-up side by side.
void BM_LiveBlock64Voices (benchmark::State& state)
{
    const int reverbLevel = (int) state.range (0);
    std::mt19937 rng (1234);
    std::vector<SampleModel> set;
    for (int i = 0; i < PlaybackEngine::numVoices; ++i)
        set.push_back (makeLoopedSample (96000, 36 + i % 48, rng));

    PlaybackEngine engine;
    auto& source = engine.source;
    source.prepareToPlay (blockFrames, rate);
    engine.setLivePlaySettings (livePlayStartAndLoop, false, true, 8.0f, 320.0f, reverbLevel);
    {
        const std::lock_guard lock (source.mutex);
        source.liveSamples = &set;
        source.liveEnabled = true;
        source.straightforwardVoices = state.range (1) == 1;
    }
    for (int i = 0; i < PlaybackEngine::numVoices; ++i)
        engine.noteOn (40 + i, i, 100); // detuned from their roots: fractional reads

    juce::AudioBuffer<float> out (2, blockFrames);
    const juce::AudioSourceChannelInfo info (&out, 0, blockFrames);

    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        source.getNextAudioBlock (info);
        seconds += std::chrono::duration<double> (Clock::now() - start).count();
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }

    int active = 0;
    for (const auto& v : source.voices)
        active += v.active ? 1 : 0;
    if (active != PlaybackEngine::numVoices)
        state.SkipWithError ("voices ended during the run");

    const double budget = blockFrames / rate;
    state.counters["budget_pct"] = 100.0 * seconds / (double) state.iterations() / budget;
}
BENCHMARK (BM_LiveBlock64Voices)->Args ({ 2, 0 })->Args ({ 0, 0 })->Args ({ 2, 1 })->Unit (benchmark::kMicrosecond)->Repetitions (3);

// noteOn with 2,000 samples (zones, round robins) while every voice sounds, so
// each note steals. A second thread takes the source mutex as the audio thread
// does and records how long it had to wait: the longest wait is the longest
// time noteOn held the lock.
void BM_NoteOnLockHold (benchmark::State& state)
{
    std::mt19937 rng (99);
    std::vector<SampleModel> set;
    set.reserve (2000);
    for (int i = 0; i < 2000; ++i)
    {
        auto s = makeLoopedSample (2400, 10 + i % 100, rng);
        s.importRoundRobinIndex = (i / 100) % 4 + 1;
        set.push_back (std::move (s));
    }

    PlaybackEngine engine;
    auto& source = engine.source;
    source.prepareToPlay (blockFrames, rate);
    {
        const std::lock_guard lock (source.mutex);
        source.liveSamples = &set;
        source.liveEnabled = true;
    }
    for (int i = 0; i < PlaybackEngine::numVoices; ++i)
        engine.noteOn (i, -1, 100);

    std::atomic<bool> stop { false };
    std::atomic<long long> longestWaitNs { 0 };
    std::thread audio ([&]
    {
        while (! stop.load (std::memory_order_relaxed))
        {
            const auto start = Clock::now();
            source.mutex.lock();
            const auto waited = std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now() - start).count();
            source.mutex.unlock();
            if (waited > longestWaitNs.load (std::memory_order_relaxed))
                longestWaitNs.store (waited, std::memory_order_relaxed);
        }
    });

    // The locked part measured directly as well: noteOn's second section.
    std::vector<long long> lockedNs;
    lockedNs.reserve (state.max_iterations);
    int note = 0;
    for (auto _ : state)
    {
        note = (note + 37) % 128;
        engine.noteOn (note, -1, 1 + note % 127);

        const auto choice = prepareLiveNoteChoice (set, {}, note, -1, 100);
        const auto starts = prepareSampleVoiceStarts (set, choice, note, 100, livePlayStartAndLoop, rate);
        source.mutex.lock();
        const auto start = Clock::now();
        source.startSampleVoiceLocked (note, choice, 100, &starts);
        const auto end = Clock::now();
        lockedNs.push_back (std::chrono::duration_cast<std::chrono::nanoseconds> (end - start).count());
        source.mutex.unlock();
    }

    stop = true;
    audio.join();
    state.counters["longest_wait_us"] = (double) longestWaitNs.load() / 1000.0;
    // The longest single values include the scheduler preempting this thread;
    // the high percentiles show the section's own cost.
    std::sort (lockedNs.begin(), lockedNs.end());
    const auto at = [&lockedNs] (double q) { return (double) lockedNs[(size_t) (q * (double) (lockedNs.size() - 1))] / 1000.0; };
    state.counters["locked_p50_us"] = at (0.5);
    state.counters["locked_p999_us"] = at (0.999);
    state.counters["locked_max_us"] = at (1.0);
    state.counters["locked_over_50us"] = (double) std::count_if (lockedNs.begin(), lockedNs.end(), [] (long long ns) { return ns > 50000; });
}
BENCHMARK (BM_NoteOnLockHold)->Unit (benchmark::kMicrosecond)->Iterations (20000);

// The message thread's calls into the playback source, one kind after the
// other: a wavetable bank of 64 tables swapped in and out, the audition's
// sample set and started, looped, edited and stopped, the live settings, and
// notes on and off over a set of 200 samples with every voice sounding.
void BM_PlaybackSourceLockHold (benchmark::State& state)
{
    std::mt19937 rng (7);
    std::vector<SampleModel> set;
    set.reserve (200);
    for (int i = 0; i < 200; ++i)
        set.push_back (makeLoopedSample (4800, 24 + i % 80, rng));
    std::vector<float> bank (64 * 2048);
    for (size_t i = 0; i < bank.size(); ++i)
        bank[i] = std::sin ((float) i * 0.01f);

    PlaybackEngine engine;
    auto& source = engine.source;
    source.prepareToPlay (512, rate);
    {
        const std::lock_guard lock (source.mutex);
        source.liveSamples = &set;
        source.liveEnabled = true;
    }
    for (int i = 0; i < PlaybackEngine::numVoices; ++i)
        engine.noteOn (i, -1, 100);

    lock_holds::Probe probe ([&source] { return source.mutex.try_lock(); }, [&source] { source.mutex.unlock(); });
    int iteration = 0;
    for (auto _ : state)
    {
        const auto note = (iteration * 37) % 128;
        switch (iteration % 10)
        {
            case 0: probe.measured ([&] { engine.setWavetable (bank.data(), 64, 2048, true); }); break;
            case 1: probe.measured ([&] { engine.setWavetable (nullptr, 0, 0, false); }); break;
            case 2: probe.measured ([&] { engine.setPreviewSample (&set[(size_t) (iteration % 200)]); }); break;
            case 3: probe.measured ([&] { engine.playLoop(); }); break;
            case 4: probe.measured ([&] { engine.setEditInProgress (true); }); break;
            case 5: probe.measured ([&] { engine.setEditInProgress (false); }); break;
            case 6: probe.measured ([&] { engine.stopPreview(); }); break;
            case 7: probe.measured ([&] { engine.setLivePlaySettings (livePlayStartAndLoop, true, true, 5.0f, 300.0f, iteration % 3); }); break;
            case 8: probe.measured ([&] { engine.noteOn (note, -1, 1 + note % 127); }); break;
            default: probe.measured ([&] { engine.noteOff ((note + 64) % 128, false); }); break;
        }
        ++iteration;
    }
    probe.report (state);
}
BENCHMARK (BM_PlaybackSourceLockHold)->Unit (benchmark::kMicrosecond)->Iterations (50000);
} // namespace

BENCHMARK_MAIN();
