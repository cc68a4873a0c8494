// The start-up load of 2,000 instruments, 300 effects, 2,000 stability
// entries and 50 quarantine lines, against juce::XmlDocument::parse plus
// KnownPluginList::recreateFromXml of the same files. Target: at most twice.
// The same load of a folder holding only a damaged quarantine list of 2 to 16
// MB of random bytes, and the plug-in chooser's quarantine index of
// its entries: time must grow in proportion to the size (the fitted "BigO"
// row stays N, the RMS small).
#include "LargePluginStores.h"
#include "autosampler/pluginknowledge/PluginKeys.h"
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
// A folder holding only a quarantine list of that many MB of random bytes.
juce::File damagedQuarantineFolder (int megabytes)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("store-startup-" + juce::String (megabytes));
    if (! dir.getChildFile ("done").exists())
    {
        dir.deleteRecursively();
        dir.createDirectory();
        juce::MemoryBlock bytes ((size_t) megabytes << 20);
        juce::Random random (megabytes);
        for (size_t i = 0; i < bytes.getSize(); ++i)
            bytes[i] = (char) random.nextInt (256);
        dir.getChildFile ("plugin-quarantine.txt").replaceWithData (bytes.getData(), bytes.getSize());
        dir.getChildFile ("done").create();
    }
    return dir;
}

void startupLoadDamagedQuarantine (benchmark::State& state)
{
    const auto dir = damagedQuarantineFolder ((int) state.range (0));
    const auto original = dir.getChildFile ("plugin-quarantine.txt");
    juce::MemoryBlock bytes;
    original.loadFileAsData (bytes);
    for (auto _ : state)
    {
        // The start rewrites a list it dropped lines from: each pass gets it back.
        state.PauseTiming();
        original.replaceWithData (bytes.getData(), bytes.getSize());
        state.ResumeTiming();
        PluginStores stores (dir, {});
        juce::KnownPluginList instruments;
        EffectList catalog (stores.fxCacheFile, stores.log, {});
        PluginHostFlags flags;
        PluginStartupState startup (stores, instruments, catalog, flags);
        loadPluginStoresAtStartup (startup);
        const QuarantineKeyIndex chooserIndex (stores.quarantine.quarantineEntries);
        benchmark::DoNotOptimize (&chooserIndex);
        if (stores.quarantine.quarantineEntries.isEmpty())
            state.SkipWithError ("the damaged list read as nothing");
    }
    state.SetComplexityN (state.range (0));
}
} // namespace

BENCHMARK (startupLoadDamagedQuarantine)->Arg (2)->Arg (4)->Arg (8)->Arg (16)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);
BENCHMARK (startupLoad)->Unit (benchmark::kMillisecond);
BENCHMARK (juceParse)->Unit (benchmark::kMillisecond);
