#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <vector>

// The screen keyboard's remembered settings: they survive closing and
// reopening the call-out for the life of the editor window, never on disk.
// Field names follow the keyboard preset keys.
struct EditorScreenKeyboardState
{
    bool valid = false;
    std::vector<int> arpSeq;
    int c0 = 1, c1 = 1, c2 = 1, c3 = 1;
    int speedId = 1;
    int arpDiv = 3;
    int arpMode = 1;
    bool latch = false;
    int octave = 0;
    bool showSampledKeys = false;
};

// Hooks the call-out installs into the editor. The MIDI input thread reads
// them, so every field is read and written under the record's own mutex; the
// hook itself is called on the message thread.
struct MidiChordFillHook
{
    std::mutex mutex;
    std::function<void (int slot, int chordId)> hook;
    bool active = false;
    int slot = 0;
    std::set<int> heldNotes, collectedNotes;
};

struct MidiStepRecordHook
{
    std::mutex mutex;
    std::function<void (int note)> hook;
    bool enabled = false;
};

struct MidiArpInputHook
{
    std::mutex mutex;
    std::function<void (int note, bool noteOn)> hook;
    bool enabled = false;
};
