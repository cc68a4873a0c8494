// The start-up load of 2,000 instruments, 300 effects, 2,000 stability
// entries and 50 quarantine lines, against juce::XmlDocument::parse plus
// KnownPluginList::recreateFromXml of the same files. Target: at most twice.
#include "LargePluginStores.h"
#include "autosampler/pluginknowledge/PluginListUpkeep.h"

#include <benchmark/benchmark.h>

namespace
{
juce::File folder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("store-startup");
}

void prepare()
{
    const auto dir = folder();
    if (dir.getChildFile ("done").exists())
        return;
    dir.deleteRecursively();
    dir.createDirectory();
    writeLargePluginStores (dir);
    dir.getChildFile ("done").create();
}

void startupLoad (benchmark::State& state)
{
    prepare();
    for (auto _ : state)
    {
        PluginStores stores (folder(), {});
        juce::KnownPluginList instruments;
        EffectList catalog (stores.fxCacheFile, stores.log, {});
        PluginHostFlags flags;
        PluginStartupState startup (stores, instruments, catalog, flags);
        loadPluginStoresAtStartup (startup);
        if (instruments.getNumTypes() != 2000)
            state.SkipWithError ("the instruments did not load");
        benchmark::DoNotOptimize (instruments.getNumTypes());
    }
}

void juceParse (benchmark::State& state)
{
    prepare();
    const auto dir = folder();
    for (auto _ : state)
    {
        juce::KnownPluginList instruments, effects;
        if (auto xml = juce::XmlDocument::parse (dir.getChildFile ("plugin-cache.xml")))
            instruments.recreateFromXml (*xml);
        if (auto xml = juce::XmlDocument::parse (dir.getChildFile ("plugin-fx-cache.xml")))
            effects.recreateFromXml (*xml);
        auto stability = juce::XmlDocument::parse (dir.getChildFile ("plugin-stability.xml"));
        auto quarantine = dir.getChildFile ("plugin-quarantine.txt").loadFileAsString();
        benchmark::DoNotOptimize (stability.get());
        benchmark::DoNotOptimize (quarantine.length());
        if (instruments.getNumTypes() != 2000)
            state.SkipWithError ("the instruments did not load");
    }
}
} // namespace

BENCHMARK (startupLoad)->Unit (benchmark::kMillisecond);
BENCHMARK (juceParse)->Unit (benchmark::kMillisecond);
