// Export names of long base names (a preset or session may carry any text):
// each step runs once over the name, so the time grows with its length, not
// with its square. Compare the per-character time across the lengths.

#include "export/ExportFileNames.h"
#include "model/ExportNames.h"
#include "model/FileNameSanitiser.h"

#include <benchmark/benchmark.h>

namespace
{
juce::String longName (benchmark::State& state)
{
    return juce::String::repeatedString ("Pad:  ", (int) state.range (0) / 6);
}

void BM_SanitiseFileName (benchmark::State& state)
{
    const auto name = longName (state);
    for (auto _ : state)
        benchmark::DoNotOptimize (sanitiseFileName (name));
    state.SetComplexityN (state.range (0));
}
BENCHMARK (BM_SanitiseFileName)->RangeMultiplier (10)->Range (36000, 3600000)->Unit (benchmark::kMillisecond)->Complexity();

void BM_AsciiPresetName (benchmark::State& state)
{
    const auto name = longName (state);
    for (auto _ : state)
        benchmark::DoNotOptimize (asciiPresetName (name));
    state.SetComplexityN (state.range (0));
}
BENCHMARK (BM_AsciiPresetName)->RangeMultiplier (10)->Range (36000, 3600000)->Unit (benchmark::kMillisecond)->Complexity();

// The whole way from a base name to a WAV file name, in the generic style.
void BM_SampleFileName (benchmark::State& state)
{
    const auto name = longName (state);
    SampleModel s;
    s.rootNote = 60;
    for (auto _ : state)
    {
        ExportFileNamer namer ("other");
        benchmark::DoNotOptimize (namer.claimFileBase (buildExportNameForTarget (s, 0, "other", name, false, false).value_or (name)));
    }
    state.SetComplexityN (state.range (0));
}
BENCHMARK (BM_SampleFileName)->RangeMultiplier (10)->Range (36000, 3600000)->Unit (benchmark::kMillisecond)->Complexity();
} // namespace

BENCHMARK_MAIN();
