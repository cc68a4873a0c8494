// Each loop search on stereo notes of 2, 6 and 20 seconds at 48 kHz, one thread.
// Targets on the 6 s note: X-ray <= 20 ms, Flux <= 60 ms, Helix <= 150 ms.
//
// EditorFindLoop* rows take the editor's Find loop path on one thread: the note
// is written to a WAV file and imported as the editor imports it, then each
// iteration searches a copy, applies the result with the editor's default
// Helix settings (assist 100 %), scores it and renders the card's loop preview,
// as the message thread does on arrival. ms_per_audio_s is the cost per second of audio; the Scaling row
// times 6 s and 60 s notes alternately and reports their ratio of it.

#include "import/PlainAudioImport.h"
#include "jobs/LoopJobSteps.h"
#include "loop/LoopEngine.h"
#include "platform/AudioFormats.h"

#include "../tests/loop/LoopTestSignals.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

namespace
{
void runSearch (benchmark::State& state, FindLoopOptions::Algorithm algorithm)
{
    const double rate = 48000.0;
    const auto note = loop_test::makeNote (loop_test::Wave::saw, loop_test::noteFrequency (57), rate, (double) state.range (0), 2);
    FindLoopOptions options;
    options.algorithm = algorithm;
    options.rootNote = 57;
    for (auto _ : state)
    {
        LoopSearchResult result;
        LoopEngine::findLoop (result, note, options, rate);
        benchmark::DoNotOptimize (result);
    }
    state.SetLabel (juce::String (state.range (0)).toStdString() + " s stereo saw, root note set");
}

void runSearchWithoutRoot (benchmark::State& state, FindLoopOptions::Algorithm algorithm)
{
    const double rate = 48000.0;
    const auto note = loop_test::makeNote (loop_test::Wave::pad, loop_test::noteFrequency (57), rate, (double) state.range (0), 2);
    FindLoopOptions options;
    options.algorithm = algorithm;
    for (auto _ : state)
    {
        LoopSearchResult result;
        LoopEngine::findLoop (result, note, options, rate);
        benchmark::DoNotOptimize (result);
    }
    state.SetLabel (juce::String (state.range (0)).toStdString() + " s stereo pad, period estimated");
}

// The note as the editor holds it after importing it from a WAV file on disk.
const SampleModel& importedNote (loop_test::Wave wave, int seconds)
{
    static std::map<std::pair<int, int>, SampleModel> notes;
    const auto key = std::pair { (int) wave, seconds };
    if (const auto found = notes.find (key); found != notes.end())
        return found->second;

    const double rate = 48000.0;
    const auto note = loop_test::makeNote (wave, loop_test::noteFrequency (57), rate, (double) seconds, 2);
    const juce::TemporaryFile file (".wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.getFile().createOutputStream().release(), rate, 2, 24, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (note, 0, note.getNumSamples()))
            throw std::runtime_error ("cannot write the benchmark note");
    }
    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);
    std::vector<SampleModel> imported;
    juce::String error;
    ImportFailures failures;
    importPlainAudioFiles (juce::Array<juce::File> { file.getFile() }, false, formats, imported, error, failures, {}, 1);
    if (imported.size() != 1)
        throw std::runtime_error ("cannot import the benchmark note: " + error.toStdString());
    imported.front().rootNote = 57;
    return notes.emplace (key, std::move (imported.front())).first->second;
}

// One Find loop as the editor runs it: search on the worker's copy, then apply
// and score on the sample.
float editorFindLoop (const SampleModel& note)
{
    const LoopJobEditorChoice choice { false, (int) FindLoopOptions::Algorithm::Helix, 100, 3 };
    SampleModel sample = note;
    SampleModel copy = sample;
    const auto result = runFindLoopSearchOnCopy (copy, 0, choice);
    applyFindLoopResultToSample (sample, result, choice);
    const auto score = findLoopSeamlessMatchScore (sample, result, false);
    // The card's loop preview, rebuilt on arrival.
    const auto rendered = LoopEngine::renderCrossfadedLoop (sample.audio, (int) sample.loopStart, (int) sample.loopEnd, sample.crossfadeSamples,
                                                            sample.rootNote, sample.sampleRate, sample.helixMode ? "helix" : "algo1",
                                                            sample.crossfadeCurve.isEmpty() ? juce::String ("equal") : sample.crossfadeCurve,
                                                            sample.helixAssistPercent, sample.helixBlendPreset);
    benchmark::DoNotOptimize (rendered.getReadPointer (0));
    return score;
}

void runEditorFindLoop (benchmark::State& state, loop_test::Wave wave, const char* what)
{
    const int seconds = (int) state.range (0);
    const auto& note = importedNote (wave, seconds);
    double elapsed = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (editorFindLoop (note));
        elapsed += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_audio_s"] = 1000.0 * elapsed / (double) state.iterations() / seconds;
    state.SetLabel (juce::String (seconds).toStdString() + " s stereo " + what + ", editor Find loop (Helix)");
}

void EditorFindLoopHelix (benchmark::State& state) { runEditorFindLoop (state, loop_test::Wave::saw, "saw"); }
void EditorFindLoopHelixPad (benchmark::State& state) { runEditorFindLoop (state, loop_test::Wave::pad, "pad"); }

// Cost per second of audio at 60 s over that at 6 s, timed side by side.
void EditorFindLoopHelixScaling (benchmark::State& state)
{
    const auto wave = state.range (0) == 0 ? loop_test::Wave::saw : loop_test::Wave::pad;
    const auto& shortNote = importedNote (wave, 6);
    const auto& longNote = importedNote (wave, 60);
    double shortSeconds = 0.0, longSeconds = 0.0;
    for (auto _ : state)
    {
        const auto timed = [] (const SampleModel& s)
        {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize (editorFindLoop (s));
            return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        };
        shortSeconds += timed (shortNote);
        longSeconds += timed (longNote);
    }
    const double iterations = (double) state.iterations();
    state.counters["ms_6s"] = 1000.0 * shortSeconds / iterations;
    state.counters["ms_60s"] = 1000.0 * longSeconds / iterations;
    state.counters["per_second_ratio"] = (longSeconds / 60.0) / (shortSeconds / 6.0);
    state.SetLabel (state.range (0) == 0 ? "saw: 60 s vs 6 s per second of audio" : "pad: 60 s vs 6 s per second of audio");
}

void XRay (benchmark::State& state) { runSearch (state, FindLoopOptions::Algorithm::XRay); }
void Flux (benchmark::State& state) { runSearch (state, FindLoopOptions::Algorithm::Flux); }
void Helix (benchmark::State& state) { runSearch (state, FindLoopOptions::Algorithm::Helix); }
void XRayPad (benchmark::State& state) { runSearchWithoutRoot (state, FindLoopOptions::Algorithm::XRay); }
void FluxPad (benchmark::State& state) { runSearchWithoutRoot (state, FindLoopOptions::Algorithm::Flux); }
void HelixPad (benchmark::State& state) { runSearchWithoutRoot (state, FindLoopOptions::Algorithm::Helix); }
} // namespace

BENCHMARK (XRay)->Arg (2)->Arg (6)->Arg (20)->Unit (benchmark::kMillisecond);
BENCHMARK (Flux)->Arg (2)->Arg (6)->Arg (20)->Unit (benchmark::kMillisecond);
BENCHMARK (Helix)->Arg (2)->Arg (6)->Arg (20)->Unit (benchmark::kMillisecond);
BENCHMARK (XRayPad)->Arg (2)->Arg (6)->Arg (20)->Unit (benchmark::kMillisecond);
BENCHMARK (FluxPad)->Arg (2)->Arg (6)->Arg (20)->Unit (benchmark::kMillisecond);
BENCHMARK (HelixPad)->Arg (2)->Arg (6)->Arg (20)->Unit (benchmark::kMillisecond);

BENCHMARK (EditorFindLoopHelix)->Arg (6)->Arg (20)->Arg (40)->Arg (60)->Unit (benchmark::kMillisecond)->UseRealTime()->Repetitions (3);
BENCHMARK (EditorFindLoopHelixPad)->Arg (6)->Arg (20)->Arg (40)->Arg (60)->Unit (benchmark::kMillisecond)->UseRealTime()->Repetitions (3);
BENCHMARK (EditorFindLoopHelixScaling)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2)->Repetitions (3);

BENCHMARK_MAIN();
