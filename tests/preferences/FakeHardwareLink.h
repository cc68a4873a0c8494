/*
 * Lets tests watch what the preferences ask of the hardware source. Audio calls go to a real
 * device manager over a fake device type, MIDI choices go to the test's list of outputs, and the
 * remaining calls are counted or recorded in public fields. An output is chosen by its index in
 * the list from the last refill, so refillHardwareDeviceLists has to run before
 * selectAndOpenMidiOutput.
 */
#pragma once

// The autosampler panel's hardware source as the Preferences window sees it,
// over fake devices: an input device manager with a fake device type, the
// MIDI outputs of a FakeMidiOutputs list, and a switch for a running capture.
#include "autosampler/runtime/FakeDeviceTypes.h"
#include "preferences/AutosamplerHardwareLink.h"
#include "support/FakeMidiOutputs.h"

#include <memory>

namespace prefs_test
{
// Counts the starts and stops the device manager sends its callback.
struct CountingCallback : juce::AudioIODeviceCallback
{
    // Atomic, as the device may call back on another thread than the one the test reads from.
    std::atomic<int> starts { 0 }, stops { 0 };
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int channels, int frames,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        // JUCE does not promise cleared output buffers, and a channel that is not in use may be
        // null.
        for (int c = 0; c < channels; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], frames);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++starts; }
    void audioDeviceStopped() override { ++stops; }
};

class FakeHardwareLink : public AutosamplerHardwareLink
{
public:
    explicit FakeHardwareLink (FakeMidiOutputs& outputs) : midi (outputs)
    {
        devices.script->inputChannelCount = 2;
    }

    // Opens the fake input as the hardware source would, with a callback on it.
    juce::String openInput()
    {
        devices.manager.initialise (2, 0, nullptr, false);
        devices.manager.setCurrentAudioDeviceType ("Fake", true);
        auto setup = devices.manager.getAudioDeviceSetup();
        setup.inputDeviceName = "Fake Input";
        setup.outputDeviceName = {};
        setup.useDefaultInputChannels = true;
        const auto error = devices.manager.setAudioDeviceSetup (setup, true);
        // Added after the device is open, so the manager calls audioDeviceAboutToStart at once and
        // starts goes up.
        devices.manager.addAudioCallback (&callback);
        return error;
    }

    juce::AudioDeviceManager& hardwareInputDevices() override { return devices.manager; }
    juce::String openMidiOutputIdentifier() const override { return openIdentifier; }

    juce::StringArray refillHardwareDeviceLists() override
    {
        ++refills;
        panelIdentifiers.clear();
        for (const auto& d : midi.availableOutputs())
            panelIdentifiers.add (d.identifier);
        return panelIdentifiers;
    }

    bool selectAndOpenMidiOutput (int index) override
    {
        // An index out of range gives an empty string here, not an error.
        const auto identifier = panelIdentifiers[index];
        // Choosing the output that is already open keeps its port instead of opening it again.
        if (identifier == openIdentifier && port != nullptr)
            return true;
        // The new port is opened before the old one is released. If that fails, the old port is
        // gone as well and the identifier is emptied.
        port = midi.openOutput (identifier);
        openIdentifier = port != nullptr ? identifier : juce::String();
        return port != nullptr;
    }

    void applySavedHardwareAudioInput() override { ++savedInputApplied; }
    void saveHardwareAudioInputSetup() override { ++inputSetupsSaved; }
    bool hardwareRunActive() const override { return runActive; }
    bool previewAttachedWithPluginSource() const override { return previewAttached; }
    void syncPreviewAudioOutputWithEditor (bool reattach) override { syncs.push_back (reattach); }
    void refreshHardwareSourceDevices() override { ++stripRefreshes; }

    // Held by reference, so the list must outlive this object.
    FakeMidiOutputs& midi;
    source_test::FakeDevices devices;
    CountingCallback callback;
    juce::String openIdentifier;
    juce::StringArray panelIdentifiers;
    std::unique_ptr<platform::MidiOutputPort> port;
    bool runActive = false, previewAttached = true;
    int refills = 0, savedInputApplied = 0, inputSetupsSaved = 0, stripRefreshes = 0;
    // The reattach flag of each call, in order.
    std::vector<bool> syncs;

    // The callback member is destroyed before the device manager, which must no longer point to it
    // by then.
    ~FakeHardwareLink() override { devices.manager.removeAudioCallback (&callback); }
};
} // namespace prefs_test
