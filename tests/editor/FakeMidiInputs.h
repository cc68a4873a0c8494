#pragma once

// MIDI inputs for the editor's tests: a list that the test changes at will,
// inputs that fail to open on request, and ports that deliver from their own
// thread as a real input does.
#include "editor/MidiInputDevices.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class FakeMidiInputs : public MidiInputDevices
{
public:
    class Port : public MidiInputPort
    {
    public:
        Port (FakeMidiInputs& o, juce::String n, MidiInputHandler h)
            : owner (o), name (std::move (n)), handler (std::move (h))
        {
        }
        ~Port() override
        {
            stop();
            owner.forget (this);
        }

        void start() override { started = true; }
        void stop() override
        {
            started = false;
            if (sender.joinable())
                sender.join();
        }

        // Delivers the messages in order from a thread of the port's own.
        void sendFromOwnThread (std::vector<juce::MidiMessage> messages)
        {
            if (sender.joinable())
                sender.join();
            sender = std::thread ([this, messages = std::move (messages)]
            {
                for (const auto& m : messages)
                    if (started)
                        handler (name, m);
            });
        }

        void waitUntilSent()
        {
            if (sender.joinable())
                sender.join();
        }

    private:
        FakeMidiInputs& owner;

    public:
        const juce::String name;
        std::atomic<bool> started { false };

    private:
        MidiInputHandler handler;
        std::thread sender;
    };

    juce::Array<juce::MidiDeviceInfo> availableInputs() override
    {
        const std::lock_guard lock (mutex);
        ++scans;
        return devices;
    }

    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, MidiInputHandler handler) override
    {
        const std::lock_guard lock (mutex);
        openAttempts.add (identifier);
        for (const auto& d : devices)
            if (d.identifier == identifier && ! refusing.contains (identifier))
            {
                auto port = std::make_unique<Port> (*this, d.name, std::move (handler));
                opened.push_back (port.get());
                return port;
            }
        return nullptr;
    }

    void setDevices (juce::Array<juce::MidiDeviceInfo> list)
    {
        const std::lock_guard lock (mutex);
        devices = std::move (list);
    }

    // The ports the editor holds open and started, in opening order.
    std::vector<Port*> startedPorts()
    {
        const std::lock_guard lock (mutex);
        std::vector<Port*> out;
        for (auto* p : opened)
            if (p->started)
                out.push_back (p);
        return out;
    }

    juce::StringArray startedNames()
    {
        juce::StringArray names;
        for (auto* p : startedPorts())
            names.add (p->name);
        return names;
    }

    juce::StringArray refusing;
    juce::StringArray openAttempts;
    int scans = 0; // how often the editor asked for the list

private:
    void forget (Port* port)
    {
        const std::lock_guard lock (mutex);
        std::erase (opened, port);
    }

    std::mutex mutex;
    juce::Array<juce::MidiDeviceInfo> devices;
    std::vector<Port*> opened;
};
