// The pooled Tonverk WAV of 88 samples of 6 s stereo at 48 kHz, 24 bit,
// against sox concatenating the same samples from WAV files (the pool should
// take at most twice as long).

#include "export/TonverkPool.h"
#include "export/WavWithLoopWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// Two benchmarks join the same generated samples into one WAV, one through buildTonverkPool in
// this process and one through a sox command. makeItems() supplies the audio to both before their
// loops start, and their files go into the folder from benchFolder().
constexpr int sampleCount = 88;
constexpr int frames = 48000 * 6;

std::vector<TonverkPoolItem> makeItems()
{
    std::vector<TonverkPoolItem> items (sampleCount);
    // A fixed seed makes separate calls return identical audio, so both benchmarks work on the
    // same samples, with values from -0.5 up to 0.5.
    juce::Random random (3);
    for (auto& item : items)
    {
        item.audio.setSize (2, frames);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                item.audio.setSample (c, i, random.nextFloat() - 0.5f);
        item.sampleRate = 48000;
        item.bitDepth = 24;
    }
    return items;
}

juce::File benchFolder()
{
    static const auto folder = []
    {
        // The name is fixed, so both benchmarks and later runs share this folder.
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brindlex-bench-pool");
        f.createDirectory();
        return f;
    }();
    return folder;
}
} // namespace

static void BM_TonverkPool (benchmark::State& state)
{
    auto items = makeItems();
    const auto out = benchFolder().getChildFile ("pool.wav");
    for (auto _ : state)
    {
        juce::Array<juce::var> regions;
        // A non-empty return value means the pool was refused.
        if (buildTonverkPool (items, "Pad", false, false, out, regions).isNotEmpty())
            state.SkipWithError ("pool refused");
    }
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * out.getSize());
}
BENCHMARK (BM_TonverkPool)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_SoxConcatenation (benchmark::State& state)
{
    const auto items = makeItems();
    juce::String command = "sox";
    for (int i = 0; i < sampleCount; ++i)
    {
        const auto file = benchFolder().getChildFile ("item" + juce::String (i) + ".wav");
        juce::MemoryBlock bytes;
        // Rate and depth repeat those set in makeItems() and must change together with them.
        writeWavWithSmplChunk (bytes, items[(size_t) i].audio, 48000, 24, 0, 0, 60, false);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        command << " " << file.getFullPathName().quoted ('\'');
    }
    // sox concatenates its inputs in the order given, item0.wav to item87.wav, and takes the last
    // path as the output. Quoting keeps each path whole in the shell that std::system starts.
    command << " " << benchFolder().getChildFile ("sox.wav").getFullPathName().quoted ('\'');
    for (auto _ : state)
        if (std::system (command.toRawUTF8()) != 0)
            state.SkipWithError ("sox failed");
}
// sox runs as a child process, so wall-clock time is what captures its work.
BENCHMARK (BM_SoxConcatenation)->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
