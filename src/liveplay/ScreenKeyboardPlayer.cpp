/*
 * Plays the notes of an on-screen keyboard and drives two players, one stepping through held keys
 * or recorded steps and one looping four chords, from a single clock that the owner supplies.
 * tick() gives each period to the player that runs, and starting one player first stops the other
 * because the clock is shared. Notes are stored unshifted and pass through shifted() on the way
 * out, so a note has to be released while the octave offset it started with is still set.
 * startClock and stopClock are called without a check, so both must be set.
 */
#include "liveplay/ScreenKeyboardPlayer.h"

#include "liveplay/ChordTable.h"

#include <algorithm>
#include <utility>

ScreenKeyboardPlayer::ScreenKeyboardPlayer (ScreenKeyboardOutput output) : out (std::move (output)) {}

int ScreenKeyboardPlayer::stepPeriodMs (int id) noexcept
{
    // Id 2 is the first entry, so id 3 gives 250 ms. Ids outside 2..4 give 0, which the callers
    // read as "no clock".
    static constexpr int periods[] = { 500, 250, 125 };
    return id >= 2 && id <= 4 ? periods[id - 2] : 0;
}

int ScreenKeyboardPlayer::chordPeriodMs (int speedId) noexcept
{
    return speedId == 2 ? 4000 : speedId == 3 ? 8000 : 2000;
}

int ScreenKeyboardPlayer::shifted (int note) const noexcept
{
    // Recorded steps come from files unbounded: shift in 64 bits, then clamp.
    return (int) juce::jlimit<juce::int64> (0, 127, (juce::int64) note + 12 * (juce::int64) octaveOffset);
}

void ScreenKeyboardPlayer::playNote (int note)
{
    // Marked only when a voice started, and under the unshifted number: 60 at offset 1 sounds as
    // 72 but is marked as 60.
    if (out.start && out.start (shifted (note)))
        soundingNotes.insert (note);
}

void ScreenKeyboardPlayer::releaseNote (int note)
{
    if (out.release)
        out.release (shifted (note));
    soundingNotes.erase (note);
}

void ScreenKeyboardPlayer::rebuildArpSteps()
{
    // The set is sorted, so the arpeggio climbs whatever the order of the presses: 64, 60, 67
    // become 60, 64, 67. An index left past the end by a removed key goes back to 0.
    steps.assign (heldKeys.begin(), heldKeys.end());
    if (stepIndex >= (int) steps.size())
        stepIndex = 0;
}

void ScreenKeyboardPlayer::keyDown (int note)
{
    if (sequencerMode)
    {
        // Steps are appended only while both players stand still and a step length is set; the key
        // sounds either way.
        if (! arpRunning && ! chordRunning && stepPeriodMs (stepLengthId) > 0 && midiRecord)
            steps.push_back (note);
        playNote (note);
        return;
    }

    // Outside sequencer mode keys latch: keyUp does nothing there, and a second press takes the
    // key out again. Taking out the last one ends the run.
    if (heldKeys.count (note) != 0)
    {
        heldKeys.erase (note);
        rebuildArpSteps();
        if (heldKeys.empty() && arpRunning)
        {
            stopArpOrSequence();
            out.stopClock();
        }
        return;
    }

    heldKeys.insert (note);
    rebuildArpSteps();
    // A running arpeggio meets the new key in the rebuilt steps on a later tick, so its clock is
    // not restarted.
    if (arpRunning)
        return;
    if (stepPeriodMs (stepLengthId) == 0)
    {
        playNote (note);
        return;
    }
    out.stopClock();
    stopChordProgression();
    beginArpOrSequence();
}

void ScreenKeyboardPlayer::keyUp (int note)
{
    if (sequencerMode)
        releaseNote (note);
}

void ScreenKeyboardPlayer::beginArpOrSequence()
{
    arpRunning = true;
    stepIndex = 0;
    lastStepNote.reset();
    advanceArpOrSequence();
    // The first step has sounded already, not one period from now. With no steps the advance has
    // cleared arpRunning, and the clock must stay off.
    if (arpRunning)
        out.startClock (stepPeriodMs (stepLengthId));
}

void ScreenKeyboardPlayer::advanceArpOrSequence()
{
    if (arpRunning && ! steps.empty())
    {
        // Released before the next note starts, so a step that repeats the same pitch is struck
        // again.
        if (lastStepNote.has_value())
            releaseNote (*lastStepNote);
        const int count = (int) steps.size();
        const int note = steps[(size_t) (stepIndex % count)];
        playNote (note);
        lastStepNote = note;
        stepIndex = (stepIndex + 1) % count;
        return;
    }
    stopArpOrSequence();
    out.stopClock();
}

// Leaves the clock to the caller, which either stops it or gives it to the chord player.
void ScreenKeyboardPlayer::stopArpOrSequence()
{
    if (lastStepNote.has_value())
        releaseNote (*std::exchange (lastStepNote, std::nullopt));
    arpRunning = false;
}

bool ScreenKeyboardPlayer::startSequence()
{
    if (stepPeriodMs (stepLengthId) == 0)
        return false;
    if (! sequencerMode)
    {
        if (heldKeys.empty())
            return false;
        rebuildArpSteps();
    }
    else if (steps.empty())
    {
        return false;
    }

    out.stopClock();
    stopChordProgression();
    beginArpOrSequence();
    return true;
}

void ScreenKeyboardPlayer::stopSequence()
{
    stopArpOrSequence();
    out.stopClock();
}

void ScreenKeyboardPlayer::releaseChord()
{
    for (auto n : chordNotes)
        releaseNote (n);
    chordNotes.clear();
}

void ScreenKeyboardPlayer::stopChordProgression()
{
    releaseChord();
    chordRunning = false;
}

void ScreenKeyboardPlayer::startChords()
{
    out.stopClock();
    stopArpOrSequence();
    releaseChord();
    // Set before the first advance, which would otherwise take the progression for stopped and
    // play nothing.
    chordRunning = true;
    chordStep = 0;
    advanceChord();
    out.startClock (chordPeriodMs (chordSpeedId));
}

void ScreenKeyboardPlayer::stopChords()
{
    stopChordProgression();
    out.stopClock();
}

void ScreenKeyboardPlayer::advanceChord()
{
    if (! chordRunning)
    {
        out.stopClock();
        return;
    }
    releaseChord();
    for (auto n : chordBarNotes (chordSlots[(size_t) (chordStep % 4)]))
    {
        playNote (n);
        chordNotes.push_back (n);
    }
    // chordStep names the slot to play next, not the one sounding: it is 1 while slot 0 sounds,
    // and 0 while slot 3 does.
    chordStep = (chordStep + 1) % 4;
}

void ScreenKeyboardPlayer::tick()
{
    if (arpRunning)
        advanceArpOrSequence();
    else if (chordRunning)
        advanceChord();
    else
        out.stopClock();
}

void ScreenKeyboardPlayer::clear()
{
    steps.clear();
    heldKeys.clear();
    if (arpRunning)
    {
        stopArpOrSequence();
        out.stopClock();
    }
    // Forgetting a mark without its release would leave the voice sounding with
    // nothing left to end it.
    const auto marked = soundingNotes;
    // Walks a copy, because releaseNote erases from soundingNotes itself.
    for (auto n : marked)
        releaseNote (n);
}

void ScreenKeyboardPlayer::setStepLength (int id)
{
    stepLengthId = id;
    if (stepPeriodMs (id) == 0)
    {
        if (arpRunning)
        {
            stopArpOrSequence();
            out.stopClock();
        }
    }
    else if (arpRunning)
    {
        out.startClock (stepPeriodMs (id));
    }
}

void ScreenKeyboardPlayer::updateTimerInterval()
{
    if (arpRunning && stepPeriodMs (stepLengthId) > 0)
        out.startClock (stepPeriodMs (stepLengthId));
    else if (chordRunning)
        out.startClock (chordPeriodMs (chordSpeedId));
}

void ScreenKeyboardPlayer::setChordSpeed (int id)
{
    chordSpeedId = juce::jlimit (1, 3, id);
    updateTimerInterval();
}

void ScreenKeyboardPlayer::setChordSlot (int slot, int chordId)
{
    if (slot >= 0 && slot <= 3)
        chordSlots[(size_t) slot] = clampChordId (chordId);
}

void ScreenKeyboardPlayer::resetChordSlots()
{
    chordSlots = { 1, 1, 1, 1 };
    updateTimerInterval();
}

bool ScreenKeyboardPlayer::setOctaveOffset (int offset)
{
    offset = juce::jlimit (-1, 1, offset);
    // Compared after clamping, so asking for 5 at offset 1 counts as unchanged.
    if (offset == octaveOffset)
        return false;

    // Released with the old offset still in force: that is the pitch they sound at.
    const auto marked = soundingNotes;
    for (auto n : marked)
        releaseNote (n);
    // Emptied here with the chord notes, or the next tick would release them again at the new
    // pitch. The players keep running.
    if (lastStepNote.has_value())
        releaseNote (*std::exchange (lastStepNote, std::nullopt));
    releaseChord();
    octaveOffset = offset;
    return true;
}

bool ScreenKeyboardPlayer::setSequencerMode (bool sequencer)
{
    if (sequencer == sequencerMode)
        return false;

    midiRecord = false;
    if (arpRunning)
        stopArpOrSequence();
    // The shared clock stops, so a running progression would be left showing
    // "Stop" with nothing driving it.
    stopChordProgression();
    out.stopClock();
    sequencerMode = sequencer;
    heldKeys.clear();
    steps.clear();
    soundingNotes.clear();
    if (out.silenceAll)
        out.silenceAll();
    return true;
}

void ScreenKeyboardPlayer::allNotesOff()
{
    out.stopClock();
    stopArpOrSequence();
    stopChordProgression();
    heldKeys.clear();
    soundingNotes.clear();
    if (out.silenceAll)
        out.silenceAll();
}

void ScreenKeyboardPlayer::releaseAll()
{
    out.stopClock();
    if (lastStepNote.has_value())
        releaseNote (*std::exchange (lastStepNote, std::nullopt));
    // Steps, held keys and the marks of other notes stay, unlike in allNotesOff().
    arpRunning = false;
    stopChordProgression();
}

bool ScreenKeyboardPlayer::recordStep (int note)
{
    if (! sequencerMode || arpRunning || chordRunning || stepPeriodMs (stepLengthId) == 0)
        return false;
    steps.push_back (juce::jlimit (0, 127, note));
    return true;
}

void ScreenKeyboardPlayer::arpInput (int note, bool noteOn, bool latch)
{
    if (sequencerMode || ! latch || ! noteOn)
        return;
    // Goes through the latch in keyDown: the same note sent twice is added, then taken out.
    keyDown (juce::jlimit (0, 127, note));
}

std::vector<int> ScreenKeyboardPlayer::markedNotes() const
{
    std::set<int> marks (soundingNotes);
    if (! sequencerMode)
        marks.insert (heldKeys.begin(), heldKeys.end());
    return { marks.begin(), marks.end() };
}

juce::String ScreenKeyboardPlayer::stepLabelText() const
{
    if (! sequencerMode)
        return "STEP: 00";
    const auto count = (int) steps.size();
    return "STEP: " + juce::String (count < 10 ? "0" : "") + juce::String (count);
}
