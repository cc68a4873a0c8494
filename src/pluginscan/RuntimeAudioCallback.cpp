#include "pluginscan/RuntimeAudioCallback.h"

#include <cmath>

bool applyOutputPeakCeiling (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() < 1 || buffer.hasBeenCleared())
        return true;
    float peak = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // NaN compares false everywhere, so it is caught here, not by the peak.
            if (! std::isfinite (samples[i]))
            {
                buffer.clear();
                return false;
            }
            peak = std::max (peak, std::abs (samples[i]));
        }
    }
    if (peak > outputPeakCeiling)
        buffer.applyGain (outputPeakCeiling / peak);
    return true;
}

RuntimeAudioCallback::RuntimeAudioCallback (juce::AudioPluginInstance& pluginToPlay, int blockSizeToUse)
    : plugin (pluginToPlay), blockSize (std::max (32, blockSizeToUse))
{
    // Made here at their largest shape, so the device thread never allocates.
    renderBuffer.setSize (2, blockSize);
    pendingOutput.setSize (2, blockSize);
    midiQueue.ensureSize ((size_t) preparedMidiBytes);
    blockMidi.ensureSize ((size_t) preparedMidiBytes);
    queueCapacity = blockCapacity = preparedMidiBytes;
}

void RuntimeAudioCallback::queueMidiMessage (const juce::MidiMessage& message)
{
    if (message.isNoteOn())
    {
        ++activeNotes;
    }
    else if (message.isNoteOff())
    {
        auto count = activeNotes.load();
        while (count > 0 && ! activeNotes.compare_exchange_weak (count, count - 1))
        {
        }
    }
    else if (message.isController() && (message.getControllerNumber() == 123 || message.getControllerNumber() == 120))
    {
        activeNotes = 0;
    }
    // Encoded outside the lock. Every queued message sits at position 0, so
    // appending its bytes keeps the queue in order without a search.
    juce::MidiBuffer event;
    event.addEvent (message, 0);
    const int bytes = event.data.size();
    for (;;)
    {
        int needed = 0;
        {
            const juce::ScopedLock scoped (lock);
            needed = midiQueue.data.size() + bytes;
            if (needed <= queueCapacity)
            {
                midiQueue.data.addArray (event.data);
                tailBlocks = tailBlocksAfterEvent;
                return;
            }
        }
        // Larger storage is made outside the lock; under it the queue's bytes
        // are only copied over, and the old storage is freed after it.
        const int capacity = 2 * needed;
        juce::MidiBuffer larger;
        larger.ensureSize ((size_t) capacity);
        // Touched here, so its pages are not first faulted in under the lock.
        larger.data.insertMultiple (0, 0, capacity);
        larger.data.clearQuick();
        const juce::ScopedLock scoped (lock);
        if (midiQueue.data.size() + bytes <= capacity)
        {
            larger.data.addArray (midiQueue.data);
            larger.data.addArray (event.data);
            midiQueue.swapWith (larger);
            queueCapacity = capacity;
            tailBlocks = tailBlocksAfterEvent;
            return;
        }
    }
}

void RuntimeAudioCallback::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
                                                             int numOutputs, int numSamples,
                                                             const juce::AudioIODeviceCallbackContext&)
{
    deviceCallbacks.fetch_add (1, std::memory_order_relaxed);
    if (numSamples < 1 || numOutputs < 1 || outputs == nullptr)
        return;
    for (int j = 0; j < numOutputs; ++j)
        if (outputs[j] != nullptr)
            juce::FloatVectorOperations::clear (outputs[j], numSamples);

    {
        // MIDI no block took last time stays ahead of what came since. The
        // queue's storage is taken whole when nothing is left over; else what
        // came since is appended when it fits, or waits queued for the next
        // call, as growing the storage here would allocate.
        const juce::ScopedLock scoped (lock);
        if (blockMidi.isEmpty())
        {
            blockMidi.swapWith (midiQueue);
            std::swap (blockCapacity, queueCapacity);
        }
        else if (blockMidi.data.size() + midiQueue.data.size() <= blockCapacity)
        {
            blockMidi.data.addArray (midiQueue.data);
            midiQueue.clear();
        }
    }
    if (activeNotes.load() <= 0 && blockMidi.isEmpty() && availableSamples <= 0 && tailBlocks <= 0)
    {
        blockMidiWaiting = false;
        return;
    }

    const int n = plugin.getTotalNumOutputChannels() < 2 ? 1 : 2;
    renderBuffer.setSize (n, blockSize, false, false, true);
    pendingOutput.setSize (n, blockSize, false, false, true);

    int written = 0;
    bool firstBlock = true;
    while (written < numSamples)
    {
        if (availableSamples <= 0)
        {
            auto& midi = firstBlock ? blockMidi : emptyMidi;
            if (activeNotes.load() <= 0 && midi.isEmpty() && tailBlocks <= 0)
                break;
            renderBuffer.clear();
            plugin.processBlock (renderBuffer, midi);
            midi.clear();
            firstBlock = false;
            applyOutputPeakCeiling (renderBuffer);
            for (int c = 0; c < n; ++c)
                pendingOutput.copyFrom (c, 0, renderBuffer, c, 0, blockSize);
            readPosition = 0;
            availableSamples = blockSize;
            if (activeNotes.load() <= 0 && tailBlocks > 0)
                --tailBlocks;
        }
        const int count = std::min (availableSamples, numSamples - written);
        for (int j = 0; j < numOutputs; ++j)
            if (outputs[j] != nullptr)
                juce::FloatVectorOperations::copy (outputs[j] + written,
                                                   pendingOutput.getReadPointer (std::min (j, n - 1), readPosition), count);
        readPosition += count;
        written += count;
        availableSamples -= count;
    }
    blockMidiWaiting = ! blockMidi.isEmpty();
}

bool RuntimeAudioCallback::waitForQueuedMidi (int maxMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + maxMs;
    for (;;)
    {
        bool queued;
        {
            const juce::ScopedLock scoped (lock);
            queued = ! midiQueue.isEmpty();
        }
        if (! queued && ! blockMidiWaiting)
            return true;
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;
        juce::Thread::sleep (1);
    }
}

void RuntimeAudioCallback::audioDeviceStopped()
{
    const juce::ScopedLock scoped (lock);
    midiQueue.clear();
    blockMidi.clear();
    blockMidiWaiting = false;
    readPosition = 0;
    availableSamples = 0;
}
