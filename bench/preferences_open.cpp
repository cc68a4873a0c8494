// Opening Preferences: the four pages, the Audio & MIDI page listing devices
// through fake device types and fake MIDI outputs and re-opening the hardware
// input, against building the page's two juce::AudioDeviceSelectorComponents
// alone (engine output; hardware input, same options) for the same managers.
// The two are timed in turns within each iteration; `x_selectors` is the
// ratio of their medians (target: at most 1.5).
#include "PassTimes.h"
#include "preferences/FakeHardwareLink.h"
#include "preferences/PreferencesWindow.h"

#include <benchmark/benchmark.h>

namespace
{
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

    std::vector<double> openTimes, selectorTimes;
    for (auto _ : state)
    {
        const double open = timed ([&]
        {
            PreferencesContent content (PreferencesContent::Sources { &link, &output.manager, {}, &midi }, nullptr,
                                        nullptr, 1.0f, 1.0f);
            content.setSize (560, 600);
            benchmark::DoNotOptimize (content.audioMidiTab->contentHeight);
        });
        const double selectors = timed ([&]
        {
            juce::AudioDeviceSelectorComponent out (output.manager, 0, 0, 0, 8, false, false, true, true);
            juce::AudioDeviceSelectorComponent in (link.devices.manager, 0, 2, 0, 0, false, false, true, true);
            out.setBounds (0, 136, 532, 220);
            in.setBounds (0, 460, 532, 220);
            benchmark::DoNotOptimize (in.getHeight());
        });
        openTimes.push_back (open);
        selectorTimes.push_back (selectors);
        state.SetIterationTime (open);
    }
    state.counters["open_ms"] = median (openTimes) * 1000.0;
    state.counters["selectors_ms"] = median (selectorTimes) * 1000.0;
    state.counters["x_selectors"] = median (openTimes) / median (selectorTimes);
}
} // namespace

BENCHMARK (BM_OpenPreferencesVsSelectorsAlone)->Iterations (60)->UseManualTime()->Unit (benchmark::kMillisecond);
