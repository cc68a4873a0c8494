// Import of a full keyboard: 88 notes of 6 s stereo 48 kHz 24-bit WAV, read
// with the plain audio route and looped with Helix by the import worker,
// against merely decoding the same files with libsndfile. The ratio of the two
// rows is the import's overhead over decoding (target: at most 3x).
#include "import/ImportWorker.h"
#include "import/PlainAudioImport.h"
#include "platform/AudioFormats.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>

namespace
{
const juce::Array<juce::File>& keyboardFiles()
{
    static const juce::Array<juce::File> files = []
    {
        // Inside the benchmark's private home, removed when it ends.
        const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                .getChildFile ("import-bench");
        folder.createDirectory();
        juce::Array<juce::File> list;
        juce::Random random (88);
        juce::WavAudioFormat wav;
        for (int note = 21; note <= 108; ++note)
        {
            const int frames = 6 * 48000;
            juce::AudioBuffer<float> audio (2, frames);
            const double f = 440.0 * std::pow (2.0, (note - 69) / 12.0);
            for (int i = 0; i < frames; ++i)
            {
                const double t = i / 48000.0;
                const double env = std::min (1.0, t / 0.01) * std::exp (-t / 3.0);
                const double v = env * (0.5 * std::sin (2 * M_PI * f * t) + 0.2 * std::sin (4 * M_PI * f * t));
                audio.setSample (0, i, (float) (v + 0.001 * (random.nextFloat() - 0.5f)));
                audio.setSample (1, i, (float) (0.9 * v));
            }

            juce::StringPairArray metadata;
            metadata.set ("MidiUnityNote", juce::String (note));
            metadata.set ("NumSampleLoops", "0");
            const auto file = folder.getChildFile ("Keys " + juce::MidiMessage::getMidiNoteName (note, true, true, 3)
                                                   + ".wav");
            std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 24, metadata, 0));
            if (writer == nullptr)
                std::abort();
            stream.release();
            writer->writeFromAudioSampleBuffer (audio, 0, frames);
            list.add (file);
        }
        return list;
    }();
    return files;
}

// Arg 0: one reused buffer; 1: every file in a buffer of its own, all kept
// until the pass ends, as an import holds them.
void BM_DecodeWithSndfile (benchmark::State& state)
{
    const auto& files = keyboardFiles();
    const bool keepAll = state.range (0) != 0;
    for (auto _ : state)
    {
        std::vector<std::vector<float>> decoded (keepAll ? (size_t) files.size() : 1);
        for (int i = 0; i < files.size(); ++i)
        {
            SF_INFO info {};
            SNDFILE* sf = sf_open (files.getReference (i).getFullPathName().toRawUTF8(), SFM_READ, &info);
            if (sf == nullptr)
            {
                state.SkipWithError ("libsndfile could not open a file");
                return;
            }
            auto& buffer = decoded[keepAll ? (size_t) i : 0];
            buffer.resize ((size_t) (info.frames * info.channels));
            benchmark::DoNotOptimize (sf_readf_float (sf, buffer.data(), info.frames));
            sf_close (sf);
        }
    }
    state.SetItemsProcessed (state.iterations() * files.size());
}

// The reading stage of an import: decode, level, pair merge.
std::vector<SampleModel> readKeyboard (juce::AudioFormatManager& formats, ImportFailures& failures)
{
    std::vector<SampleModel> samples;
    juce::String error;
    importPlainAudioFiles (keyboardFiles(), false, formats, samples, error, failures);
    return samples;
}

void BM_ImportWithHelix (benchmark::State& state)
{
    const auto& files = keyboardFiles();
    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);
    for (auto _ : state)
    {
        ImportFailures failures;
        auto samples = readKeyboard (formats, failures);

        ImportWorkerOptions options;
        options.mode = 1;
        options.algorithm = 2;
        options.threadCount = (int) state.range (0);
        std::atomic<bool> cancel { false };
        auto outcome = runImportWorker (samples, options, cancel);
        if (outcome.importedCount != files.size() || failures.count != 0)
            state.SkipWithError ("not every file was imported");
        benchmark::DoNotOptimize (outcome);
    }
    state.SetItemsProcessed (state.iterations() * files.size());
}

// The reading stage alone, for the breakdown.
void BM_ReadStageOnly (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);
    keyboardFiles();
    for (auto _ : state)
    {
        ImportFailures failures;
        benchmark::DoNotOptimize (readKeyboard (formats, failures));
    }
}
} // namespace

BENCHMARK (BM_DecodeWithSndfile)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();
// Arg: worker threads (0 = all cores, 1 = one). CPU time is summed over all
// threads of the process: the work done, whatever the machine's load.
BENCHMARK (BM_ImportWithHelix)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK (BM_ReadStageOnly)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
