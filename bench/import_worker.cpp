// Import of a full keyboard: 88 notes of 6 s stereo 48 kHz 24-bit WAV, read
// with the plain audio route and looped with Helix by the import worker,
// against merely decoding the same files with libsndfile (target: at most 3x).
//
// Every row takes its thread count as its argument (1, or every core), and
// each import row reports its median wall time over the median of the two
// decode baselines with the same threads, measured earlier in the same run:
//   x_decode_reused  libsndfile into one reused buffer per thread
//   x_decode_kept    libsndfile into a buffer per file, all kept until the
//                    pass ends, as an import must hold every file's audio
// `load` is the one-minute load average when the row started: the machine
// may be shared, which stretches wall times; CPU time (summed over all threads
// of the process) is the work done; `faults` counts the page faults of a pass
// (about one per 4 KiB of fresh memory written). Use --benchmark_repetitions
// for medians of whole rows too.
//
// ImportWithHelixVsDecodeKept runs the kept-files decode and the whole import
// in turn, pass after pass, so both see the same machine; its
// `x_decode_kept` is the import's median over the decode's (target at one
// thread: at most 2).
//
// With --notes_folder=<folder> every row reads the audio files in that folder
// instead of the generated keyboard.
#include "KeyboardWavs.h"
#include "NotesFolderOption.h"
#include "SndfileDecode.h"
#include "import/ImportWorker.h"
#include "import/PlainAudioImport.h"
#include "jobs/LoopJobPool.h"
#include "platform/AudioFormats.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <thread>
#include <utility>

namespace
{
const juce::Array<juce::File>& keyboardFiles()
{
    static const juce::Array<juce::File> files = []
    {
        if (benchNotesFolder() != juce::File())
        {
            juce::AudioFormatManager formats;
            registerBasicAudioFormats (formats);
            auto found = benchNotesFolder().findChildFiles (juce::File::findFiles, false, formats.getWildcardForAllFormats());
            found.sort();
            return found;
        }
        // Inside the benchmark's private home, removed when it ends.
        const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                .getChildFile ("import-bench");
        return writeKeyboardWavs (folder);
    }();
    return files;
}

int threadsFor (const benchmark::State& state)
{
    return state.range (0) > 0 ? (int) state.range (0) : LoopJobPool::defaultThreadCount();
}

double loadAverage()
{
    const auto text = juce::File ("/proc/loadavg").loadFileAsString();
    return text.upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
}

// Wall time of each pass of each row, for the ratios of the import rows.
std::map<std::pair<std::string, int>, std::vector<double>>& passTimes()
{
    static std::map<std::pair<std::string, int>, std::vector<double>> times;
    return times;
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}


// Times each pass and counts the page faults of the process during it: on a
// virtual machine a first touch of fresh memory can cost more than decoding.
class PassTimer
{
public:
    PassTimer (const char* rowName, int threadCount) : times (passTimes()[{ rowName, threadCount }]) {}

    template <typename Pass>
    void time (Pass&& pass)
    {
        const long faultsBefore = minorPageFaults();
        const auto start = std::chrono::steady_clock::now();
        pass();
        times.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        faults += minorPageFaults() - faultsBefore;
        ++passes;
    }

    double medianSeconds() const { return median (times); }
    double faultsPerPass() const { return passes > 0 ? (double) faults / passes : 0.0; }

private:
    std::vector<double>& times;
    long faults = 0;
    int passes = 0;
};

void reportRow (benchmark::State& state, const PassTimer& timer, int threadCount, double startLoad)
{
    state.counters["threads"] = threadCount;
    state.counters["load"] = startLoad;
    state.counters["faults"] = timer.faultsPerPass();
    state.SetItemsProcessed (state.iterations() * keyboardFiles().size());
}

void reportRatios (benchmark::State& state, const PassTimer& timer, int threadCount)
{
    const double own = timer.medianSeconds();
    for (const auto& [row, counter] : { std::pair { "decode_reused", "x_decode_reused" },
                                        std::pair { "decode_kept", "x_decode_kept" } })
    {
        const auto found = passTimes().find ({ row, threadCount });
        if (found != passTimes().end() && ! found->second.empty())
            state.counters[counter] = own / median (found->second);
    }
}

void decodeRow (benchmark::State& state, const char* rowName, bool keepEveryFile)
{
    const auto& files = keyboardFiles();
    const int threadCount = threadsFor (state);
    const double startLoad = loadAverage();
    giveLargeBuffersFreshPages();
    PassTimer timer (rowName, threadCount);
    // One buffer per thread for the whole row, or one per file for each pass.
    std::vector<DecodedFile> reused ((size_t) threadCount);
    for (auto _ : state)
    {
        std::atomic<bool> failed { false };
        timer.time ([&]
                    {
                        std::vector<DecodedFile> kept ((size_t) (keepEveryFile ? files.size() : 0));
                        forEachFile (threadCount, files.size(), [&] (int i, int thread)
                                     {
                                         auto& into = keepEveryFile ? kept[(size_t) i] : reused[(size_t) thread];
                                         if (! decodeWithSndfile (files.getReference (i), into))
                                             failed = true;
                                     });
                    });
        if (failed)
        {
            state.SkipWithError ("libsndfile could not decode a file");
            return;
        }
    }
    reportRow (state, timer, threadCount, startLoad);
}

void BM_DecodeWithSndfileReusedBuffer (benchmark::State& state)
{
    decodeRow (state, "decode_reused", false);
}

void BM_DecodeWithSndfileKeepEveryFile (benchmark::State& state)
{
    decodeRow (state, "decode_kept", true);
}

// The reading stage of an import: decode, level, pair merge.
std::vector<SampleModel> readKeyboard (juce::AudioFormatManager& formats, int threadCount, ImportFailures& failures)
{
    std::vector<SampleModel> samples;
    juce::String error;
    importPlainAudioFiles (keyboardFiles(), false, formats, samples, error, failures, {}, threadCount);
    return samples;
}

ImportOutcome loopWithHelix (std::vector<SampleModel>& samples, int threadCount)
{
    ImportWorkerOptions options;
    options.mode = 1;
    options.algorithm = 2;
    options.threadCount = threadCount;
    std::atomic<bool> cancel { false };
    return runImportWorker (samples, options, cancel);
}

// What every import row shares; pass (formats, threadCount, timer) is one
// iteration and times what the row measures.
template <typename Pass>
void importRow (benchmark::State& state, const char* rowName, Pass&& pass)
{
    keyboardFiles(); // written before any pass
    const int threadCount = threadsFor (state);
    const double startLoad = loadAverage();
    giveLargeBuffersFreshPages();
    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);
    PassTimer timer (rowName, threadCount);
    for (auto _ : state)
        pass (formats, threadCount, timer);
    reportRow (state, timer, threadCount, startLoad);
    reportRatios (state, timer, threadCount);
}

// The whole import: reading stage, then the worker.
void BM_ImportWithHelix (benchmark::State& state)
{
    importRow (state, "import", [&] (juce::AudioFormatManager& formats, int threadCount, PassTimer& timer)
               {
                   ImportFailures failures;
                   ImportOutcome outcome;
                   timer.time ([&]
                               {
                                   auto samples = readKeyboard (formats, threadCount, failures);
                                   outcome = loopWithHelix (samples, threadCount);
                               });
                   if (outcome.importedCount != keyboardFiles().size() || failures.count != 0)
                       state.SkipWithError ("not every file was imported");
                   benchmark::DoNotOptimize (outcome);
               });
}

// The two stages alone, for the breakdown.
void BM_ImportReadingStage (benchmark::State& state)
{
    importRow (state, "reading", [] (juce::AudioFormatManager& formats, int threadCount, PassTimer& timer)
               {
                   ImportFailures failures;
                   std::vector<SampleModel> samples;
                   timer.time ([&] { samples = readKeyboard (formats, threadCount, failures); });
                   benchmark::DoNotOptimize (samples);
               });
}

void BM_ImportWorkerStage (benchmark::State& state)
{
    importRow (state, "worker", [&] (juce::AudioFormatManager& formats, int threadCount, PassTimer& timer)
               {
                   state.PauseTiming();
                   ImportFailures failures;
                   auto samples = readKeyboard (formats, threadCount, failures);
                   state.ResumeTiming();
                   ImportOutcome outcome;
                   timer.time ([&] { outcome = loopWithHelix (samples, threadCount); });
                   benchmark::DoNotOptimize (outcome);
               });
}

// The kept-files decode and the import, interleaved pass by pass.
void BM_ImportWithHelixVsDecodeKept (benchmark::State& state)
{
    const auto& files = keyboardFiles();
    if (files.isEmpty())
    {
        state.SkipWithError ("no audio files");
        return;
    }
    const int threadCount = threadsFor (state);
    const double startLoad = loadAverage();
    giveLargeBuffersFreshPages();
    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);
    PassTimer decodeTimer ("interleaved_decode_kept", threadCount);
    PassTimer importTimer ("interleaved_import", threadCount);
    for (auto _ : state)
    {
        bool failed = false;
        decodeTimer.time ([&] { failed = ! decodeKeepingEveryFile (files, threadCount); });
        ImportFailures failures;
        ImportOutcome outcome;
        importTimer.time ([&]
                          {
                              auto samples = readKeyboard (formats, threadCount, failures);
                              outcome = loopWithHelix (samples, threadCount);
                          });
        if (failed || outcome.importedCount != files.size() || failures.count != 0)
        {
            state.SkipWithError ("not every file was decoded and imported");
            return;
        }
    }
    reportRow (state, importTimer, threadCount, startLoad);
    state.counters["decode_kept_s"] = decodeTimer.medianSeconds();
    state.counters["import_s"] = importTimer.medianSeconds();
    state.counters["x_decode_kept"] = importTimer.medianSeconds() / decodeTimer.medianSeconds();
}

// Arg: threads (0 = every core, reported in `threads`). The baselines run
// first: the import rows take their ratios from them.
void threadCounts (benchmark::internal::Benchmark* b)
{
    // At least two seconds a row: several passes even at one thread, for a median.
    b->Arg (1)->Arg (0)->MinTime (2.0)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}
} // namespace

BENCHMARK (BM_DecodeWithSndfileReusedBuffer)->Apply (threadCounts);
BENCHMARK (BM_DecodeWithSndfileKeepEveryFile)->Apply (threadCounts);
BENCHMARK (BM_ImportWithHelix)->Apply (threadCounts);
BENCHMARK (BM_ImportReadingStage)->Apply (threadCounts);
BENCHMARK (BM_ImportWorkerStage)->Apply (threadCounts);
BENCHMARK (BM_ImportWithHelixVsDecodeKept)->Apply (threadCounts);
