// The Audio & MIDI page over the real autosampler panel the editor installs,
// its devices faked: the page lists and opens the panel's own MIDI ports, a
// port that went away opens nothing, a running capture keeps its input device
// and port, and closing hands the panel the devices chosen in the window.
#include "FakeHardwareLink.h"
#include "PreferencesInEditor.h"

#include "editor/BrindlexMenuBar.h"
#include "autosampler/panel/AutosamplerComponent.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using namespace editor_test;

class PreferencesOverRealPanel : public PreferencesInEditor
{
protected:
    void SetUp() override
    {
        PreferencesInEditor::SetUp();
        auto outputs = std::make_unique<FakeMidiOutputs>();
        midi = outputs.get();
        midi->add ("Synth A", "a");
        midi->add ("Synth B", "b");
        midi->add ("Synth C", "c");
        auto owned = std::make_unique<AutosamplerComponent> (
            AutosamplerComponentSetup { testing_support::makeTempFolder ("prefs-real-panel"), {}, std::move (outputs) });
        owned->openDevicesAfterStart();
        owned->hardwareInputDeviceManager.addAudioDeviceType (
            std::make_unique<source_test::FakeDeviceType> ("Fake", inputScript));
        owned->previewDeviceManager.addAudioDeviceType (
            std::make_unique<fake_audio::FakeAudioDeviceType> (std::make_shared<fake_audio::FakeDeviceScript>()));
        inputScript->inputChannelCount = 2;
        panel = owned.get();
        editor->installAutosamplerPanel (std::move (owned));
    }

    void TearDown() override
    {
        if (panel != nullptr)
            panel->hardwareInputDeviceManager.removeAudioCallback (&callback);
        PreferencesInEditor::TearDown();
    }

    // Opens the fake input on the panel's hardware manager, a callback on it,
    // as a hardware capture has it.
    void openPanelInput()
    {
        auto& manager = panel->hardwareInputDeviceManager;
        manager.initialise (2, 0, nullptr, false);
        manager.setCurrentAudioDeviceType ("Fake", true);
        auto setup = manager.getAudioDeviceSetup();
        setup.inputDeviceName = "Fake Input";
        setup.outputDeviceName = {};
        setup.useDefaultInputChannels = true;
        ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
        manager.addAudioCallback (&callback);
    }

    // Opens a port in the panel as its own selector does.
    void openPanelPort (int index)
    {
        panel->hardwareInput.fillHardwareDeviceCombos();
        panel->hardwareInput.midiOutCombo.setSelectedItemIndex (index, juce::dontSendNotification);
        ASSERT_TRUE (panel->hardwareInput.openChosenMidiOutput());
    }

    AudioMidiPrefsTab& openPage()
    {
        editor->handleMenuCommand (MenuCommandIds::preferences);
        return *content().audioMidiTab;
    }

    AutosamplerComponent* panel = nullptr;
    FakeMidiOutputs* midi = nullptr;
    std::shared_ptr<fake_audio::FakeDeviceScript> inputScript = std::make_shared<fake_audio::FakeDeviceScript>();
    prefs_test::CountingCallback callback;
};
} // namespace

TEST_F (PreferencesOverRealPanel, ThePageListsAndOpensThePanelsOwnPortsWithoutStoringOne)
{
    // One set of MIDI outputs for the page and the panel's note previews.
    ASSERT_NE (editor->autosamplerHardwareLink, nullptr);
    EXPECT_EQ (editor->hardwareMidiOutputs.get(), panel->hardwareMidiOutputs.get());
    openPanelPort (2);

    auto& page = openPage();
    ASSERT_EQ (page.midiOutputBox.getNumItems(), 3);
    EXPECT_TRUE (page.midiOutputBox.isEnabled());
    EXPECT_EQ (page.midiOutputBox.getText(), "Synth C");
    ASSERT_NE (page.inputSelector, nullptr);

    page.midiOutputBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (panel->notePreviews.getHardwareMidiOutIdentifier(), "b");
    EXPECT_EQ (panel->hardwareInput.midiOutCombo.getText(), "Synth B");
    EXPECT_EQ (panel->notePreviews.selectedMidiOutputIndex, 1);
    EXPECT_EQ (midi->openPorts(), 1);
    EXPECT_FALSE (getUserSettings()->containsKey ("autosamplerHardwareMidiOutIdentifier"));

    // A note from the panel's keyboard goes to the port picked in the window.
    panel->runtime.sourceIsHardwareMode = true;
    panel->notePreviews.noteOnPreview (60, 100);
    panel->notePreviews.noteOffPreview (60);
    panel->runtime.sourceIsHardwareMode = false;
    const auto sent = midi->sentMessages();
    ASSERT_FALSE (sent.empty());
    for (const auto& message : sent)
        EXPECT_EQ (message.identifier, "b");
}

TEST_F (PreferencesOverRealPanel, APortThatWentAwayOpensNothingInThePanel)
{
    openPanelPort (2);
    const int opensBefore = midi->opens;
    auto& page = openPage();
    midi->devices.remove (1); // "Synth B" is unplugged while the list shows it

    page.midiOutputBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (midi->opens, opensBefore) << "another port was opened in its place";
    EXPECT_EQ (panel->notePreviews.getHardwareMidiOutIdentifier(), "c");
    EXPECT_TRUE (panel->notePreviews.isHardwareMidiOutOpen());
    EXPECT_EQ (page.midiOutputBox.getNumItems(), 2);
    EXPECT_EQ (page.midiOutputBox.getText(), "Synth C");
    EXPECT_TRUE (page.noticeLabel.getText().contains ("\"Synth B\" is no longer available"));
    // The panel's own list lost the port as well, its open port still chosen.
    EXPECT_EQ (panel->hardwareInput.hardwareMidiOutIdentifiers, juce::StringArray ({ "a", "c" }));
    EXPECT_EQ (panel->hardwareInput.midiOutCombo.getText(), "Synth C");
}

TEST_F (PreferencesOverRealPanel, ARunningCaptureKeepsItsInputDeviceAndMidiPort)
{
    openPanelInput();
    openPanelPort (0);
    auto* device = panel->hardwareInputDeviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    const int opensBefore = inputScript->opens, closesBefore = inputScript->closes;
    const int stopsBefore = callback.stops;
    const int portOpensBefore = midi->opens;
    panel->runtime.autosampleJobRunning = true;

    auto& page = openPage();
    ASSERT_NE (page.inputSelector, nullptr);
    EXPECT_FALSE (page.inputSelector->isEnabled());
    EXPECT_FALSE (page.midiOutputBox.isEnabled());
    EXPECT_TRUE (page.noticeLabel.getText().contains ("running"));
    page.midiOutputBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    editor->getPreferencesWindow()->closeButtonPressed();
    EXPECT_EQ (editor->getPreferencesWindow(), nullptr);
    pump();

    EXPECT_EQ (panel->hardwareInputDeviceManager.getCurrentAudioDevice(), device);
    EXPECT_EQ (inputScript->opens, opensBefore);
    EXPECT_EQ (inputScript->closes, closesBefore);
    EXPECT_EQ (callback.stops, stopsBefore);
    EXPECT_EQ (midi->opens, portOpensBefore);
    EXPECT_EQ (panel->notePreviews.getHardwareMidiOutIdentifier(), "a");

    // The run ends: the next opening re-opens the input from the stored set-up.
    panel->runtime.autosampleJobRunning = false;
    auto& again = openPage();
    EXPECT_TRUE (again.inputSelector->isEnabled());
    EXPECT_TRUE (again.midiOutputBox.isEnabled());
    EXPECT_GT (callback.stops, stopsBefore);
}

TEST_F (PreferencesOverRealPanel, ClosingHandsThePanelThePreviewOutputAndTheInputChosenHere)
{
    ASSERT_TRUE (openFakeOutput (*editor));
    pump (100);
    openPanelInput();
    pump();

    auto& page = openPage();
    ASSERT_NE (page.inputSelector, nullptr);
    pump();
    // A change made in the window is stored through the panel.
    auto setup = panel->hardwareInputDeviceManager.getAudioDeviceSetup();
    setup.sampleRate = setup.sampleRate == 44100.0 ? 48000.0 : 44100.0;
    ASSERT_EQ (panel->hardwareInputDeviceManager.setAudioDeviceSetup (setup, true), "");
    EXPECT_TRUE (pumpUntil ([] { return getUserSettings()->containsKey ("autosamplerHardwareAudioInputSetupXml"); }, 5000));
    EXPECT_EQ (getUserSettings()->getValue ("autosamplerHardwareAudioInputType"), "Fake");
    EXPECT_EQ (getUserSettings()->getValue ("autosamplerHardwareAudioInputDevice"), "Fake Input");
    editor->getPreferencesWindow()->closeButtonPressed();
    EXPECT_EQ (editor->getPreferencesWindow(), nullptr);

    // The preview output follows the editor's device.
    auto& preview = panel->previewDeviceManager;
    EXPECT_EQ (preview.getCurrentAudioDeviceType(), editor->playbackEngine.getCurrentAudioDeviceType());
    EXPECT_EQ (preview.getAudioDeviceSetup().outputDeviceName,
               editor->playbackEngine.getAudioDeviceSetup().outputDeviceName);
    // The hardware strip shows the input chosen in the window, with its pairs.
    EXPECT_EQ (panel->hardwareInput.audioInputCombo.getText(), "Fake Input [Fake]");
    EXPECT_EQ (panel->hardwareInput.inputPairCombo.getNumItems(), 1);
}

TEST_F (PreferencesOverRealPanel, AnotherPanelTakesTheWindowAndTheLinkWithTheOldOne)
{
    auto& page = openPage();
    ASSERT_NE (page.link, nullptr);
    juce::Component::SafePointer<juce::Component> watch (editor->getPreferencesWindow());

    panel->hardwareInputDeviceManager.removeAudioCallback (&callback);
    panel = nullptr;
    editor->installAutosamplerPanel (std::make_unique<AutosamplerPlaceholderPanel>());
    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_EQ (editor->autosamplerHardwareLink, nullptr);
    EXPECT_EQ (editor->hardwareMidiOutputs, nullptr);

    // Without a real panel the window opens with no input selector.
    auto& plain = openPage();
    EXPECT_EQ (plain.inputSelector, nullptr);
    EXPECT_FALSE (plain.midiOutputBox.isEnabled());
}
