#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstring>
#include <initializer_list>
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
//
// A view (view(), viewOfChannels()) reads frames of another buffer in place and
// keeps that buffer alive: slices of one decoded file cost no audio of their
// own. A view is never written in place; its first write copies the frames it
// shows. Its read() is a juce::AudioBuffer that refers to the other buffer's
// memory, so never copy-construct a juce::AudioBuffer from read() to write it
// (that copy would refer to the same memory): assign or makeCopyOf instead.
class SharedAudioBuffer
{
public:
    using Buffer = juce::AudioBuffer<float>;

    SharedAudioBuffer() noexcept = default;
    SharedAudioBuffer (const SharedAudioBuffer& other) noexcept : shared (hold (other.shared)) {}
    SharedAudioBuffer (SharedAudioBuffer&& other) noexcept : shared (std::exchange (other.shared, nullptr)) {}
    ~SharedAudioBuffer() { letGo (shared); }

    SharedAudioBuffer& operator= (const SharedAudioBuffer& other) noexcept
    {
        if (shared != other.shared)
            letGo (std::exchange (shared, hold (other.shared)));
        return *this;
    }
    SharedAudioBuffer& operator= (SharedAudioBuffer&& other) noexcept
    {
        if (this != &other)
            letGo (std::exchange (shared, std::exchange (other.shared, nullptr)));
        return *this;
    }

    SharedAudioBuffer (Buffer&& audio) : shared (new Shared (std::move (audio))) {}
    explicit SharedAudioBuffer (const Buffer& audio) : shared (new Shared (audio)) {}
    SharedAudioBuffer& operator= (Buffer&& audio)
    {
        letGo (std::exchange (shared, new Shared (std::move (audio))));
        return *this;
    }
    SharedAudioBuffer& operator= (const Buffer& audio)
    {
        letGo (std::exchange (shared, new Shared (audio)));
        return *this;
    }

    //==========================================================================
    // Reading.
    const Buffer& read() const noexcept { return shared != nullptr ? shared->audio : empty(); }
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
    bool isShared() const noexcept { return shared != nullptr && ! ownsBufferAlone(); }

    // Whether both hold the very same audio: neither has written since one was
    // copied from the other (or from a common copy).
    bool sharesBufferWith (const SharedAudioBuffer& other) const noexcept
    {
        return shared != nullptr && shared == other.shared;
    }

    //==========================================================================
    // Views.

    // Frames [startFrame, startFrame + numFrames) of every channel, read in
    // place; the range must lie inside this buffer.
    SharedAudioBuffer view (int startFrame, int numFrames) const
    {
        const int channels = getNumChannels();
        jassert (startFrame >= 0 && numFrames >= 0 && startFrame + numFrames <= getNumSamples());
        if (channels <= 0 || channels > maxViewChannels)
            return SharedAudioBuffer (copyOf (read(), startFrame, numFrames));
        std::array<ChannelStart, maxViewChannels> spans {};
        for (int ch = 0; ch < channels; ++ch)
            spans[(size_t) ch] = { ch, startFrame };
        return viewOf (spans.data(), channels, numFrames);
    }

    // A view whose channel i reads channel spans[i].channel from frame
    // spans[i].startFrame on, numFrames long: one mono channel can be two.
    struct ChannelStart
    {
        int channel = 0;
        int startFrame = 0;
    };
    SharedAudioBuffer viewOfChannels (std::initializer_list<ChannelStart> spans, int numFrames) const
    {
        jassert (spans.size() >= 1 && spans.size() <= (size_t) maxViewChannels);
        return viewOf (spans.begin(), (int) spans.size(), numFrames);
    }

    // Whether this reads another buffer's memory (its writes copy first).
    bool isView() const noexcept { return shared != nullptr && shared->owner != nullptr; }

    // Keeps only frames [startFrame, startFrame + numFrames). A buffer held
    // alone is cut in place, keeping its allocation unless giveMemoryBack asks
    // for a fitting one; audio shared with others, or a view, becomes a view of
    // those frames and nothing is copied.
    void keepFrames (int startFrame, int numFrames, bool giveMemoryBack)
    {
        jassert (startFrame >= 0 && numFrames >= 0 && startFrame + numFrames <= getNumSamples());
        if (shared == nullptr || (startFrame == 0 && numFrames == getNumSamples()))
            return;
        if (isView() || isShared())
        {
            *this = view (startFrame, numFrames);
            return;
        }
        auto& audio = shared->audio;
        if (startFrame > 0)
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                std::memmove (audio.getWritePointer (ch), audio.getReadPointer (ch, startFrame),
                              sizeof (float) * (size_t) numFrames);
        audio.setSize (audio.getNumChannels(), numFrames, true, false, ! giveMemoryBack);
    }

    //==========================================================================
    // Writing: each gives this object a buffer of its own first.
    Buffer& edit()
    {
        const Release previous { unshare() };
        return shared->audio;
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
        if (! keepExistingContent && (isShared() || isView()))
            *this = Buffer();
        // A view cut shorter stays a view.
        if (keepExistingContent && isView() && channels == getNumChannels() && samples <= getNumSamples())
        {
            keepFrames (0, samples, false);
            return;
        }
        edit().setSize (channels, samples, keepExistingContent, clearExtraSpace, avoidReallocating);
    }

    void clear()
    {
        if (isShared() || isView())
        {
            Buffer fresh (shared->audio.getNumChannels(), shared->audio.getNumSamples());
            fresh.clear();
            *this = std::move (fresh);
            return;
        }
        edit().clear();
    }
    void clear (int channel, int startSample, int numSamples) { edit().clear (channel, startSample, numSamples); }

    // The source may be this object's own audio.
    void copyFrom (int destChannel, int destStartSample, const Buffer& source, int sourceChannel, int sourceStartSample,
                   int numSamples)
    {
        const Release previous { unshare() }; // a source that was our shared buffer stays alive
        shared->audio.copyFrom (destChannel, destStartSample, source, sourceChannel, sourceStartSample, numSamples);
    }

    void makeCopyOf (const Buffer& source) { *this = source; }

private:
    static constexpr int maxViewChannels = 32;

    struct Shared
    {
        Shared() = default;
        explicit Shared (Buffer&& b) noexcept : audio (std::move (b)) {}
        explicit Shared (const Buffer& b) : audio (copyOf (b, 0, b.getNumSamples())) {}
        Shared (Shared* ownerToHold, float* const* channels, int numChannels, int numFrames) noexcept
            : audio (channels, numChannels, numFrames), owner (hold (ownerToHold))
        {
        }
        ~Shared() { letGo (owner); }

        std::atomic<int> holders { 1 };
        Buffer audio;            // for a view, refers to owner's memory
        Shared* owner = nullptr; // held while a view reads its memory
    };

    struct Release
    {
        Shared* s;
        ~Release() { letGo (s); }
    };

    // A buffer of its own, even when `source` refers to another's memory (the
    // copy constructor of such a buffer would refer to the same memory).
    static Buffer copyOf (const Buffer& source, int startFrame, int numFrames)
    {
        Buffer copy (source.getNumChannels(), numFrames);
        if (source.hasBeenCleared())
            copy.clear();
        else
            for (int ch = 0; ch < source.getNumChannels(); ++ch)
                copy.copyFrom (ch, 0, source, ch, startFrame, numFrames);
        return copy;
    }

    SharedAudioBuffer viewOf (const ChannelStart* spans, int count, int numFrames) const
    {
        const auto& audio = read();
        std::array<float*, maxViewChannels> channels {};
        for (int i = 0; i < count; ++i)
        {
            const auto& span = spans[i];
            jassert (span.channel >= 0 && span.channel < audio.getNumChannels() && span.startFrame >= 0
                     && span.startFrame + numFrames <= audio.getNumSamples());
            channels[(size_t) i] = const_cast<float*> (audio.getReadPointer (span.channel)) + span.startFrame;
        }
        // A view of a view reads the same memory and holds its owner.
        SharedAudioBuffer result;
        result.shared = new Shared (shared->owner != nullptr ? shared->owner : shared, channels.data(), count, numFrames);
        return result;
    }

    static const Buffer& empty() noexcept
    {
        static const Buffer none;
        return none;
    }

    // Only a holder makes another holder, so a count of one cannot rise behind
    // our back.
    static Shared* hold (Shared* s) noexcept
    {
        if (s != nullptr)
            s->holders.fetch_add (1, std::memory_order_relaxed);
        return s;
    }

    // Each holder's reads happen before the last one deletes.
    static void letGo (Shared* s) noexcept
    {
        if (s != nullptr && s->holders.fetch_sub (1, std::memory_order_acq_rel) == 1)
            delete s;
    }

    // Acquire: another holder's reads happen before our writes once it let go.
    bool ownsBufferAlone() const noexcept { return shared->holders.load (std::memory_order_acquire) == 1; }

    // Gives this object a buffer of its own; returns the one it held when that
    // was shared, for the caller to let go once done reading it.
    Shared* unshare()
    {
        if (shared == nullptr)
            shared = new Shared();
        else if (shared->owner != nullptr || ! ownsBufferAlone())
            return std::exchange (shared, new Shared (shared->audio));
        return nullptr;
    }

    Shared* shared = nullptr;
};
