// Opening Preferences: the four pages, the Audio & MIDI page listing devices
// through fake device types and fake MIDI outputs and re-opening the hardware
// input, against building the page's two juce::AudioDeviceSelectorComponents
// alone (engine output; hardware input, same options) for the same managers.
// The two are timed in turns within each iteration; `x_selectors` is the
// ratio of their medians (target: at most 1.5). Taking them down again is
// timed apart (`x_with_teardown` counts it in): each viewport that goes asks
// the X server where the mouse is, a round trip that opening never makes.
// Needs an X display (run it under xvfb-run).
#include "PassTimes.h"
#include "preferences/FakeHardwareLink.h"
#include "preferences/PreferencesWindow.h"

#include <benchmark/benchmark.h>

namespace
{
// The messages a pass posted (value changes, a fake mouse move) are
// delivered before the next pass, as the editor's loop does between user
// actions: each pass starts on an empty queue, and nothing piles up to scatter
// the heap for later passes.
void deliverMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

void BM_OpenPreferencesVsSelectorsAlone (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    FakeMidiOutputs midi;
    for (int i = 0; i < 8; ++i)
        midi.add ("Synth " + juce::String (i), "port-" + juce::String (i));
    prefs_test::FakeHardwareLink link (midi);
    link.openInput();
    source_test::FakeDevices output;
    output.openOutput (48000.0);

    std::vector<double> openTimes, selectorTimes, openTotals, selectorTotals;
    for (auto _ : state)
    {
        std::unique_ptr<PreferencesContent> content;
        const double open = timed ([&]
        {
            content = std::make_unique<PreferencesContent> (
                PreferencesContent::Sources { &link, &output.manager, {}, &midi }, nullptr, nullptr, 1.0f, 1.0f);
            content->setSize (560, 600);
            benchmark::DoNotOptimize (content->audioMidiTab->contentHeight);
        });
        const double close = timed ([&] { content.reset(); });
        deliverMessages();

        std::unique_ptr<juce::AudioDeviceSelectorComponent> out, in;
        const double selectors = timed ([&]
        {
            out = std::make_unique<juce::AudioDeviceSelectorComponent> (output.manager, 0, 0, 0, 8, false, false, true,
                                                                        true);
            in = std::make_unique<juce::AudioDeviceSelectorComponent> (link.devices.manager, 0, 2, 0, 0, false, false,
                                                                       true, true);
            out->setBounds (0, 136, 532, 220);
            in->setBounds (0, 460, 532, 220);
            benchmark::DoNotOptimize (in->getHeight());
        });
        const double selectorsGone = timed ([&]
        {
            in.reset();
            out.reset();
        });

        deliverMessages();

        openTimes.push_back (open);
        selectorTimes.push_back (selectors);
        openTotals.push_back (open + close);
        selectorTotals.push_back (selectors + selectorsGone);
        state.SetIterationTime (open);
    }
    state.counters["open_ms"] = median (openTimes) * 1000.0;
    state.counters["selectors_ms"] = median (selectorTimes) * 1000.0;
    state.counters["x_selectors"] = median (openTimes) / median (selectorTimes);
    state.counters["x_with_teardown"] = median (openTotals) / median (selectorTotals);
}
} // namespace

BENCHMARK (BM_OpenPreferencesVsSelectorsAlone)->Iterations (200)->UseManualTime()->Unit (benchmark::kMillisecond);
