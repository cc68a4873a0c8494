#pragma once

#include "FakePlugins.h"
#include "support/FakeAudioDevice.h"
#include "support/TestEnvironment.h"

#include "autosampler/runtime/AutosamplerRuntime.h"

#include <memory>
#include <thread>
#include <vector>

namespace runtime_test
{

// A runtime with its own log files and stores in a fresh folder, plus a fake
// device the test starts by hand and blocks it renders by calling the
// callback directly.
struct RuntimeRig
{
    RuntimeRig()
        : folder (testing_support::makeTempFolder ("runtime")),
          log (folder.getChildFile ("diagnostics.log"), folder.getChildFile ("trace.log")),
          stores (folder, log.storeLog())
    {
        runtime.log = &log;
        runtime.stores = &stores;
        runtime.showStatus = [this] (const juce::String& text) { statusTexts.add (text); };
        runtime.showProgress = [this] (const juce::String& text) { progressTexts.add (text); };
    }

    ~RuntimeRig() { stopDevice(); }

    // Starts the fake device: rate, block size, active outputs and inputs.
    // The start opens the instrument's settle window from its load policy
    // (200 ms and more); tests that do not look at it close it again.
    void startDevice (double rate, int block, int outputs = 2, int inputs = 0, bool keepSettleWindow = false)
    {
        stopDevice();
        script->reportedRate = rate;
        script->bufferSize = block;
        script->outputChannelCount = outputs;
        script->inputChannelCount = inputs;
        device = std::make_unique<fake_audio::FakeAudioDevice> ("Fake Output", script);
        juce::BigInteger ins, outs;
        ins.setRange (0, inputs, true);
        outs.setRange (0, outputs, true);
        device->open (ins, outs, rate, block);
        device->start (&runtime);
        if (! keepSettleWindow)
            runtime.settleUntilMs = 0;
    }
    void stopDevice()
    {
        if (device != nullptr)
            device->close();
        device.reset();
    }

    // Publishes a fake instrument on a layer; returns it.
    FakePlugin& instrument (int layer = 0, int settleMs = 0, bool strict = false,
                            FakePlugin::Kind kind = FakePlugin::Kind::sineSynth,
                            const juce::String& name = "Fake Synth")
    {
        auto plugin = std::make_unique<FakePlugin> (kind, FakePlugin::instrumentBuses(), name);
        auto& ref = *plugin;
        PluginLoadPolicy policy;
        policy.settleMs = settleMs;
        policy.strictBlockSizeMatch = strict;
        runtime.publishInstrument (layer, std::move (plugin), ref.description(), policy);
        return ref;
    }
    FakePlugin& effect (int slot, FakePlugin::Kind kind = FakePlugin::Kind::onePole, const juce::String& name = "Fake FX")
    {
        auto plugin = std::make_unique<FakePlugin> (kind, FakePlugin::effectBuses(), name + " " + juce::String (slot));
        auto& ref = *plugin;
        runtime.setFxSlotPlugin (slot, std::move (plugin), ref.description());
        return ref;
    }

    // One block of `n` samples on `channels` outputs through the callback.
    juce::AudioBuffer<float> block (int n, int channels = 2)
    {
        juce::AudioBuffer<float> out (channels, n);
        out.clear();
        runtime.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), channels, n, {});
        return out;
    }

    void note (int key, bool on = true, int position = 0, int velocity = 100)
    {
        runtime.queuePreviewMidi (on ? juce::MidiMessage::noteOn (1, key, (juce::uint8)velocity)
                                     : juce::MidiMessage::noteOff (1, key),
                                  position);
    }

    juce::StringArray diagnosticsLines()
    {
        log.flush();
        return juce::StringArray::fromLines (log.pluginHostDiagnosticsFile.loadFileAsString());
    }
    juce::StringArray traceLines()
    {
        log.flush();
        return juce::StringArray::fromLines (log.pluginHostLiveTraceFile.loadFileAsString());
    }
    int countLines (const juce::String& fragment)
    {
        int found = 0;
        for (const auto& line : diagnosticsLines())
            found += line.contains (fragment) ? 1 : 0;
        return found;
    }

    juce::File folder;
    PluginHostLog log;
    PluginStores stores;
    AutosamplerRuntime runtime;
    std::shared_ptr<fake_audio::FakeDeviceScript> script = std::make_shared<fake_audio::FakeDeviceScript>();
    std::unique_ptr<fake_audio::FakeAudioDevice> device;
    juce::StringArray statusTexts, progressTexts;
};

// Channel 0 of `blocks` blocks of `n` samples.
inline std::vector<float> playBlocks (RuntimeRig& rig, int blocks, int n)
{
    std::vector<float> played;
    for (int b = 0; b < blocks; ++b)
    {
        const auto out = rig.block (n);
        played.insert (played.end(), out.getReadPointer (0), out.getReadPointer (0) + n);
    }
    return played;
}

inline double zeroCrossingHz (const std::vector<float>& samples, double rate)
{
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        crossings += samples[i - 1] < 0.0f && samples[i] >= 0.0f ? 1 : 0;
    return crossings * rate / (double)samples.size();
}

// Holds a lock from another thread (the locks are recursive, so the test's
// own thread could always enter them) until released.
class LockHolder
{
public:
    explicit LockHolder (juce::CriticalSection& lock)
        : thread ([this, &lock] {
              const juce::ScopedLock held (lock);
              locked.signal();
              release.wait (20000);
          })
    {
        locked.wait (20000);
    }
    ~LockHolder()
    {
        release.signal();
        thread.join();
    }

private:
    juce::WaitableEvent locked, release;
    std::thread thread;
};

inline float peakOf (const juce::AudioBuffer<float>& b)
{
    return b.getNumSamples() > 0 ? b.getMagnitude (0, b.getNumSamples()) : 0.0f;
}

} // namespace runtime_test
