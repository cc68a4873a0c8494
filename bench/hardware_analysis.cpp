// The hardware measurements' analyses of 10 s of stereo input at 48 kHz
// against one juce::FloatVectorOperations::findMinAndMax pass over the same
// samples: the noise-floor profile (RMS in double precision and peak) and the
// input check's peak and onset (a note starting at the end, the slowest case)
// should each cost at most 3 times the plain pass.
#include "autosampler/panel/HardwareInput.h"
#include "autosampler/capture/NoiseFloorAnalysis.h"
#include "autosampler/capture/VelocityCalibration.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int samples = 480000;

const juce::AudioBuffer<float>& input()
{
    static const juce::AudioBuffer<float> buffer = []
    {
        juce::AudioBuffer<float> b (2, samples);
        juce::Random random (7);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples; ++i)
                b.setSample (c, i, (random.nextFloat() - 0.5f) * 0.001f);
        // The note arrives in the last 10 ms.
        for (int i = samples - 480; i < samples; ++i)
            b.setSample (0, i, 0.5f * (float)std::sin (i * 0.05));
        return b;
    }();
    return buffer;
}

void FindMinAndMaxPass (benchmark::State& state)
{
    const auto& buffer = input();
    for (auto _ : state)
        for (int c = 0; c < 2; ++c)
            benchmark::DoNotOptimize (juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (c), samples));
}
BENCHMARK (FindMinAndMaxPass)->Unit (benchmark::kMicrosecond);

void NoiseFloorProfileOf10s (benchmark::State& state)
{
    const auto& buffer = input();
    for (auto _ : state)
        benchmark::DoNotOptimize (measureNoiseFloor (buffer, samples));
}
BENCHMARK (NoiseFloorProfileOf10s)->Unit (benchmark::kMicrosecond);

void InputCheckPeakAndOnsetOf10s (benchmark::State& state)
{
    const auto& buffer = input();
    for (auto _ : state)
    {
        const float peak = bufferPeak (buffer, samples);
        benchmark::DoNotOptimize (captureOnset (buffer, peak));
    }
}
BENCHMARK (InputCheckPeakAndOnsetOf10s)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
