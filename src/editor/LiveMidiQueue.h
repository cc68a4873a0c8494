#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <mutex>
#include <vector>

// The live-play messages of the MIDI inputs on their way to the message
// thread, in arrival order: note-ons, note-offs and controllers take the same
// path, so a note-off never overtakes its note-on and an all-notes-off ends
// exactly the notes that came before it.
class LiveMidiQueue
{
public:
    // Any thread. True when the caller must post a drain: none is pending.
    bool push (const juce::MidiMessage& message)
    {
        const std::lock_guard lock (mutex);
        pending.push_back (message);
        if (drainPosted)
            return false;
        drainPosted = true;
        return true;
    }

    // Message thread: everything queued so far; the next push posts again.
    std::vector<juce::MidiMessage> take()
    {
        std::vector<juce::MidiMessage> taken;
        const std::lock_guard lock (mutex);
        taken.swap (pending);
        drainPosted = false;
        return taken;
    }

private:
    std::mutex mutex;
    std::vector<juce::MidiMessage> pending;
    bool drainPosted = false;
};
