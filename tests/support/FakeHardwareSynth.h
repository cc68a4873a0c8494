#pragma once

// A hardware synthesizer without a sound card or MIDI port: input devices
// with named channels that refuse a number of setups on request and play in
// real time, and a synthesizer behind a MIDI output that logs what it
// receives and plays into those inputs. Header only, so helper programs can
// use it.
#include "platform/HardwareMidiOut.h"
#include "support/FakeAudioDevice.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace hardware_test
{
// What the input devices of one fake type do.
struct InputScript
{
    // The next opens that fail, counting only opens for blocks of at least
    // `refusedBlock` samples (the manager's own first open uses less).
    std::atomic<int> refusals { 0 };
    std::atomic<int> refusedBlock { 0 };
    std::atomic<int> opens { 0 };
    std::atomic<int> lastBlock { 0 }; // the block size the last open asked for
    std::vector<double> openRates; // the rate each open asked for
    std::mutex mutex;
};

class FakeInputDevice : public fake_audio::FakeAudioDevice
{
public:
    FakeInputDevice (const juce::String& name, const juce::String& type, juce::StringArray channels,
                     std::shared_ptr<fake_audio::FakeDeviceScript> audio, std::shared_ptr<InputScript> s)
        : fake_audio::FakeAudioDevice (name, std::move (audio), true), channelNames (std::move (channels)),
          script (std::move (s))
    {
        typeName = type;
    }
    ~FakeInputDevice() override { close(); }

    juce::StringArray getInputChannelNames() override { return channelNames; }
    juce::StringArray getOutputChannelNames() override { return {}; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int block) override
    {
        {
            const std::lock_guard lock (script->mutex);
            script->openRates.push_back (rate);
        }
        ++script->opens;
        script->lastBlock = block;
        if (block >= script->refusedBlock.load() && script->refusals.load() > 0)
        {
            --script->refusals;
            return "The fake input refused the setup";
        }
        // A real driver opens only the channels the device has.
        auto present = inputs;
        if (channelNames.size() < present.getHighestBit() + 1)
            present.setRange (channelNames.size(), present.getHighestBit() + 1 - channelNames.size(), false);
        return fake_audio::FakeAudioDevice::open (present, outputs, rate, block);
    }

private:
    juce::StringArray channelNames;
    std::shared_ptr<InputScript> script;
};

class FakeInputDeviceType : public juce::AudioIODeviceType
{
public:
    FakeInputDeviceType (const juce::String& name, std::shared_ptr<fake_audio::FakeDeviceScript> a,
                         std::shared_ptr<InputScript> s)
        : juce::AudioIODeviceType (name), audio (std::move (a)), script (std::move (s))
    {
    }

    // Device name → its input channel names.
    std::vector<std::pair<juce::String, juce::StringArray>> devices;

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        juce::StringArray names;
        if (wantInputNames)
            for (const auto& device : devices)
                names.add (device.first);
        return names;
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool asInput) const override
    {
        if (d == nullptr || ! asInput)
            return -1;
        return getDeviceNames (true).indexOf (d->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String& input) override
    {
        for (const auto& device : devices)
            if (device.first == input)
                return new FakeInputDevice (input, getTypeName(), device.second, audio, script);
        return nullptr;
    }

private:
    std::shared_ptr<fake_audio::FakeDeviceScript> audio;
    std::shared_ptr<InputScript> script;
};

// A synthesizer on a MIDI output that plays into the fake input: a note
// sounds `latencyMs` after its note-on at `level` (a 440 Hz sine), decays
// over `decayMs` after its note-off, over a square-wave noise of `noise`.
class FakeSynth : public platform::HardwareMidiOut
{
public:
    juce::Array<juce::MidiDeviceInfo> devices;
    std::set<int> listensOn; // MIDI channels it plays (empty: all)
    double latencyMs = 0.0, decayMs = 10.0, rate = 48000.0;
    float level = 0.5f, noise = 0.0f;

    // The panel owns the synth: a test that reads what it received after the
    // panel went keeps the messages here (the last ones are sent on the way out).
    std::shared_ptr<std::vector<std::pair<juce::String, juce::MidiMessage>>> keptOnDestruction;
    ~FakeSynth() override
    {
        if (keptOnDestruction != nullptr)
            *keptOnDestruction = received();
    }

    void add (const juce::String& name, const juce::String& identifier) { devices.add ({ name, identifier }); }
    juce::Array<juce::MidiDeviceInfo> availableOutputs() override { return devices; }
    std::unique_ptr<platform::MidiOutputPort> openOutput (const juce::String& identifier) override
    {
        for (const auto& device : devices)
            if (device.identifier == identifier)
                return std::make_unique<Port> (*this, identifier);
        return nullptr;
    }

    std::vector<std::pair<juce::String, juce::MidiMessage>> received()
    {
        const std::lock_guard lock (mutex);
        return log;
    }
    std::atomic<int> livePorts { 0 };

    // The input device's paced thread: every channel carries the synth.
    void fill (int channel, juce::int64 frame, int frames, float* samples)
    {
        const std::lock_guard lock (mutex);
        if (channel == 0)
        {
            // A reopened device counts from 0 again: what sounded before is
            // over, or its note would start once more when the count got there.
            if (frame < frameNow - frames)
                onsetFrame = releaseFrame = -1;
            frameNow = frame + frames;
        }
        for (int i = 0; i < frames; ++i)
        {
            const auto f = frame + i;
            float value = noise * ((f & 1) != 0 ? 1.0f : -1.0f);
            if (onsetFrame >= 0 && f >= onsetFrame)
            {
                float envelope = level;
                if (releaseFrame >= 0 && f >= releaseFrame)
                    envelope *= (float)std::exp (-(double)(f - releaseFrame) / (decayMs * rate / 1000.0));
                value += envelope * (float)std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double)(f - onsetFrame) / rate);
            }
            samples[i] = value;
        }
    }
    juce::int64 noteOnFrame()
    {
        const std::lock_guard lock (mutex);
        return onsetFrame;
    }

private:
    class Port : public platform::MidiOutputPort
    {
    public:
        Port (FakeSynth& s, juce::String id) : synth (s), identifier (std::move (id)) { ++synth.livePorts; }
        ~Port() override { --synth.livePorts; }
        void send (const juce::MidiMessage& message) override { synth.receive (identifier, message); }

    private:
        FakeSynth& synth;
        const juce::String identifier;
    };

    void receive (const juce::String& identifier, const juce::MidiMessage& message)
    {
        const std::lock_guard lock (mutex);
        log.emplace_back (identifier, message);
        if (! listensOn.empty() && listensOn.count (message.getChannel()) == 0)
            return;
        const auto latency = (juce::int64)std::llround (latencyMs * rate / 1000.0);
        if (message.isNoteOn())
        {
            onsetFrame = frameNow + latency;
            releaseFrame = -1;
        }
        else if (message.isNoteOff() && onsetFrame >= 0 && releaseFrame < 0)
            releaseFrame = std::max (onsetFrame, frameNow + latency);
    }

    std::mutex mutex;
    std::vector<std::pair<juce::String, juce::MidiMessage>> log;
    juce::int64 frameNow = 0, onsetFrame = -1, releaseFrame = -1;
};
} // namespace hardware_test
