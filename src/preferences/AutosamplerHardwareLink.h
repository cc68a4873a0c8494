#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// What the Preferences window needs of the autosampler panel's hardware
// source: its input device manager, its MIDI output and its preview output.
// The editor hands the window an adapter over its panel (or none); this
// library never sees the panel itself.
class AutosamplerHardwareLink
{
public:
    virtual ~AutosamplerHardwareLink() = default;

    // The device manager the hardware autosampling records from.
    virtual juce::AudioDeviceManager& hardwareInputDevices() = 0;

    // Identifier of the MIDI output the panel has open (empty when none).
    virtual juce::String openMidiOutputIdentifier() const = 0;

    // Refills the panel's MIDI output and audio input lists, keeping their
    // choices, and returns the panel's MIDI output identifiers in item order.
    virtual juce::StringArray refillHardwareDeviceLists() = 0;

    // Selects the panel's MIDI output item at this index (no notification, so
    // nothing is stored) and opens that output; true when it is open.
    virtual bool selectAndOpenMidiOutput (int index) = 0;

    // Puts the saved hardware input (type and device) into the manager when it
    // came up without an input device.
    virtual void applySavedHardwareAudioInput() = 0;

    // Stores the manager's input set-up, device type and device name.
    virtual void saveHardwareAudioInputSetup() = 0;

    // True while a capture run, a measurement (noise floor, calibration) or a
    // hardware diagnostics run uses the hardware input or the MIDI output.
    virtual bool hardwareRunActive() const = 0;

    // True when the panel's audio callback is attached to its plug-in preview
    // device and the source is the plug-in, not the hardware synth.
    virtual bool previewAttachedWithPluginSource() const = 0;

    // Moves the plug-in preview output to the editor's current output device;
    // reattach puts the panel's audio callback back on it.
    virtual void syncPreviewAudioOutputWithEditor (bool reattach) = 0;

    // Refreshes the panel's hardware strip from the devices chosen here.
    virtual void refreshHardwareSourceDevices() = 0;
};
