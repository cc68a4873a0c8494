/*
 * Stands in for audio hardware behind JUCE's device interfaces, so a test can decide how an open
 * ends and pull blocks by hand. The device type hands its shared script to each device it creates,
 * and the device reports opens, closes and the running callback there. Starting publishes the
 * callback in the script, rendering a block calls it, and stopping withdraws it. One mutex guards
 * that pointer across all three steps, so the test's thread and the engine's threads can meet on
 * it.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace playback_test
{
// Shared between a test and the fake devices it made: what the next open does
// and what happened. Outlives the engine that owns the device type.
struct FakeDeviceScript
{
    // A hanging open blocks the calling thread until the event is signalled or the limit runs out,
    // and then succeeds unless the behaviour has become fails by that time.
    enum class Behaviour { opens, fails, hangs, throws };

    std::atomic<Behaviour> behaviour { Behaviour::opens };
    // A hanging open waits for this (bounded, so a broken test cannot hang).
    juce::WaitableEvent releaseHang { true };
    int hangLimitMs = 20000;
    // True only while an open is waiting, so a test can tell that the hang has been reached before
    // it releases it.
    std::atomic<bool> hanging { false };

    std::atomic<int> opens { 0 };
    // Counts only closes that ended an open state, so closing twice adds one.
    std::atomic<int> closes { 0 };
    std::atomic<int> lastOutputChannels { 0 };
    std::atomic<double> lastRate { 0.0 };
    // Affects the list of names only; creating the device by its name still works when this is
    // false.
    std::atomic<bool> deviceListed { true };

    // Not owned. Read and written only with callbackMutex held.
    juce::AudioIODeviceCallback* callback = nullptr; // set by start(), cleared by stop()
    std::mutex callbackMutex;

    bool started()
    {
        const std::lock_guard lock (callbackMutex);
        return callback != nullptr;
    }

    // One block through the running callback; false when nothing is started.
    bool renderBlock (juce::AudioBuffer<float>& out)
    {
        // The lock stays held through the callback, so a stop on another thread waits for the
        // block to end. A callback that called started() or stop() from here would block on the
        // same mutex.
        const std::lock_guard lock (callbackMutex);
        if (callback == nullptr)
            return false;
        callback->audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), out.getNumChannels(),
                                                    out.getNumSamples(), {});
        return true;
    }
};

class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice (const juce::String& name, std::shared_ptr<FakeDeviceScript> s)
        : juce::AudioIODevice (name, "Fake"), script (std::move (s)) {}

    // Deleting a device that is still open counts as a close and tells a running callback that it
    // has stopped.
    ~FakeAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override
    {
        juce::StringArray names;
        for (int i = 0; i < 8; ++i)
            names.add ("Out " + juce::String (i + 1));
        return names;
    }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 512 }; }
    int getDefaultBufferSize() override { return 512; }

    // An empty string means success, as JUCE defines it. The requested inputs and buffer size are
    // ignored.
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int) override
    {
        // Recorded before the outcome is decided, so failed, throwing and hanging attempts count
        // too.
        ++script->opens;
        script->lastOutputChannels = outputs.countNumberOfSetBits();
        script->lastRate = rate;

        switch (script->behaviour.load())
        {
            case FakeDeviceScript::Behaviour::fails:
                return "The fake device refused to open.";
            case FakeDeviceScript::Behaviour::throws:
                throw std::runtime_error ("The fake driver threw.");
            case FakeDeviceScript::Behaviour::hangs:
                script->hanging = true;
                // The event is manual-reset: once signalled it stays so, and later hangs pass
                // straight through until it is reset.
                script->releaseHang.wait (script->hangLimitMs);
                script->hanging = false;
                // The test may decide during the hang how the open ends.
                if (script->behaviour.load() == FakeDeviceScript::Behaviour::fails)
                    return "The fake device refused to open.";
                break;
            case FakeDeviceScript::Behaviour::opens:
                break;
        }

        activeOutputs = outputs;
        currentRate = rate;
        isOpenNow = true;
        return {};
    }

    void close() override
    {
        stop();
        // After an explicit close() the destructor comes through here again, and this test keeps
        // it from being counted twice.
        if (isOpenNow)
            ++script->closes;
        isOpenNow = false;
    }

    bool isOpen() override { return isOpenNow; }

    void start (juce::AudioIODeviceCallback* cb) override
    {
        if (cb == nullptr)
            return;
        // The callback is prepared before it is published, so renderBlock() cannot reach an
        // unprepared one. The lock is not yet held, which lets the callback query the device
        // meanwhile.
        cb->audioDeviceAboutToStart (this);
        const std::lock_guard lock (script->callbackMutex);
        script->callback = cb;
    }

    void stop() override
    {
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const std::lock_guard lock (script->callbackMutex);
            // Taking the pointer out under the lock makes a second stop find null, so the callback
            // is told only once. The notice itself is sent after the lock is released.
            old = std::exchange (script->callback, nullptr);
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }

    bool isPlaying() override
    {
        const std::lock_guard lock (script->callbackMutex);
        return script->callback != nullptr;
    }

    juce::String getLastError() override { return {}; }
    // Fixed at 512, even when open() was asked for 256.
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    std::shared_ptr<FakeDeviceScript> script;
    juce::BigInteger activeOutputs;
    double currentRate = 0.0;
    bool isOpenNow = false;
};

class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioDeviceType (std::shared_ptr<FakeDeviceScript> s)
        : juce::AudioIODeviceType ("Fake"), script (std::move (s)) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        if (wantInputNames || ! script->deviceListed)
            return {};
        return { "Fake Output" };
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool asInput) const override
    {
        return (d != nullptr && ! asInput) ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        if (outputName != "Fake Output")
            return nullptr;
        // JUCE's createDevice passes ownership to the caller; the script is shared and outlives
        // the device.
        return new FakeAudioDevice (outputName, script);
    }

private:
    std::shared_ptr<FakeDeviceScript> script;
};
} // namespace playback_test
