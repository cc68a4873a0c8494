// 100 bundles whose scan child answers after 200 ms: the scanner driven by a
// juce::Timer at the panel's 33 ms against the same children spawned back to
// back by a plain loop. The scanner's cost is the tick that notices an ended
// child; the next child starts in that same tick.
#include "autosampler/pluginknowledge/PluginScanner.h"
#include "platform/SpawnedProcess.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <thread>

namespace
{
// Both benchmarks write the same scripted bundles into an emptied folder and have the fake scan
// program answer for each. The plain loop starts a child, polls it to its end, then reads and
// removes its result. The scanner instead advances only when TickTimer calls it from the message
// loop, and its run counts only if every bundle reached the instrument list.
constexpr int bundles = 100;

// A bundle here is a text file of commands for the fake scan program. Each gets its own name and
// id (Bundle0 is "Synth 0" with id 1), as scannerOnTheTimer expects one list entry per bundle.
juce::Array<juce::File> makeBundles (const juce::File& folder)
{
    juce::Array<juce::File> queue;
    for (int i = 0; i < bundles; ++i)
    {
        const auto bundle = folder.getChildFile ("Bundle" + juce::String (i) + ".vst3");
        bundle.replaceWithText ("sleep 200\nwrite status=ok\nwrite instrument=true\nwrite name=Synth " + juce::String (i)
                                + "\nwrite format=VST3\nwrite uniqueId=" + juce::String (i + 1) + "\nwrite numOutputs=2\n");
        queue.add (bundle);
    }
    return queue;
}

// Deletes whatever the home directory holds under this name, so pass only names whose contents may
// be lost.
juce::File freshFolder (const char* name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

void childrenBackToBack (benchmark::State& state)
{
    const auto folder = freshFolder ("scan-loop");
    const auto queue = makeBundles (folder);
    for (auto _ : state)
    {
        for (const auto& bundle : queue)
        {
            const auto result = folder.getChildFile ("result.txt");
            SpawnedProcess child;
            child.start ({ BRINDLEX_FAKE_PLUGIN_SCAN, "--scan-plugin", bundle.getFullPathName(), "--scan-output",
                           result.getFullPathName() });
            // Polling every millisecond adds about 1 ms at most to a child. With 200 ms of sleep
            // in each, a pass over 100 bundles takes at least 20 s.
            while (! child.poll().has_value())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            benchmark::DoNotOptimize (result.loadFileAsString());
            // All children write to the same path, so the result goes before the next child starts
            // and cannot be mistaken for its answer.
            result.deleteFile();
        }
    }
}

// Keeps only a reference, so the scanner must outlive the timer; declaring the timer after the
// scanner ensures that.
struct TickTimer : juce::Timer
{
    explicit TickTimer (PluginScanner& s) : scanner (s) {}
    void timerCallback() override { scanner.tick(); }
    PluginScanner& scanner;
};

void scannerOnTheTimer (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = freshFolder ("scan-queue");
    const auto queue = makeBundles (folder);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Emptied for each iteration, outside the timing, so that nothing stored by the previous
        // one carries over.
        const auto storeFolder = freshFolder ("scan-queue-stores");
        juce::KnownPluginList instruments, effects;
        PluginHostFlags flags;
        PluginStores stores (storeFolder, {});
        PluginScanTargets targets (instruments, effects, stores, flags);
        PluginScannerSettings settings;
        settings.program = juce::File (BRINDLEX_FAKE_PLUGIN_SCAN);
        PluginScanner scanner (targets, settings);
        TickTimer timer (scanner);
        state.ResumeTiming();

        scanner.startQueue (queue, false, true, true);
        // An ended child can wait up to one 33 ms period to be noticed, which over 100 children
        // adds up to about 3.3 s.
        timer.startTimer (33);
        // juce::Timer callbacks arrive through the message loop, so without this pumping no tick
        // would run and the scan would not advance.
        while (scanner.isScanning())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        timer.stopTimer();
        if (instruments.getNumTypes() != bundles)
            state.SkipWithError ("not every bundle was listed");
    }
}
} // namespace

BENCHMARK (childrenBackToBack)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
BENCHMARK (scannerOnTheTimer)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
