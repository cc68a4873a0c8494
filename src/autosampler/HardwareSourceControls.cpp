/*
 * Gives the hardware source controls their starting texts, tooltips, ranges and toggle states in
 * the constructor, then hands them to a panel through addTo. The three device boxes are
 * initialised from the combos of the HardwareInput passed in. Starting values are set without
 * notification, so building the controls runs no change handler.
 */
#include "autosampler/HardwareSourceControls.h"

#include "autosampler/HardwareInput.h"
#include "autosampler/PanelControlKit.h"

HardwareSourceControls::HardwareSourceControls (HardwareInput& input)
    : audioInputBox (input.audioInputCombo), channelPairBox (input.inputPairCombo), midiOutputBox (input.midiOutCombo)
{
    midiOutputBox.setTextWhenNothingSelected ("Choose MIDI Out");
    audioInputBox.setTextWhenNothingSelected ("Choose audio input");
    channelPairBox.setTextWhenNothingSelected ("Input pair");
    monoInputToggle.setTooltip (
        "Dual mono for hardware capture: uses the selected input pair's left channel (or the strongest channel only if "
        "no pair is selected), copies it to left and right monitor, and records the same signal on both WAV channels. "
        "Use when only one input has your instrument.");
    channelPairBox.setTooltip ("Monitor/capture input pair (e.g. In 3+4). Enable channels in Preferences > Audio input.");
    // The labels are the plain numbers "1" to "16", one for each MIDI channel.
    juce::StringArray channels;
    for (int i = 1; i <= 16; ++i)
        channels.add (juce::String (i));
    panel_kit::fill (midiChannelBox, channels, 1, 1);
    // Without this a click would leave the toggle state as it was.
    for (auto* t : { &monitorToggle, &monoInputToggle })
        t->setClickingTogglesState (true);
    monitorToggle.setToggleState (true, juce::dontSendNotification);
    // The range goes first, because a slider clamps a new value to the range in force.
    monitorVolumeSlider.setRange (0.0, 1.0, 0.01);
    monitorVolumeSlider.setValue (1.0, juce::dontSendNotification);
    panel_kit::caption (tailCaption, "Tail");
    panel_kit::caption (monitorVolumeCaption, "Monitor volume");
    panel_kit::caption (midiCaption, "MIDI");
    panel_kit::caption (audioCaption, "AUDIO");
    panel_kit::caption (inputCaption, "INPUT");
    panel_kit::caption (channelCaption, "CH");
}

void HardwareSourceControls::addTo (juce::Component& panel)
{
    // Addresses are passed, not copies: the controls stay members of this object and leave the
    // panel when it is destroyed.
    panel_kit::addAll (panel, { &midiCaption, &midiOutputBox, &channelCaption, &midiChannelBox, &audioCaption,
                                &audioInputBox, &inputCaption, &channelPairBox, &monitorToggle, &monoInputToggle,
                                &refreshDevicesButton, &testMidiAudioButton, &calibrationButton, &noiseFloorButton,
                                &tailCaption, &tailStrictnessSlider, &monitorVolumeCaption, &monitorVolumeSlider,
                                &microphonePermissionLabel });
}
