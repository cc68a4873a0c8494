// One captured note (6 s stereo at 44.1 kHz) converted to 48 kHz, as the
// autosample import converts every note: the import's form against the
// straightforward one (fresh kernel, one output at a time). Both give the same
// samples.
#include "export/ExportResample.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
const juce::AudioBuffer<float>& note()
{
    static const juce::AudioBuffer<float> buffer = []
    {
        juce::AudioBuffer<float> b (2, 6 * 44100);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, (float) (0.4 * std::sin (0.0331 * i * (c + 1)) + 0.1 * std::sin (0.71 * i)));
        return b;
    }();
    return buffer;
}

void BM_ResampleDirect (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (resampledetail::resampleAudioBufferDirect (note(), 44100.0, 48000.0));
}

void BM_Resample (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (resampleAudioBuffer (note(), 44100.0, 48000.0));
}
// 88 notes on every core, as the import's preparation pass runs them.
template <typename Convert>
void keyboard (benchmark::State& state, Convert&& convert)
{
    const int threads = std::max (1, (int) std::thread::hardware_concurrency());
    for (auto _ : state)
    {
        std::atomic<int> next { 0 };
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back ([&]
            {
                for (int i = next++; i < 88; i = next++)
                    benchmark::DoNotOptimize (convert (note(), 44100.0, 48000.0));
            });
        for (auto& w : workers)
            w.join();
    }
}

void BM_ResampleKeyboardDirect (benchmark::State& state)
{
    keyboard (state, resampledetail::resampleAudioBufferDirect);
}

void BM_ResampleKeyboard (benchmark::State& state)
{
    keyboard (state, resampleAudioBuffer);
}
} // namespace

BENCHMARK (BM_ResampleKeyboardDirect)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ResampleKeyboard)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ResampleDirect)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Resample)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
