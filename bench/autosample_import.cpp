// The autosample import of a full keyboard: 88 captured notes of 6 s stereo
// 44.1 kHz through the reference plan (conversion to 48 kHz, level, reference
// note, seeded loops, per-note pass) on every core, against decoding the same
// notes as 24-bit WAV with libsndfile on every core, passes interleaved:
//   x_decode_kept    over the import benchmark's baseline: a buffer per file,
//                    all kept until the pass ends, as an import must hold
//                    every note's audio (target: at most 3)
//   x_decode_reused  over decoding into one reused buffer per thread (no
//                    fresh memory at all)
// Both the import and the kept decode write into fresh pages on every pass,
// as a first import in a fresh process does. The Flux row also reports
// `x_helix`, its median over the Helix row's. `faults` counts the page faults
// of an import pass, `load` is the one-minute load average when the row began.
#include "../tests/support/CapturedNotes.h"
#include "PassTimes.h"
#include "SndfileDecode.h"
#include "jobs/AutosampleImportJob.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace
{
const std::vector<SampleModel>& capturedKeyboard()
{
    static const std::vector<SampleModel> notes = captured_notes::run (88, 21, 1, { .seconds = 6.0, .rate = 44100.0 });
    return notes;
}

const juce::Array<juce::File>& keyboardFiles()
{
    static const juce::Array<juce::File> files = []
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("autosample-bench");
        folder.createDirectory();
        juce::Array<juce::File> list;
        juce::WavAudioFormat wav;
        for (const auto& note : capturedKeyboard())
        {
            const auto file = folder.getChildFile (note.fileName);
            std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 2, 24, {}, 0));
            if (writer == nullptr)
                std::abort();
            stream.release();
            writer->writeFromAudioSampleBuffer (note.audio.read(), 0, note.audio.getNumSamples());
            list.add (file);
        }
        return list;
    }();
    return files;
}

std::map<std::string, std::vector<double>>& passTimes()
{
    static std::map<std::string, std::vector<double>> times;
    return times;
}

double loadAverage()
{
    const auto text = juce::File ("/proc/loadavg").loadFileAsString();
    return text.upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
}

bool decodeIntoReusedBuffers (const juce::Array<juce::File>& files, int threadCount)
{
    std::atomic<bool> failed { false };
    std::vector<DecodedFile> reused ((size_t) threadCount);
    forEachFile (threadCount, files.size(), [&] (int i, int thread)
                 {
                     if (! decodeWithSndfile (files.getReference (i), reused[(size_t) thread]))
                         failed = true;
                 });
    return ! failed;
}

void importRow (benchmark::State& state, int algorithm, const char* name)
{
    const auto& notes = capturedKeyboard();
    const auto& files = keyboardFiles();
    const int threads = std::max (1, (int) std::thread::hardware_concurrency());
    const double startLoad = loadAverage();
    giveLargeBuffersFreshPages();
    auto& times = passTimes();
    long faults = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        bool decoded = decodeIntoReusedBuffers (files, threads);
        times[std::string (name) + " decode reused"].push_back (timed ([&] { decoded = decodeIntoReusedBuffers (files, threads) && decoded; }));
        times[std::string (name) + " decode kept"].push_back (timed ([&] { decoded = decodeKeepingEveryFile (files, threads) && decoded; }));
        if (! decoded)
        {
            state.SkipWithError ("libsndfile could not decode a file");
            return;
        }
        AutosampleJobArguments args;
        args.samples = std::make_shared<std::vector<SampleModel>> (notes);
        args.algorithm = algorithm;
        args.helixAssistPercent = 100;
        std::atomic<bool> cancel { false };
        AutosampleProgress progress (autosampleTotalSteps (AutosamplePlan::reference, 88, algorithm), {});
        state.ResumeTiming();
        std::optional<AutosampleJobResult> result;
        const double cpuAtStart = processCpuSeconds();
        const long faultsAtStart = minorPageFaults();
        times[name].push_back (timed ([&] { result = autosampleImportJob (args, cancel, progress); }));
        times[std::string (name) + " cpu"].push_back (processCpuSeconds() - cpuAtStart);
        faults += minorPageFaults() - faultsAtStart;
        if (! result.has_value() || result->samples.size() != notes.size())
            state.SkipWithError ("the import gave no result");
    }
    const double own = median (times[name]);
    // Comparable with the Find loop batch's process CPU per note (bench_loopjobs).
    state.counters["cpu_ms_per_note"] = median (times[std::string (name) + " cpu"]) * 1000.0 / (double) notes.size();
    state.counters["import_ms"] = own * 1000.0;
    state.counters["decode_kept_ms"] = median (times[std::string (name) + " decode kept"]) * 1000.0;
    state.counters["x_decode_kept"] = own / median (times[std::string (name) + " decode kept"]);
    state.counters["x_decode_reused"] = own / median (times[std::string (name) + " decode reused"]);
    state.counters["faults"] = (double) faults / (double) std::max<juce::int64> (state.iterations(), 1);
    state.counters["load"] = startLoad;
    const double helix = median (times["helix"]);
    if (algorithm == 0 && helix > 0.0)
        state.counters["x_helix"] = own / helix;
}

void BM_AutosampleImportHelix (benchmark::State& state)
{
    importRow (state, 2, "helix");
}

void BM_AutosampleImportFlux (benchmark::State& state)
{
    importRow (state, 0, "flux");
}
} // namespace

BENCHMARK (BM_AutosampleImportHelix)->Iterations (5)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_AutosampleImportFlux)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();
