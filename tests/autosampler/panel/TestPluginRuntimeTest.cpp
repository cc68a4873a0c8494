// The runtime with the test plug-ins built here: a VST3 synth through JUCE's
// hosting and a CLAP synth through the bridge.
#include "autosampler/runtime/RuntimeTestSupport.h"
#include "HardwareTestRig.h"
#include "autosampler/capture/VelocityCalibration.h"
#include "pluginhost/PluginTestSupport.h"

#include "pluginbridge/BrindlexClapPluginFormat.h"

#include <gtest/gtest.h>

using namespace runtime_test;

namespace
{
// The description stays beside the instance because the tests move the instance into
// publishInstrument and still need the description later, for instance to look up its stability
// reason.
struct LoadedPlugin
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
};

// Scans the installed test plug-in of the named format and creates the first instrument whose name
// contains "Synth" but not "Note", prepared for blocks of 512 samples. With no match it records a
// failure and returns a null instance, which the callers stop on with ASSERT_NE.
LoadedPlugin loadSynth (const juce::String& formatName, double rate = 48000.0)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    // The format manager takes ownership of the raw pointer, so nothing here deletes it.
    formats.addFormat (new BrindlexClapPluginFormat());
    for (auto* format : formats.getFormats())
    {
        if (format->getName() != formatName)
            continue;
        const auto path = formatName == "CLAP" ? plugintest::installedClap() : plugintest::installedVst3();
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, juce::String (path));
        for (auto* description : found)
            if (description->isInstrument && description->name.containsIgnoreCase ("Synth")
                && ! description->name.containsIgnoreCase ("Note"))
            {
                juce::String error;
                auto instance = formats.createPluginInstance (*description, rate, 512, error);
                // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a
                // function that returns a value. The description is returned as a copy, since the
                // OwnedArray deletes its entries when it goes out of scope.
                EXPECT_NE (instance, nullptr) << error;
                return { std::move (instance), *description };
            }
    }
    ADD_FAILURE() << "no synth of format " << formatName;
    return {};
}
} // namespace

TEST (TestPluginRuntime, A4Is440HzOnEveryDeviceRate)
{
    for (const juce::String format : { "VST3", "CLAP" })
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
        {
            SCOPED_TRACE (format + " at " + juce::String (rate));
            RuntimeRig rig;
            auto synth = loadSynth (format);
            ASSERT_NE (synth.instance, nullptr);
            rig.runtime.publishInstrument (0, std::move (synth.instance), synth.description, {});
            rig.startDevice (rate, 512);
            rig.note (69);
            // The synth was created for 48000 Hz, so the other rates pass only if it is prepared
            // again for the device: left at 48000 on a 44100 Hz device it would sound near 404 Hz.
            // About one second is measured, for example 44100 / 512 = 86 whole blocks.
            EXPECT_NEAR (zeroCrossingHz (playBlocks (rig, (int)(rate / 512), 512), rate), 440.0, 2.0);
        }
}

TEST (TestPluginRuntime, NonFiniteSynthIsBypassedWithoutBlamingTheEffect)
{
    const plugintest::ScopedFault fault ("nan3@process");
    RuntimeRig rig;
    auto synth = loadSynth ("VST3");
    ASSERT_NE (synth.instance, nullptr);
    rig.runtime.publishInstrument (0, std::move (synth.instance), synth.description, {});
    auto& fx = rig.effect (0);
    rig.startDevice (48000.0, 512);
    rig.note (69);
    // Three clean blocks, then NaN: the sixth bad block is the ninth.
    for (int b = 0; b < 8; ++b)
        rig.block (512);
    // Eight blocks are three clean and five bad ones, one short of the limit.
    EXPECT_FALSE (rig.runtime.pluginAutoBypassed[0]);
    rig.block (512);
    EXPECT_TRUE (rig.runtime.pluginAutoBypassed[0]);
    // The effect ran for the three clean blocks and for none of the bad ones, so no failure may be
    // counted against its slot.
    EXPECT_EQ (fx.blocks, 3);
    EXPECT_EQ (rig.runtime.fxSlotFailureCounts[0], 0);
    EXPECT_EQ (rig.countLines ("FX slot"), 0);
    // The bypass flag is already set by the block itself. The status text, the unloading and the
    // stability entry are checked after this call.
    rig.runtime.serviceRealtimeNotices();
    EXPECT_EQ (rig.statusTexts,
               juce::StringArray ("Plugin output became unstable (NaN/Inf). Plugin was bypassed for safety."));
    EXPECT_EQ (rig.runtime.layer1RealtimeProcessor.load(), nullptr);
    EXPECT_NE (rig.runtime.fxSlotPlugins[0], nullptr);
    EXPECT_TRUE (rig.stores.stability.getPluginStabilityReason (synth.description).contains ("history-crash"));
}

TEST (TestPluginRuntime, NonFiniteSecondLayerIsUnloadedWhileTheFirstPlaysOn)
{
    // Every test plug-in in the process obeys the fault: layer 1 is a fake.
    const plugintest::ScopedFault fault ("nan3@process");
    RuntimeRig rig;
    rig.instrument (0);
    auto synth = loadSynth ("VST3");
    ASSERT_NE (synth.instance, nullptr);
    rig.runtime.publishInstrument (1, std::move (synth.instance), synth.description, {});
    rig.startDevice (48000.0, 512);
    rig.note (69);
    // Nine blocks reach the sixth bad one of layer 2, and the fake on layer 1 must be heard in
    // each of them.
    for (int b = 0; b < 9; ++b)
        EXPECT_GT (peakOf (rig.block (512)), 0.0f) << b;
    EXPECT_TRUE (rig.runtime.pluginAutoBypassed[1]);
    EXPECT_FALSE (rig.runtime.pluginAutoBypassed[0]);
    rig.runtime.serviceRealtimeNotices();
    EXPECT_EQ (rig.runtime.layer2RealtimeProcessor.load(), nullptr);
    EXPECT_NE (rig.runtime.layer1RealtimeProcessor.load(), nullptr);
    EXPECT_TRUE (rig.stores.stability.getPluginStabilityReason (synth.description).contains ("history-crash"));
    EXPECT_TRUE (rig.stores.isolatedHosts.isolatedHostPlugins.contains (synth.description.createIdentifierString()));
    EXPECT_GT (peakOf (rig.block (512)), 0.0f);
}

TEST (TestPluginRuntime, TheClapSynthCalibratesWithItsReprepareOnTheMessageThread)
{
    const plugintest::PluginLog log;
    hardware_test::HardwareRig hw;
    hw.rig.runtime.sourceIsHardwareMode = false;
    auto synth = loadSynth ("CLAP");
    ASSERT_NE (synth.instance, nullptr);
    hw.rig.runtime.publishInstrument (0, std::move (synth.instance), synth.description, {});
    VelocityCalibration calibration (hw.rig.runtime, hw.input, hw.previews, hw.steps.poster());
    calibration.captureNoteList = [] { return std::vector<int> { 60, 72 }; };
    juce::String status;
    calibration.showStatus = [&status] (const juce::String& text) { status = text; };
    // Drops what loading and publishing logged, so that the "activate" found later comes from the
    // calibration.
    log.clear();
    calibration.calibrationClicked();
    // Waits until the queue of posted steps is empty as well, so that no step is still pending
    // when the results are read.
    ASSERT_TRUE (hw.runUntil ([&] { return ! calibration.isRunning() && hw.steps.size() == 0; }));
    EXPECT_TRUE (status.startsWith ("Calibration done across 2 notes. Measured peak: ")) << status;
    EXPECT_NE (calibration.calibratedInputGain, 1.0f);
    EXPECT_TRUE (log.contains ("activate")) << "re-prepared";
    for (const auto& rule : log.rules())
        ADD_FAILURE() << rule;
}
