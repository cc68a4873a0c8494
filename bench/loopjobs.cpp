// Batch Find loop over a full keyboard: 88 notes of 6 s stereo at 48 kHz,
// searched on one thread and on the bounded pool. Arg: pool threads (0 = all
// cores). Reports wall time; the speed-up is the ratio of the two rows.
#include "jobs/LoopJobPool.h"
#include "jobs/LoopJobSteps.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace
{
const std::vector<SampleModel>& keyboard()
{
    static const std::vector<SampleModel> set = []
    {
        std::vector<SampleModel> v;
        juce::Random random (88);
        for (int note = 21; note <= 108; ++note)
        {
            SampleModel s;
            s.fileName = "note" + juce::String (note) + ".wav";
            s.sampleRate = 48000.0;
            s.numberOfChannels = 2;
            s.rootNote = note;
            s.length = 6 * 48000;
            s.audio.setSize (2, (int) s.length);
            const double f = 440.0 * std::pow (2.0, (note - 69) / 12.0);
            for (int i = 0; i < (int) s.length; ++i)
            {
                const double t = i / 48000.0;
                const double env = std::min (1.0, t / 0.01) * std::exp (-t / 3.0);
                const double v0 = env * (0.5 * std::sin (2 * M_PI * f * t) + 0.2 * std::sin (4 * M_PI * f * t));
                s.audio.setSample (0, i, (float) (v0 + 0.001 * (random.nextFloat() - 0.5f)));
                s.audio.setSample (1, i, (float) (0.9 * v0));
            }
            s.loopStart = s.length / 2;
            s.loopEnd = s.loopStart + 48000;
            s.hasExistingLoop = true;
            v.push_back (std::move (s));
        }
        return v;
    }();
    return set;
}

void batch (benchmark::State& state, int algorithm)
{
    const int threads = state.range (0) > 0 ? (int) state.range (0) : LoopJobPool::defaultThreadCount();
    const auto& set = keyboard();
    const LoopJobEditorChoice choice { false, algorithm, 100, 3 };

    for (auto _ : state)
    {
        LoopJobPool pool (threads);
        std::mutex mutex;
        std::condition_variable done;
        size_t finished = 0;
        for (size_t i = 0; i < set.size(); ++i)
        {
            // As in the editor: the copy is taken on the submitting thread,
            // windows and search run on the worker.
            auto copy = copyForLoopSearch (set[i]);
            pool.submit ([&, copy, i]
            {
                benchmark::DoNotOptimize (runFindLoopSearch (prepareFindLoopRequest (std::move (*copy), (int) i, choice)));
                std::lock_guard<std::mutex> lock (mutex);
                ++finished;
                done.notify_one();
            });
        }
        std::unique_lock<std::mutex> lock (mutex);
        done.wait (lock, [&] { return finished == set.size(); });
    }
    state.counters["threads"] = threads;
}

void batchXray (benchmark::State& state)
{
    batch (state, 1);
}
void batchHelix (benchmark::State& state)
{
    batch (state, 2);
}
} // namespace

BENCHMARK (batchXray)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK (batchHelix)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK_MAIN();
