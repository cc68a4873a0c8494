#pragma once

// Device types for the source switch and input restore tests: the scripted
// fake device, able to report no rate at all (0 Hz) and to list an input.
#include "support/FakeAudioDevice.h"

namespace source_test
{
class FakeDevice : public fake_audio::FakeAudioDevice
{
public:
    FakeDevice (const juce::String& name, const juce::String& type, std::shared_ptr<fake_audio::FakeDeviceScript> s,
                std::atomic<bool>& zero)
        : fake_audio::FakeAudioDevice (name, std::move (s)), reportsNoRate (zero)
    {
        // The manager takes its current type from the open device.
        typeName = type;
    }
    double getCurrentSampleRate() override
    {
        return reportsNoRate ? 0.0 : fake_audio::FakeAudioDevice::getCurrentSampleRate();
    }

private:
    std::atomic<bool>& reportsNoRate;
};

class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    FakeDeviceType (const juce::String& typeName, std::shared_ptr<fake_audio::FakeDeviceScript> s)
        : juce::AudioIODeviceType (typeName), script (std::move (s))
    {
    }

    std::atomic<bool> reportsNoRate { false };

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return { wantInputNames ? "Fake Input" : "Fake Output" };
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String& input) override
    {
        if ((output.isNotEmpty() && output != "Fake Output") || (input.isNotEmpty() && input != "Fake Input"))
            return nullptr;
        return new FakeDevice (output.isNotEmpty() ? output : input, getTypeName(), script, reportsNoRate);
    }

private:
    std::shared_ptr<fake_audio::FakeDeviceScript> script;
};

// A device manager with the fake type (and a second type of another name).
struct FakeDevices
{
    explicit FakeDevices (const juce::String& second = "Other")
    {
        auto owned = std::make_unique<FakeDeviceType> ("Fake", script);
        type = owned.get();
        manager.addAudioDeviceType (std::move (owned));
        auto other = std::make_unique<FakeDeviceType> (second, otherScript);
        otherType = other.get();
        manager.addAudioDeviceType (std::move (other));
    }

    // Opens the output afresh at a rate on the named type, so the manager
    // reads the rate the device reports.
    juce::String openOutput (double rate, const juce::String& typeName = "Fake")
    {
        manager.closeAudioDevice();
        manager.setCurrentAudioDeviceType (typeName, true);
        auto setup = manager.getAudioDeviceSetup();
        setup.outputDeviceName = "Fake Output";
        setup.inputDeviceName = {};
        setup.sampleRate = rate;
        setup.useDefaultOutputChannels = true;
        return manager.setAudioDeviceSetup (setup, true);
    }

    std::shared_ptr<fake_audio::FakeDeviceScript> script = std::make_shared<fake_audio::FakeDeviceScript>();
    std::shared_ptr<fake_audio::FakeDeviceScript> otherScript = std::make_shared<fake_audio::FakeDeviceScript>();
    juce::AudioDeviceManager manager;
    FakeDeviceType* type = nullptr;
    FakeDeviceType* otherType = nullptr;
};
} // namespace source_test
