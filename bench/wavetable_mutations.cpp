// Each wavetable mutation (ids 2..16, amount 1, Blur and Sharp included) of a
// bank of 256 tables of 2048 samples, against one forward and one inverse
// juce::dsp::FFT pass over the same tables. Each iteration runs the FFT pass
// and then the mutation, so both see the same machine; `x_fft` is the
// mutation's median time over the FFT pass's median (targets: Blur and Sharp
// at most 2, every other id at most 8), `mutation_ms` and `fft_ms` the medians.

#include "wavetable/WavetableMutationNames.h"
#include "wavetable/WavetableMutations.h"

#include "../tests/wavetable/WavetableTestTables.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
constexpr int tables = 256;
constexpr int frameLength = 2048;

const TonverkWavetableBank& analysedBank()
{
    static const auto bank = wavetable_test::morphingBank (tables, frameLength);
    return bank;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The yardstick: every table through one forward and one inverse real FFT.
void fftPass (const TonverkWavetableBank& bank, juce::dsp::FFT& fft, std::vector<float>& work)
{
    for (int t = 0; t < bank.tableCount; ++t)
    {
        const float* table = bank.samples.data() + static_cast<size_t> (t) * frameLength;
        std::copy (table, table + frameLength, work.begin());
        std::fill (work.begin() + frameLength, work.end(), 0.0f);
        fft.performRealOnlyForwardTransform (work.data(), true);
        fft.performRealOnlyInverseTransform (work.data());
        benchmark::DoNotOptimize (work.data());
    }
}

void BM_Mutation (benchmark::State& state)
{
    const int id = static_cast<int> (state.range (0));
    const auto& bank = analysedBank();
    juce::dsp::FFT fft (11);
    std::vector<float> work (2 * frameLength);
    std::vector<double> mutationTimes, fftTimes;
    using clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        const auto fftStart = clock::now();
        fftPass (bank, fft, work);
        const auto mutationStart = clock::now();
        auto mutated = mutateTonverkWavetable (bank, id, 1.0f);
        const auto end = clock::now();
        benchmark::DoNotOptimize (mutated.samples.data());

        const double mutationSeconds = std::chrono::duration<double> (end - mutationStart).count();
        fftTimes.push_back (std::chrono::duration<double> (mutationStart - fftStart).count());
        mutationTimes.push_back (mutationSeconds);
        state.SetIterationTime (mutationSeconds);
    }
    state.SetLabel (wavetableMutationName (id));
    state.counters["mutation_ms"] = median (mutationTimes) * 1000.0;
    state.counters["fft_ms"] = median (fftTimes) * 1000.0;
    state.counters["x_fft"] = median (mutationTimes) / median (fftTimes);
}
} // namespace

BENCHMARK (BM_Mutation)->ArgName ("id")->DenseRange (2, 16)->Iterations (15)->UseManualTime()->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
