// The reading stage of an SFZ import: an 88-region instrument of 6 s stereo
// 48 kHz 24-bit WAVs (the benchmarks' full keyboard) read by the SFZ route (each file decoded and levelled
// once, ahead on the bounded pool), against decoding the same files with
// libsndfile into a buffer per file, one after the other (target: at most
// 1.5x). The route row reports x_decode, its median pass over the baseline's,
// measured earlier in the same run.
#include "KeyboardWavs.h"
#include "PassTimes.h"
#include "import/SfzImportRoute.h"
#include "platform/AudioFormats.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
struct Instrument
{
    juce::File sfz;
    juce::Array<juce::File> wavs;
};

const Instrument& instrument()
{
    static const Instrument made = []
    {
        // Inside the benchmark's private home, removed when it ends.
        const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("sfz-bench");
        Instrument result;
        result.wavs = writeKeyboardWavs (folder.getChildFile ("samples"));
        juce::String text = "<group> loop_mode=one_shot\n";
        for (const auto& wav : result.wavs)
            text << "<region> sample=samples\\" << wav.getFileName() << "\n";
        result.sfz = folder.getChildFile ("Keys.sfz");
        result.sfz.replaceWithText (text);
        return result;
    }();
    return made;
}

std::vector<double>& baselinePasses()
{
    static std::vector<double> passes;
    return passes;
}

void DecodeWithLibsndfile (benchmark::State& state)
{
    const auto& files = instrument().wavs;
    for (auto _ : state)
    {
        baselinePasses().push_back (timed ([&]
        {
            std::vector<std::vector<float>> kept;
            for (const auto& file : files)
            {
                SF_INFO info {};
                SNDFILE* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
                if (handle == nullptr)
                    std::abort();
                kept.emplace_back ((size_t) (info.frames * info.channels));
                sf_readf_float (handle, kept.back().data(), info.frames);
                sf_close (handle);
            }
            benchmark::DoNotOptimize (kept.data());
        }));
    }
}

void SfzReadingStage (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);
    std::vector<double> passes;
    for (auto _ : state)
    {
        passes.push_back (timed ([&]
        {
            SfzPendingChoice pending;
            std::vector<SampleModel> collected;
            juce::String error;
            ImportFailures failures;
            importSfzFiles ({ instrument().sfz }, pending, formats, collected, error, failures);
            if (collected.size() != 88)
                std::abort();
        }));
    }
    if (const double baseline = median (baselinePasses()); baseline > 0.0)
        state.counters["x_decode"] = median (passes) / baseline;
}
} // namespace

BENCHMARK (DecodeWithLibsndfile)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (SfzReadingStage)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
