// A full SFZ export of 88 looped notes (6 s, stereo, 48 kHz) at
// 44.1 kHz / 24 bit, against sox converting the same 88 files to the same
// rate and depth, one process per file. The sox run is skipped when sox is
// not installed.

#include "export/ExportJob.h"
#include "export/WavWithLoopWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int noteCount = 88;
constexpr double sourceRate = 48000.0;
constexpr int frames = 6 * 48000;

const std::vector<SampleModel>& notes()
{
    static const auto set = []
    {
        std::vector<SampleModel> samples;
        juce::Random random (88);
        for (int i = 0; i < noteCount; ++i)
        {
            SampleModel s;
            const int note = 21 + i;
            s.fileName = "Grand " + juce::String (note) + ".wav";
            s.rootNote = note;
            s.sampleRate = sourceRate;
            s.numberOfChannels = 2;
            s.length = frames;
            s.audio.setSize (2, frames);
            const double hz = 440.0 * std::pow (2.0, (note - 69) / 12.0);
            for (int c = 0; c < 2; ++c)
                for (int f = 0; f < frames; ++f)
                    s.audio.setSample (c, f, static_cast<float> (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * f / sourceRate + c)
                                                                 * std::exp (-f / (2.0 * sourceRate)))
                                                 + 0.01f * (random.nextFloat() - 0.5f));
            s.hasExistingLoop = true;
            s.loopStart = frames / 3;
            s.loopEnd = frames - 4800;
            s.crossfadeSamples = 2400;
            samples.push_back (std::move (s));
        }
        return samples;
    }();
    return set;
}

juce::File benchFolder()
{
    static const auto folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brindlex_bench_export_" + juce::Uuid().toString());
        f.createDirectory();
        return f;
    }();
    return folder;
}

// The same notes as 48 kHz / 24-bit WAV files, the input sox reads.
const juce::Array<juce::File>& sourceFiles()
{
    static const auto files = []
    {
        juce::Array<juce::File> written;
        const auto folder = benchFolder().getChildFile ("sources");
        folder.createDirectory();
        juce::MemoryBlock bytes;
        for (const auto& s : notes())
        {
            const auto file = folder.getChildFile (s.fileName);
            if (writeWavWithSmplChunk (bytes, s.audio, static_cast<int> (sourceRate), 24, 0, 0, s.rootNote, false))
                file.replaceWithData (bytes.getData(), bytes.getSize());
            written.add (file);
        }
        return written;
    }();
    return files;
}

// Folder delivery (argument 1) or a ZIP whose WAV entries are compressed at level 9 (0).
void BM_ExportSfz (benchmark::State& state)
{
    const bool folder = state.range (0) != 0;
    const auto output = benchFolder().getChildFile (folder ? "export" : "export.zip");
    ExportJobOptions options;
    options.targetId = "other";
    options.folderMode = folder;
    options.chosenLocation = output;
    options.audioFormatId = 5; // 44.1 kHz / 24 bit
    options.tailModeId = 2;    // keep the whole note, as sox does
    options.patchNameText = "Grand";

    for (auto _ : state)
    {
        state.PauseTiming();
        output.deleteRecursively();
        output.deleteFile();
        auto copy = notes();
        state.ResumeTiming();

        const auto outcome = runMultisampleExport (std::move (copy), options);
        if (outcome.status != ExportOutcome::Status::done)
            state.SkipWithError (outcome.statusLine.toRawUTF8());
    }
    state.counters["notes"] = noteCount;
}
BENCHMARK (BM_ExportSfz)->ArgName ("folder")->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_SoxConvertSameFiles (benchmark::State& state)
{
    if (! juce::File ("/usr/bin/sox").existsAsFile())
    {
        state.SkipWithError ("sox is not installed");
        return;
    }
    const auto& inputs = sourceFiles();
    const auto output = benchFolder().getChildFile ("sox");

    for (auto _ : state)
    {
        state.PauseTiming();
        output.deleteRecursively();
        output.createDirectory();
        state.ResumeTiming();

        for (const auto& input : inputs)
        {
            juce::ChildProcess sox;
            if (! sox.start (juce::StringArray { "sox", input.getFullPathName(), "-b", "24",
                                                 output.getChildFile (input.getFileName()).getFullPathName(), "rate", "44100" }, 0)
                || ! sox.waitForProcessToFinish (60000) || sox.getExitCode() != 0)
            {
                state.SkipWithError ("sox failed");
                return;
            }
        }
    }
    state.counters["notes"] = noteCount;
}
BENCHMARK (BM_SoxConvertSameFiles)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchFolder().deleteRecursively();
    return 0;
}
