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
    const juce::ScopedLock scoped (lock);
    midiQueue.addEvent (message, 0);
    tailBlocks = tailBlocksAfterEvent;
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
        // MIDI no block took last time stays ahead of what came since.
        const juce::ScopedLock scoped (lock);
        blockMidi.addEvents (midiQueue, 0, -1, 0);
        midiQueue.clear();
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
