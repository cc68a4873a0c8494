#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// -1 dBFS as a linear gain.
inline constexpr float outputPeakCeiling = 0.8912509f;

// Scales a block whose peak is above the ceiling down to it. A block holding
// a NaN or an infinity becomes silence and the call returns false.
bool applyOutputPeakCeiling (juce::AudioBuffer<float>& buffer);

// Plays the hosted plug-in into the output device while notes sound, MIDI
// waits or release-tail blocks remain.
class RuntimeAudioCallback : public juce::AudioIODeviceCallback
{
public:
    static constexpr int tailBlocksAfterEvent = 24;

    RuntimeAudioCallback (juce::AudioPluginInstance& plugin, int blockSize);

    // MIDI storage made at construction, in bytes; the worker grows the queue
    // beyond it, never under the lock.
    static constexpr int preparedMidiBytes = 8192;

    // Worker thread: waits at most for the short queue lock.
    void queueMidiMessage (const juce::MidiMessage& message);

    // Worker thread: waits until the device has handed every queued message
    // to the plug-in, at most `maxMs`. False when some is still waiting.
    bool waitForQueuedMidi (int maxMs);

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override;

    int activeNoteCount() const { return activeNotes.load(); }

    // How many device callbacks have begun: the host beats only while this
    // grows, so a plug-in stuck in its process call stops the heartbeat.
    uint64_t deviceCallbackCount() const { return deviceCallbacks.load (std::memory_order_relaxed); }

private:
    // The lock-hold benchmark probes the queue lock from outside.
    friend struct RuntimeAudioCallbackLockAccess;

    juce::AudioPluginInstance& plugin;
    juce::CriticalSection lock;
    juce::MidiBuffer midiQueue;
    juce::AudioBuffer<float> renderBuffer, pendingOutput;
    juce::MidiBuffer blockMidi, emptyMidi;
    // Bytes the queue's and the block's MIDI storage hold without growing; the
    // two buffers trade storage, so their capacities trade with it.
    int queueCapacity = 0, blockCapacity = 0;
    int readPosition = 0;
    int availableSamples = 0;
    const int blockSize;
    std::atomic<int> activeNotes { 0 };
    std::atomic<int> tailBlocks { 0 };
    std::atomic<uint64_t> deviceCallbacks { 0 };
    std::atomic<bool> blockMidiWaiting { false };
};
