// The start-up load of 2,000 instruments, 300 effects, 2,000 stability
// entries and 50 quarantine lines, against juce::XmlDocument::parse plus
// KnownPluginList::recreateFromXml of the same files. Target: at most twice.
#include "autosampler/PluginListUpkeep.h"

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
    PluginStores stores (dir, {});
    juce::KnownPluginList instruments, effects;
    for (int i = 0; i < 2300; ++i)
    {
        juce::PluginDescription d;
        d.name = "Plugin " + juce::String (i);
        d.pluginFormatName = "VST3";
        d.manufacturerName = "Maker " + juce::String (i % 40);
        d.fileOrIdentifier = dir.getChildFile ("bundles/Plugin" + juce::String (i) + ".vst3").getFullPathName();
        juce::File (d.fileOrIdentifier).createDirectory();
        d.uniqueId = i + 1;
        d.isInstrument = i < 2000;
        (i < 2000 ? instruments : effects).addType (d);
        stores.stability.pluginStabilityStates.set (d.fileOrIdentifier, "ok");
        stores.stability.pluginStabilityReasons.set (d.fileOrIdentifier, "instrument-or-non-effect");
    }
    savePluginListCache (stores.instrumentCacheFile, instruments, {});
    savePluginListCache (stores.fxCacheFile, effects, {});
    stores.stability.savePluginStabilityStore();
    for (int i = 0; i < 50; ++i)
        stores.quarantine.quarantineEntries.add ("/q/Q" + juce::String (i) + ".vst3 | chosen by user");
    stores.quarantine.savePluginQuarantineList();
    PluginHostFlags flags;
    flags.pluginScanLastIncludedInstruments = flags.pluginScanLastIncludedFx = true;
    savePluginHostFlags (stores.hostFlagsFile, flags, {});
    dir.getChildFile ("done").create();
}

void startupLoad (benchmark::State& state)
{
    prepare();
    for (auto _ : state)
    {
        PluginStores stores (folder(), {});
        juce::KnownPluginList instruments;
        EffectCatalog catalog (stores.fxCacheFile, stores.log, {});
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
