// Quarantining 500 of 2,000 listed plug-ins (1,500 instruments, 500 effects;
// every fourth chosen: 375 instruments and 125 effects) in one confirmation, against
// writing the final quarantine list and descriptions file once, and against
// writing those two and both plug-in caches once (every file the operation
// must leave). Passes of the three are interleaved in one process, so each
// ratio compares passes that met the same load:
//   x_list_and_descriptions  the quarantining's median over the two files'
//                            (target: at most 3)
//   x_every_left_file        the same over writing every left file once
// The operation also saves both plug-in caches, so writing every left file
// once is its floor; the lists lose the plug-ins in one pass each.
#include "PassTimes.h"
#include "autosampler/pluginknowledge/PluginQuarantineActions.h"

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

void quarantineSelected (benchmark::State& state)
{
    const auto& plugins = listed();
    PluginStores stores (folder(), {});
    juce::KnownPluginList instruments;
    EffectList effects (stores.fxCacheFile, {}, {});
    PluginQuarantineActions actions (stores, instruments, effects);

    // The baselines write the same files from lists as the quarantining leaves them.
    PluginStores baselineStores (folder(), {});
    const auto baselineDescriptions = actions.descriptionsFile;
    juce::KnownPluginList leftInstruments;
    EffectList leftEffects (baselineStores.fxCacheFile, {}, {});
    // Every fourth plug-in was chosen.
    for (const auto& d : plugins.instruments)
        if ((d.uniqueId - 1) % 4 != 0)
            leftInstruments.addType (d);
    for (const auto& d : plugins.effects)
        if ((d.uniqueId - 1) % 4 != 0)
            leftEffects.fxList.addType (d);

    std::vector<double> quarantining, listAndDescriptions, everyLeftFile;
    int pass = 0;
    for (auto _ : state)
    {
        fill (instruments, plugins.instruments);
        fill (effects.fxList, plugins.effects);
        stores.quarantine.quarantineEntries.clear();

        const auto runQuarantining = [&]
        {
            actions.descriptionsFile.deleteFile();
            quarantining.push_back (timed ([&]
            {
                if (actions.quarantineSelectedPlugins (plugins.chosen) != 500 || instruments.getNumTypes() != 1125)
                    state.SkipWithError ("the selection was not quarantined");
            }));
        };
        const auto runListAndDescriptions = [&]
        { listAndDescriptions.push_back (timed ([&] { writeFinalFiles (baselineStores, baselineDescriptions, plugins.chosen); })); };
        const auto runEveryLeftFile = [&]
        {
            everyLeftFile.push_back (timed ([&]
            {
                writeFinalFiles (baselineStores, baselineDescriptions, plugins.chosen);
                saveInstrumentPluginListCache (baselineStores.instrumentCacheFile, leftInstruments, {});
                leftEffects.saveKnownPluginListCache();
            }));
        };
        // Each kind of pass takes each place in turn, so none always follows
        // the same one.
        switch (pass++ % 3)
        {
            case 0: runQuarantining(); runListAndDescriptions(); runEveryLeftFile(); break;
            case 1: runListAndDescriptions(); runEveryLeftFile(); runQuarantining(); break;
            default: runEveryLeftFile(); runQuarantining(); runListAndDescriptions(); break;
        }
    }
    state.counters["quarantining_ms"] = median (quarantining) * 1000.0;
    state.counters["list_and_descriptions_ms"] = median (listAndDescriptions) * 1000.0;
    state.counters["every_left_file_ms"] = median (everyLeftFile) * 1000.0;
    state.counters["x_list_and_descriptions"] = median (quarantining) / median (listAndDescriptions);
    state.counters["x_every_left_file"] = median (quarantining) / median (everyLeftFile);
}
} // namespace

BENCHMARK (quarantineSelected)->Iterations (45)->Unit (benchmark::kMillisecond)->UseRealTime();
