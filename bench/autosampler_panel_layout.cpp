// The autosampler panel's layout pass against the bare cost of moving its
// controls.
//
// BM_ExpertSplitLayoutVsFixedBounds: the Expert panel with the second layer
// in keyboard split, the scan panel open, at UI scale 1.25, alternately 1300
// and 1340 px wide (so every pass moves the controls): one `resized` against
// `setBounds` of the same controls (the panel's children and the scan
// panel's) to the rectangles that pass gave them, recorded beforehand. The
// two kinds of pass run in turn in each iteration. `x_fixed` is the ratio of
// the medians (target: at most 3).
#include "PassTimes.h"
#include "autosampler/panel/AutosamplerComponent.h"

#include <benchmark/benchmark.h>

namespace
{
struct Placement
{
    juce::Component* component;
    juce::Rectangle<int> bounds;
};

void record (juce::Component& parent, std::vector<Placement>& into)
{
    for (auto* c : parent.getChildren())
        into.push_back ({ c, c->getBounds() });
}

std::vector<Placement> placementsAt (AutosamplerComponent& panel, int width)
{
    panel.setSize (width, 1100);
    std::vector<Placement> all;
    record (panel, all);
    if (auto* content = panel.scanTabs.getTabContentComponent (PluginScanTabs::pluginTabIndex))
        record (*content, all);
    record (panel.scanRow, all);
    return all;
}

void BM_ExpertSplitLayoutVsFixedBounds (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto folder = juce::File::createTempFile ("panel-layout-bench");
    folder.createDirectory();
    {
        AutosamplerComponentSetup setup;
        setup.storeFolder = folder;
        auto panel = std::make_unique<AutosamplerComponent> (std::move (setup));
        panel->setUiScale (1.25f);
        panel->setEasyWorkflowMode (false);
        panel->pluginLayers.secondLayerToggle.triggerClick();
        panel->setDualLayerPlayMode (1);
        const int widths[] = { 1300, 1340 };
        const std::vector<Placement> fixed[] = { placementsAt (*panel, widths[0]), placementsAt (*panel, widths[1]) };

        std::vector<double> layoutTimes, fixedTimes;
        int turn = 0;
        for (auto _ : state)
        {
            const int next = ++turn % 2;
            // Laid out at the other width first, so the timed pass moves every control.
            panel->setSize (widths[1 - next], 1100);
            const double layout = timed ([&]
            {
                panel->setSize (widths[next], 1100);
            });
            // Back to the other width's rectangles first, so the fixed pass moves them too.
            for (const auto& p : fixed[1 - next])
                p.component->setBounds (p.bounds);
            const double bare = timed ([&]
            {
                for (const auto& p : fixed[next])
                    p.component->setBounds (p.bounds);
            });
            layoutTimes.push_back (layout);
            fixedTimes.push_back (bare);
            state.SetIterationTime (layout);
        }
        state.counters["controls"] = (double) fixed[0].size();
        state.counters["layout_us"] = median (layoutTimes) * 1e6;
        state.counters["fixed_us"] = median (fixedTimes) * 1e6;
        state.counters["x_fixed"] = median (layoutTimes) / median (fixedTimes);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (BM_ExpertSplitLayoutVsFixedBounds)->Iterations (200)->UseManualTime()->Unit (benchmark::kMicrosecond);
