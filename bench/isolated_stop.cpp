// A capture run through the isolated host (the test build of the scan
// program, hosting the VST3 test synth at real-time pace) that waits for the
// note a Stop cut, stopped during that wait. `stop_ms`: from the cancel to
// the run's completion while this thread serves the message loop, as after a
// Stop click (target: at most 100 ms); `quit_ms`: the same while this thread
// only waits for the worker, as a quit's join does (target: at most 2000 ms).
// Each iteration cuts a note of its own first and waits for the host to be
// free again afterwards.
#include "autosampler/capture/CaptureJob.h"
#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/runtime/RuntimeHostClient.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace
{
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

bool pumpUntil (const std::function<bool()>& condition, double seconds)
{
    const auto deadline = nowMs() + seconds * 1000.0;
    while (! condition() && nowMs() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return condition();
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Run
{
    std::atomic<bool> cancel { false }, ended { false }, waiting { false };
    std::thread worker;

    Run (const CaptureJobArguments& args, const CaptureJobServices& services)
    {
        CaptureJobSinks sinks;
        sinks.status = [this] (const juce::String&) { waiting = true; };
        worker = std::thread ([this, args, services, sinks]() mutable
        {
            CaptureJob job (args, services, std::move (sinks), cancel);
            job.run();
            ended = true;
        });
    }
    ~Run()
    {
        pumpUntil ([this] { return ended.load(); }, 60.0);
        worker.join();
    }
};

void stopWhileWaiting (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("isolated-stop");
    folder.createDirectory();
    chmod (folder.getFullPathName().toRawUTF8(), 0700);
    setenv ("DISPLAY", "", 1);
    setenv ("BRINDLEX_TEST_PLUGIN_PACED", "1", 1);
    setenv ("BRINDLEX_OFFLINE_LOG", folder.getChildFile ("offline.log").getFullPathName().toRawUTF8(), 1);

    RuntimeHostClientSettings settings;
    settings.program = juce::File (BRINDLEX_PLUGIN_SCAN_TEST_HOST);
    settings.folder = folder;
    RuntimeHostClient client (settings);
    juce::PluginDescription synth;
    synth.name = "Brindlex Test VST3 Synth";
    synth.pluginFormatName = "VST3";
    synth.fileOrIdentifier = BRINDLEX_TEST_VST3;
    bool running = false;
    juce::String reason;
    client.startRuntimeHost (synth, reason, [&] (bool ok, const juce::String&) { running = ok; });
    if (! pumpUntil ([&] { return running; }, 30.0))
    {
        state.SkipWithError ("the runtime host did not start");
        return;
    }

    AutosamplerRuntime runtime;
    CaptureJobArguments args;
    args.notes.add (60);
    args.velocities = { 100 };
    args.sustainSeconds = 1.0;
    args.shortTailMode = true;
    CaptureJobServices services;
    services.runtime = &runtime;
    services.hostClient = &client;
    services.sampleRate = 48000.0;
    services.blockSize = 512;
    services.oneTimeCleanup = [] {};
    services.isolatedPauseMs = 5;

    std::vector<double> stops, quits;
    for (auto _ : state)
    {
        for (const bool quit : { false, true })
        {
            {
                // The note a Stop cuts: the host renders it to its end.
                Run cut (args, services);
                pumpUntil ([] { return false; }, 0.5);
                cut.cancel = true;
            }
            Run waiting (args, services);
            if (! pumpUntil ([&] { return waiting.waiting.load(); }, 10.0))
            {
                state.SkipWithError ("the run did not wait for the cut note");
                return;
            }
            waiting.cancel = true;
            const auto cancelledAt = nowMs();
            if (quit)
                while (! waiting.ended.load() && nowMs() - cancelledAt < 10000.0)
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
            else
                pumpUntil ([&] { return waiting.ended.load(); }, 10.0);
            (quit ? quits : stops).push_back (nowMs() - cancelledAt);
            pumpUntil ([&] { return ! client.isBusyWithAbandonedRender(); }, 20.0);
        }
    }
    state.counters["stop_ms"] = median (stops);
    state.counters["quit_ms"] = median (quits);
    client.shutdownRuntimeHost();
}
} // namespace

BENCHMARK (stopWhileWaiting)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();
