// The capture-plan summary as a range-slider drag refreshes it, over 128
// notes, 9 velocities and two round-robin slots of 9 steps (81 passes),
// against building the same note, velocity and pass lists alone. The two are
// timed in alternation in the same run, each sample a batch of calls.
// `x_lists` is the summary's median over the lists' (target: at most 1.5);
// `x_lists_built_twice` is a summary that builds the lists again for the
// link controls, for comparison.
#include "PassTimes.h"

#include "autosampler/plan/CaptureSummary.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int callsPerSample = 200;

CapturePlanSettings fullPlan()
{
    CapturePlanSettings s;
    s.easyWorkflowMode = false;
    s.layer1ProcessorLoaded = true;
    s.rangeStart = 0;
    s.rangeEnd = 127;
    s.noteStep = 1;
    s.velocityLayersEnabled = true;
    s.velocityLayerValues = "15, 30, 45, 60, 75, 90, 105, 120, 127";
    s.roundRobinEnabled = true;
    for (int slot = 0; slot < 2; ++slot)
    {
        s.roundRobinSlots[(size_t) slot].parameterIndex = slot + 3;
        s.roundRobinSlots[(size_t) slot].steps = 9;
    }
    s.zoneSmoothingEnabled = s.pluginOfflineMono = s.offlineSamplePlayerThrottle = true;
    return s;
}

void CaptureSummaryAgainstLists (benchmark::State& state)
{
    auto settings = fullPlan();
    {
        const auto check = buildCaptureSummary (settings);
        if (check.noteCount != 128 || check.velocityCount != 9 || check.passCount != 81)
            state.SkipWithError ("the plan is not 128 notes x 9 velocities x 81 passes");
    }

    std::vector<double> lists, summary, twice;
    int drag = 0;
    for (auto _ : state)
    {
        // Each step of the drag moves the range's start by a fraction, as
        // the slider's unrounded values do; the rounded range stays 0..127.
        settings.rangeStart = (drag++ % 8) * 0.05;
        lists.push_back (timed ([&]
        {
            for (int i = 0; i < callsPerSample; ++i)
                benchmark::DoNotOptimize (buildCapturePlan (settings));
        }));
        summary.push_back (timed ([&]
        {
            for (int i = 0; i < callsPerSample; ++i)
                benchmark::DoNotOptimize (buildCaptureSummary (settings));
        }));
        twice.push_back (timed ([&]
        {
            for (int i = 0; i < callsPerSample; ++i)
            {
                benchmark::DoNotOptimize (buildCaptureSummary (settings));
                benchmark::DoNotOptimize (describeRoundRobinLink (settings));
            }
        }));
    }
    const double listsMedian = median (lists);
    state.counters["lists_us"] = listsMedian * 1e6 / callsPerSample;
    state.counters["summary_us"] = median (summary) * 1e6 / callsPerSample;
    if (listsMedian > 0.0)
    {
        state.counters["x_lists"] = median (summary) / listsMedian;
        state.counters["x_lists_built_twice"] = median (twice) / listsMedian;
    }
}
} // namespace

BENCHMARK (CaptureSummaryAgainstLists)->Iterations (60)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
