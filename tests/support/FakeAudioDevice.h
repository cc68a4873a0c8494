#pragma once

// A scripted audio device for tests: it opens, refuses, throws or hangs on
// request, reports the rate, block size and channels the test sets (inputs
// too, and a channel it hands over as a null pointer), and plays blocks
// either when the test asks (renderBlock) or on its own paced thread, in real
// time, like a sound card. Header only, so helper programs can use it.
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace fake_audio
{
// Shared between a test and the fake devices it made: what the next open does
// and what happened. Outlives the engine that owns the device type.
struct FakeDeviceScript
{
    enum class Behaviour { opens, fails, hangs, throws };

    std::atomic<Behaviour> behaviour { Behaviour::opens };
    // A hanging open waits for this (bounded, so a broken test cannot hang).
    juce::WaitableEvent releaseHang { true };
    int hangLimitMs = 20000;
    std::atomic<bool> hanging { false };

    std::atomic<int> opens { 0 };
    std::atomic<int> closes { 0 };
    std::atomic<int> lastOutputChannels { 0 };
    std::atomic<double> lastRate { 0.0 };
    std::atomic<bool> deviceListed { true };
    // The device went away under an open stream, as an ALSA device does when
    // its sound server ends: it stays open, stops playing and says why.
    std::atomic<bool> lost { false };

    // What the device reports. A rate of 0 makes it report the rate it was
    // opened with.
    std::atomic<int> outputChannelCount { 8 };
    std::atomic<int> inputChannelCount { 0 };
    std::atomic<double> reportedRate { 0.0 };
    std::atomic<int> bufferSize { 512 };
    std::vector<int> availableBufferSizes { 256, 512 };
    // An output channel handed to the callback as a null pointer (-1: none).
    std::atomic<int> nullOutputChannel { -1 };

    // The paced thread: the input it plays in (channel, first frame of the
    // block, frames, samples to fill), what it does with each block played
    // and a call when the thread starts (say, to mark it for a test).
    std::function<void (int channel, juce::int64 frame, int frames, float* samples)> inputSource;
    std::function<void (const float* const* outputs, int channels, int frames)> blockPlayed;
    std::function<void()> threadStarted;
    std::atomic<juce::int64> pacedBlocks { 0 };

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
        const std::lock_guard lock (callbackMutex);
        if (callback == nullptr)
            return false;
        callback->audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), out.getNumChannels(),
                                                    out.getNumSamples(), {});
        return true;
    }
};

class FakeAudioDevice : public juce::AudioIODevice, private juce::Thread
{
public:
    // A paced device runs its own audio thread once started.
    FakeAudioDevice (const juce::String& name, std::shared_ptr<FakeDeviceScript> s, bool paced = false)
        : juce::AudioIODevice (name, "Fake"), juce::Thread ("fake audio device"), script (std::move (s)),
          runsPaced (paced) {}

    ~FakeAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return names ("Out ", script->outputChannelCount); }
    juce::StringArray getInputChannelNames() override { return names ("In ", script->inputChannelCount); }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override
    {
        juce::Array<int> sizes;
        for (auto size : script->availableBufferSizes)
            sizes.add (size);
        return sizes;
    }
    int getDefaultBufferSize() override { return script->bufferSize; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int) override
    {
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
        activeInputs = inputs;
        currentRate = rate;
        isOpenNow = true;
        return {};
    }

    void close() override
    {
        stop();
        if (isOpenNow)
            ++script->closes;
        isOpenNow = false;
    }

    bool isOpen() override { return isOpenNow; }

    void start (juce::AudioIODeviceCallback* cb) override
    {
        if (cb == nullptr)
            return;
        cb->audioDeviceAboutToStart (this);
        {
            const std::lock_guard lock (script->callbackMutex);
            script->callback = cb;
        }
        if (runsPaced && ! isThreadRunning())
            startThread (juce::Thread::Priority::high);
    }

    void stop() override
    {
        if (runsPaced)
            stopThread (2000);
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const std::lock_guard lock (script->callbackMutex);
            old = std::exchange (script->callback, nullptr);
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }

    bool isPlaying() override
    {
        if (script->lost)
            return false;
        const std::lock_guard lock (script->callbackMutex);
        return script->callback != nullptr;
    }

    juce::String getLastError() override { return script->lost ? juce::String ("Input/output error") : juce::String(); }
    int getCurrentBufferSizeSamples() override { return script->bufferSize; }
    double getCurrentSampleRate() override
    {
        const double reported = script->reportedRate;
        return reported != 0.0 ? reported : currentRate;
    }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    static juce::StringArray names (const juce::String& prefix, int count)
    {
        juce::StringArray list;
        for (int i = 0; i < count; ++i)
            list.add (prefix + juce::String (i + 1));
        return list;
    }

    // Plays blocks at the pace of the reported rate; the block size may change
    // between blocks, as the test sets it.
    void run() override
    {
        const int maxFrames = 8192;
        const int outs = std::max (0, activeOutputs.getHighestBit() + 1);
        const int ins = std::max (0, activeInputs.getHighestBit() + 1);
        std::vector<std::vector<float>> outStorage ((size_t)outs, std::vector<float> (maxFrames));
        std::vector<std::vector<float>> inStorage ((size_t)ins, std::vector<float> (maxFrames));
        std::vector<float*> outPointers ((size_t)outs);
        std::vector<const float*> inPointers ((size_t)ins);
        juce::int64 frame = 0;
        // After the thread's own storage: from here on, only the callback works.
        if (script->threadStarted)
            script->threadStarted();
        auto next = juce::Time::getMillisecondCounterHiRes();
        while (! threadShouldExit())
        {
            const int frames = juce::jlimit (1, maxFrames, script->bufferSize.load());
            const double rate = getCurrentSampleRate() > 0.0 ? getCurrentSampleRate() : 48000.0;
            for (int c = 0; c < ins; ++c)
            {
                std::fill_n (inStorage[(size_t)c].data(), frames, 0.0f);
                if (script->inputSource)
                    script->inputSource (c, frame, frames, inStorage[(size_t)c].data());
                inPointers[(size_t)c] = inStorage[(size_t)c].data();
            }
            for (int c = 0; c < outs; ++c)
                outPointers[(size_t)c] = c == script->nullOutputChannel ? nullptr : outStorage[(size_t)c].data();
            {
                const std::lock_guard lock (script->callbackMutex);
                if (script->callback != nullptr)
                    script->callback->audioDeviceIOCallbackWithContext (inPointers.data(), ins, outPointers.data(),
                                                                        outs, frames, {});
            }
            if (script->blockPlayed)
                script->blockPlayed (outPointers.data(), outs, frames);
            frame += frames;
            ++script->pacedBlocks;
            next += 1000.0 * frames / rate;
            const auto wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0)
                juce::Thread::sleep ((int)wait);
        }
    }

    std::shared_ptr<FakeDeviceScript> script;
    const bool runsPaced;
    juce::BigInteger activeOutputs, activeInputs;
    double currentRate = 0.0;
    bool isOpenNow = false;
};

class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioDeviceType (std::shared_ptr<FakeDeviceScript> s, bool paced = false,
                                  const juce::String& typeName = "Fake")
        : juce::AudioIODeviceType (typeName), script (std::move (s)), runsPaced (paced) {}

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
        return new FakeAudioDevice (outputName, script, runsPaced);
    }

private:
    std::shared_ptr<FakeDeviceScript> script;
    const bool runsPaced;
};
// A device manager on the fake device type, its device opened at the rate
// and block size with the default outputs; null when it would not open.
inline std::unique_ptr<juce::AudioDeviceManager> openFakeDeviceManager (std::shared_ptr<FakeDeviceScript> script,
                                                                        double rate, int block)
{
    script->reportedRate = rate;
    script->bufferSize = block;
    auto manager = std::make_unique<juce::AudioDeviceManager>();
    manager->addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (script));
    manager->setCurrentAudioDeviceType ("Fake", true);
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = "Fake Output";
    setup.sampleRate = rate;
    setup.bufferSize = block;
    setup.useDefaultOutputChannels = true;
    if (manager->setAudioDeviceSetup (setup, true).isNotEmpty())
        return nullptr;
    return manager;
}

} // namespace fake_audio
