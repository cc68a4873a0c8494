// Batch Find loop over a full keyboard: 88 notes of 6 s stereo at 48 kHz,
// searched on one thread and on the bounded pool. Arg: pool threads (0 = all
// cores). Reports wall time; the speed-up is the ratio of the two rows.
#include "jobs/LoopJobPool.h"
#include "jobs/LoopJobSteps.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <map>
#include <mutex>

namespace
{
double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e3 + (double) t.tv_nsec / 1.0e6;
}

double processCpuMs()
{
    rusage u {};
    getrusage (RUSAGE_SELF, &u);
    const auto ms = [] (const timeval& v) { return (double) v.tv_sec * 1.0e3 + (double) v.tv_usec / 1.0e3; };
    return ms (u.ru_utime) + ms (u.ru_stime);
}

// Time this process's live threads were ready to run but waited for a CPU
// (Linux schedstat; 0 where it is missing).
double runQueueWaitMs()
{
    double total = 0.0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task", error))
    {
        std::ifstream in (task.path() / "schedstat");
        double running = 0.0, waiting = 0.0;
        if (in >> running >> waiting)
            total += waiting / 1.0e6;
    }
    return total;
}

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

// Mirrors the editor: a copy per note is taken on the submitting thread, at
// most four searches per thread are ahead of the next result, and results are
// written into their samples in batch order on the submitting thread.
void batch (benchmark::State& state, int algorithm)
{
    const int threads = state.range (0) > 0 ? (int) state.range (0) : LoopJobPool::defaultThreadCount();
    const auto& set = keyboard();
    const LoopJobEditorChoice choice { false, algorithm, 100, 3 };
    const size_t window = (size_t) threads * 4;

    double submittingMs = 0.0, processMs = 0.0, wallMs = 0.0, waitingMs = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto working = set;
        state.ResumeTiming();
        const double cpuAtStart = threadCpuMs();
        const double processAtStart = processCpuMs();
        const double waitingAtStart = runQueueWaitMs();
        const auto wallAtStart = std::chrono::steady_clock::now();

        LoopJobPool pool (threads);
        std::mutex mutex;
        std::condition_variable done;
        std::map<size_t, FindLoopJobResult> ready;
        size_t next = 0;
        for (size_t applied = 0; applied < working.size(); ++applied)
        {
            for (; next < working.size() && next < applied + window; ++next)
            {
                auto copy = std::make_shared<SampleModel> (working[next]);
                pool.submit ([&, copy, i = next]
                {
                    auto result = runFindLoopSearchOnCopy (*copy, (int) i, choice);
                    std::lock_guard<std::mutex> lock (mutex);
                    ready[i] = std::move (result);
                    done.notify_one();
                });
            }

            FindLoopJobResult result;
            {
                std::unique_lock<std::mutex> lock (mutex);
                done.wait (lock, [&] { return ready.count (applied) > 0; });
                result = std::move (ready[applied]);
                ready.erase (applied);
            }
            auto& s = working[applied];
            applyFindLoopResultToSample (s, result, choice);
            benchmark::DoNotOptimize (findLoopSeamlessMatchScore (s, result, algorithm == 0));
        }
        // Read while the pool's threads still exist.
        waitingMs += runQueueWaitMs() - waitingAtStart;
        submittingMs += threadCpuMs() - cpuAtStart;
        processMs += processCpuMs() - processAtStart;
        wallMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - wallAtStart).count();
    }
    state.counters["threads"] = threads;
    // Threads busy on average: well below the pool size on a loaded machine.
    state.counters["cpusBusy"] = wallMs > 0.0 ? processMs / wallMs : 0.0;
    // Threads ready to run but waiting for a CPU, on average: busy plus this
    // near the pool size means other processes held the CPUs.
    state.counters["cpusWaited"] = wallMs > 0.0 ? waitingMs / wallMs : 0.0;
    // CPU time of the submitting (message) thread per note: copies, submits, waits, applies.
    state.counters["msgMsPerNote"] = submittingMs / (double) state.iterations() / (double) set.size();
}

void batchFlux (benchmark::State& state)
{
    batch (state, 0);
}
void batchXray (benchmark::State& state)
{
    batch (state, 1);
}
void batchHelix (benchmark::State& state)
{
    batch (state, 2);
}

// What the message thread still does per note, in batch order: write the
// result (with what the worker precomputed) into the sample and score it.
// Bounds the speed-up from below.
void applyInOrder (benchmark::State& state, int algorithm)
{
    const auto& set = keyboard();
    const LoopJobEditorChoice choice { false, algorithm, 100, 3 };
    std::vector<FindLoopJobResult> results;
    for (size_t i = 0; i < set.size(); ++i)
    {
        auto copy = set[i];
        results.push_back (runFindLoopSearchOnCopy (copy, (int) i, choice));
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        auto working = set;
        state.ResumeTiming();
        for (size_t i = 0; i < working.size(); ++i)
        {
            auto& s = working[i];
            applyFindLoopResultToSample (s, results[i], choice);
            benchmark::DoNotOptimize (findLoopSeamlessMatchScore (s, results[i], algorithm == 0));
        }
    }
}

void applyXray (benchmark::State& state)
{
    applyInOrder (state, 1);
}
void applyHelix (benchmark::State& state)
{
    applyInOrder (state, 2);
}
} // namespace

BENCHMARK (applyXray)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK (applyHelix)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK (batchFlux)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK (batchXray)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK (batchHelix)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK_MAIN();
