#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

// Where the editor's live-play MIDI inputs come from: JUCE's system inputs in
// the application, a fake in tests (a machine may have no MIDI at all).

// Receives each message of an opened input on that input's own thread, with
// the input's name.
using MidiInputHandler = std::function<void (const juce::String& inputName, const juce::MidiMessage&)>;

// One opened input. Delivers to its handler between start and stop; after
// stop returns no message arrives any more.
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

class MidiInputDevices
{
public:
    virtual ~MidiInputDevices() = default;
    // The inputs in the system's order.
    virtual juce::Array<juce::MidiDeviceInfo> availableInputs() = 0;
    // Null when the input cannot be opened (it went away, or it is busy).
    virtual std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, MidiInputHandler handler) = 0;
};

// JUCE's inputs (ALSA sequencer ports on Linux).
std::unique_ptr<MidiInputDevices> makeSystemMidiInputDevices();
