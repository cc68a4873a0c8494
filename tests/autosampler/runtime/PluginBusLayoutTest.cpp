/*
 * Applies the instrument and effect bus layout functions to fake plug-ins that accept only certain
 * layouts, and checks which layout each one ends with. Each table row pairs the starting buses and
 * an acceptance rule with the requested channel count and the expected result. One loop builds a
 * fresh plug-in per row, so no row depends on another, and the effect flag picks the function to
 * call.
 */
#include "FakePlugins.h"

#include "autosampler/runtime/PluginBusLayout.h"

#include <gtest/gtest.h>

using namespace runtime_test;
using Set = juce::AudioChannelSet;
using Layout = juce::AudioProcessor::BusesLayout;

namespace
{
struct LayoutCase
{
    const char* name;
    FakePlugin::Buses buses;
    // An empty function sets no limit, as in the row where mono is asked for and accepted.
    std::function<bool (const Layout&)> accepts;
    bool effect;
    int channels;
    // One entry per bus in bus order. A bus that was switched off stays in the list as disabled,
    // so the sizes do not shrink.
    std::vector<Set> inputs, outputs; // the layout the plug-in ends with
};

FakePlugin::Buses sidechainInstrument()
{
    return FakePlugin::Buses()
        .withInput ("Sidechain", Set::stereo(), true)
        .withOutput ("Out", Set::stereo(), true);
}
} // namespace

TEST (PluginBusLayout, CascadesEndAtTheFirstAcceptedLayout)
{
    // Accepts a layout only while its main input is on, so it stands for a plug-in that cannot run
    // without its input.
    const auto noInputs = [] (const Layout& l) { return l.getMainInputChannelSet() != Set::disabled(); };
    // Refuses a mono main output, so a request for 1 channel has to fall back to stereo.
    const auto stereoOnly = [] (const Layout& l) { return l.getMainOutputChannelSet() == Set::stereo(); };
    const auto monoInput = [] (const Layout& l) { return l.getMainInputChannelSet() == Set::mono(); };
    const auto inputsOff = [] (const Layout& l) { return l.getMainInputChannelSet() == Set::disabled(); };
    const LayoutCase cases[] = {
        { "no output buses: untouched", FakePlugin::Buses().withInput ("In", Set::stereo(), true),
          {}, false, 2, { Set::stereo() }, {} },
        { "no output buses, effect: untouched",
          FakePlugin::Buses().withInput ("In", Set::stereo(), true), {}, true, 2, { Set::stereo() }, {} },
        { "sidechain instrument: input off, stereo out", sidechainInstrument(), {}, false, 2, { Set::disabled() },
          { Set::stereo() } },
        { "instrument needing its inputs keeps them (step 4)", sidechainInstrument(), noInputs, false, 2,
          { Set::stereo() }, { Set::stereo() } },
        { "mono asked, only stereo accepted (step 2)", FakePlugin::instrumentBuses(), stereoOnly, false, 1, {},
          { Set::stereo() } },
        { "mono asked and accepted", FakePlugin::instrumentBuses(), {}, false, 1, {}, { Set::mono() } },
        { "several output buses: only the first stays",
          FakePlugin::Buses()
              .withOutput ("Main", Set::stereo(), true)
              .withOutput ("Aux 1", Set::stereo(), true)
              .withOutput ("Aux 2", Set::mono(), true),
          {}, false, 2, {}, { Set::stereo(), Set::disabled(), Set::disabled() } },
        { "effect: stereo in and out", FakePlugin::effectBuses(), {}, true, 2, { Set::stereo() }, { Set::stereo() } },
        { "effect needing a mono input", FakePlugin::effectBuses(), monoInput, true, 2, { Set::mono() },
          { Set::stereo() } },
        { "effect refusing every input: instrument cascade", FakePlugin::effectBuses(), inputsOff, true, 2,
          { Set::disabled() }, { Set::stereo() } },
        { "nothing accepted: layout kept", sidechainInstrument(), [] (const Layout&) { return false; }, false, 1,
          { Set::stereo() }, { Set::stereo() } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakePlugin plugin (FakePlugin::Kind::constant, c.buses);
        // Set after construction, so the starting layout stands even where the rule would refuse
        // it. The last row relies on this: its rule refuses everything, and the original stereo
        // buses remain although 1 channel was asked for.
        plugin.acceptsLayout = c.accepts;
        if (c.effect)
            applyEffectBusLayout (plugin, c.channels);
        else
            applyPluginBusLayout (plugin, c.channels);
        const auto layout = plugin.getBusesLayout();
        // The sizes are asserted before the entries are indexed. A mismatch ends the whole test,
        // so the rows after it do not run, while a wrong entry is only noted and the loop goes on.
        ASSERT_EQ (layout.inputBuses.size(), (int)c.inputs.size());
        ASSERT_EQ (layout.outputBuses.size(), (int)c.outputs.size());
        for (size_t i = 0; i < c.inputs.size(); ++i)
            EXPECT_EQ (layout.inputBuses[(int)i], c.inputs[i]) << "input " << i;
        for (size_t i = 0; i < c.outputs.size(); ++i)
            EXPECT_EQ (layout.outputBuses[(int)i], c.outputs[i]) << "output " << i;
    }
}
