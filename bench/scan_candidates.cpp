// Candidate selection over 20,000 files holding 1,000 bundles (a full rescan,
// all formats, nothing known) against `find` listing the same tree in the same
// run. The selection walks once using the directory entry types; the target
// is at most twice find's time.
#include "autosampler/pluginknowledge/PluginScanCandidates.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
juce::File makeTree()
{
    auto root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("scan-tree");
    if (root.getChildFile ("done").exists())
        return root;
    root.deleteRecursively();
    // 50 vendor folders of 20 bundles; each bundle holds 19 files (20,000 entries in all).
    for (int v = 0; v < 50; ++v)
        for (int b = 0; b < 20; ++b)
        {
            const auto ext = (b % 2 == 0) ? ".vst3" : ".clap";
            const auto bundle = root.getChildFile ("Vendor" + juce::String (v)).getChildFile ("Plugin" + juce::String (b) + ext);
            const auto contents = bundle.getChildFile ("Contents/x86_64-linux");
            contents.createDirectory();
            for (int f = 0; f < 19; ++f)
                contents.getChildFile ("file" + juce::String (f) + ".bin").create();
        }
    root.getChildFile ("done").create();
    return root;
}

void selection (benchmark::State& state)
{
    const auto root = makeTree();
    juce::KnownPluginList instruments, effects;
    PluginStabilityStore stability (juce::File(), {});
    PluginScanCandidateInputs in;
    in.searchPathText = root.getFullPathName();
    in.instruments = &instruments;
    in.effects = &effects;
    in.stability = &stability;
    for (auto _ : state)
    {
        const auto queue = collectPluginScanCandidates (in, true);
        if (queue.size() != 1000)
            state.SkipWithError ("the tree should give 1,000 bundles");
        benchmark::DoNotOptimize (queue.size());
    }
}

void findListing (benchmark::State& state)
{
    const auto root = makeTree();
    const auto command = "find '" + root.getFullPathName().toStdString() + "' > /dev/null";
    for (auto _ : state)
        if (std::system (command.c_str()) != 0)
            state.SkipWithError ("find failed");
}
} // namespace

BENCHMARK (selection)->Unit (benchmark::kMillisecond);
BENCHMARK (findListing)->Unit (benchmark::kMillisecond);
