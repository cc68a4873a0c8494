/*
 * Gives the hardware row's controls their texts, colours, ranges and starting values, and adds
 * them to a panel. It attaches no handlers: the device selectors get theirs from the hardware
 * input and the others from the hardware row. Starting values are set without notification, so
 * they change only what is shown.
 */
#include "autosampler/panel/HardwareSourceControls.h"

#include "looks/ComponentColours.h"
#include "autosampler/panel/CaptionLabelStyle.h"
#include "autosampler/panel/HardwareInput.h"
#include "autosampler/panel/PanelControlKit.h"

#include <utility>

// The three selectors are bound by reference to the combo boxes inside the hardware input, which
// must therefore outlive this object.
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
    // MIDI has sixteen channels, which users count from 1.
    juce::StringArray channels;
    for (int i = 1; i <= 16; ++i)
        channels.add (juce::String (i));
    panel_kit::fill (midiChannelBox, channels, 1, 1);
    // A click flips the toggle before its handler runs, so the handler reads the new state and can
    // put the old one back.
    for (auto* t : { &monitorToggle, &monoInputToggle })
        t->setClickingTogglesState (true);
    monitorToggle.setToggleState (true, juce::dontSendNotification);
    panel_kit::caption (tailCaption, "Tail");
    // The pairs hold plain pointers to the texts, so they share one type although the texts differ
    // in length, as the loop's list requires.
    for (auto [label, text] : { std::pair { &midiCaption, "MIDI" }, std::pair { &audioCaption, "AUDIO" },
                                std::pair { &inputCaption, "INPUT" }, std::pair { &channelCaption, "CH" } })
    {
        label->setText (text, juce::dontSendNotification);
        styleCaptionLabel (*label);
    }

    // The monitor volume: 0..1 on the slider, eight times that as the gain
    // (the hardware row writes it; the editor shows the same gain).
    const juce::String volumeTip = "Hardware monitor volume (listening only).";
    monitorVolumeCaption.setText ("Monitor", juce::dontSendNotification);
    // A scale of 1 keeps the caption's letters from being squeezed when the label is narrow.
    monitorVolumeCaption.setMinimumHorizontalScale (1.0f);
    setColourOf (monitorVolumeCaption, juce::Label::textColourId, juce::Colour (0xff5a5955));
    monitorVolumeCaption.setJustificationType (juce::Justification::centredLeft);
    monitorVolumeCaption.setTooltip (volumeTip + " Does not affect recorded / bounced audio.");
    // One step of 0.01 is a gain step of 0.08, and the starting 0.7 stands for a gain of 5.6.
    // Setting it here does not write that gain anywhere.
    monitorVolumeSlider.setRange (0.0, 1.0, 0.01);
    monitorVolumeSlider.setValue (0.7, juce::dontSendNotification);
    monitorVolumeSlider.setNumDecimalPlacesToDisplay (2);
    // Turning the wheel with the pointer over the slider leaves the volume alone.
    monitorVolumeSlider.setScrollWheelEnabled (false);
    monitorVolumeSlider.setTooltip (volumeTip + " Does not affect recorded audio.");
    setColours (monitorVolumeSlider, { { juce::Slider::backgroundColourId, juce::Colour (0xffeef0f3) },
                                       { juce::Slider::trackColourId, juce::Colour (0xff4a9aea) },
                                       { juce::Slider::thumbColourId, juce::Colour (0xff111114) },
                                       { juce::Slider::textBoxTextColourId, juce::Colour (0xff111114) },
                                       { juce::Slider::textBoxBackgroundColourId, juce::Colour (0xfff8fafc) },
                                       { juce::Slider::textBoxOutlineColourId, juce::Colour (0xff64748b) } });
    // The text box is not read-only, so a volume can also be typed; the slider holds it within 0
    // to 1.
    monitorVolumeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 28);
}

void HardwareSourceControls::addTo (juce::Component& panel)
{
    // The panel does not take ownership: the selectors still belong to the hardware input and the
    // other controls to this object.
    panel_kit::addAll (panel, { &midiCaption, &midiOutputBox, &channelCaption, &midiChannelBox, &audioCaption,
                                &audioInputBox, &inputCaption, &channelPairBox, &monitorToggle, &monoInputToggle,
                                &refreshDevicesButton, &testMidiAudioButton, &calibrationButton, &noiseFloorButton,
                                &tailCaption, &tailStrictnessSlider, &monitorVolumeCaption, &monitorVolumeSlider,
                                &microphonePermissionLabel });
}
