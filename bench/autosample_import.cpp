// The autosample import of a full keyboard: 88 captured notes of 6 s stereo
// 44.1 kHz through the reference plan (conversion to 48 kHz, level, reference
// note, seeded loops, per-note pass) on every core, against merely decoding
// the same notes as 24-bit WAV with libsndfile on every core (target: at most
// 3x). Each import row reports `x_decode`, its median pass over the decode
// row's; the Flux row also reports `x_helix`, its median over the Helix row's.
#include "../tests/support/CapturedNotes.h"
#include "jobs/AutosampleImportJob.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <sndfile.h>
#include <sys/resource.h>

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

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// CPU time of every thread of this process: on a loaded machine the wall
// times mostly measure waiting for a CPU.
double processCpuSeconds()
{
    rusage u {};
    getrusage (RUSAGE_SELF, &u);
    const auto s = [] (const timeval& v) { return (double) v.tv_sec + (double) v.tv_usec / 1.0e6; };
    return s (u.ru_utime) + s (u.ru_stime);
}

template <typename Fn>
double timed (Fn&& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void BM_DecodeWithSndfile (benchmark::State& state)
{
    const auto& files = keyboardFiles();
    const int threads = std::max (1, (int) std::thread::hardware_concurrency());
    for (auto _ : state)
    {
        std::atomic<int> next { 0 };
        std::atomic<bool> failed { false };
        passTimes()["decode"].push_back (timed ([&]
        {
            std::vector<std::thread> workers;
            for (int t = 0; t < threads; ++t)
                workers.emplace_back ([&]
                {
                    std::vector<float> buffer;
                    for (int i = next++; i < files.size(); i = next++)
                    {
                        SF_INFO info {};
                        SNDFILE* sf = sf_open (files.getReference (i).getFullPathName().toRawUTF8(), SFM_READ, &info);
                        if (sf == nullptr)
                        {
                            failed = true;
                            continue;
                        }
                        buffer.resize ((size_t) (info.frames * info.channels));
                        if (sf_readf_float (sf, buffer.data(), info.frames) != info.frames)
                            failed = true;
                        sf_close (sf);
                    }
                });
            for (auto& w : workers)
                w.join();
        }));
        if (failed)
            state.SkipWithError ("libsndfile could not decode a file");
    }
}

void importRow (benchmark::State& state, int algorithm, const char* name)
{
    const auto& notes = capturedKeyboard();
    for (auto _ : state)
    {
        state.PauseTiming();
        AutosampleJobArguments args;
        args.samples = std::make_shared<std::vector<SampleModel>> (notes);
        args.algorithm = algorithm;
        args.helixAssistPercent = 100;
        std::atomic<bool> cancel { false };
        AutosampleProgress progress (autosampleTotalSteps (AutosamplePlan::reference, 88, algorithm), {});
        state.ResumeTiming();
        std::optional<AutosampleJobResult> result;
        const double cpuAtStart = processCpuSeconds();
        passTimes()[name].push_back (timed ([&] { result = runAutosampleImportJob (args, cancel, progress); }));
        passTimes()[std::string (name) + " cpu"].push_back (processCpuSeconds() - cpuAtStart);
        if (! result.has_value() || result->samples.size() != notes.size())
            state.SkipWithError ("the import gave no result");
    }
    // Comparable with the Find loop batch's process CPU per note (bench_loopjobs).
    state.counters["cpu_ms_per_note"] = median (passTimes()[std::string (name) + " cpu"]) * 1000.0 / (double) notes.size();
    const double decode = median (passTimes()["decode"]);
    if (decode > 0.0)
        state.counters["x_decode"] = median (passTimes()[name]) / decode;
    const double helix = median (passTimes()["helix"]);
    if (algorithm == 0 && helix > 0.0)
        state.counters["x_helix"] = median (passTimes()[name]) / helix;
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

BENCHMARK (BM_DecodeWithSndfile)->MinTime (2.0)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_AutosampleImportHelix)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_AutosampleImportFlux)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();
