/*
 * Passes the devices to the base class and sends each selector's change to its handler; the list
 * adapters clear and select without notification, so filling a list calls no handler.
 */
#include "autosampler/panel/HardwareInput.h"

HardwareInput::HardwareInput (AutosamplerRuntime& r, SoundSourceSwitch& s, NotePreviews& p,
                              platform::HardwareMidiOut& outputs, juce::AudioDeviceManager& hardware,
                              juce::AudioDeviceManager& preview, MicrophoneAccess& a, PostToMessageThread poster)
    : HardwareInputDevices (r, s, p, outputs, hardware, preview, a, std::move (poster))
{
    midiOutCombo.onChange = [this] { midiOutputChosen(); };
    audioInputCombo.onChange = [this] { audioInputChosen(); };
    inputPairCombo.onChange = [this] { inputPairChosen(); };
}

HardwareInput::~HardwareInput() = default;
