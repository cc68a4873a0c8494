// The reading stage of an SFZ import: an 88-region instrument of 6 s stereo
// 48 kHz 24-bit WAVs read by the SFZ route (each file decoded and levelled
// once, ahead on the bounded pool), against decoding the same files with
// libsndfile into a buffer per file, one after the other (target: at most
// 1.5x). The route row reports x_decode, its median pass over the baseline's,
// measured earlier in the same run.
#include "import/SfzImportRoute.h"
#include "platform/AudioFormats.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
        folder.getChildFile ("samples").createDirectory();
        Instrument result;
        juce::String text = "<group> loop_mode=one_shot\n";
        juce::WavAudioFormat wav;
        for (int note = 21; note <= 108; ++note)
        {
            const int frames = 6 * 48000;
            juce::AudioBuffer<float> audio (2, frames);
            const double f = 440.0 * std::pow (2.0, (note - 69) / 12.0);
            for (int i = 0; i < frames; ++i)
            {
                const double t = i / 48000.0;
                const double v = std::exp (-t / 3.0) * 0.5 * std::sin (2 * M_PI * f * t);
                audio.setSample (0, i, (float) v);
                audio.setSample (1, i, (float) (0.9 * v));
            }
            const auto file = folder.getChildFile ("samples/Keys " + juce::String (note) + ".wav");
            std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 24, {}, 0));
            if (writer == nullptr)
                std::abort();
            stream.release();
            writer->writeFromAudioSampleBuffer (audio, 0, frames);
            result.wavs.add (file);
            text << "<region> sample=samples\\Keys " << note << ".wav key=" << note << "\n";
        }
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

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

template <typename Pass>
double timed (Pass&& pass)
{
    const auto start = std::chrono::steady_clock::now();
    pass();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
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
