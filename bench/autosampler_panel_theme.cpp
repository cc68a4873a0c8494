// The autosampler panel's cost of looking right.
//
// BM_BuildPanelVsPlainControls: constructing the complete panel (every
// control, its stores read from an empty folder, the theme applied, laid out
// at 1300 x 900) against constructing as many plain JUCE labels, text buttons,
// toggles, sliders, combo boxes and text fields with the default look, added
// to a parent and given bounds (the panel's count includes the controls it
// builds for its popups: the FX chain, the round-robin setups). `x_plain` is
// the ratio of the medians of the building alone (target: at most 2);
// `x_plain_with_teardown` adds each side's destruction. `theme_pass_ms` is
// the theme pass's share of the panel's time (the rest is the panel's stores,
// logs and controls; the devices open on the first turn of the message loop,
// which this leaves out).
//
// BM_ThemeSwitchVsLookAndFeelChange: one switch of the complete panel to the
// other theme (`applyThemeColours`, which ends with a look-and-feel change of
// the whole tree) against `sendLookAndFeelChange` alone on the same panel.
// `x_lookandfeel` is the ratio of the medians (target: at most 3).
//
// Each iteration times the two kinds of pass in turn.
#include "PassTimes.h"
#include "looks/ThemePalette.h"
#include "autosampler/panel/AutosamplerComponent.h"

#include <benchmark/benchmark.h>

#include <deque>

namespace
{
struct ControlCounts
{
    int labels = 0, textButtons = 0, toggles = 0, sliders = 0, combos = 0, editors = 0;
};

void count (juce::Component& c, ControlCounts& n)
{
    for (auto* child : c.getChildren())
    {
        if (dynamic_cast<juce::ToggleButton*> (child) != nullptr)
            ++n.toggles;
        else if (dynamic_cast<juce::Button*> (child) != nullptr)
            ++n.textButtons;
        else if (dynamic_cast<juce::Slider*> (child) != nullptr)
            ++n.sliders;
        else if (dynamic_cast<juce::ComboBox*> (child) != nullptr)
            ++n.combos;
        else if (dynamic_cast<juce::TextEditor*> (child) != nullptr)
            ++n.editors;
        else if (dynamic_cast<juce::Label*> (child) != nullptr)
            ++n.labels;
        // The controls' own parts (a slider's text box, a combo's label) come with them.
        if (dynamic_cast<juce::Slider*> (child) == nullptr && dynamic_cast<juce::ComboBox*> (child) == nullptr)
            count (*child, n);
    }
}

// The panel built, themed and laid out; `themeSeconds` gets the theme pass's share.
std::unique_ptr<AutosamplerComponent> buildPanel (const juce::File& folder, double* themeSeconds = nullptr)
{
    AutosamplerComponentSetup setup;
    setup.storeFolder = folder;
    auto panel = std::make_unique<AutosamplerComponent> (std::move (setup));
    const double theme = timed ([&] { panel->applyThemeColours(); });
    if (themeSeconds != nullptr)
        *themeSeconds = theme;
    panel->setSize (1300, 900);
    return panel;
}

struct PlainControls
{
    // The controls are declared after their parent, so they leave it first.
    juce::Component parent;
    std::deque<juce::Label> labels;
    std::deque<juce::TextButton> buttons;
    std::deque<juce::ToggleButton> toggles;
    std::deque<juce::Slider> sliders;
    std::deque<juce::ComboBox> combos;
    std::deque<juce::TextEditor> editors;
};

// As many default controls as the panel has, each with a text and bounds.
std::unique_ptr<PlainControls> buildPlainControls (const ControlCounts& n)
{
    auto built = std::make_unique<PlainControls>();
    auto& [parent, labels, buttons, toggles, sliders, combos, editors] = *built;
    int y = 0;
    const auto place = [&] (juce::Component& c)
    {
        parent.addAndMakeVisible (c);
        c.setBounds (0, y, 120, 24);
        y += 4;
    };
    for (int i = 0; i < n.labels; ++i)
    {
        labels.emplace_back().setText ("Label " + juce::String (i), juce::dontSendNotification);
        place (labels.back());
    }
    for (int i = 0; i < n.textButtons; ++i)
        place (buttons.emplace_back ("Button " + juce::String (i)));
    for (int i = 0; i < n.toggles; ++i)
        place (toggles.emplace_back ("Toggle " + juce::String (i)));
    for (int i = 0; i < n.sliders; ++i)
    {
        auto& s = sliders.emplace_back (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
        s.setRange (0.0, 10.0, 0.1);
        place (s);
    }
    for (int i = 0; i < n.combos; ++i)
    {
        auto& box = combos.emplace_back();
        for (int item = 1; item <= 8; ++item)
            box.addItem ("Item " + juce::String (item), item);
        box.setSelectedId (1, juce::dontSendNotification);
        place (box);
    }
    for (int i = 0; i < n.editors; ++i)
    {
        editors.emplace_back().setText ("Text " + juce::String (i), false);
        place (editors.back());
    }
    parent.setSize (1300, 900);
    benchmark::DoNotOptimize (parent.getNumChildComponents());
    return built;
}

void BM_BuildPanelVsPlainControls (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto folder = juce::File::createTempFile ("panel-bench");
    folder.createDirectory();
    ControlCounts n;
    {
        auto panel = buildPanel (folder);
        count (*panel, n);
        // Built with the panel, shown in their popups.
        count (panel->fxChainPopup.fxPopupContentPanel, n);
        count (panel->roundRobin.roundRobinSetupPanel, n);
        count (panel->roundRobin.realRoundRobinPanel, n);
    }
    std::vector<double> panelTimes, plainTimes, themeTimes, panelTotals, plainTotals;
    for (auto _ : state)
    {
        double theme = 0.0;
        std::unique_ptr<AutosamplerComponent> panel;
        const double panelBuild = timed ([&] { panel = buildPanel (folder, &theme); });
        const double panelTeardown = timed ([&] { panel.reset(); });
        themeTimes.push_back (theme);
        std::unique_ptr<PlainControls> plain;
        const double plainBuild = timed ([&] { plain = buildPlainControls (n); });
        const double plainTeardown = timed ([&] { plain.reset(); });
        panelTimes.push_back (panelBuild);
        plainTimes.push_back (plainBuild);
        panelTotals.push_back (panelBuild + panelTeardown);
        plainTotals.push_back (plainBuild + plainTeardown);
        state.SetIterationTime (panelBuild);
    }
    state.counters["controls"] = n.labels + n.textButtons + n.toggles + n.sliders + n.combos + n.editors;
    state.counters["panel_ms"] = median (panelTimes) * 1000.0;
    state.counters["plain_ms"] = median (plainTimes) * 1000.0;
    state.counters["theme_pass_ms"] = median (themeTimes) * 1000.0;
    state.counters["x_plain"] = median (panelTimes) / median (plainTimes);
    state.counters["x_plain_with_teardown"] = median (panelTotals) / median (plainTotals);
    folder.deleteRecursively();
}

void BM_ThemeSwitchVsLookAndFeelChange (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto folder = juce::File::createTempFile ("panel-bench");
    folder.createDirectory();
    {
        auto panel = buildPanel (folder);
        std::vector<double> switchTimes, changeTimes;
        for (auto _ : state)
        {
            const double themeSwitch = timed ([&]
            {
                darkThemeEnabled = ! darkThemeEnabled;
                panel->applyThemeColours();
            });
            const double change = timed ([&] { panel->sendLookAndFeelChange(); });
            switchTimes.push_back (themeSwitch);
            changeTimes.push_back (change);
            state.SetIterationTime (themeSwitch);
        }
        darkThemeEnabled = false;
        state.counters["switch_ms"] = median (switchTimes) * 1000.0;
        state.counters["lookandfeel_ms"] = median (changeTimes) * 1000.0;
        state.counters["x_lookandfeel"] = median (switchTimes) / median (changeTimes);
        // Posted restyles of the panel run before it goes.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (BM_BuildPanelVsPlainControls)->Iterations (100)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ThemeSwitchVsLookAndFeelChange)->Iterations (60)->UseManualTime()->Unit (benchmark::kMillisecond);
