// Opening the FX chain popup with 300 effects in the FX list: the catalog
// rebuild (instrument twins, quarantine, format switches, name sort) and the
// four slot choosers' refills, the popup window itself left out; against
// juce::KnownPluginList::getTypes plus a name sort of the same list in the
// same run. The target is at most three times the JUCE pair's time.
#include "autosampler/panel/EffectSlots.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
constexpr int effectCount = 300;

juce::PluginDescription describe (int i, bool instrument)
{
    static const char* const words[] = { "Verb", "Echo", "Comp", "Delay", "Chorus", "Limiter", "EQ", "Drive" };
    juce::PluginDescription d;
    d.name = juce::String (words[(i * 7) % 8]) + " " + juce::String ((i * 37) % 1000);
    d.descriptiveName = d.name;
    d.manufacturerName = "Maker " + juce::String (i % 17);
    d.pluginFormatName = i % 3 == 0 ? "CLAP" : "VST3";
    d.category = instrument ? "Instrument|Synth" : "Fx|Dynamics";
    d.fileOrIdentifier = "/usr/lib/" + d.pluginFormatName.toLowerCase() + "/Maker" + juce::String (i % 17) + "/" + d.name
                         + (d.pluginFormatName == "CLAP" ? ".clap" : ".vst3");
    d.uniqueId = 1000 + i;
    d.isInstrument = instrument;
    d.numInputChannels = instrument ? 0 : 2;
    d.numOutputChannels = 2;
    return d;
}

struct Lists
{
    Lists()
    {
        for (int i = 0; i < effectCount; ++i)
            catalog.fxList.addType (describe (i, false));
        for (int i = 0; i < 200; ++i)
            instruments.addType (describe (5000 + i, true));
        for (int i = 0; i < 20; ++i)
            quarantine.add ("/usr/lib/vst3/Quarantined" + juce::String (i) + ".vst3 | held");
    }

    AutosamplerRuntime runtime;
    EffectCatalog catalog { juce::File(), {}, {} };
    juce::AudioPluginFormatManager formats;
    bool formatsRegistered = true;
    EffectSlots slots { runtime, catalog, formats, formatsRegistered };
    juce::KnownPluginList instruments;
    juce::StringArray quarantine;
};

void openFxChainPopup (benchmark::State& state)
{
    Lists lists;
    for (auto _ : state)
    {
        lists.slots.rebuildPluginCatalogs (lists.instruments, lists.quarantine);
        if (lists.slots.fxSlotChoosers[3].getNumItems() != effectCount + 1)
            state.SkipWithError ("every effect should be offered");
        benchmark::DoNotOptimize (lists.catalog.fxCatalog.size());
    }
}

// The same after the list changed (a scan's end), so every chooser is
// filled afresh: reported, not held to the target.
void openFxChainPopupAfterAChange (benchmark::State& state)
{
    Lists lists;
    const auto extra = describe (9999, false);
    bool present = false;
    for (auto _ : state)
    {
        if (present)
            lists.catalog.fxList.removeType (extra);
        else
            lists.catalog.fxList.addType (extra);
        present = ! present;
        lists.slots.rebuildPluginCatalogs (lists.instruments, lists.quarantine);
        benchmark::DoNotOptimize (lists.catalog.fxCatalog.size());
    }
}

void getTypesAndSortByName (benchmark::State& state)
{
    Lists lists;
    for (auto _ : state)
    {
        auto types = lists.catalog.fxList.getTypes();
        std::sort (types.begin(), types.end(), [] (const juce::PluginDescription& a, const juce::PluginDescription& b)
                   { return a.name.compareIgnoreCase (b.name) < 0; });
        benchmark::DoNotOptimize (types.size());
    }
}
} // namespace

BENCHMARK (openFxChainPopup)->Unit (benchmark::kMicrosecond);
BENCHMARK (openFxChainPopupAfterAChange)->Unit (benchmark::kMicrosecond);
BENCHMARK (getTypesAndSortByName)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
