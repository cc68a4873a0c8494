// The panel's hardware row on fake devices: the hardware input's selectors in
// the row, the switch to the hardware source and back, and the hardware test,
// the noise floor and the input check driven by their buttons, with the
// measurement buttons following what runs; the device lists, the row's
// refusals during a run, and the monitor volume against the editor's gain.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/capture/HardwareCaptureStart.h"
#include "autosampler/panel/HardwareTestRig.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using editor_test::click;
using editor_test::pump;
using editor_test::pumpUntil;

namespace
{
// A panel whose hardware source is a fake synthesizer behind a fake MIDI
// output ("Synth A"), playing into fake input devices ("USB Interface
// [FakeIn]", and a four-channel "Multi Interface [FakeIn]"), with a settings
// file of its own.
struct HardwarePanel
{
    HardwarePanel()
    {
        auto ownedPermission = std::make_unique<ScriptedMicrophonePermission>();
        ownedPermission->current = platform::MicrophonePermissionStatus::granted;
        auto ownedSynth = std::make_unique<hardware_test::FakeSynth>();
        synth = ownedSynth.get();
        synth->add ("Synth A", "midi-a");
        synth->noise = 0.0001f;
        const auto folder = testing_support::makeTempFolder ("panel-hardware");
        owned = std::make_unique<AutosamplerComponent> (
            AutosamplerComponentSetup { folder, std::move (ownedPermission), std::move (ownedSynth) });
        panel = owned.get();

        juce::PropertiesFile::Options options;
        options.applicationName = "settings";
        options.filenameSuffix = ".xml";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        properties = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("settings.xml"), options);
        panel->hardwareInput.settings = [this] { return properties.get(); };
        panel->hardwareInput.hardwareAudioPrimed = false;

        audio->reportedRate = 48000.0;
        audio->availableBufferSizes = { 256, 512, 1024 };
        audio->inputSource = [synth = synth] (int channel, juce::int64 frame, int frames, float* samples)
        { synth->fill (channel, frame, frames, samples); };
        auto type = std::make_unique<hardware_test::FakeInputDeviceType> ("FakeIn", audio, inputScript);
        type->devices = { { "USB Interface", { "Input 1", "Input 2" } },
                          { "Multi Interface", { "Input 1", "Input 2", "Input 3", "Input 4" } } };
        panel->hardwareInputDeviceManager.addAudioDeviceType (std::move (type));
    }
    // The panel handed to a new editor and opened there.
    std::unique_ptr<MainComponent> openInEditor()
    {
        auto editor = std::make_unique<MainComponent>();
        editor->setSize (1400, 900);
        editor->installAutosamplerPanel (std::move (owned));
        editor->openAutosampler();
        return editor;
    }
    ~HardwarePanel()
    {
        owned.reset();
        pump (20);
    }

    juce::String status() const { return panel->options.statusLabel.getText(); }
    juce::String notice() const { return panel->hardware.microphonePermissionLabel.getText(); }
    // Picks the item as a user would, whatever the row then makes of it.
    void pick (juce::ComboBox& box, const juce::String& text)
    {
        const int index = hardware_test::itemTexts (box).indexOf (text);
        ASSERT_GE (index, 0) << text;
        box.setSelectedItemIndex (index, juce::sendNotificationSync);
    }
    void choose (juce::ComboBox& box, const juce::String& text)
    {
        pick (box, text);
        ASSERT_EQ (box.getText(), text);
    }
    void switchToHardware()
    {
        click (panel->header.hardwareSourceButton);
        ASSERT_TRUE (pumpUntil ([&] { return ! panel->sourceSwitch.sourceSwitchInProgress.load(); }, 5000));
        ASSERT_TRUE (panel->runtime.sourceIsHardwareMode.load());
    }
    // "Hardware Synth", then the fake MIDI output and input.
    void switchAndConnect()
    {
        switchToHardware();
        choose (panel->hardware.midiOutputBox, "Synth A");
        choose (panel->hardware.audioInputBox, "USB Interface [FakeIn]");
        ASSERT_NE (panel->hardwareInputDeviceManager.getCurrentAudioDevice(), nullptr);
    }

    std::shared_ptr<fake_audio::FakeDeviceScript> audio = std::make_shared<fake_audio::FakeDeviceScript>();
    std::shared_ptr<hardware_test::InputScript> inputScript = std::make_shared<hardware_test::InputScript>();
    hardware_test::FakeSynth* synth = nullptr;
    std::unique_ptr<juce::PropertiesFile> properties;
    // Owned here until a test hands it to an editor.
    std::unique_ptr<AutosamplerComponent> owned;
    AutosamplerComponent* panel = nullptr;
};
} // namespace

TEST (AutosamplerHardwareRow, TheMeasurementsRunFromTheRowAndItsButtonsFollowThem)
{
    HardwarePanel hw;
    auto& p = *hw.panel;
    auto& h = p.hardware;
    EXPECT_EQ (&h.midiOutputBox, &p.hardwareInput.midiOutCombo);
    EXPECT_EQ (&h.audioInputBox, &p.hardwareInput.audioInputCombo);
    EXPECT_EQ (&h.channelPairBox, &p.hardwareInput.inputPairCombo);
    EXPECT_EQ (h.midiOutputBox.getTextWhenNothingSelected(), "Choose MIDI Out");
    EXPECT_EQ (h.audioInputBox.getTextWhenNothingSelected(), "Choose audio input");
    EXPECT_EQ (h.channelPairBox.getTextWhenNothingSelected(), "Input pair");
    EXPECT_EQ (h.calibrationButton.getButtonText(), "Calibrate v127");
    EXPECT_FALSE (h.noiseFloorButton.isEnabled()) << "no noise floor with the plug-in source";
    EXPECT_FALSE (h.tailStrictnessSlider.isEnabled());
    EXPECT_FALSE (h.calibrationButton.isVisible()) << "Easy shows it only for the hardware";
    p.setEasyWorkflowMode (false);
    EXPECT_TRUE (h.calibrationButton.isVisible());
    EXPECT_TRUE (p.options.inputMeterLabel.isVisible());
    p.setEasyWorkflowMode (true);

    click (p.header.hardwareSourceButton);
    ASSERT_TRUE (pumpUntil ([&] { return ! p.sourceSwitch.sourceSwitchInProgress.load(); }, 5000));
    EXPECT_TRUE (p.runtime.sourceIsHardwareMode.load());
    EXPECT_TRUE (h.midiOutputBox.isVisible());
    EXPECT_EQ (h.calibrationButton.getButtonText(), "Input Check");
    EXPECT_TRUE (h.calibrationButton.isVisible());
    EXPECT_TRUE (h.noiseFloorButton.isEnabled());
    // The switch gives the start button its colours back; the refresh that
    // ends it gives Easy's light colour.
    EXPECT_EQ (p.options.startAutosamplingButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff2a7de1));

    hw.choose (h.midiOutputBox, "Synth A");
    hw.choose (h.audioInputBox, "USB Interface [FakeIn]");
    ASSERT_NE (p.hardwareInputDeviceManager.getCurrentAudioDevice(), nullptr);
    click (h.monoInputToggle);
    EXPECT_TRUE (p.runtime.hardwareMonoInput.load());
    click (h.monoInputToggle);

    // The hardware test holds both measurements back until its report.
    click (h.testMidiAudioButton);
    EXPECT_EQ (hw.notice(), "Running hardware diagnostics (MIDI all channels + audio capture)...");
    EXPECT_FALSE (h.calibrationButton.isEnabled());
    EXPECT_FALSE (h.noiseFloorButton.isEnabled());
    ASSERT_TRUE (pumpUntil ([&] { return hw.notice().startsWith ("HW diag done"); }, 10000)) << hw.notice();
    EXPECT_TRUE (h.calibrationButton.isEnabled());
    EXPECT_TRUE (h.noiseFloorButton.isEnabled());

    click (h.noiseFloorButton);
    EXPECT_EQ (h.noiseFloorButton.getButtonText(), "Stop");
    EXPECT_FALSE (h.calibrationButton.isEnabled());
    ASSERT_TRUE (pumpUntil ([&] { return ! p.noiseFloor.isRunning() && hw.status().startsWith ("Noise floor:"); }, 10000))
        << hw.status();
    EXPECT_EQ (h.noiseFloorButton.getButtonText(), "Noise floor");
    EXPECT_TRUE (p.noiseFloor.noiseFloorValid.load());

    // The input check plays the plan's range: its lowest and highest notes.
    // Its result shows the gain in the meter's line; the meter takes the line
    // back at its next reading, so the line is read as the result writes it.
    juce::String lineAtResult;
    p.hardwareRow.showInputGain = [&, show = p.hardwareRow.showInputGain] (const juce::String& text)
    {
        show (text);
        lineAtResult = p.options.inputMeterLabel.getText();
    };
    p.plan.rangeSlider.setMinAndMaxValues (60.0, 62.0, juce::sendNotificationSync);
    click (h.calibrationButton);
    EXPECT_EQ (h.calibrationButton.getButtonText(), "Stop");
    ASSERT_TRUE (pumpUntil ([&] { return ! p.velocityCalibration.isRunning() && hw.status().startsWith ("Input check done"); },
                            20000))
        << hw.status();
    EXPECT_EQ (h.calibrationButton.getButtonText(), "Input Check");
    EXPECT_EQ (lineAtResult, describeInputGain (p.velocityCalibration.calibratedInputGain.load()));
    EXPECT_TRUE (lineAtResult.startsWith ("Input gain: ")) << lineAtResult;
    bool playedRangeEnd = false;
    for (const auto& [id, message] : hw.synth->received())
        playedRangeEnd = playedRangeEnd || (message.isNoteOn() && message.getNoteNumber() == 62 && message.getVelocity() == 127);
    EXPECT_TRUE (playedRangeEnd);

    // A capture start takes the input's rate and the measured profile.
    CaptureJobServices services;
    const auto start = p.hardwareRow.prepareCapture (services);
    EXPECT_FALSE (start.refused) << start.text;
    EXPECT_EQ (services.sampleRate, 48000.0);
    EXPECT_TRUE (services.hardware.noiseFloorValid);
    EXPECT_EQ (services.calibrationGain, p.velocityCalibration.calibratedInputGain.load());

    // Start records every planned note from the synthesizer and hands the
    // samples over at the input's rate.
    std::vector<SampleModel> handedOver;
    p.onAutosamplingComplete = [&] (std::vector<SampleModel> samples, bool, juce::String) { handedOver = std::move (samples); };
    p.plan.rangeSlider.setMinAndMaxValues (60.0, 60.0, juce::sendNotificationSync);
    p.options.sustainSlider.setValue (0.2, juce::sendNotificationSync);
    click (p.options.startAutosamplingButton);
    EXPECT_EQ (p.options.startAutosamplingButton.getButtonText(), "Stop");
    EXPECT_FALSE (h.calibrationButton.isEnabled());
    EXPECT_FALSE (h.noiseFloorButton.isEnabled());
    ASSERT_TRUE (pumpUntil ([&] { return ! p.captureControl.isRunActive() && ! handedOver.empty(); }, 20000)) << hw.status();
    EXPECT_EQ (hw.status(), "Autosampling complete. Starting loop analysis...");
    ASSERT_EQ (handedOver.size(), 1u);
    EXPECT_EQ (handedOver[0].sampleRate, 48000.0);
    EXPECT_EQ (handedOver[0].rootNote, 60);
    EXPECT_TRUE (h.calibrationButton.isEnabled());

    // The source buttons, disabled during the run, come back after it.
    ASSERT_TRUE (pumpUntil ([&] { return p.header.pluginSourceButton.isEnabled(); }, 2000));
    click (p.header.pluginSourceButton);
    ASSERT_TRUE (pumpUntil ([&] { return ! p.sourceSwitch.sourceSwitchInProgress.load(); }, 5000));
    EXPECT_EQ (h.calibrationButton.getButtonText(), "Calibrate v127");
    EXPECT_FALSE (h.noiseFloorButton.isEnabled());
}

TEST (AutosamplerHardwareRow, APanelClosedDuringTheHardwareTestEndsIt)
{
    HardwarePanel hw;
    auto& p = *hw.panel;
    hw.switchAndConnect();
    click (p.hardware.testMidiAudioButton);
    ASSERT_TRUE (p.runtime.hardwareDiagnosticsRunning.load());
    pump (200);
    // The synth goes with the panel; what it received stays here.
    const auto received = std::make_shared<std::vector<std::pair<juce::String, juce::MidiMessage>>>();
    hw.synth->keptOnDestruction = received;
    const auto before = juce::Time::getMillisecondCounterHiRes();
    hw.owned.reset();
    hw.synth = nullptr;
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 2000.0);
    int noteOffs = 0;
    for (const auto& [id, message] : *received)
        noteOffs += message.isNoteOff() && message.getNoteNumber() == 60 ? 1 : 0;
    EXPECT_GE (noteOffs, 16) << "its notes were released";
}

// The editor's New Autosample with the hardware source: the hardware test,
// the noise floor, the input check, then Start; the recorded notes come back
// to the editor as sample cards.
TEST (AutosamplerHardwareRow, AHardwareRunFromTheEditorEndsAsCards)
{
    HardwarePanel hw;
    auto editor = hw.openInEditor();
    auto& p = *hw.panel;
    ASSERT_TRUE (p.isVisible());
    hw.switchAndConnect();

    click (p.hardware.testMidiAudioButton);
    ASSERT_TRUE (pumpUntil ([&] { return hw.notice().startsWith ("HW diag done"); }, 10000)) << hw.notice();
    click (p.hardware.noiseFloorButton);
    ASSERT_TRUE (pumpUntil ([&] { return ! p.noiseFloor.isRunning() && hw.status().startsWith ("Noise floor:"); }, 10000));
    p.plan.rangeSlider.setMinAndMaxValues (60.0, 72.0, juce::sendNotificationSync);
    p.plan.noteStepBox.setSelectedId (12, juce::sendNotificationSync);
    p.options.sustainSlider.setValue (0.2, juce::sendNotificationSync);
    click (p.hardware.calibrationButton);
    ASSERT_TRUE (pumpUntil ([&] { return ! p.velocityCalibration.isRunning() && hw.status().startsWith ("Input check done"); },
                            20000))
        << hw.status();

    click (p.options.startAutosamplingButton);
    ASSERT_TRUE (pumpUntil ([&] { return editor->samples.size() == 2 && ! editor->importRunning.load(); }, 30000))
        << hw.status();
    EXPECT_EQ (editor->samples[0].rootNote, 60);
    EXPECT_EQ (editor->samples[1].rootNote, 72);
    EXPECT_EQ (editor->samples[0].sampleRate, 48000.0);
    editor.reset();
    pump (20);
}

TEST (AutosamplerHardwareRow, TheListsKeepTheChoicesAndTheStoredDevices)
{
    HardwarePanel hw;
    auto& h = hw.panel->hardware;
    hw.properties->setValue (HardwareSettingsKeys::audioInputType, "FakeIn");
    hw.properties->setValue (HardwareSettingsKeys::audioInputDevice, "Unplugged Box");
    hw.properties->setValue (HardwareSettingsKeys::midiOutIdentifier, "midi-a");
    hw.synth->devices.clear();
    hw.switchToHardware();

    // No MIDI output at all; the stored input is listed and chosen although absent.
    EXPECT_EQ (hardware_test::itemTexts (h.midiOutputBox), (juce::StringArray { "No MIDI OUT found" }));
    EXPECT_EQ (h.midiOutputBox.getText(), "No MIDI OUT found");
    EXPECT_EQ (h.audioInputBox.getText(), "Unplugged Box [FakeIn]");
    EXPECT_TRUE (hardware_test::itemTexts (h.audioInputBox).contains ("USB Interface [FakeIn]"));

    // Ports appear: a nameless one is listed by its identifier, the stored one is chosen.
    hw.synth->add ("Synth A", "midi-a");
    hw.synth->add ("", "20:0");
    hw.synth->add ("Midi Through Port-0", "14:0");
    click (h.refreshDevicesButton);
    EXPECT_EQ (hardware_test::itemTexts (h.midiOutputBox), (juce::StringArray { "Synth A", "20:0", "Midi Through Port-0" }));
    EXPECT_EQ (h.midiOutputBox.getText(), "Synth A");
    EXPECT_TRUE (hw.notice().startsWith ("Device list updated.")) << hw.notice();

    // A port chosen here survives a refresh while another one is stored.
    hw.choose (h.midiOutputBox, "20:0");
    EXPECT_EQ (hw.properties->getValue (HardwareSettingsKeys::midiOutIdentifier), "20:0");
    hw.properties->setValue (HardwareSettingsKeys::midiOutIdentifier, "midi-a");
    click (h.refreshDevicesButton);
    EXPECT_EQ (h.midiOutputBox.getText(), "20:0");
    EXPECT_EQ (hw.panel->notePreviews.getHardwareMidiOutIdentifier(), "20:0");

    // So does the chosen input, with the stored one still listed.
    hw.choose (h.audioInputBox, "USB Interface [FakeIn]");
    ASSERT_NE (hw.panel->hardwareInputDeviceManager.getCurrentAudioDevice(), nullptr);
    hw.properties->setValue (HardwareSettingsKeys::audioInputDevice, "Unplugged Box");
    click (h.refreshDevicesButton);
    EXPECT_EQ (h.audioInputBox.getText(), "USB Interface [FakeIn]");
    EXPECT_TRUE (hardware_test::itemTexts (h.audioInputBox).contains ("Unplugged Box [FakeIn]"));

    // ALSA's "Midi Through" loops back like the IAC bus: the editor drops its notes.
    hw.choose (h.midiOutputBox, "Midi Through Port-0");
    EXPECT_TRUE (hw.panel->sendsToLoopBackMidiPort());
    hw.choose (h.midiOutputBox, "Synth A");
    EXPECT_FALSE (hw.panel->sendsToLoopBackMidiPort());
}

TEST (AutosamplerHardwareRow, DuringARunTheRowChangesNothingAndSaysWhy)
{
    HardwarePanel hw;
    auto& p = *hw.panel;
    auto& h = p.hardware;
    hw.synth->add ("Synth B", "midi-b");
    hw.switchToHardware();
    hw.choose (h.midiOutputBox, "Synth A");
    hw.choose (h.audioInputBox, "Multi Interface [FakeIn]");
    ASSERT_EQ (hardware_test::itemTexts (h.channelPairBox), (juce::StringArray { "Input 1 + 2", "Input 3 + 4" }));
    ASSERT_EQ (h.channelPairBox.getSelectedItemIndex(), 0);

    const std::vector<std::pair<const char*, std::atomic<bool>*>> runs {
        { "capture", &p.runtime.autosampleJobRunning },
        { "calibration", &p.runtime.velocityCalibrationRunning },
        { "noise floor", &p.runtime.noiseFloorRunning },
    };
    for (const auto& [name, flag] : runs)
    {
        SCOPED_TRACE (name);
        *flag = true;
        const int opens = hw.inputScript->opens.load();
        const auto expectRefused = [&] (const char* text)
        {
            EXPECT_EQ (hw.notice(), juce::String (text));
            hw.panel->hardware.microphonePermissionLabel.setText ({}, juce::dontSendNotification);
        };

        hw.pick (h.midiOutputBox, "Synth B");
        EXPECT_EQ (h.midiOutputBox.getText(), "Synth A");
        EXPECT_EQ (p.notePreviews.getHardwareMidiOutIdentifier(), "midi-a");
        expectRefused (HardwareInput::devicesBusyText);
        hw.pick (h.audioInputBox, "USB Interface [FakeIn]");
        EXPECT_EQ (h.audioInputBox.getText(), "Multi Interface [FakeIn]");
        expectRefused (HardwareInput::devicesBusyText);
        hw.pick (h.channelPairBox, "Input 3 + 4");
        EXPECT_EQ (h.channelPairBox.getText(), "Input 1 + 2");
        EXPECT_EQ (p.runtime.selectedInputChannelLeft.load(), 0);
        expectRefused (HardwareInput::devicesBusyText);
        h.midiChannelBox.setSelectedId (5, juce::sendNotificationSync);
        EXPECT_EQ (h.midiChannelBox.getSelectedId(), 1);
        EXPECT_EQ (p.hardwareInput.midiChannel(), 1);
        expectRefused (HardwareInput::settingsBusyText);
        click (h.monitorToggle);
        EXPECT_TRUE (h.monitorToggle.getToggleState());
        EXPECT_TRUE (p.runtime.monitorEnabled.load());
        expectRefused (HardwareInput::settingsBusyText);
        click (h.monoInputToggle);
        EXPECT_FALSE (h.monoInputToggle.getToggleState());
        EXPECT_FALSE (p.runtime.hardwareMonoInput.load());
        expectRefused (HardwareInput::settingsBusyText);
        hw.synth->add ("Synth C", "midi-c");
        click (h.refreshDevicesButton);
        EXPECT_EQ (h.midiOutputBox.getNumItems(), 2);
        expectRefused (HardwareInput::devicesBusyText);
        hw.synth->devices.removeLast();

        EXPECT_EQ (hw.inputScript->opens.load(), opens) << "the input stayed open as it was";
        EXPECT_EQ (p.hardwareInputDeviceManager.getAudioDeviceSetup().inputDeviceName, "Multi Interface");
        *flag = false;
    }

    // After the run every control works again.
    hw.choose (h.midiOutputBox, "Synth B");
    EXPECT_EQ (p.notePreviews.getHardwareMidiOutIdentifier(), "midi-b");
    hw.choose (h.channelPairBox, "Input 3 + 4");
    EXPECT_EQ (p.runtime.selectedInputChannelLeft.load(), 2);
    h.midiChannelBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (p.hardwareInput.midiChannel(), 5);
    click (h.monitorToggle);
    EXPECT_FALSE (p.runtime.monitorEnabled.load());
    click (h.monoInputToggle);
    EXPECT_TRUE (p.runtime.hardwareMonoInput.load());
    hw.choose (h.audioInputBox, "USB Interface [FakeIn]");
    EXPECT_EQ (p.hardwareInputDeviceManager.getAudioDeviceSetup().inputDeviceName, "USB Interface");
}

// The panel's monitor volume is the editor's monitor gain / 8: it shows the
// gain the editor holds, and a touch moves the gain only by the touch.
TEST (AutosamplerHardwareRow, TheMonitorVolumeShowsTheEditorsMonitorGain)
{
    HardwarePanel hw;
    auto& slider = hw.panel->hardware.monitorVolumeSlider;
    EXPECT_EQ (hw.panel->hardware.monitorVolumeCaption.getText(), "Monitor");
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.7) << "before an editor hands its gain over";

    auto editor = std::make_unique<MainComponent>();
    editor->installAutosamplerPanel (std::move (hw.owned));
    EXPECT_FLOAT_EQ (editor->hardwareLivePreviewGain.load(), 4.0f);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);

    slider.setValue (0.51, juce::sendNotificationSync);
    EXPECT_NEAR (editor->hardwareLivePreviewGain.load(), 4.08f, 1e-5f);
    EXPECT_NEAR (editor->captureEditorProfileState().hardwareLivePreviewGain, 4.08, 1e-5)
        << "the profile keeps the gain the panel set";

    // The editor's gain, from its hidden slider or a profile, shows on the panel.
    editor->hardwareLivePreviewGainSlider.setValue (6.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.75);
    EXPECT_FLOAT_EQ (editor->hardwareLivePreviewGain.load(), 6.0f);
    auto profile = std::make_unique<juce::DynamicObject>();
    profile->setProperty ("hardwareLivePreviewGain", 2.0);
    editor->applyEditorProfileState (juce::var (profile.release()));
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.25);
    EXPECT_FLOAT_EQ (editor->hardwareLivePreviewGain.load(), 2.0f);

    editor.reset();
    pump (20);
}

// A computer key held on the panel plays the synthesizer; "Back to Editor"
// before the key comes up still ends the note there.
TEST (AutosamplerHardwareRow, AComputerKeyHeldThroughBackToEditorStopsOnTheSynth)
{
    HardwarePanel hw;
    auto editor = hw.openInEditor();
    auto& p = *hw.panel;
    hw.switchAndConnect();
    p.computerKeyboard.isKeyDown = [] (int key) { return key == 'A'; };

    const auto sentBefore = hw.synth->received().size();
    const auto notes = [&]
    {
        juce::StringArray seen;
        const auto received = hw.synth->received();
        for (auto i = sentBefore; i < received.size(); ++i)
            if (const auto& [id, message] = received[i]; message.isNoteOnOrOff())
                seen.add (id + (message.isNoteOn() ? " on " : " off ") + juce::String (message.getNoteNumber()) + " v"
                          + juce::String (message.getVelocity()));
        return seen.joinIntoString (", ");
    };
    ASSERT_TRUE (p.keyPressed (juce::KeyPress ('A')));
    EXPECT_FALSE (p.keyStateChanged (false));
    EXPECT_EQ (notes(), "midi-a on 60 v110");

    click (p.header.backToEditorButton);
    ASSERT_FALSE (editor->autosamplerOpen);
    EXPECT_EQ (notes(), "midi-a on 60 v110, midi-a off 60 v0");
    editor.reset();
    pump (20);
}
