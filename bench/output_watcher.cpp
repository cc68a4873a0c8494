// Idle cost of following the default output: a listener is registered on the
// system's watcher (JUCE's device scan as the query, /dev/snd watched) and the
// process then sits idle. cpu_pct is the share of one core the process used
// over the idle window (target: about 0), scans_per_s how often the devices were
// scanned (0 while no device comes or goes).
#include "platform/DefaultOutputWatcher.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
double processCpuMs()
{
    rusage u {};
    getrusage (RUSAGE_SELF, &u);
    const auto ms = [] (const timeval& v) { return (double) v.tv_sec * 1.0e3 + (double) v.tv_usec / 1.0e3; };
    return ms (u.ru_utime) + ms (u.ru_stime);
}

int ignore (void*) { return 0; }

void BM_IdleDefaultOutputWatcher (benchmark::State& state)
{
    std::atomic<int> scans { 0 };
    platform::PollingDefaultOutputWatcher::Options options;
    options.query = [&scans]
    {
        ++scans;
        return platform::PollingDefaultOutputWatcher::queryJuceDefaultOutput();
    };
    platform::PollingDefaultOutputWatcher watcher (options);
    watcher.addListener (&ignore, nullptr);
    std::this_thread::sleep_for (std::chrono::milliseconds (500)); // the baseline scan

    const int scansBefore = scans.load();
    const double idleSeconds = (double) state.range (0) / 1000.0;
    double cpuMs = 0.0;
    for (auto _ : state)
    {
        const auto before = processCpuMs();
        std::this_thread::sleep_for (std::chrono::milliseconds (state.range (0)));
        cpuMs += processCpuMs() - before;
    }
    const bool watching = watcher.isWatchingDeviceFolder();
    watcher.removeListener (&ignore, nullptr);

    const double iterations = (double) state.iterations();
    state.counters["cpu_pct"] = 100.0 * cpuMs / 1000.0 / (idleSeconds * iterations);
    state.counters["scans_per_s"] = (double) (scans.load() - scansBefore) / (idleSeconds * iterations);
    state.counters["watching_devices"] = watching ? 1.0 : 0.0;
}
} // namespace

BENCHMARK (BM_IdleDefaultOutputWatcher)->Arg (3000)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
