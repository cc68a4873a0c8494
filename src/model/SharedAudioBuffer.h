#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <utility>

// A sample's audio, shared between copies until one of them writes: copying a
// SampleModel for a background job or an undo snapshot costs no audio copy.
//
// Reading looks like reading a juce::AudioBuffer<float> (and converts to a
// const reference to one). Every write goes through edit() or one of the
// writing members below, which first give this object a buffer of its own when
// another copy still holds the same one; a copy therefore never sees another's
// writes.
//
// Threads: an object is read and written only by the thread that owns it (the
// message thread for the editor's samples, a worker for its job copy); copies
// on other threads may read the same buffer meanwhile. A reference or pointer
// from edit() or getWritePointer() is for writing at once: after this object is
// copied again, write only through a fresh edit().
class SharedAudioBuffer
{
public:
    using Buffer = juce::AudioBuffer<float>;

    SharedAudioBuffer() noexcept = default;
    SharedAudioBuffer (const SharedAudioBuffer&) noexcept = default;
    SharedAudioBuffer (SharedAudioBuffer&&) noexcept = default;
    SharedAudioBuffer& operator= (const SharedAudioBuffer&) noexcept = default;
    SharedAudioBuffer& operator= (SharedAudioBuffer&&) noexcept = default;

    SharedAudioBuffer (Buffer&& audio) : buffer (std::make_shared<Buffer> (std::move (audio))) {}
    explicit SharedAudioBuffer (const Buffer& audio) : buffer (std::make_shared<Buffer> (audio)) {}
    SharedAudioBuffer& operator= (Buffer&& audio)
    {
        buffer = std::make_shared<Buffer> (std::move (audio));
        return *this;
    }
    SharedAudioBuffer& operator= (const Buffer& audio)
    {
        buffer = std::make_shared<Buffer> (audio);
        return *this;
    }

    //==========================================================================
    // Reading.
    const Buffer& read() const noexcept { return buffer != nullptr ? *buffer : empty(); }
    operator const Buffer&() const noexcept { return read(); }

    int getNumChannels() const noexcept { return read().getNumChannels(); }
    int getNumSamples() const noexcept { return read().getNumSamples(); }
    const float* getReadPointer (int channel) const noexcept { return read().getReadPointer (channel); }
    const float* getReadPointer (int channel, int sampleIndex) const noexcept { return read().getReadPointer (channel, sampleIndex); }
    const float* const* getArrayOfReadPointers() const noexcept { return read().getArrayOfReadPointers(); }
    float getSample (int channel, int sampleIndex) const noexcept { return read().getSample (channel, sampleIndex); }
    float getMagnitude (int channel, int startSample, int numSamples) const noexcept
    {
        return read().getMagnitude (channel, startSample, numSamples);
    }
    float getMagnitude (int startSample, int numSamples) const noexcept { return read().getMagnitude (startSample, numSamples); }
    float getRMSLevel (int channel, int startSample, int numSamples) const noexcept
    {
        return read().getRMSLevel (channel, startSample, numSamples);
    }
    juce::Range<float> findMinMax (int channel, int startSample, int numSamples) const noexcept
    {
        return read().findMinMax (channel, startSample, numSamples);
    }
    bool hasBeenCleared() const noexcept { return read().hasBeenCleared(); }

    // Whether another copy holds the same buffer (it may let go at any time).
    bool isShared() const noexcept { return buffer != nullptr && ! ownsBufferAlone(); }

    // Whether both hold the very same audio: neither has written since one was
    // copied from the other (or from a common copy).
    bool sharesBufferWith (const SharedAudioBuffer& other) const noexcept
    {
        return buffer != nullptr && buffer == other.buffer;
    }

    //==========================================================================
    // Writing: each gives this object a buffer of its own first.
    Buffer& edit()
    {
        std::shared_ptr<Buffer> previous;
        return unshare (previous);
    }

    float* getWritePointer (int channel) { return edit().getWritePointer (channel); }
    float* getWritePointer (int channel, int sampleIndex) { return edit().getWritePointer (channel, sampleIndex); }
    void setSample (int channel, int sampleIndex, float value) { edit().setSample (channel, sampleIndex, value); }
    void applyGain (float gain) { edit().applyGain (gain); }
    void applyGain (int channel, int startSample, int numSamples, float gain)
    {
        edit().applyGain (channel, startSample, numSamples, gain);
    }

    void setSize (int channels, int samples, bool keepExistingContent = false, bool clearExtraSpace = false,
                  bool avoidReallocating = false)
    {
        // Nothing of a shared buffer is kept: a fresh one saves the copy.
        if (! keepExistingContent && isShared())
            buffer = std::make_shared<Buffer>();
        edit().setSize (channels, samples, keepExistingContent, clearExtraSpace, avoidReallocating);
    }

    void clear()
    {
        if (isShared())
        {
            auto fresh = std::make_shared<Buffer> (buffer->getNumChannels(), buffer->getNumSamples());
            fresh->clear();
            buffer = std::move (fresh);
            return;
        }
        edit().clear();
    }
    void clear (int channel, int startSample, int numSamples) { edit().clear (channel, startSample, numSamples); }

    // The source may be this object's own audio.
    void copyFrom (int destChannel, int destStartSample, const Buffer& source, int sourceChannel, int sourceStartSample,
                   int numSamples)
    {
        std::shared_ptr<Buffer> previous; // keeps a source that was our shared buffer alive
        unshare (previous).copyFrom (destChannel, destStartSample, source, sourceChannel, sourceStartSample, numSamples);
    }

    void makeCopyOf (const Buffer& source) { *this = source; }

private:
    static const Buffer& empty() noexcept
    {
        static const Buffer none;
        return none;
    }

    bool ownsBufferAlone() const noexcept
    {
        if (buffer.use_count() != 1)
            return false;
        // The count fell to one when the other owner let go (a release on its
        // thread); its reads happen before our writes.
        std::atomic_thread_fence (std::memory_order_acquire);
        return true;
    }

    Buffer& unshare (std::shared_ptr<Buffer>& previous)
    {
        if (buffer == nullptr)
            buffer = std::make_shared<Buffer>();
        else if (! ownsBufferAlone())
        {
            auto own = std::make_shared<Buffer> (*buffer);
            previous = std::exchange (buffer, std::move (own));
        }
        return *buffer;
    }

    std::shared_ptr<Buffer> buffer;
};
