/*
 * Puts JUCE's MIDI outputs behind the two interfaces: the factory's object lists devices and opens
 * one by identifier, handing the caller a port that owns it.
 */
#include "platform/HardwareMidiOut.h"

namespace platform
{
namespace
{
class SystemMidiOutputPort : public MidiOutputPort
{
public:
    explicit SystemMidiOutputPort (std::unique_ptr<juce::MidiOutput> o) : output (std::move (o)) {}
    void send (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};

class SystemHardwareMidiOut : public HardwareMidiOut
{
public:
    juce::Array<juce::MidiDeviceInfo> availableOutputs() override { return juce::MidiOutput::getAvailableDevices(); }

    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override
    {
        auto output = juce::MidiOutput::openDevice (identifier);
        // Stopped here because send() dereferences its output without a test, so a port must not
        // be built around null.
        if (output == nullptr)
            return nullptr;
        return std::make_unique<SystemMidiOutputPort> (std::move (output));
    }
};
} // namespace

std::unique_ptr<HardwareMidiOut> makeSystemHardwareMidiOut()
{
    return std::make_unique<SystemHardwareMidiOut>();
}

bool isLoopBackMidiPortName (const juce::String& name)
{
    // Lower-cased first because contains() is case-sensitive: "Midi Through Port-0" then matches.
    const auto lower = name.toLowerCase();
    return lower.contains ("iac") || lower.contains ("midi through");
}
} // namespace platform
