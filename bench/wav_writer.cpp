// One exported sample: 6 s of stereo audio at 44.1 kHz into WAV bytes with
// their loop chunk, at both export depths.

#include "export/WavWithLoopWriter.h"

#include <benchmark/benchmark.h>

static void BM_WriteWavWithSmplChunk (benchmark::State& state)
{
    const int bits = static_cast<int> (state.range (0));
    const int frames = 44100 * 6;

    juce::AudioBuffer<float> buffer (2, frames);
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

    juce::MemoryBlock out;
    for (auto _ : state)
    {
        writeWavWithSmplChunk (out, buffer, 44100, bits, 1000, frames - 32, 60, true);
        benchmark::DoNotOptimize (out.getData());
    }
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (out.getSize()));
}
BENCHMARK (BM_WriteWavWithSmplChunk)->Arg (16)->Arg (24)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
