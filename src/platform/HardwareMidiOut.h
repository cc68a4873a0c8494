#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace platform
{
// One opened MIDI output. Sends at once, from the calling thread.
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;
    virtual void send (const juce::MidiMessage& message) = 0;
};

// Where the MIDI outputs to a hardware synthesizer come from: JUCE's system
// outputs (ALSA sequencer ports on Linux) in the program, a recording fake in
// tests (a machine may have no MIDI at all).
class HardwareMidiOut
{
public:
    virtual ~HardwareMidiOut() = default;
    // The outputs in the system's order.
    virtual juce::Array<juce::MidiDeviceInfo> availableOutputs() = 0;
    // Null when the output cannot be opened (it went away, or it is busy).
    virtual std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) = 0;
};

std::unique_ptr<HardwareMidiOut> makeSystemHardwareMidiOut();

// A port that plays the program's own notes back into its inputs: macOS's
// IAC driver, ALSA's "Midi Through". Compared on the name, ignoring case.
bool isLoopBackMidiPortName (const juce::String& name);
} // namespace platform
