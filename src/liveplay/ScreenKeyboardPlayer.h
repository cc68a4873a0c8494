#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <vector>

// What the screen keyboard's players do to the outside world. Notes handed
// here are already shifted by the octave offset and lie in 0..127.
struct ScreenKeyboardOutput
{
    std::function<bool (int note)> start;  // a live note at velocity 100; whether a voice started
    std::function<void (int note)> release; // a live note-off for every voice on that note
    std::function<void()> silenceAll;       // every live voice off at once
    std::function<void (int periodMs)> startClock; // (re)start the shared clock; the next tick one period away
    std::function<void()> stopClock;
};

// The arpeggiator, step sequencer and four-chord progression of the screen
// keyboard, sharing one clock; tick() is one clock period. Message thread only.
// Notes kept here (steps, held keys, sounding and chord notes) are before the
// octave shift.
class ScreenKeyboardPlayer
{
public:
    explicit ScreenKeyboardPlayer (ScreenKeyboardOutput output);

    // Step length ids: 1 "Off", 2 "1/4", 3 "1/8", 4 "1/16"; 0 means no clock.
    static int stepPeriodMs (int stepLengthId) noexcept;
    // Chord speed ids: 1 "1/1", 2 "1/2", 3 "1/4".
    static int chordPeriodMs (int speedId) noexcept;

    // Key presses of the screen keyboard (and arpeggiator input).
    void keyDown (int note);
    void keyUp (int note);

    // The sequence "Play" toggle: false when it springs back (nothing to play
    // or no clock).
    bool startSequence();
    void stopSequence();
    void startChords();
    void stopChords();

    // One period of the shared clock.
    void tick();

    // "Clear": steps and held keys go; what was marked sounding is released.
    void clear();
    void setStepLength (int id);
    void setChordSpeed (int id);
    void setChordSlot (int slot, int chordId);
    void resetChordSlots();
    // False when unchanged; otherwise everything sounding is released first.
    bool setOctaveOffset (int offset);
    // False when unchanged. Stops both players and silences every live voice.
    bool setSequencerMode (bool sequencer);
    // Stops both players, forgets all marks and silences every live voice.
    void allNotesOff();
    // Releases what the players still hold (the call-out closing).
    void releaseAll();

    // A MIDI note-on for step recording; true when it was appended.
    bool recordStep (int note);
    // An outside note for the arpeggiator (only with latch in arpeggiator mode).
    void arpInput (int note, bool noteOn, bool latch);

    // Restarts the clock for whichever player runs (after a period change).
    void updateTimerInterval();

    // Settings the call-out restores without side effects.
    void setSteps (std::vector<int> newSteps) { steps = std::move (newSteps); }
    void setModeQuietly (bool sequencer) { sequencerMode = sequencer; }
    void setOctaveQuietly (int offset) { octaveOffset = juce::jlimit (-1, 1, offset); }
    void setStepLengthQuietly (int id) { stepLengthId = id; }

    std::vector<int> markedNotes() const;
    juce::String stepLabelText() const;
    bool anyRunning() const noexcept { return arpRunning || chordRunning; }

    bool isSequencerMode() const noexcept { return sequencerMode; }
    bool isArpRunning() const noexcept { return arpRunning; }
    bool isChordRunning() const noexcept { return chordRunning; }
    int getOctaveOffset() const noexcept { return octaveOffset; }
    int getStepLength() const noexcept { return stepLengthId; }
    int getChordSpeed() const noexcept { return chordSpeedId; }
    int getChordSlot (int slot) const noexcept { return chordSlots[(size_t) (slot & 3)]; }
    int getChordStep() const noexcept { return chordStep; }
    const std::vector<int>& getSteps() const noexcept { return steps; }
    const std::set<int>& getHeldKeys() const noexcept { return heldKeys; }
    const std::set<int>& getSoundingNotes() const noexcept { return soundingNotes; }
    const std::vector<int>& getChordNotes() const noexcept { return chordNotes; }
    std::optional<int> getLastStepNote() const noexcept { return lastStepNote; }

    // "MIDI record": key presses in sequencer mode append steps while it is on.
    bool midiRecord = false;

private:
    int shifted (int note) const noexcept;
    void playNote (int note);
    void releaseNote (int note);
    void rebuildArpSteps();
    void advanceArpOrSequence();
    void advanceChord();
    void stopArpOrSequence();
    void stopChordProgression();
    void releaseChord();
    void beginArpOrSequence();

    ScreenKeyboardOutput out;
    bool sequencerMode = true;
    std::set<int> heldKeys;
    std::vector<int> steps;
    bool arpRunning = false;
    int stepIndex = 0;
    // Steps from presets may be any number, negative ones too: none is no value.
    std::optional<int> lastStepNote;
    int octaveOffset = 0;
    std::set<int> soundingNotes;
    int stepLengthId = 3;

    std::array<int, 4> chordSlots { 1, 1, 1, 1 };
    int chordSpeedId = 1;
    bool chordRunning = false;
    int chordStep = 0;
    std::vector<int> chordNotes;
};
