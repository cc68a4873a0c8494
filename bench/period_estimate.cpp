// The Helix search's period estimate and seam-feature collection on one
// converted note (6 s at 48 kHz): the feature collection runs one estimate per
// candidate position, about a hundred per note.
#include "../tests/support/CapturedNotes.h"
#include "loop/HelixSearch.h"
#include "loop/SeamScoring.h"

#include <benchmark/benchmark.h>

#include <map>

namespace
{
const std::vector<float>& mono (int root)
{
    // One note per root, kept for the whole process. An empty vector marks a root not made yet,
    // and map references stay valid when other roots are added.
    static std::map<int, std::vector<float>> notes;
    auto& x = notes[root];
    if (x.empty())
    {
        captured_notes::Spec spec;
        spec.root = root;
        spec.seconds = 6.0;
        spec.rate = 48000.0;
        spec.channels = 1;
        const auto note = captured_notes::make (spec);
        const auto& audio = note.audio.read();
        x.assign (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    }
    return x;
}

void BM_PeriodEstimate (benchmark::State& state)
{
    const auto& x = mono ((int) state.range (0));
    int centre = 60000;
    for (auto _ : state)
    {
        // The window is 4800 samples, 100 ms at 48 kHz.
        benchmark::DoNotOptimize (estimatePeriodByAutocorrelation (x, centre - 2400, centre + 2400, 48000.0));
        // Moves through the note so that one position doesn't decide the result: 60000, 61500 and
        // so on to 201000, then back to the start.
        centre = centre >= 200000 ? 60000 : centre + 1500;
    }
}

void BM_HelixSeamFeatures (benchmark::State& state)
{
    const auto& x = mono ((int) state.range (0));
    const int rs = 20000, re = 250000, D = re - rs;
    // With D = 230000 both upper limits apply: W is 8192 rather than 23000, step 512 rather than
    // 1352. The 69000 samples from 89000 to 158000 then span about 135 steps.
    const int W = std::min (std::max ((int) std::lround (0.1 * D), 512), 8192), step = std::min (std::max (D / 170, 16), 512);
    for (auto _ : state)
        benchmark::DoNotOptimize (collectHelixSeamFeatures (rs + D * 3 / 10, rs + D * 6 / 10, step, W, rs, re, x, 48000.0));
}
} // namespace

BENCHMARK (BM_PeriodEstimate)->Arg (33)->Arg (60)->Arg (96)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HelixSeamFeatures)->Arg (33)->Arg (60)->Arg (96)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
