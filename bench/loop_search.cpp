// Each loop search on stereo notes of 2, 6 and 20 seconds at 48 kHz, one thread.
// Targets on the 6 s note: X-ray <= 20 ms, Flux <= 60 ms, Helix <= 150 ms.

#include "loop/LoopEngine.h"

#include "../tests/loop/LoopTestSignals.h"

#include <benchmark/benchmark.h>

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

BENCHMARK_MAIN();
