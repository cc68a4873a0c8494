#pragma once

#include "autosampler/capture/HardwareInputDevices.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The hardware input with its three selectors: the MIDI outputs, the audio
// inputs and the input channel pairs. A choice in one calls its handler.
//
// Message thread only. The panel owns one (after the runtime, the source
// switch, the note previews and both device managers), shows the three
// selectors and calls the handlers of its other hardware controls.
class HardwareInput : public HardwareInputDevices
{
public:
    HardwareInput (AutosamplerRuntime& runtime, SoundSourceSwitch& sourceSwitch, NotePreviews& previews,
                   platform::HardwareMidiOut& midiOutputs, juce::AudioDeviceManager& hardwareDeviceManager,
                   juce::AudioDeviceManager& previewDeviceManager, MicrophoneAccess& access,
                   PostToMessageThread post = postWithMessageManager());
    ~HardwareInput() override;

    // ---- the selectors (the panel adds and lays them out) ----
    juce::ComboBox midiOutCombo, audioInputCombo, inputPairCombo;

protected:
    DeviceChoiceList& midiOutChoices() override { return midiOutList; }
    DeviceChoiceList& audioInputChoices() override { return audioInputList; }
    DeviceChoiceList& inputPairChoices() override { return inputPairList; }

private:
    // A selector as the device lists see it.
    class ComboChoices final : public DeviceChoiceList
    {
    public:
        explicit ComboChoices (juce::ComboBox& boxToUse) : box (boxToUse) {}

        void clear() override { box.clear (juce::dontSendNotification); }
        void addItem (const juce::String& text, int itemId) override { box.addItem (text, itemId); }
        int getNumItems() const override { return box.getNumItems(); }
        int getSelectedItemIndex() const override { return box.getSelectedItemIndex(); }
        void setSelectedId (int itemId) override { box.setSelectedId (itemId, juce::dontSendNotification); }
        void setSelectedItemIndex (int index) override { box.setSelectedItemIndex (index, juce::dontSendNotification); }
        void setTooltip (const juce::String& text) override { box.setTooltip (text); }

    private:
        juce::ComboBox& box;
    };

    ComboChoices midiOutList { midiOutCombo }, audioInputList { audioInputCombo }, inputPairList { inputPairCombo };

    JUCE_DECLARE_NON_COPYABLE (HardwareInput)
};
