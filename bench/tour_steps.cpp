// Each Next of the Expert editor tour in a window with 500 cards, against the
// layout passes that step asks of the editor (two on the trim-panel steps 13
// to 15, one on every step that selects a tab), measured in the same run, one
// after the other. The tour's own cost (anchors, card measuring, the overlay's
// layout and repaint) should stay small beside them: ratio_max is the largest
// of the per-step ratios of medians. Needs an X display (xvfb-run).
#include "EditorWithCards.h"
#include "PassTimes.h"
#include "editor/EditorTourHost.h"
#include "tours/GuidedTours.h"

#include <benchmark/benchmark.h>

#include <map>

namespace
{
void expertTourNextAgainstLayout (benchmark::State& state)
{
    bench_cards::EditorWithCards rig (500, true);
    auto& editor = *rig.editor;
    auto& tours = *editor.guidedTours;
    // Passes of the editor's layout each step makes.
    const auto layoutPasses = [&tours] (int step)
    {
        if (step == tours.tourHelixZoomStep || step == tours.tourLoopRegionStep || step == tours.tourLoopRegionStep + 1)
            return 2;
        return step >= 2 ? 1 : 0;
    };

    std::map<int, std::vector<double>> nextTimes, layoutTimes;
    int keyboardStep = -1;
    for (auto _ : state)
    {
        tours.showExpertEditorOnboardingTour();
        auto& overlay = *tours.overlay();
        keyboardStep = tours.tourKeyboardStep;
        const int steps = (int) overlay.getSteps().size();
        for (int step = 1; step < steps; ++step)
        {
            const bool trimBefore = editor.cardTrimPanelsVisible;
            nextTimes[step].push_back (timed ([&] { overlay.nextButton.onClick(); }));
            // The same passes from the same start: the cards change height
            // in the first pass where the step opened or closed the trim panels.
            const bool trimAfter = editor.cardTrimPanelsVisible;
            editor.tourHost->setCardTrimPanelsVisible (trimBefore);
            editor.resized();
            editor.tourHost->setCardTrimPanelsVisible (trimAfter);
            const int passes = layoutPasses (step);
            layoutTimes[step].push_back (timed ([&]
            {
                for (int i = 0; i < passes; ++i)
                    editor.resized();
            }));
        }
        tours.endGuidedTour (false, false);
        // Between tours the loop runs, as it does between the user's clicks:
        // the closed call-out goes and its content is kept for the next one.
        while (! editor.screenKeyboardCallOutRecords.empty())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    double worst = 0.0;
    for (const auto& [step, times] : nextTimes)
    {
        if (layoutPasses (step) == 0)
            continue;
        const double ratio = median (times) / juce::jmax (1e-9, median (layoutTimes[step]));
        state.counters["ratio_" + std::to_string (step)] = ratio;
        worst = std::max (worst, ratio);
    }
    state.counters["ratio_max"] = worst;
    state.counters["next_ms_13"] = median (nextTimes[13]) * 1000.0;
    state.counters["layout_ms_13"] = median (layoutTimes[13]) * 1000.0;
    state.counters["next_ms_keyboard"] = median (nextTimes[keyboardStep]) * 1000.0;
    state.counters["layout_ms_keyboard"] = median (layoutTimes[keyboardStep]) * 1000.0;
}
BENCHMARK (expertTourNextAgainstLayout)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace
