// The instruments prepared again for their layers' capture channels: a mono
// layer gets one output channel, a stereo one two, at the prepared format;
// the layer the isolated host runs is left alone, and a failure is only logged.
#include "autosampler/runtime/FakePlugins.h"
#include "autosampler/runtime/RuntimeTestSupport.h"

#include "autosampler/panel/DualLayerControls.h"

#include <gtest/gtest.h>

using namespace runtime_test;

namespace
{
struct LayoutRig
{
    LayoutRig()
    {
        auto& r = rig.runtime;
        r.layer1Instance = std::make_unique<FakePlugin> (FakePlugin::Kind::sineSynth);
        r.layer2Instance = std::make_unique<FakePlugin> (FakePlugin::Kind::sineSynth);
        r.preparedSampleRate = 48000.0;
        r.preparedBlockSize = 256;
        // A keyboard split: each side has its own Mono switch.
        r.easyWorkflowMode = false;
        r.pluginInstrumentLayerEnabled = true;
        r.dualLayerPlayMode = 1;
    }
    ~LayoutRig()
    {
        rig.runtime.layer1Instance.reset();
        rig.runtime.layer2Instance.reset();
    }
    FakePlugin& layer (int n) { return *static_cast<FakePlugin*> ((n == 1 ? rig.runtime.layer1Instance : rig.runtime.layer2Instance).get()); }

    RuntimeRig rig;
};
} // namespace

TEST (CaptureChannelLayout, EachLayerGetsItsCaptureChannelsAtThePreparedFormat)
{
    struct Case
    {
        bool monoL1, monoL2, isolated;
        int outputs1, outputs2, prepares1;
    };
    for (const auto& c : { Case { false, true, false, 2, 1, 1 }, Case { true, false, false, 1, 2, 1 },
                           Case { true, true, true, 2, 1, 0 } })
    {
        LayoutRig r;
        auto& runtime = r.rig.runtime;
        runtime.dualLayerSplitMonoL1 = c.monoL1;
        runtime.dualLayerSplitMonoL2 = c.monoL2;
        runtime.isolatedRequested = c.isolated;
        reprepareLayersForCaptureChannelLayout (runtime);
        SCOPED_TRACE (juce::String (c.monoL1 ? "mono" : "stereo") + " / " + (c.monoL2 ? "mono" : "stereo")
                      + (c.isolated ? ", layer 1 isolated" : ""));
        EXPECT_EQ (r.layer (1).getTotalNumOutputChannels(), c.outputs1);
        EXPECT_EQ (r.layer (2).getTotalNumOutputChannels(), c.outputs2);
        EXPECT_EQ (r.layer (1).prepares.load(), c.prepares1);
        EXPECT_EQ (r.layer (2).prepares.load(), 1);
        EXPECT_EQ (r.layer (2).preparedRate.load(), 48000.0);
        EXPECT_EQ (r.layer (2).preparedBlock.load(), 256);
    }

    // Out of a split both layers follow the global switch.
    LayoutRig r;
    r.rig.runtime.dualLayerPlayMode = 0;
    r.rig.runtime.dualLayerSplitMonoL2 = true;
    r.rig.runtime.pluginOfflineMono = false;
    reprepareLayersForCaptureChannelLayout (r.rig.runtime);
    EXPECT_EQ (r.layer (2).getTotalNumOutputChannels(), 2);
}

TEST (CaptureChannelLayout, AFailedPrepareIsOnlyLogged)
{
    LayoutRig r;
    r.layer (1).throwOnPrepare = true;
    reprepareLayersForCaptureChannelLayout (r.rig.runtime);
    EXPECT_EQ (r.rig.countLines ("repreparePluginsForCaptureChannelLayout: prepare failed"), 1);
    EXPECT_TRUE (r.rig.statusTexts.isEmpty());
}
