#include "RuntimeTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

using namespace runtime_test;

TEST (DeviceStart, PreparesAtTheDevicesOwnRateAndUsableBlock)
{
    struct Case
    {
        double deviceRate;
        int deviceBlock;
        std::vector<int> available;
        double rate;
        int block;
    };
    const Case cases[] = {
        { 44100.0, 256, { 256, 512 }, 44100.0, 256 }, // its own rate: A4 stays 440 Hz
        { 22050.0, 512, { 512 }, 22050.0, 512 },
        { 96000.0, 512, { 512 }, 96000.0, 512 },
        { 500000.0, 512, { 512 }, 384000.0, 512 },
        { std::numeric_limits<double>::quiet_NaN(), 512, { 512 }, 48000.0, 512 },
        { 48000.0, 8, { 32, 64, 4096 }, 48000.0, 4096 },
        { 48000.0, 8, { 8 }, 48000.0, 16 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.deviceRate) + " Hz / " + juce::String (c.deviceBlock));
        RuntimeRig rig;
        auto& one = rig.instrument (0);
        auto& two = rig.instrument (1, 0, false, FakePlugin::Kind::sineSynth, "Layer Two");
        auto& fx = rig.effect (0);
        rig.script->availableBufferSizes = c.available;
        rig.startDevice (c.deviceRate, c.deviceBlock);
        for (auto* plugin : { &one, &two, &fx })
        {
            EXPECT_EQ (plugin->preparedRate, c.rate);
            EXPECT_EQ (plugin->preparedBlock, c.block);
        }
        EXPECT_EQ (rig.runtime.preparedSampleRate, c.rate);
        EXPECT_TRUE (rig.runtime.pluginProcessingEnabled);
        EXPECT_TRUE (rig.runtime.firstCbPending);
    }
}

TEST (DeviceStart, FakeSynthPlaysA4At440OnEveryRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        RuntimeRig rig;
        rig.instrument (0);
        rig.startDevice (rate, 512);
        rig.note (69);
        EXPECT_NEAR (zeroCrossingHz (playBlocks (rig, (int)(rate / 512), 512), rate), 440.0, 2.0) << rate;
    }
}

TEST (DeviceStart, SettleWindowComesFromThePolicy)
{
    RuntimeRig rig;
    auto& synth = rig.instrument (0);
    // A crash history gives a settle time of 1500 ms.
    rig.stores.stability.addPluginStabilityReasonTag (synth.description(), "history-crash");
    rig.startDevice (48000.0, 256, 2, 0, true);
    const auto now = AutosamplerRuntime::monotonicMs();
    EXPECT_NEAR ((double)rig.runtime.settleUntilMs.load(), (double)(now + 1500), 200.0);
    rig.note (60);
    EXPECT_EQ (peakOf (rig.block (256)), 0.0f);
    EXPECT_EQ (synth.countEvents (0x90), 0);
}

TEST (DeviceStart, StopsAreIgnoredOnRequestThenResetEverything)
{
    RuntimeRig rig;
    rig.instrument (0);
    rig.startDevice (48000.0, 256);
    rig.runtime.ignoredDeviceStops = 1;
    rig.runtime.audioDeviceStopped();
    EXPECT_EQ (rig.runtime.ignoredDeviceStops, 0);
    EXPECT_TRUE (rig.runtime.preparedForRealtime);
    EXPECT_TRUE (rig.runtime.pluginProcessingEnabled);
    rig.runtime.strictBlockSizeMatch = true;
    rig.note (60);
    rig.runtime.audioDeviceStopped();
    EXPECT_FALSE (rig.runtime.preparedForRealtime);
    EXPECT_FALSE (rig.runtime.pluginProcessingEnabled);
    EXPECT_FALSE (rig.runtime.strictBlockSizeMatch);
    EXPECT_EQ (rig.runtime.pendingPreviewEventCount(), 0);
    EXPECT_EQ (rig.runtime.audioThreadId.load(), nullptr);
}

TEST (DeviceStart, FailingPreparesDisableOnlyTheirLayer)
{
    {
        // Layer 2 throwing in a re-prepare leaves layer 1 playing.
        RuntimeRig rig;
        rig.instrument (0);
        auto& two = rig.instrument (1, 0, false, FakePlugin::Kind::sineSynth, "Layer Two");
        rig.startDevice (48000.0, 512);
        two.throwOnPrepare = true;
        const juce::ScopedLock scoped (rig.runtime.pluginAudioLock);
        EXPECT_TRUE (rig.runtime.rePrepare (256, 2, true));
        EXPECT_TRUE (rig.runtime.preparedForRealtime);
        EXPECT_TRUE (rig.runtime.pluginProcessingEnabled);
    }
    {
        // Layer 1 throwing at start leaves rendering off, with its log line.
        RuntimeRig rig;
        auto& one = rig.instrument (0);
        one.throwOnPrepare = true;
        rig.startDevice (48000.0, 512);
        EXPECT_FALSE (rig.runtime.pluginProcessingEnabled);
        EXPECT_FALSE (rig.runtime.preparedForRealtime);
        EXPECT_EQ (rig.countLines ("audioDeviceAboutToStart: exception in preparePluginForRealtime"), 1);
        EXPECT_EQ (peakOf (rig.block (512)), 0.0f);
    }
    {
        // No instrument: nothing is prepared, rendering stays off.
        RuntimeRig rig;
        rig.startDevice (48000.0, 512);
        EXPECT_FALSE (rig.runtime.pluginProcessingEnabled);
        const juce::ScopedLock scoped (rig.runtime.pluginAudioLock);
        EXPECT_FALSE (rig.runtime.rePrepare (256, 2, false));
        EXPECT_EQ (rig.countLines ("[AudioCallback] re-prepare failed. Plugin processing disabled."), 1);
    }
}

TEST (DeviceStart, StartRecordsDeviceRatesAndAsksForAControlsRefresh)
{
    RuntimeRig rig;
    int refreshes = 0;
    rig.runtime.refreshPluginControls = [&] { ++refreshes; };
    rig.startDevice (44100.0, 256, 0, 2); // an input-only device
    EXPECT_EQ (rig.runtime.inputDeviceSampleRate, 44100.0);
    rig.startDevice (48000.0, 256, 2, 0);
    EXPECT_EQ (rig.runtime.outputDeviceSampleRate, 48000.0);
    rig.runtime.serviceRealtimeNotices();
    rig.runtime.serviceRealtimeNotices();
    EXPECT_EQ (refreshes, 1);
}

// While an instrument's editor window is open, device start prepares both
// layers without asking them for another bus layout; with none open it asks.
TEST (DeviceStart, AnOpenEditorWindowKeepsTheLayersBusLayout)
{
    for (const bool editorOpen : { false, true })
    {
        SCOPED_TRACE (editorOpen ? "editor open" : "no editor");
        RuntimeRig rig;
        auto& one = rig.instrument (0);
        auto& two = rig.instrument (1, 0, false, FakePlugin::Kind::sineSynth, "Layer Two");
        std::atomic<int> oneAsked { 0 }, twoAsked { 0 };
        one.acceptsLayout = [&] (const auto&) { ++oneAsked; return true; };
        two.acceptsLayout = [&] (const auto&) { ++twoAsked; return true; };
        rig.runtime.isPluginEditorWindowOpen = [editorOpen] { return editorOpen; };
        rig.startDevice (48000.0, 512);
        EXPECT_EQ (oneAsked.load() > 0, ! editorOpen);
        EXPECT_EQ (twoAsked.load() > 0, ! editorOpen);
        EXPECT_EQ (one.preparedRate, 48000.0);
        EXPECT_EQ (two.preparedRate, 48000.0);
        EXPECT_TRUE (rig.runtime.pluginProcessingEnabled);
    }
}
