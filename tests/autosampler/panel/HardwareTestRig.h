/*
 * Builds the hardware input with its collaborators on scripted devices, so a test can list, select
 * and open inputs without real hardware. The constructor fills two fake device types and routes
 * the synthesizer's samples into the audio script they share. Status texts, notices and refresh
 * requests are recorded for the test to inspect. Work handed to the poster waits until the test
 * runs it, usually through `runUntil`.
 */
#pragma once

// The hardware source without a sound card or MIDI port: a rig that wires
// the fake input devices and synthesizer (support/FakeHardwareSynth.h) to the
// runtime, the source switch, the note previews and the hardware input.
#include "autosampler/runtime/FakeDeviceTypes.h"
#include "autosampler/runtime/PostedSteps.h"
#include "autosampler/panel/HardwareInput.h"
#include "autosampler/runtime/MicrophoneAccess.h"
#include "autosampler/runtime/SoundSourceSwitch.h"
#include "autosampler/runtime/RuntimeTestSupport.h"
#include "support/FakeHardwareSynth.h"
#include "support/ScriptedMicrophonePermission.h"

#include <cmath>
#include <mutex>

namespace hardware_test
{
// The texts of a selector's items, in order.
inline juce::StringArray itemTexts (const juce::ComboBox& combo)
{
    juce::StringArray texts;
    for (int i = 0; i < combo.getNumItems(); ++i)
        texts.add (combo.getItemText (i));
    return texts;
}

// Everything the hardware source needs, on fake devices, with a settings
// file of its own and the message thread driven by the test (`steps`).
struct HardwareRig
{
    HardwareRig()
    {
        permission.current = platform::MicrophonePermissionStatus::granted;
        auto owned = std::make_unique<FakeInputDeviceType> ("ALSA", audio, inputScript);
        // The raw pointer is taken before ownership moves to the manager, so a test can still
        // change the device list. It stays valid only while the manager keeps the type.
        inputType = owned.get();
        inputType->devices = { { "USB Interface", { "Input 1", "Input 2", "Input 3", "Input 4" } },
                               { "Built-in Mic", { "Left", "Right" } } };
        hardwareManager.addAudioDeviceType (std::move (owned));
        auto jack = std::make_unique<FakeInputDeviceType> ("JACK", audio, inputScript);
        jackType = jack.get();
        jackType->devices = { { "system", { "capture_1", "capture_2" } } };
        hardwareManager.addAudioDeviceType (std::move (jack));
        audio->availableBufferSizes = { 256, 512, 1024, 2048 };
        // The callback captures `this`, as do those set on `input` below, so the rig must stay at
        // one address for its whole life.
        audio->inputSource = [this] (int channel, juce::int64 frame, int frames, float* samples)
        {
            synth.fill (channel, frame, frames, samples);
        };

        juce::PropertiesFile::Options options;
        options.applicationName = "settings";
        options.filenameSuffix = ".xml";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        properties = std::make_unique<juce::PropertiesFile> (rig.folder.getChildFile ("settings.xml"), options);
        // The flag is read on each call, so a test can make the settings file unavailable at any
        // time without rebuilding the rig.
        input.settings = [this] { return settingsAvailable ? properties.get() : nullptr; };
        input.showStatus = [this] (const juce::String& text) { statusTexts.add (text); };
        input.showPermissionNotice = [this] (const juce::String& text) { notices.add (text); };
        // Only counts the request; no refresh is carried out here.
        input.postSwitchRefresh = [this] { ++switchRefreshes; };
        synth.add ("Synth A", "midi-a");
        synth.add ("", "midi-b");
        rig.runtime.sourceIsHardwareMode = true;
    }

    ~HardwareRig()
    {
        // Members are destroyed in reverse order, so `synth` goes before `hardwareManager`.
        // Closing the device first keeps its audio callback from reading a destroyed synthesizer.
        hardwareManager.closeAudioDevice();
    }

    // Lists the devices and opens the named input.
    bool openInput (const juce::String& device, const juce::String& type = "ALSA")
    {
        input.fillHardwareDeviceCombos();
        // The name and type lists run parallel to the combo's items, so one index serves all
        // three. Both must match, since two types may offer the same device name. Without a match,
        // whatever selection the fill left is what gets opened.
        for (int i = 0; i < input.inputDeviceNames.size(); ++i)
            if (input.inputDeviceNames[i] == device && input.inputDeviceTypes[i] == type)
                input.audioInputCombo.setSelectedItemIndex (i, juce::dontSendNotification);
        return input.openHardwareInputDeviceFromSelection();
    }
    void chooseMidiOutput (const juce::String& identifier)
    {
        input.fillHardwareDeviceCombos();
        // An unknown identifier gives index -1, which clears the selection. The synchronous
        // notification runs the combo's change handling before this returns.
        input.midiOutCombo.setSelectedItemIndex (input.hardwareMidiOutIdentifiers.indexOf (identifier),
                                                 juce::sendNotificationSync);
    }
    juce::String lastStatus() const { return statusTexts.isEmpty() ? juce::String() : statusTexts[statusTexts.size() - 1]; }
    juce::String lastNotice() const { return notices.isEmpty() ? juce::String() : notices[notices.size() - 1]; }
    // Runs posted work until `done` holds or `ms` pass.
    template <typename Done>
    bool runUntil (Done done, int ms = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)ms;
        // The condition is tested first, so one that already holds runs no step. The deadline is
        // checked only between steps, and the sleep happens only when nothing is queued.
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            if (! steps.runOne())
                juce::Thread::sleep (2);
        }
        return true;
    }

    runtime_test::RuntimeRig rig;
    source_test::FakeDevices preview;
    std::shared_ptr<fake_audio::FakeDeviceScript> audio = std::make_shared<fake_audio::FakeDeviceScript>();
    std::shared_ptr<InputScript> inputScript = std::make_shared<InputScript>();
    juce::AudioDeviceManager hardwareManager;
    FakeInputDeviceType* inputType = nullptr;
    FakeInputDeviceType* jackType = nullptr;
    ScriptedMicrophonePermission permission;
    PostedSteps steps;
    // Declaration order matters from here on: these members take references to, or posters from,
    // members declared above them.
    MicrophoneAccess access { permission, steps.poster() };
    FakeSynth synth;
    std::unique_ptr<juce::PropertiesFile> properties;
    bool settingsAvailable = true;
    SoundSourceSwitch sources { rig.runtime, preview.manager, hardwareManager, access, steps.poster() };
    NotePreviews previews { rig.runtime, nullptr, synth, steps.poster() };
    HardwareInput input { rig.runtime, sources, previews, synth, hardwareManager, preview.manager, access, steps.poster() };
    juce::StringArray statusTexts, notices;
    int switchRefreshes = 0;
};
} // namespace hardware_test
