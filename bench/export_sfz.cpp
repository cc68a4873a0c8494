// A full SFZ export of a keyboard at 44.1 kHz / 24 bit, into a folder and into
// a ZIP (WAVs deflated at level 9), against sox converting the same files to
// the same rate and depth, one process per file, one file after another.
//
// The notes: by default 88 generated looped notes (6 s, stereo, 48 kHz,
// written as 24-bit WAVs for sox); with --notes_folder=<folder> the audio
// files in that folder, read as an import reads them (stored loop and root,
// levelled), and sox converts those very files.
//
// Each row runs sox and the export in turn, pass after pass, in one process,
// so both see the same machine: `x_sox` is the export's median wall time over
// sox's median (targets: folder at most 0.3, ZIP at most 0.6), `export_s` and
// `sox_s` are the medians, `export_cpu_s` the CPU time the export used on all
// its threads. The argument is the export's thread count (1: everything on
// the job's thread, as exports once ran; 0: every core).

#include "NotesFolderOption.h"
#include "export/ExportJob.h"
#include "export/WavWithLoopWriter.h"
#include "import/PlainAudioImport.h"
#include "platform/AudioFormats.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <string>

namespace
{
constexpr double sourceRate = 48000.0;
constexpr int frames = 6 * 48000;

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

std::vector<SampleModel> generatedNotes()
{
    std::vector<SampleModel> samples;
    juce::Random random (88);
    for (int note = 21; note <= 108; ++note)
    {
        SampleModel s;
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
}

struct Corpus
{
    std::vector<SampleModel> notes;
    juce::Array<juce::File> files; // what sox converts
    juce::String problem;
};

const Corpus& corpus()
{
    static const auto loaded = []
    {
        Corpus c;
        const auto folder = benchNotesFolder();
        if (folder == juce::File())
        {
            c.notes = generatedNotes();
            const auto sources = benchFolder().getChildFile ("sources");
            sources.createDirectory();
            juce::MemoryBlock bytes;
            for (const auto& s : c.notes)
            {
                const auto file = sources.getChildFile (s.fileName);
                if (! writeWavWithSmplChunk (bytes, s.audio, static_cast<int> (sourceRate), 24, 0, 0, s.rootNote, false)
                    || ! file.replaceWithData (bytes.getData(), bytes.getSize()))
                    c.problem = "could not write the generated notes";
                c.files.add (file);
            }
            return c;
        }

        juce::AudioFormatManager formats;
        registerBasicAudioFormats (formats);
        auto found = folder.findChildFiles (juce::File::findFiles, false, formats.getWildcardForAllFormats());
        found.sort();
        for (const auto& file : found)
        {
            auto loaded = loadLevelledAudioFile (file, formats);
            if (! loaded.sample.has_value())
            {
                c.problem = file.getFileName() + ": " + loaded.error;
                break;
            }
            c.notes.push_back (std::move (*loaded.sample));
            c.files.add (file);
        }
        if (c.notes.empty() && c.problem.isEmpty())
            c.problem = "no audio files in " + folder.getFullPathName();
        return c;
    }();
    return loaded;
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return static_cast<double> (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + 1e-6 * static_cast<double> (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

template <typename Pass>
double secondsOf (Pass&& pass)
{
    const auto start = std::chrono::steady_clock::now();
    pass();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// One sox run, started with posix_spawn: a fork of this large process would
// add the cost of copying its page tables to every run of the baseline.
bool runSox (const juce::File& input, const juce::File& output)
{
    const std::string in = input.getFullPathName().toStdString(), out = output.getFullPathName().toStdString();
    const char* arguments[] = { "sox", in.c_str(), "-b", "24", out.c_str(), "rate", "44100", nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp (&pid, "sox", &actions, nullptr, const_cast<char* const*> (arguments), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (started != 0)
        return false;
    int status = 0;
    while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

// sox on every file in turn; false when one run failed.
bool convertWithSox (const juce::File& output)
{
    output.deleteRecursively();
    output.createDirectory();
    for (const auto& input : corpus().files)
        if (! runSox (input, output.getChildFile (input.getFileNameWithoutExtension() + ".wav")))
            return false;
    return true;
}

void exportAgainstSox (benchmark::State& state, bool folder)
{
    if (! juce::File ("/usr/bin/sox").existsAsFile())
    {
        state.SkipWithError ("sox is not installed");
        return;
    }
    const auto& notes = corpus();
    if (notes.problem.isNotEmpty())
    {
        state.SkipWithError (notes.problem.toRawUTF8());
        return;
    }

    const auto output = benchFolder().getChildFile (folder ? "export" : "export.zip");
    const auto soxOutput = benchFolder().getChildFile ("sox");
    ExportJobOptions options;
    options.targetId = "other";
    options.folderMode = folder;
    options.chosenLocation = output;
    options.audioFormatId = 5; // 44.1 kHz / 24 bit
    options.tailModeId = 2;    // keep the whole note, as sox does
    options.patchNameText = "Grand";
    options.workerThreads = static_cast<int> (state.range (0));

    std::vector<double> soxTimes, exportTimes;
    double exportCpu = 0.0;
    for (auto _ : state)
    {
        bool soxDone = false;
        soxTimes.push_back (secondsOf ([&] { soxDone = convertWithSox (soxOutput); }));
        if (! soxDone)
        {
            state.SkipWithError ("sox failed");
            return;
        }

        output.deleteRecursively();
        output.deleteFile();
        auto copy = notes.notes;
        ExportOutcome outcome;
        const double cpuBefore = processCpuSeconds();
        const double seconds = secondsOf ([&] { outcome = runMultisampleExport (std::move (copy), options); });
        exportCpu += processCpuSeconds() - cpuBefore;
        if (outcome.status != ExportOutcome::Status::done)
        {
            state.SkipWithError (outcome.statusLine.toRawUTF8());
            return;
        }
        exportTimes.push_back (seconds);
        state.SetIterationTime (seconds);
    }
    state.counters["notes"] = static_cast<double> (notes.notes.size());
    state.counters["sox_s"] = median (soxTimes);
    state.counters["export_s"] = median (exportTimes);
    state.counters["export_cpu_s"] = exportCpu / std::max<double> (1.0, static_cast<double> (exportTimes.size()));
    state.counters["x_sox"] = median (exportTimes) / median (soxTimes);
}

void BM_SfzExportToFolderVsSox (benchmark::State& state)
{
    exportAgainstSox (state, true);
}

void BM_SfzExportToZipVsSox (benchmark::State& state)
{
    exportAgainstSox (state, false);
}

void threadCounts (benchmark::internal::Benchmark* b)
{
    b->ArgName ("threads")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);
}
} // namespace

BENCHMARK (BM_SfzExportToFolderVsSox)->Apply (threadCounts);
BENCHMARK (BM_SfzExportToZipVsSox)->Apply (threadCounts);

int main (int argc, char** argv)
{
    takeNotesFolderOption (argc, argv);
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchFolder().deleteRecursively();
    return 0;
}
