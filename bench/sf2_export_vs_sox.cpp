// The SoundFont 2 export of a whole keyboard (88 notes of 6 s, stereo, 48 kHz,
// 24 bit) at 44.1 kHz / 24 bit, against sox converting the same 88 WAV files
// to that rate and depth, one sox process per file as a user would script it.
// Each iteration runs both in turn in this process, so load on the machine
// hits them alike; `sf2_to_sox_ratio` is the export's time over sox's
// (target: at most 2).

#include "export/ExportJob.h"
#include "export/WavWithLoopWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr int noteCount = 88;
constexpr int sourceRate = 48000;
constexpr int frames = sourceRate * 6;
constexpr int audioFormat44k24Bit = 5;

struct Keyboard
{
    ~Keyboard() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("brindlex-bench-sf2-", {}, false);
    std::vector<SampleModel> notes;
    juce::Array<juce::File> wavs;
};

// A decaying two-partial tone at the note's pitch, looped over its middle.
SampleModel makeNote (int midiNote)
{
    SampleModel s;
    s.fileName = "Piano " + juce::String (midiNote) + ".wav";
    s.rootNote = midiNote;
    s.sampleRate = sourceRate;
    s.numberOfChannels = 2;
    s.length = frames;
    s.audio.setSize (2, frames);
    const double hz = 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const double t = (double) i / sourceRate;
            const double tone = std::sin (juce::MathConstants<double>::twoPi * hz * t)
                              + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 2.0 * hz * t + c);
            s.audio.setSample (c, i, (float) (0.4 * std::exp (-0.3 * t) * tone));
        }
    s.hasExistingLoop = true;
    s.loopStart = frames / 4;
    s.loopEnd = frames / 2;
    return s;
}

const Keyboard& keyboard()
{
    static const auto made = []
    {
        auto k = std::make_unique<Keyboard>();
        k->folder.createDirectory();
        for (int i = 0; i < noteCount; ++i)
        {
            k->notes.push_back (makeNote (21 + i));
            juce::MemoryBlock bytes;
            const auto& n = k->notes.back();
            writeWavWithSmplChunk (bytes, n.audio, sourceRate, 24, n.loopStart, n.loopEnd, n.rootNote, true);
            const auto file = k->folder.getChildFile ("note" + juce::String (i) + ".wav");
            if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
            {
                k->notes.clear(); // reported by the benchmark
                break;
            }
            k->wavs.add (file);
        }
        k->folder.getChildFile ("sox").createDirectory();
        return k;
    }();
    return *made;
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// False when sox could not be run or failed on a file.
bool convertWithSox (const Keyboard& k)
{
    for (const auto& wav : k.wavs)
    {
        juce::ChildProcess sox;
        const juce::StringArray args { "sox", wav.getFullPathName(), "-b", "24",
                                       k.folder.getChildFile ("sox").getChildFile (wav.getFileName()).getFullPathName(),
                                       "rate", "44100" };
        // No pipes: nobody reads them.
        if (! sox.start (args, 0) || ! sox.waitForProcessToFinish (60000) || sox.getExitCode() != 0)
            return false;
    }
    return true;
}
} // namespace

static void BM_Sf2ExportOf88NotesAgainstSox (benchmark::State& state)
{
    const auto& k = keyboard();
    if (k.notes.size() != (size_t) noteCount)
    {
        state.SkipWithError ("the source WAV files could not be written");
        return;
    }

    ExportJobOptions options;
    options.targetId = "sf2";
    options.audioFormatId = audioFormat44k24Bit;
    options.patchNameText = "Piano";
    options.chosenLocation = k.folder.getChildFile ("Piano.sf2");

    double exportSeconds = 0.0, soxSeconds = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        const auto outcome = runMultisampleExport (copySamplesForExport (k.notes), options);
        const double exported = secondsSince (start);
        if (outcome.status != ExportOutcome::Status::done)
        {
            state.SkipWithError (outcome.statusLine.toRawUTF8());
            return;
        }

        start = std::chrono::steady_clock::now();
        if (! convertWithSox (k))
        {
            state.SkipWithError ("sox could not convert the files (is sox installed?)");
            return;
        }
        const double converted = secondsSince (start);

        state.SetIterationTime (exported);
        exportSeconds += exported;
        soxSeconds += converted;
    }

    const auto n = (double) state.iterations();
    state.counters["sf2_ms"] = 1000.0 * exportSeconds / n;
    state.counters["sox_ms"] = 1000.0 * soxSeconds / n;
    state.counters["sf2_to_sox_ratio"] = soxSeconds > 0.0 ? exportSeconds / soxSeconds : 0.0;
    state.counters["sf2_bytes"] = (double) options.chosenLocation.getSize();
}
BENCHMARK (BM_Sf2ExportOf88NotesAgainstSox)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);

BENCHMARK_MAIN();
