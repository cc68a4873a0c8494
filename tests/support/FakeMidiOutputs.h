/*
 * Replaces the hardware MIDI outputs in a test: opening a listed identifier gives a Port, which
 * appends what it is sent to a log in its owner. The test edits the list and the refusals, then
 * reads back the log and the number of live ports. One mutex guards the log and that number, so
 * messages may come from a different thread than the reader's. Ports refer to their owner, so they
 * must be gone before it is.
 */
#pragma once

// MIDI outputs for tests: a list the test changes at will, outputs that fail
// to open on request, and a record of every message sent, per identifier.
#include "platform/HardwareMidiOut.h"

#include <map>
#include <mutex>
#include <set>
#include <vector>

class FakeMidiOutputs : public platform::HardwareMidiOut
{
public:
    struct Sent
    {
        juce::String identifier;
        juce::MidiMessage message;
    };

    juce::Array<juce::MidiDeviceInfo> devices;
    std::set<juce::String> refusing; // identifiers whose open fails
    int opens = 0;

    void add (const juce::String& name, const juce::String& identifier) { devices.add ({ name, identifier }); }

    juce::Array<juce::MidiDeviceInfo> availableOutputs() override { return devices; }

    std::unique_ptr<platform::MidiOutputPort> openOutput (const juce::String& identifier) override
    {
        // Counted before the outcome is known, so refused and unknown identifiers add to it too.
        ++opens;
        if (refusing.count (identifier) > 0)
            return nullptr;
        for (const auto& device : devices)
            if (device.identifier == identifier)
                return std::make_unique<Port> (*this, identifier);
        return nullptr;
    }

    std::vector<Sent> sentMessages()
    {
        const std::lock_guard lock (mutex);
        // Returns a copy made under the lock, so ports can go on sending while the test reads it.
        return sent;
    }
    int openPorts()
    {
        const std::lock_guard lock (mutex);
        return open;
    }

private:
    class Port : public platform::MidiOutputPort
    {
    public:
        Port (FakeMidiOutputs& o, juce::String id) : owner (o), identifier (std::move (id))
        {
            // std::mutex is not recursive, so a port must not be created or destroyed by code that
            // already holds this lock.
            const std::lock_guard lock (owner.mutex);
            ++owner.open;
        }
        ~Port() override
        {
            const std::lock_guard lock (owner.mutex);
            --owner.open;
        }
        void send (const juce::MidiMessage& message) override
        {
            const std::lock_guard lock (owner.mutex);
            owner.sent.push_back ({ identifier, message });
        }

    private:
        FakeMidiOutputs& owner;
        const juce::String identifier;
    };

    std::mutex mutex;
    std::vector<Sent> sent;
    int open = 0;
};
