// The preview output on a device manager nobody initialised, as the panel's
// is: its device types are made when the preview first follows the editor,
// so an instrument sounds on the editor's output; a device that does not open
// is reported in one sentence and no other device is tried.
#include "FakeDeviceTypes.h"
#include "PostedSteps.h"
#include "autosampler/runtime/PreviewOutputProblem.h"
#include "autosampler/runtime/SoundSourceSwitch.h"
#include "autosampler/runtime/RuntimeTestSupport.h"
#include "support/FakeAudioDevice.h"
#include "support/ScriptedMicrophonePermission.h"

#include <gtest/gtest.h>

namespace
{
// JUCE makes a manager's device types only when asked for them; this one
// makes the fake type then, and nothing adds it beforehand.
class TypesMadeWhenAsked : public juce::AudioDeviceManager
{
public:
    explicit TypesMadeWhenAsked (std::shared_ptr<fake_audio::FakeDeviceScript> s) : script (std::move (s)) {}

    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        ++typesMade;
        types.add (new fake_audio::FakeAudioDeviceType (script));
    }

    int typesMade = 0;

private:
    std::shared_ptr<fake_audio::FakeDeviceScript> script;
};

class PreviewOnAFreshManager : public ::testing::Test
{
protected:
    PreviewOnAFreshManager()
    {
        sources.editorDeviceManager = editor.get();
        sources.showStatus = [this] (const juce::String& text) { statusTexts.add (text); };
    }

    int linesWith (const juce::String& fragment)
    {
        int found = 0;
        for (const auto& line : rig.diagnosticsLines())
            found += line.contains (fragment) ? 1 : 0;
        return found;
    }

    runtime_test::RuntimeRig rig;
    std::shared_ptr<fake_audio::FakeDeviceScript> editorScript = std::make_shared<fake_audio::FakeDeviceScript>(),
                                                  previewScript = std::make_shared<fake_audio::FakeDeviceScript>();
    std::unique_ptr<juce::AudioDeviceManager> editor = fake_audio::openFakeDeviceManager (editorScript, 48000.0, 512);
    TypesMadeWhenAsked preview { previewScript };
    source_test::FakeDevices hardware;
    ScriptedMicrophonePermission permission;
    PostedSteps steps;
    SoundSourceSwitch sources { rig.runtime, preview, hardware.manager, permission, steps.poster() };
    juce::StringArray statusTexts;
};
} // namespace

TEST_F (PreviewOnAFreshManager, OpensTheEditorsOutputAndPlaysTheInstrument)
{
    ASSERT_NE (editor, nullptr);
    auto& synth = rig.instrument();
    rig.runtime.pluginProcessingEnabled = true;
    rig.runtime.preparedForRealtime = true;

    sources.ensurePreviewAudioAttachedForPluginPath();
    EXPECT_EQ (preview.typesMade, 1);
    ASSERT_NE (preview.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (preview.getCurrentAudioDevice()->getName(), "Fake Output");
    EXPECT_EQ (previewScript->opens.load(), 1);
    EXPECT_TRUE (sources.previewCallbackAttached);
    EXPECT_TRUE (statusTexts.isEmpty()) << statusTexts.joinIntoString (" | ");

    // A note on the panel reaches the device (the start's settle window closed).
    rig.runtime.settleUntilMs = 0;
    {
        const juce::ScopedLock queue (rig.runtime.midiQueueMutex);
        rig.runtime.pendingPreviewMidi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8)100), 0);
    }
    juce::AudioBuffer<float> out (2, 512);
    float peak = 0.0f;
    for (int b = 0; b < 8; ++b)
    {
        out.clear();
        ASSERT_TRUE (previewScript->renderBlock (out));
        peak = std::max (peak, out.getMagnitude (0, 0, 512));
    }
    EXPECT_GT (peak, 0.05f);
    EXPECT_GT (synth.eventCount.load(), 0);

    // Following the same device again changes nothing and logs nothing.
    const int typeLines = linesWith ("setCurrentAudioDeviceType");
    const int syncLines = linesWith ("syncPreviewAudioOutputWithEditor");
    sources.syncPreviewAudioOutputWithEditor (true);
    EXPECT_EQ (linesWith ("setCurrentAudioDeviceType"), typeLines);
    EXPECT_EQ (linesWith ("syncPreviewAudioOutputWithEditor"), syncLines);
    EXPECT_EQ (previewScript->opens.load(), 1);
    EXPECT_EQ (preview.typesMade, 1);
}

TEST_F (PreviewOnAFreshManager, ADeviceThatOpensOnlyOnceStaysClosedAndSaysSoOnce)
{
    ASSERT_NE (editor, nullptr);
    // The editor holds the device; a second open is refused, as ALSA's hw: does.
    previewScript->behaviour = fake_audio::FakeDeviceScript::Behaviour::fails;
    sources.ensurePreviewAudioAttachedForPluginPath();
    EXPECT_EQ (preview.getCurrentAudioDevice(), nullptr);
    // The editor's device was tried and nothing else.
    EXPECT_EQ (previewScript->opens.load(), 1);
    ASSERT_EQ (statusTexts.size(), 1) << statusTexts.joinIntoString (" | ");
    EXPECT_EQ (statusTexts[0], "Instrument previews are silent: the editor holds the audio output \"Fake Output\", "
                               "which opens only once (the driver reports: The fake device refused to open).");

    // The panel opened again: the failed output is not traded for the last
    // one that worked, nor for any other.
    sources.ensurePreviewAudioAttachedForPluginPath();
    EXPECT_EQ (preview.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (previewScript->opens.load(), 2);

    // An output the editor does not hold that fails reads the same way.
    editor->closeAudioDevice();
    statusTexts.clear();
    sources.syncPreviewAudioOutputWithEditor (false);
    EXPECT_EQ (preview.getCurrentAudioDevice(), nullptr);
    ASSERT_EQ (statusTexts.size(), 1);
    EXPECT_EQ (statusTexts[0], "Instrument previews are silent: the audio output \"Fake Output\" could not be opened "
                               "(the driver reports: The fake device refused to open).");
}

TEST_F (PreviewOnAFreshManager, AnOutputThatGoesAwayIsToldAsGoneUntilItPlaysAgain)
{
    ASSERT_NE (editor, nullptr);
    sources.ensurePreviewAudioAttachedForPluginPath();
    ASSERT_NE (preview.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (sources.previewOutputProblem(), "");

    // The sound server ends: both open streams stop.
    editorScript->lost = true;
    previewScript->lost = true;
    const juce::String gone = "Instrument previews are silent: the audio output \"Fake Output\" went away "
                              "(the driver reports: Input/output error).";
    EXPECT_EQ (sources.previewOutputProblem(), gone);

    // The panel opened again: the preview's second open fails as a gone
    // device's does, and the sentence stays the same, not "opens only once".
    sources.detachPreviewCallback();
    preview.closeAudioDevice();
    previewScript->behaviour = fake_audio::FakeDeviceScript::Behaviour::fails;
    sources.ensurePreviewAudioAttachedForPluginPath();
    EXPECT_EQ (preview.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (sources.previewOutputProblem(), gone);

    // The output comes back and the preview follows it again: nothing to say.
    editorScript->lost = false;
    previewScript->lost = false;
    previewScript->behaviour = fake_audio::FakeDeviceScript::Behaviour::opens;
    editor->restartLastAudioDevice();
    auto setup = preview.getAudioDeviceSetup();
    setup.outputDeviceName = "Fake Output";
    EXPECT_EQ (preview.setAudioDeviceSetup (setup, true), "");
    EXPECT_EQ (sources.previewOutputProblem(), "") << sources.previewOpenError;

    // A run closed the preview on purpose and reopens it before use: nothing
    // is wrong with the output meanwhile.
    preview.closeAudioDevice();
    sources.previewDeviceRestartPending = true;
    EXPECT_EQ (sources.previewOutputProblem(), "");
    sources.previewDeviceRestartPending = false;
    EXPECT_NE (sources.previewOutputProblem(), "");

    // With the hardware source the preview output is not the one heard.
    editorScript->lost = true;
    rig.runtime.sourceIsHardwareMode = true;
    EXPECT_EQ (sources.previewOutputProblem(), "");
}

// JUCE re-applies the same set-up only without a device object: a preview
// device that stopped under the same output (its sound server went away) is
// closed and opened again, by Preferences' closing (following the editor)
// and by "Reconnect audio" (on its own set-up); a playing one, or one a run
// holds closed, is left alone.
TEST_F (PreviewOnAFreshManager, AStoppedOutputOpensAgainWhenFollowedOrReconnected)
{
    ASSERT_NE (editor, nullptr);
    rig.instrument();
    sources.ensurePreviewAudioAttachedForPluginPath();
    ASSERT_EQ (previewScript->opens.load(), 1);
    ASSERT_TRUE (sources.previewCallbackAttached);

    // Playing: neither way opens anything.
    sources.syncPreviewAudioOutputWithEditor (true);
    sources.reopenStoppedPreviewOutput (true);
    EXPECT_EQ (previewScript->opens.load(), 1);

    // The server went away: both streams stop; while it is away a new
    // device reports the error at once.
    editorScript->lost = true;
    previewScript->lost = true;
    const juce::String gone = "Instrument previews are silent: the audio output \"Fake Output\" went away "
                              "(the driver reports: Input/output error).";
    EXPECT_EQ (sources.previewOutputProblem(), gone);
    sources.syncPreviewAudioOutputWithEditor (true);
    EXPECT_EQ (linesWith ("syncPreviewAudioOutputWithEditor: editorOut=\"Fake Output\" fmt=Fake | Input/output error"), 1);
    EXPECT_EQ (preview.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (sources.previewOpenFailed);
    EXPECT_EQ (sources.previewOutputProblem(), gone);

    // Back: "Reconnect audio" opens the same output again and the callback
    // runs on it (the instrument is prepared for it again).
    editorScript->lost = false;
    previewScript->lost = false;
    rig.runtime.preparedForRealtime = false;
    sources.reopenStoppedPreviewOutput (true);
    EXPECT_EQ (previewScript->opens.load(), 2);
    ASSERT_NE (preview.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (preview.getCurrentAudioDevice()->isPlaying());
    EXPECT_TRUE (sources.previewCallbackAttached);
    EXPECT_TRUE (rig.runtime.preparedForRealtime.load());
    EXPECT_FALSE (sources.previewOpenFailed);
    EXPECT_EQ (sources.previewOutputProblem(), "");
    EXPECT_EQ (linesWith ("reopenStoppedPreviewOutput: out=\"Fake Output\""), 1);

    // Stopped under the same name once more: Preferences' closing reopens it.
    preview.getCurrentAudioDevice()->stop();
    ASSERT_FALSE (preview.getCurrentAudioDevice()->isPlaying());
    sources.syncPreviewAudioOutputWithEditor (true);
    EXPECT_EQ (previewScript->opens.load(), 3);
    ASSERT_NE (preview.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (preview.getCurrentAudioDevice()->isPlaying());
    EXPECT_EQ (sources.previewOutputProblem(), "");

    // A run closed it and reopens it itself.
    sources.detachPreviewCallback();
    preview.closeAudioDevice();
    sources.previewDeviceRestartPending = true;
    sources.syncPreviewAudioOutputWithEditor (false);
    sources.reopenStoppedPreviewOutput (false);
    EXPECT_EQ (previewScript->opens.load(), 3);
    EXPECT_EQ (preview.getCurrentAudioDevice(), nullptr);
    sources.previewDeviceRestartPending = false;
}

TEST (PreviewOutputProblem, OneSentenceForEachWayTheOutputIsNotPlaying)
{
    const juce::String prefix = previewOutputProblemStart;
    const auto playing = [] (PreviewOutputFacts& f) { f.previewOpen = f.previewPlaying = f.editorOpen = f.editorPlaying = true; };
    const struct
    {
        const char* label;
        std::function<void (PreviewOutputFacts&)> set;
        juce::String expected;
    } cases[] = {
        { "both play", playing, "" },
        { "both play, an old open error", [&] (auto& f) { playing (f); f.previewDriverText = "busy"; }, "" },
        { "the preview's stream stopped",
          [] (auto& f)
          {
              f.previewOpen = f.editorOpen = f.editorPlaying = true;
              f.previewDriverText = "Input/output error";
          },
          prefix + "the audio output \"default\" went away (the driver reports: Input/output error)." },
        { "the editor's stream stopped and the preview's open failed",
          [] (auto& f)
          {
              f.editorOpen = true;
              f.editorDriverText = "Input/output error";
              f.previewDriverText = "no channels";
          },
          prefix + "the audio output \"default\" went away (the driver reports: Input/output error)." },
        { "the editor's stream stopped without words",
          [] (auto& f) { f.editorOpen = true; f.previewDriverText = "Connection refused"; },
          prefix + "the audio output \"default\" went away (the driver reports: Connection refused)." },
        { "the editor holds an output that opens once",
          [] (auto& f)
          {
              f.editorOpen = f.editorPlaying = true;
              f.previewDriverText = "Device or resource busy";
          },
          prefix + "the editor holds the audio output \"default\", which opens only once (the driver reports: Device or "
                   "resource busy)." },
        { "the editor plays and the preview never tried",
          [] (auto& f) { f.editorOpen = f.editorPlaying = true; }, prefix + "no audio output is open." },
        { "the editor opened none, with its reason",
          [] (auto& f)
          {
              f.outputName = "";
              f.editorProblem = "The audio output \"default\" could not be opened (the driver reports: Connection refused).";
          },
          prefix + "the audio output \"default\" could not be opened (the driver reports: Connection refused)." },
        { "no device at all", [] (auto& f) { f.outputName = ""; f.editorProblem = "No audio output device is available."; },
          prefix + "no audio output device is available." },
        { "the editor opened none and the preview's own open failed",
          [] (auto& f) { f.previewDriverText = "no channels"; },
          prefix + "the audio output \"default\" could not be opened (the driver found no output channels: the device is "
                   "missing, busy, or its sound server does not answer)." },
        { "nothing known", [] (auto& f) { f.outputName = ""; }, prefix + "no audio output is open." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        PreviewOutputFacts facts;
        facts.outputName = "default";
        c.set (facts);
        const auto sentence = describePreviewOutputProblem (facts);
        EXPECT_EQ (sentence, c.expected);
        EXPECT_FALSE (sentence.containsIgnoreCase ("no channels"));
    }
}
