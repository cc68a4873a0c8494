#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The hardware synthesizer's controls: audio input, channel pair, MIDI
// output and channel, monitoring, device refresh and test, calibration,
// noise floor, tail strictness and monitor volume.
class HardwareSourceControls
{
public:
    HardwareSourceControls();

    void addTo (juce::Component& panel);

    juce::ComboBox audioInputBox, channelPairBox, midiOutputBox, midiChannelBox;
    juce::ToggleButton monitorToggle { "Monitor" }, monoInputToggle { "Mono" };
    juce::TextButton refreshDevicesButton { "Refresh devices" }, testMidiAudioButton { "Test MIDI + Audio" },
        calibrationButton { "Calibrate v127" }, noiseFloorButton { "Noise floor" };
    juce::Slider tailStrictnessSlider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::Slider monitorVolumeSlider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::Label tailCaption, monitorVolumeCaption, midiCaption, audioCaption, inputCaption, channelCaption;
};
