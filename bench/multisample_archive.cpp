// Writing a Bitwig .multisample of 88 notes (6 s, stereo, 48 kHz, 24 bit)
// against "zip -0" storing the same WAV files. The archive streams every
// file twice (a CRC pass, then the copy) and holds none of them in memory.

#include "export/MultisampleArchiveFile.h"
#include "export/WavWithLoopWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// At 24 bit stereo a note carries 288000 x 2 x 3 = 1,728,000 bytes of audio, so the set of 88 is
// about 152 MB.
constexpr int noteCount = 88;
constexpr int rate = 48000;
constexpr int frames = 6 * rate;

juce::File benchFolder()
{
    static const auto folder = []
    {
        // The random part of the name keeps concurrent runs out of each other's folder; being
        // static, one folder serves the whole process.
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brindlex_bench_archive_" + juce::Uuid().toString());
        f.createDirectory();
        return f;
    }();
    return folder;
}

const juce::Array<juce::File>& wavFiles()
{
    // Built on the first call and shared, so both benchmarks store the same files. Callers fetch
    // the list before their timed loop, which keeps synthesis out of the results.
    static const auto files = []
    {
        juce::Array<juce::File> written;
        const auto folder = benchFolder().getChildFile ("sources");
        folder.createDirectory();
        juce::AudioBuffer<float> audio (2, frames);
        // The fixed seed gives the same noise in every run.
        juce::Random random (88);
        juce::MemoryBlock bytes;
        for (int i = 0; i < noteCount; ++i)
        {
            // Keys 21 to 108: i = 0 gives 27.5 Hz, i = 48 is key 69 at 440 Hz.
            const double hz = 440.0 * std::pow (2.0, (21 + i - 69) / 12.0);
            for (int c = 0; c < 2; ++c)
                for (int f = 0; f < frames; ++f)
                    audio.setSample (c, f, static_cast<float> (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * f / rate + c))
                                               + 0.01f * (random.nextFloat() - 0.5f));
            const auto file = folder.getChildFile ("Grand " + juce::String (21 + i) + ".wav");
            if (writeWavWithSmplChunk (bytes, audio, rate, 24, frames / 3, frames - 4800, 21 + i, true))
                file.replaceWithData (bytes.getData(), bytes.getSize());
            written.add (file);
        }
        return written;
    }();
    return files;
}

void BM_MultisampleArchive (benchmark::State& state)
{
    const auto& files = wavFiles();
    // Parallel to files: entry i is the name for file i.
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getFileName());
    const juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<multisample name=\"Grand\">\n</multisample>\n");
    const auto output = benchFolder().getChildFile ("Grand.multisample");

    for (auto _ : state)
        if (! writeMultisampleArchive (output, xml.toRawUTF8(), xml.getNumBytesAsUTF8(), files, names, juce::Time::getCurrentTime()))
            state.SkipWithError ("the archive was not written");
    state.counters["MB"] = static_cast<double> (output.getSize()) / 1.0e6;
}
BENCHMARK (BM_MultisampleArchive)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

void BM_ZipStoreSameFiles (benchmark::State& state)
{
    if (! juce::File ("/usr/bin/zip").existsAsFile())
    {
        state.SkipWithError ("zip is not installed");
        return;
    }
    const auto& files = wavFiles();
    const auto output = benchFolder().getChildFile ("stored.zip");
    // -j drops the folders, leaving bare file names as in the other benchmark. An argument array
    // needs no quoting for the spaces in "Grand 21.wav".
    juce::StringArray arguments { "zip", "-0", "-q", "-j", output.getFullPathName() };
    for (const auto& f : files)
        arguments.add (f.getFullPathName());

    for (auto _ : state)
    {
        // zip updates an archive that already exists, so the previous one is removed, off the
        // clock, to make each iteration a full write.
        state.PauseTiming();
        output.deleteFile();
        state.ResumeTiming();
        juce::ChildProcess zip;
        // Flags of 0 capture no output, so no unread pipe can stall zip. The wait is limited to
        // 120 s and comes before the exit code, which means something only once the process has
        // ended. Process launch is part of the measured time.
        if (! zip.start (arguments, 0) || ! zip.waitForProcessToFinish (120000) || zip.getExitCode() != 0)
            state.SkipWithError ("zip failed");
    }
}
BENCHMARK (BM_ZipStoreSameFiles)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
} // namespace

// Written out instead of BENCHMARK_MAIN because the folder must outlive both benchmarks and be
// deleted after the last one.
int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchFolder().deleteRecursively();
    return 0;
}
