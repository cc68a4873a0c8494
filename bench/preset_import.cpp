// Importing a preset of 2,000 regions over 20 source files (6 s stereo 48 kHz
// 24-bit WAVs, 100 slices of each): the SFZ route reads, resolves and slices,
// then the import worker prepares the samples up to its hand-off to the
// import's finish (One Shot, so no loop search is timed). Against libsndfile
// decoding the same 20 files once, one after the other, in the same run.
//
// PresetImportVsDecodeOnce runs the two in turn, pass after pass; the argument
// is the import's thread count (1: everything on one thread, 0: every core).
// `x_decode` is the import's median over the decode's (target: at most 1.5;
// `x_decode_cpu` the same for the CPU time of all threads, steadier on a busy
// machine),
// `peak_x_audio` the most memory the import's pass held at once (resident
// high-water mark above the pass's start) over the decoded audio's size
// (target: at most 1.2), `audio_mb` that size.
#include "KeyboardWavs.h"
#include "PassTimes.h"
#include "SndfileDecode.h"
#include "import/ImportWorker.h"
#include "import/SfzImportRoute.h"
#include "platform/AudioFormats.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace
{
constexpr int sourceCount = 20;
constexpr int slicesPerSource = 100;
constexpr int sourceFrames = 6 * 48000;

struct Preset
{
    juce::File sfz;
    juce::Array<juce::File> wavs;
};

// 100 overlapping slices of each file, 1.5 s to 4 s long, each its own key
// and velocity layer.
const Preset& preset()
{
    static const Preset made = []
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("preset-bench");
        auto keyboard = writeKeyboardWavs (folder.getChildFile ("samples"));
        Preset result;
        for (int i = 0; i < sourceCount; ++i)
            result.wavs.add (keyboard[i * 4]);
        juce::String text = "<group> loop_mode=one_shot\n";
        for (int s = 0; s < sourceCount; ++s)
            for (int k = 0; k < slicesPerSource; ++k)
            {
                const int offset = k * (sourceFrames / 2 / slicesPerSource);
                const int end = offset + 72000 + (k % 4) * 30000;
                text << "<region> sample=samples/" << result.wavs[s].getFileName() << " key=" << (21 + (s * 5 + k) % 88)
                     << " lovel=" << (1 + k % 4 * 32) << " hivel=" << (32 + k % 4 * 32) << " offset=" << offset
                     << " end=" << end << "\n";
            }
        result.sfz = folder.getChildFile ("Sliced.sfz");
        if (! result.sfz.replaceWithText (text, false, false, "\n"))
            std::abort();
        return result;
    }();
    return made;
}

juce::int64 statusKilobytes (const char* key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (key, 0) == 0)
            return std::stoll (line.substr (std::string (key).size()));
    return 0;
}

// Starts a new resident high-water mark; false where the kernel does not allow it.
bool resetPeakResident()
{
    std::ofstream clear ("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return (bool) clear;
}

bool importPreset (int threads)
{
    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);
    SfzPendingChoice pending;
    std::vector<SampleModel> collected;
    juce::String error;
    ImportFailures failures;
    importSfzFiles ({ preset().sfz }, pending, formats, collected, error, failures, threads);
    if (collected.size() != (size_t) (sourceCount * slicesPerSource))
        return false;

    ImportWorkerOptions options;
    options.mode = 2; // One Shot: no loop search
    options.threadCount = threads;
    const std::atomic<bool> cancel { false };
    const auto outcome = runImportWorker (collected, options, cancel);
    return outcome.importedCount == sourceCount * slicesPerSource;
}

void PresetImportVsDecodeOnce (benchmark::State& state)
{
    giveLargeBuffersFreshPages();
    const auto threads = (int) state.range (0);
    const auto& files = preset().wavs;
    const double audioBytes = (double) sourceCount * sourceFrames * 2 * sizeof (float);

    std::vector<double> decodePasses, importPasses, decodeCpu, importCpu, peaks;
    bool ok = true;
    for (auto _ : state)
    {
        auto cpu = processCpuSeconds();
        decodePasses.push_back (1000.0 * timed ([&] { ok = decodeKeepingEveryFile (files, 1) && ok; }));
        decodeCpu.push_back (processCpuSeconds() - cpu);

        const bool peakKnown = resetPeakResident();
        const auto before = statusKilobytes ("VmRSS:");
        cpu = processCpuSeconds();
        importPasses.push_back (1000.0 * timed ([&] { ok = importPreset (threads) && ok; }));
        importCpu.push_back (processCpuSeconds() - cpu);
        if (peakKnown)
            peaks.push_back ((double) (statusKilobytes ("VmHWM:") - before) * 1024.0 / audioBytes);
        if (! ok)
        {
            state.SkipWithError ("a pass could not read its files");
            return;
        }
    }
    state.counters["decode_ms"] = median (decodePasses);
    state.counters["import_ms"] = median (importPasses);
    state.counters["audio_mb"] = audioBytes / (1 << 20);
    if (const double base = median (decodePasses); base > 0.0)
        state.counters["x_decode"] = median (importPasses) / base;
    if (const double base = median (decodeCpu); base > 0.0)
        state.counters["x_decode_cpu"] = median (importCpu) / base;
    if (! peaks.empty())
        state.counters["peak_x_audio"] = *std::max_element (peaks.begin(), peaks.end());
}
} // namespace

BENCHMARK (PresetImportVsDecodeOnce)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
