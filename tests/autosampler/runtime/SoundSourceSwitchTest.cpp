// The source switch's chains of posted steps on fake device types, the
// preview output following the editor's device, and the permission answer.
#include "FakeDeviceTypes.h"
#include "PostedSteps.h"
#include "autosampler/runtime/SoundSourceSwitch.h"
#include "autosampler/runtime/RuntimeTestSupport.h"
#include "support/ScriptedMicrophonePermission.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using platform::MicrophonePermissionStatus;

class SoundSourceSwitchTest : public ::testing::Test
{
protected:
    SoundSourceSwitchTest()
    {
        sources.editorDeviceManager = &editor.manager;
        sources.postAfterDelay = [this] (int ms, std::function<void()> work)
        {
            delays.push_back (ms);
            steps.poster() (std::move (work));
        };
        sources.showStatus = [this] (const juce::String& text) { statusTexts.add (text); };
        sources.refreshPluginControls = [this] { ++controlRefreshes; };
        sources.showPluginSourceControls = [this] { ++pluginInterfaces; };
    }

    int syncLines()
    {
        int found = 0;
        for (const auto& line : rig.diagnosticsLines())
            found += line.contains ("syncPreviewAudioOutputWithEditor") ? 1 : 0;
        return found;
    }

    // Starts on the hardware source with the synth loaded and the preview
    // device as the editor's; returns the synth.
    runtime_test::FakePlugin& onHardwareWithSynth()
    {
        auto& synth = rig.instrument();
        rig.runtime.sourceIsHardwareMode = true;
        return synth;
    }

    runtime_test::RuntimeRig rig;
    source_test::FakeDevices editor, preview, hardware;
    ScriptedMicrophonePermission permission;
    PostedSteps steps;
    SoundSourceSwitch sources { rig.runtime, preview.manager, hardware.manager, permission, steps.poster() };
    juce::StringArray statusTexts;
    std::vector<int> delays;
    int controlRefreshes = 0, pluginInterfaces = 0;
};

TEST_F (SoundSourceSwitchTest, PreviewFollowsTheEditorOnlyWhenItsDeviceDiffers)
{
    ASSERT_EQ (editor.openOutput (48000.0), "");
    ASSERT_EQ (preview.openOutput (48000.0), "");
    struct Case
    {
        const char* what;
        double editorRate;
        bool editorOnOtherType;
        int lines;
        bool changed;
    };
    const Case cases[] = {
        { "same rate", 48000.0, false, 0, false },
        { "within 1 Hz", 48000.9, false, 0, false },
        { "1.5 Hz apart", 48001.5, false, 1, true },
        { "another type", 48000.0, true, 2, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        preview.script->reportedRate = 48000.0;
        ASSERT_EQ (preview.openOutput (48000.0), "");
        // The manager reads the reported rate when it opens the device.
        (c.editorOnOtherType ? editor.otherScript : editor.script)->reportedRate = c.editorRate;
        ASSERT_EQ (editor.openOutput (48000.0, c.editorOnOtherType ? "Other" : "Fake"), "");
        const int linesBefore = syncLines();
        sources.syncPreviewAudioOutputWithEditor (true);

        EXPECT_EQ (syncLines() - linesBefore, c.lines);
        EXPECT_EQ (sources.previewCallbackAttached, c.changed);
        if (c.editorOnOtherType)
        {
            EXPECT_EQ (preview.manager.getCurrentAudioDeviceType(), "Other");
            EXPECT_TRUE (rig.diagnosticsLines().joinIntoString ("\n").contains (
                "syncPreviewAudioOutputWithEditor: setCurrentAudioDeviceType Other"));
        }
        if (c.changed)
        {
            EXPECT_TRUE (rig.diagnosticsLines().joinIntoString ("\n").contains (
                "syncPreviewAudioOutputWithEditor: editorOut=\"Fake Output\" fmt="));
            EXPECT_TRUE (sources.previewCallbackAttached);
        }
        sources.detachPreviewCallback();
    }

    // Without an editor device manager nothing happens.
    sources.editorDeviceManager = nullptr;
    const int linesBefore = syncLines();
    sources.syncPreviewAudioOutputWithEditor (true);
    EXPECT_EQ (syncLines(), linesBefore);
    EXPECT_FALSE (sources.previewCallbackAttached);
}

TEST_F (SoundSourceSwitchTest, PluginSwitchPreparesAtTheDeviceFormat)
{
    auto& synth = onHardwareWithSynth();
    struct Case
    {
        double reported;
        bool noRate;
        int buffer;
        double rate;
        int block;
    };
    const Case cases[] = {
        { 44100.0, false, 256, 44100.0, 256 }, // stays at the device's own rate
        { 0.0, true, 512, 48000.0, 512 },       // a device reporting 0 Hz
        { 96000.0, false, 512, 96000.0, 512 },
        { 768000.0, false, 512, 384000.0, 512 },
        { 48000.0, false, 8, 48000.0, 512 },    // too small: the largest available
    };
    preview.script->availableBufferSizes = { 32, 64, 512 };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reported);
        rig.runtime.sourceIsHardwareMode = true;
        preview.script->reportedRate = c.reported;
        preview.script->bufferSize = c.buffer;
        preview.type->reportsNoRate = c.noRate;
        editor.script->reportedRate = c.noRate ? 48000.0 : c.reported;
        editor.script->bufferSize = c.buffer;
        ASSERT_EQ (editor.openOutput (48000.0), "");
        ASSERT_EQ (preview.openOutput (48000.0), "");

        sources.switchToPluginSource();
        EXPECT_TRUE (sources.sourceSwitchInProgress.load());
        EXPECT_EQ (steps.runAll(), 4); // sync, attach, prepare, interface

        EXPECT_DOUBLE_EQ (synth.preparedRate.load(), c.rate);
        EXPECT_EQ (synth.preparedBlock.load(), c.block);
        EXPECT_TRUE (rig.runtime.preparedForRealtime.load());
        EXPECT_TRUE (rig.runtime.pluginProcessingEnabled.load());
        EXPECT_TRUE (sources.previewCallbackAttached);
        EXPECT_FALSE (sources.sourceSwitchInProgress.load());
        EXPECT_FALSE (rig.runtime.sourceIsHardwareMode.load());
        sources.detachPreviewCallback();
    }
    EXPECT_EQ (pluginInterfaces, 5);
    EXPECT_EQ (statusTexts[0], "Switching to plugin...");
}

TEST_F (SoundSourceSwitchTest, PrepareStepLeavesAnIsolatedPluginAloneAndSurvivesAThrow)
{
    auto& synth = onHardwareWithSynth();
    ASSERT_EQ (editor.openOutput (48000.0), "");
    ASSERT_EQ (preview.openOutput (48000.0), "");

    // The isolated host's sound path stays on; nothing runs here.
    rig.runtime.isolatedRequested = true;
    rig.runtime.pluginProcessingEnabled = true;
    const int prepares = synth.prepares.load();
    sources.switchToPluginSource();
    ASSERT_TRUE (steps.runOne()); // sync
    ASSERT_TRUE (steps.runOne()); // attach
    ASSERT_TRUE (steps.runOne()); // prepare
    EXPECT_EQ (synth.prepares.load(), prepares);
    EXPECT_TRUE (rig.runtime.pluginProcessingEnabled.load());
    steps.runAll();
    EXPECT_FALSE (sources.sourceSwitchInProgress.load());

    // A prepare that throws leaves the plug-in silent; the switch completes.
    rig.runtime.isolatedRequested = false;
    sources.detachPreviewCallback();
    rig.runtime.sourceIsHardwareMode = true;
    sources.switchToPluginSource();
    ASSERT_TRUE (steps.runOne());
    ASSERT_TRUE (steps.runOne());
    synth.throwOnPrepare = true;
    steps.runAll();
    synth.throwOnPrepare = false;
    EXPECT_FALSE (rig.runtime.preparedForRealtime.load());
    EXPECT_FALSE (rig.runtime.pluginProcessingEnabled.load());
    EXPECT_EQ (rig.countLines ("srcPluginButton: preparePluginForRealtime failed after hardware switch"), 1);
    EXPECT_FALSE (sources.sourceSwitchInProgress.load());
}

TEST_F (SoundSourceSwitchTest, ClicksDuringASwitchOrOnTheSelectedSourceRunNoSecondChain)
{
    rig.runtime.sourceIsHardwareMode = false;
    sources.switchToPluginSource(); // already selected
    EXPECT_EQ (steps.size(), 0u);

    permission.current = MicrophonePermissionStatus::granted;
    sources.switchToHardwareSource();
    sources.switchToHardwareSource();
    sources.switchToPluginSource(); // during the switch
    EXPECT_EQ (steps.size(), 1u);
    EXPECT_EQ (sources.sourceSwitchGeneration.load(), 1);
    EXPECT_EQ (statusTexts, juce::StringArray { "Switching to hardware..." });

    // The stand-in body ends the switch in a step of its own.
    ASSERT_TRUE (steps.runOne());
    EXPECT_TRUE (sources.sourceSwitchInProgress.load());
    EXPECT_EQ (steps.runAll(), 1);
    EXPECT_FALSE (sources.sourceSwitchInProgress.load());
    EXPECT_TRUE (rig.runtime.sourceIsHardwareMode.load());

    // Back: a double click is one chain of four steps.
    sources.switchToPluginSource();
    sources.switchToPluginSource();
    EXPECT_EQ (steps.runAll(), 4);
    EXPECT_EQ (sources.sourceSwitchGeneration.load(), 2);
    EXPECT_EQ (pluginInterfaces, 1);
}

TEST_F (SoundSourceSwitchTest, OnlyTheSwitchThatAskedContinuesOnThePermissionAnswer)
{
    int bodies = 0;
    sources.hardwareSwitchBody = [&] { ++bodies; };

    // Answered while the hardware source is still selected: the body runs
    // once, on the message thread.
    sources.switchToHardwareSource();
    steps.runAll();
    EXPECT_EQ (permission.requests, 1);
    EXPECT_EQ (statusTexts.getReference (statusTexts.size() - 1), SoundSourceSwitch::microphoneQuestionText);
    std::thread systemThread ([this] { permission.answer (MicrophonePermissionStatus::granted); });
    systemThread.join();
    EXPECT_EQ (bodies, 0);
    steps.runAll();
    EXPECT_EQ (bodies, 1);

    // Asked, then the user went back to the plug-in source: the late answer
    // does nothing.
    permission.current = MicrophonePermissionStatus::undetermined;
    rig.runtime.sourceIsHardwareMode = false;
    sources.sourceSwitchInProgress = false;
    sources.switchToHardwareSource();
    steps.runAll();
    sources.sourceSwitchInProgress = false; // the dialog does not hold the buttons
    sources.switchToPluginSource();
    steps.runAll();
    permission.answer (MicrophonePermissionStatus::granted);
    steps.runAll();
    EXPECT_EQ (bodies, 1);

    // A refusal does not stop the switch: the body reports the missing input.
    permission.current = MicrophonePermissionStatus::denied;
    sources.switchToHardwareSource();
    steps.runAll();
    EXPECT_EQ (bodies, 2);
}

TEST_F (SoundSourceSwitchTest, OpeningThePanelRestartsAPreviewDeviceACaptureClosed)
{
    ASSERT_EQ (editor.openOutput (48000.0), "");
    ASSERT_EQ (preview.openOutput (48000.0), "");
    preview.manager.closeAudioDevice();
    sources.previewDeviceRestartPending = true;

    sources.ensurePreviewAudioAttachedForPluginPath();
    EXPECT_NE (preview.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (preview.script->started());
    EXPECT_FALSE (sources.previewDeviceRestartPending);
    EXPECT_EQ (rig.countLines ("openAutosampler: device restarted for preview"), 1);
    EXPECT_TRUE (sources.previewCallbackAttached);
    EXPECT_EQ (controlRefreshes, 1);
    EXPECT_EQ (delays, std::vector<int> { 150 });
    steps.runAll();
    EXPECT_EQ (controlRefreshes, 2);

    // Attached already: only the controls refresh.
    sources.ensurePreviewAudioAttachedForPluginPath();
    EXPECT_EQ (controlRefreshes, 3);
    EXPECT_EQ (rig.countLines ("openAutosampler: device restarted for preview"), 1);
}
} // namespace
