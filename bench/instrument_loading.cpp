// Loading the VST3 test synth in-process through the instrument loader
// (create, bus layout, prepare, warm-up, publish; the settle window and the
// stores' synced writes are not part of it) against JUCE's own
// AudioPluginFormatManager::createPluginInstance plus prepareToPlay of the
// same synth at the same format. The loader should cost at most 1.5 times JUCE.
// Each iteration deletes what it loaded outside the timing.
#include "autosampler/runtime/InstrumentLoader.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockFrames = 256;

juce::PluginDescription synthDescription()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, BRINDLEX_TEST_VST3);
    for (auto* d : found)
        if (d->isInstrument)
            return *d;
    return {};
}

void BM_LoaderInProcessLoad (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("loading");
    folder.createDirectory();
    PluginHostLog log (folder.getChildFile ("diagnostics.log"), {});
    PluginStores stores (folder, log.storeLog());
    AutosamplerRuntime runtime;
    RuntimeHostClientSettings settings;
    settings.folder = folder;
    RuntimeHostClient host (settings);
    InstrumentLoader loader (runtime, host, stores, log);
    runtime.preparedSampleRate = rate;
    runtime.preparedBlockSize = blockFrames;
    const auto synth = synthDescription();
    const auto policy = makePluginLoadPolicy (synth, stores.stability, {});

    for (auto _ : state)
    {
        juce::String error;
        auto instance = loader.createPluginInstance (synth, 44100.0, 512, error);
        if (instance == nullptr || ! loader.prepareAndPublishInProcess (std::move (instance), synth, policy))
        {
            state.SkipWithError ("the synth did not load");
            break;
        }
        state.PauseTiming();
        {
            const juce::ScopedLock scoped (runtime.pluginAudioLock);
            runtime.destroyInstrumentLocked (0, 0);
        }
        state.ResumeTiming();
    }
    state.counters["warmupBlocks"] = policy.warmupBlocks;
}
BENCHMARK (BM_LoaderInProcessLoad)->Unit (benchmark::kMillisecond)->MinTime (2.0);

void BM_JuceCreateAndPrepare (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    const auto synth = synthDescription();

    for (auto _ : state)
    {
        juce::String error;
        auto instance = formats.createPluginInstance (synth, rate, blockFrames, error);
        if (instance == nullptr)
        {
            state.SkipWithError ("the synth did not load");
            break;
        }
        instance->prepareToPlay (rate, blockFrames);
        state.PauseTiming();
        instance->releaseResources();
        instance.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_JuceCreateAndPrepare)->Unit (benchmark::kMillisecond)->MinTime (2.0);

} // namespace
