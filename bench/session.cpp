// Save and open of a session of 100 stereo samples of 6 s at 48 kHz, beside
// the zip -0 / unzip of the same WAV files as the baseline of plain archiving.
#include "session/SessionArchiveReader.h"
#include "session/SessionArchiveWriter.h"
#include "session/SessionFiles.h"

#include <benchmark/benchmark.h>

namespace
{
// Four benchmarks time one shared session: writing its archive, reading it back, and the zip and
// unzip programs handling the same files. The first call to session() builds the fixture, which
// fills the samples, writes them as an archive and unpacks it again. The two session benchmarks
// call the archive code in this process, while the zip and unzip ones start a child process
// through run(). All outputs go into the fixture's folder, which is deleted when the static
// fixture is destroyed at exit.
constexpr int sampleCount = 100;
constexpr int frames = 6 * 48000;

struct BenchSession
{
    juce::File folder;
    juce::File archive;
    juce::File wavFolder; // the same WAV files, unpacked, for the baseline
    SessionContent content;

    BenchSession()
    {
        // A name not yet taken keeps runs apart, so the recursive delete in the destructor removes
        // just this run's files.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brindlex-bench-session", {}, false);
        folder.createDirectory();
        archive = folder.getChildFile ("Bench.brindlex");

        // The fixed seed gives the same noise in each run. The samples hold 100 * 288000 * 2
        // floats, about 230 MB in memory.
        juce::Random random (42);
        content.samples.resize (sampleCount);
        for (int n = 0; n < sampleCount; ++n)
        {
            auto& s = content.samples[(size_t) n];
            s.fileName = "Note " + juce::String (n) + ".wav";
            s.sampleRate = 48000.0;
            s.numberOfChannels = 2;
            s.length = frames;
            s.audio.setSize (2, frames);
            for (int ch = 0; ch < 2; ++ch)
            {
                auto* data = s.audio.getWritePointer (ch);
                for (int i = 0; i < frames; ++i)
                    data[i] = random.nextFloat() * 1.6f - 0.8f;
            }
            // With 288000 frames the loop runs from 72000 to 287900, inside the sample.
            s.loopStart = frames / 4;
            s.loopEnd = frames - 100;
            s.hasExistingLoop = true;
        }

        juce::String error;
        writeSessionArchive (archive, content.samples, content.ui, error);
        wavFolder = folder.getChildFile ("unpacked");
        juce::ZipFile (archive).uncompressTo (wavFolder);
    }

    ~BenchSession() { folder.deleteRecursively(); }
};

BenchSession& session()
{
    // Built on first use. Each benchmark calls this before its timing loop, so the cost of setup
    // stays out of the results.
    static BenchSession s;
    return s;
}

int run (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    // Flags of 0 capture no output, so the child cannot stall on a pipe that nobody reads.
    if (! process.start (arguments, 0))
        return -1;
    process.waitForProcessToFinish (600000);
    return (int) process.getExitCode();
}

void BM_SessionSave (benchmark::State& state)
{
    auto& s = session();
    const auto target = s.folder.getChildFile ("Save.brindlex");
    for (auto _ : state)
    {
        juce::String error;
        if (! writeSessionArchive (target, s.content.samples, s.content.ui, error))
            state.SkipWithError (error.toRawUTF8());
    }
    // All four benchmarks count the size of the same archive per iteration, which keeps their
    // throughput figures comparable.
    state.SetBytesProcessed (state.iterations() * s.archive.getSize());
}

void BM_SessionOpen (benchmark::State& state)
{
    auto& s = session();
    juce::File readFolder;
    for (auto _ : state)
    {
        SessionOpenRequest request;
        request.chosen = s.archive;
        SessionOpenResult result;
        juce::String error;
        if (! readSessionArchive (request, readFolder, result, error))
            state.SkipWithError (error.toRawUTF8());
        // Keeps the compiler from treating the opened samples as unused.
        benchmark::DoNotOptimize (result.samples.data());
    }
    // Placed after the loop so that this deletion is not timed.
    deleteSessionWorkFolder (readFolder);
    state.SetBytesProcessed (state.iterations() * s.archive.getSize());
}

void BM_ZipStoreBaseline (benchmark::State& state)
{
    auto& s = session();
    const auto zipFile = s.folder.getChildFile ("baseline.zip");
    for (auto _ : state)
    {
        // zip updates an archive that already exists, so each pass has to start without one.
        zipFile.deleteFile();
        juce::StringArray command { "zip", "-0", "-q", "-j", zipFile.getFullPathName(),
                                    s.wavFolder.getChildFile ("session.json").getFullPathName() };
        // Entries are numbered from 1 with four digits, audio/sample-0001.wav to
        // audio/sample-0100.wav. As -j drops the directories, the file names alone must be unique.
        for (int n = 1; n <= sampleCount; ++n)
            command.add (s.wavFolder.getChildFile ("audio/sample-" + juce::String (n).paddedLeft ('0', 4) + ".wav").getFullPathName());
        if (run (command) != 0)
            state.SkipWithError ("zip failed");
    }
    state.SetBytesProcessed (state.iterations() * s.archive.getSize());
}

void BM_UnzipBaseline (benchmark::State& state)
{
    auto& s = session();
    const auto target = s.folder.getChildFile ("baseline-unzip");
    for (auto _ : state)
    {
        target.deleteRecursively();
        // Unpacks the fixture's archive rather than baseline.zip, so this does not depend on the
        // zip benchmark having run. -o stops unzip from prompting about existing files.
        if (run ({ "unzip", "-q", "-o", s.archive.getFullPathName(), "-d", target.getFullPathName() }) != 0)
            state.SkipWithError ("unzip failed");
    }
    state.SetBytesProcessed (state.iterations() * s.archive.getSize());
}
} // namespace

// Real time matters for the baselines, whose work happens in child processes that this process's
// CPU time would miss.
BENCHMARK (BM_SessionSave)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (BM_SessionOpen)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (BM_ZipStoreBaseline)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (BM_UnzipBaseline)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

BENCHMARK_MAIN();
