/*
 * Opens JUCE's MIDI inputs and passes their messages to a handler given at opening. A port is
 * handed out only after its input has opened, which is why starting it needs no null check.
 */
#include "editor/MidiInputDevices.h"

namespace
{
class SystemMidiInputPort : public MidiInputPort, private juce::MidiInputCallback
{
public:
    explicit SystemMidiInputPort (MidiInputHandler h) : handler (std::move (h)) {}
    ~SystemMidiInputPort() override { stop(); }

    bool open (const juce::String& identifier)
    {
        input = juce::MidiInput::openDevice (identifier, this);
        return input != nullptr;
    }

    void start() override { input->start(); }
    void stop() override
    {
        if (input != nullptr)
            input->stop();
    }

private:
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override
    {
        // A null source is passed on as an empty name, so the handler must accept one.
        handler (source != nullptr ? source->getName() : juce::String(), message);
    }

    MidiInputHandler handler;
    // Declared after the handler, so it is destroyed first, while the handler its callback uses
    // still exists.
    std::unique_ptr<juce::MidiInput> input;
};

class SystemMidiInputDevices : public MidiInputDevices
{
public:
    juce::Array<juce::MidiDeviceInfo> availableInputs() override { return juce::MidiInput::getAvailableDevices(); }

    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, MidiInputHandler handler) override
    {
        auto port = std::make_unique<SystemMidiInputPort> (std::move (handler));
        if (! port->open (identifier))
            return nullptr;
        return port;
    }
};
} // namespace

std::unique_ptr<MidiInputDevices> makeSystemMidiInputDevices()
{
    return std::make_unique<SystemMidiInputDevices>();
}
