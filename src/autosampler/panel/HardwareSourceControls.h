#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HardwareInput;

// The hardware synthesizer's controls: audio input, channel pair, MIDI
// output and channel, monitoring, device refresh and test, calibration,
// noise floor, tail strictness and monitor volume. The three device
// selectors are the hardware input's own (it fills them and handles their
// changes); this group gives them their texts and places them in the row.
class HardwareSourceControls
{
public:
    explicit HardwareSourceControls (HardwareInput& input);

    void addTo (juce::Component& panel);

    juce::ComboBox &audioInputBox, &channelPairBox, &midiOutputBox;
    juce::ComboBox midiChannelBox;
    juce::ToggleButton monitorToggle { "Monitor" }, monoInputToggle { "Mono" };
    juce::TextButton refreshDevicesButton { "Refresh devices" }, testMidiAudioButton { "Test MIDI + Audio" },
        calibrationButton { "Calibrate v127" }, noiseFloorButton { "Noise floor" };
    juce::Slider tailStrictnessSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::Slider monitorVolumeSlider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::Label tailCaption, monitorVolumeCaption, midiCaption, audioCaption, inputCaption, channelCaption;
    // The hardware row's notices (permission, device changes, the hardware test).
    juce::Label microphonePermissionLabel;
};
