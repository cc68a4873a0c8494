#pragma once

// The hardware source without a sound card or MIDI port: input devices with
// named channels that refuse a number of setups on request and play a fake
// synthesizer (or a known noise) in real time, the synthesizer behind a MIDI
// output that logs what it receives, and a rig that wires them to the
// runtime, the source switch, the note previews and the hardware input.
#include "FakeDeviceTypes.h"
#include "PostedSteps.h"
#include "autosampler/HardwareInput.h"
#include "autosampler/MicrophoneAccess.h"
#include "autosampler/SoundSourceSwitch.h"
#include "autosampler/runtime/RuntimeTestSupport.h"
#include "support/ScriptedMicrophonePermission.h"

#include <cmath>
#include <mutex>

namespace hardware_test
{
// The texts of a selector's items, in order.
inline juce::StringArray itemTexts (const juce::ComboBox& combo)
{
    juce::StringArray texts;
    for (int i = 0; i < combo.getNumItems(); ++i)
        texts.add (combo.getItemText (i));
    return texts;
}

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
            frameNow = frame + frames;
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

// Everything the hardware source needs, on fake devices, with a settings
// file of its own and the message thread driven by the test (`steps`).
struct HardwareRig
{
    HardwareRig()
    {
        permission.current = platform::MicrophonePermissionStatus::granted;
        auto owned = std::make_unique<FakeInputDeviceType> ("ALSA", audio, inputScript);
        inputType = owned.get();
        inputType->devices = { { "USB Interface", { "Input 1", "Input 2", "Input 3", "Input 4" } },
                               { "Built-in Mic", { "Left", "Right" } } };
        hardwareManager.addAudioDeviceType (std::move (owned));
        auto jack = std::make_unique<FakeInputDeviceType> ("JACK", audio, inputScript);
        jackType = jack.get();
        jackType->devices = { { "system", { "capture_1", "capture_2" } } };
        hardwareManager.addAudioDeviceType (std::move (jack));
        audio->availableBufferSizes = { 256, 512, 1024, 2048 };
        audio->inputSource = [this] (int channel, juce::int64 frame, int frames, float* samples)
        {
            synth.fill (channel, frame, frames, samples);
        };

        juce::PropertiesFile::Options options;
        options.applicationName = "settings";
        options.filenameSuffix = ".xml";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        properties = std::make_unique<juce::PropertiesFile> (rig.folder.getChildFile ("settings.xml"), options);
        input.settings = [this] { return settingsAvailable ? properties.get() : nullptr; };
        input.showStatus = [this] (const juce::String& text) { statusTexts.add (text); };
        input.showPermissionNotice = [this] (const juce::String& text) { notices.add (text); };
        input.postSwitchRefresh = [this] { ++switchRefreshes; };
        synth.add ("Synth A", "midi-a");
        synth.add ("", "midi-b");
        rig.runtime.sourceIsHardwareMode = true;
    }

    ~HardwareRig()
    {
        hardwareManager.closeAudioDevice();
    }

    // Lists the devices and opens the named input.
    bool openInput (const juce::String& device, const juce::String& type = "ALSA")
    {
        input.fillHardwareDeviceCombos();
        for (int i = 0; i < input.inputDeviceNames.size(); ++i)
            if (input.inputDeviceNames[i] == device && input.inputDeviceTypes[i] == type)
                input.audioInputCombo.setSelectedItemIndex (i, juce::dontSendNotification);
        return input.openHardwareInputDeviceFromSelection();
    }
    void chooseMidiOutput (const juce::String& identifier)
    {
        input.fillHardwareDeviceCombos();
        input.midiOutCombo.setSelectedItemIndex (input.hardwareMidiOutIdentifiers.indexOf (identifier),
                                                 juce::sendNotificationSync);
    }
    juce::String lastStatus() const { return statusTexts.isEmpty() ? juce::String() : statusTexts[statusTexts.size() - 1]; }
    juce::String lastNotice() const { return notices.isEmpty() ? juce::String() : notices[notices.size() - 1]; }
    // Runs posted work until `done` holds or `ms` pass.
    template <typename Done>
    bool runUntil (Done done, int ms = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)ms;
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            if (! steps.runOne())
                juce::Thread::sleep (2);
        }
        return true;
    }

    runtime_test::RuntimeRig rig;
    source_test::FakeDevices preview;
    std::shared_ptr<fake_audio::FakeDeviceScript> audio = std::make_shared<fake_audio::FakeDeviceScript>();
    std::shared_ptr<InputScript> inputScript = std::make_shared<InputScript>();
    juce::AudioDeviceManager hardwareManager;
    FakeInputDeviceType* inputType = nullptr;
    FakeInputDeviceType* jackType = nullptr;
    ScriptedMicrophonePermission permission;
    PostedSteps steps;
    MicrophoneAccess access { permission, steps.poster() };
    FakeSynth synth;
    std::unique_ptr<juce::PropertiesFile> properties;
    bool settingsAvailable = true;
    SoundSourceSwitch sources { rig.runtime, preview.manager, hardwareManager, access, steps.poster() };
    NotePreviews previews { rig.runtime, nullptr, synth, steps.poster() };
    HardwareInput input { rig.runtime, sources, previews, synth, hardwareManager, preview.manager, access, steps.poster() };
    juce::StringArray statusTexts, notices;
    int switchRefreshes = 0;
};
} // namespace hardware_test
