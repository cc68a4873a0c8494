// One scan result of a bundle holding 2,000 instruments, read from its file
// and stored as the scan queue does (list entries, a stability outcome for
// each, the store written once for the result). Target: at most 0.5 s.
#include "autosampler/pluginknowledge/PluginScanner.h"
#include "autosampler/pluginknowledge/PluginScanResults.h"

#include <benchmark/benchmark.h>

namespace
{
// Builds one large result text on first use and keeps it in this folder for later runs. Each
// iteration then reads it from disk and passes it through the result reader into empty plugin
// lists and a stores folder of its own. The iteration counts only if all instruments are listed
// and the stability file exists.
juce::File work()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("scan-result");
}

// Writes the text only when the file is missing, so after changing its contents here the old file
// must be deleted to take effect. The bundle folder is created before the file.
juce::File resultFile()
{
    const auto file = work().getChildFile ("result.txt");
    if (! file.existsAsFile())
    {
        juce::String text ("status=ok\ninstrument=true\nname=Bank\nformat=VST3\nmanufacturer=Maker\npreflight=ok\n");
        for (int i = 0; i < 2000; ++i)
        {
            // Each instrument is eight lines under its own prefix, from "plugin[0].name=Patch 0"
            // on. Ids run from 1 to 2000, because juce::KnownPluginList merges descriptions that
            // share both file and ids.
            const auto prefix = "plugin[" + juce::String (i) + "].";
            text << prefix << "name=Patch " << i << "\n" << prefix << "format=VST3\n" << prefix << "manufacturer=Maker\n"
                 << prefix << "category=Instrument|Synth\n" << prefix << "version=1.0.0\n" << prefix << "uniqueId=" << (i + 1) << "\n"
                 << prefix << "numInputs=0\n" << prefix << "numOutputs=2\n";
        }
        work().getChildFile ("Bank.vst3").createDirectory();
        file.replaceWithText (text);
    }
    return file;
}

void BM_ScanResultOf2000PluginsReadAndStored (benchmark::State& state)
{
    const auto file = resultFile();
    const auto bundle = work().getChildFile ("Bank.vst3").getFullPathName();
    int round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // A new folder name per iteration means the store is written from nothing each time.
        const auto stores = work().getChildFile ("stores-" + juce::String (round++));
        state.ResumeTiming();

        // Building the stores and lists is part of the measured time.
        PluginStores pluginStores (stores, {});
        juce::KnownPluginList instruments, effects;
        PluginHostFlags flags;
        PluginScanTargets targets (instruments, effects, pluginStores, flags);
        PluginScanResultReader reader (targets);
        const auto text = readScanResultFile (file);
        reader.readSandboxScanResult (0, text.value_or (juce::String()), bundle);
        if (instruments.getNumTypes() != 2000 || ! pluginStores.stability.file().existsAsFile())
            state.SkipWithError ("the result was not stored");

        state.PauseTiming();
        stores.deleteRecursively();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (BM_ScanResultOf2000PluginsReadAndStored)->Iterations (5)->Unit (benchmark::kMillisecond)->UseRealTime();
