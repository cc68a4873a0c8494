// Quarantining 500 of 2,000 listed plug-ins (1,500 instruments, 500 effects;
// every fourth chosen: 375 instruments and 125 effects) in one confirmation, against
// writing the final quarantine list and descriptions file once, and against
// writing those two and both plug-in caches once (every file the operation
// must leave). Target: quarantining at most 3 times the two files' writing.
// The operation also saves both plug-in caches, so writing every left file
// once is its floor; the lists lose the plug-ins in one pass each.
#include "autosampler/PluginQuarantineActions.h"

#include <benchmark/benchmark.h>

namespace
{
juce::File folder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("quarantine-bench");
}

struct Listed
{
    juce::Array<juce::PluginDescription> instruments, effects, chosen;
};

const Listed& listed()
{
    static const Listed plugins = []
    {
        Listed l;
        const auto bundles = folder().getChildFile ("bundles");
        for (int i = 0; i < 2000; ++i)
        {
            juce::PluginDescription d;
            d.name = "Plugin " + juce::String (i);
            d.descriptiveName = d.name;
            d.pluginFormatName = i % 3 == 0 ? "CLAP" : "VST3";
            d.manufacturerName = "Maker " + juce::String (i % 40);
            d.category = "Synth";
            d.version = "1.0";
            d.fileOrIdentifier = bundles.getChildFile ("Plugin" + juce::String (i) + (i % 3 == 0 ? ".clap" : ".vst3")).getFullPathName();
            d.uniqueId = i + 1;
            d.isInstrument = i < 1500;
            d.numOutputChannels = 2;
            (d.isInstrument ? l.instruments : l.effects).add (d);
            if (i % 4 == 0)
                l.chosen.add (d);
        }
        return l;
    }();
    return plugins;
}

void fill (juce::KnownPluginList& list, const juce::Array<juce::PluginDescription>& entries)
{
    list.clear();
    for (const auto& d : entries)
        list.addType (d);
}

void quarantineSelected (benchmark::State& state)
{
    const auto& plugins = listed();
    PluginStores stores (folder(), {});
    juce::KnownPluginList instruments;
    EffectCatalog effects (stores.fxCacheFile, {}, {});
    PluginQuarantineActions actions (stores, instruments, effects);
    for (auto _ : state)
    {
        state.PauseTiming();
        fill (instruments, plugins.instruments);
        fill (effects.fxList, plugins.effects);
        stores.quarantine.quarantineEntries.clear();
        actions.descriptionsFile.deleteFile();
        state.ResumeTiming();

        if (actions.quarantineSelectedPlugins (plugins.chosen) != 500 || instruments.getNumTypes() != 1125)
            state.SkipWithError ("the selection was not quarantined");
    }
}

// The two files as the quarantining leaves them, each written once.
void writeFinalFiles (const PluginStores& stores, const juce::File& descriptionsFile, const juce::Array<juce::PluginDescription>& chosen)
{
    juce::StringArray entries;
    const auto now = juce::Time::getCurrentTime();
    for (const auto& d : chosen)
        entries.add (userQuarantineEntry (d, now));
    writeListFile (stores.quarantine.file(), entries, {});
    descriptionsFile.deleteFile();
    addQuarantinedDescriptions (descriptionsFile, chosen, {});
}

void writeListAndDescriptionsOnce (benchmark::State& state)
{
    const auto& plugins = listed();
    PluginStores stores (folder(), {});
    const auto descriptions = folder().getChildFile ("plugin-quarantine-descriptions.xml");
    for (auto _ : state)
        writeFinalFiles (stores, descriptions, plugins.chosen);
}

void writeEveryLeftFileOnce (benchmark::State& state)
{
    const auto& plugins = listed();
    PluginStores stores (folder(), {});
    const auto descriptions = folder().getChildFile ("plugin-quarantine-descriptions.xml");
    juce::KnownPluginList instruments;
    EffectCatalog effects (stores.fxCacheFile, {}, {});
    // Every fourth plug-in was chosen.
    for (const auto& d : plugins.instruments)
        if ((d.uniqueId - 1) % 4 != 0)
            instruments.addType (d);
    for (const auto& d : plugins.effects)
        if ((d.uniqueId - 1) % 4 != 0)
            effects.fxList.addType (d);
    for (auto _ : state)
    {
        writeFinalFiles (stores, descriptions, plugins.chosen);
        saveInstrumentPluginListCache (stores.instrumentCacheFile, instruments, {});
        effects.saveKnownPluginListCache();
    }
}
} // namespace

BENCHMARK (quarantineSelected)->Unit (benchmark::kMillisecond);
BENCHMARK (writeListAndDescriptionsOnce)->Unit (benchmark::kMillisecond);
BENCHMARK (writeEveryLeftFileOnce)->Unit (benchmark::kMillisecond);
