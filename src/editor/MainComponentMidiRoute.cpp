// Live play from MIDI: the input chooser, opening the chosen inputs, the route
// text, live play on and off, and the dispatch of every incoming message.
#include "editor/MainComponent.h"

#include "editor/SampleCardComponent.h"
#include "import/ImportFinish.h"
#include "liveplay/ChordTable.h"
#include "platform/HardwareMidiOut.h"

#include <set>

namespace
{
// These two ids sit in midiInputIds beside real device identifiers, so that list and the rows of
// midiInputBox stay parallel. applyMidiInputSelection tests for them before it treats an id as a
// device to open.
const juce::String allInputsId ("__ALL__");
const juce::String noHardwareId ("__VIRTUAL__");

// Passing true makes a note-on with velocity 0 count as a release, as many keyboards send it. The
// note-on tests in this file pass false, so one message can't be both.
bool isLiveNoteOff (const juce::MidiMessage& m)
{
    return m.isNoteOff (true);
}

bool isAllOff (const juce::MidiMessage& m)
{
    return m.isAllNotesOff() || m.isAllSoundOff();
}

int liveVelocity (const juce::MidiMessage& m)
{
    // The range matches a sounding MIDI note, so a caller that divides by 127 gets between 1/127
    // and 1.0.
    return juce::jlimit (1, 127, (int) m.getVelocity());
}
} // namespace

//==============================================================================
void MainComponent::setMidiInputDevices (std::unique_ptr<MidiInputDevices> devices)
{
    // The open inputs came from the device object that is about to be replaced, so they are
    // stopped and destroyed while it still exists.
    closeMidiInputs();
    midiInputDevices = std::move (devices);
    refreshMidiInputList();
}

void MainComponent::refreshMidiInputList()
{
    // The choice is remembered by identifier, not by row, because both lists are rebuilt below and
    // a device may come back at another position.
    const int selected = midiInputBox.getSelectedItemIndex();
    const auto remembered = selected >= 0 && selected < midiInputIds.size() ? midiInputIds[selected] : juce::String();

    midiInputIds.clear();
    midiInputBox.clear (juce::dontSendNotification);

    const auto devices = midiInputDevices != nullptr ? midiInputDevices->availableInputs()
                                                     : juce::Array<juce::MidiDeviceInfo>();
    if (devices.isEmpty())
    {
        midiInputIds.add (noHardwareId);
        midiInputBox.addItem ("Screen keyboard (no hardware)", 1);
        // No notification is sent for any change made here, so rebuilding the list doesn't pass
        // for a choice by the user.
        midiInputBox.setSelectedId (1, juce::dontSendNotification);
    }
    else
    {
        midiInputIds.add (allInputsId);
        midiInputBox.addItem ("All MIDI Inputs", 1);
        for (const auto& d : devices)
        {
            midiInputIds.add (d.identifier);
            // The id is added first, so the size gives an item id one above the row: the first
            // device is at index 1 and gets item id 2. JUCE reserves item id 0 for no selection.
            midiInputBox.addItem (d.name.isNotEmpty() ? d.name : d.identifier, midiInputIds.size());
        }
        // A remembered device that is gone gives indexOf -1, which jmax raises to 0, the entry for
        // all inputs. The same happens when the last choice was the screen keyboard and hardware
        // has since appeared.
        const int position = remembered.isEmpty() ? 0 : juce::jmax (0, midiInputIds.indexOf (remembered));
        midiInputBox.setSelectedItemIndex (position, juce::dontSendNotification);
    }

    for (juce::Component* c : { (juce::Component*) &midiInputBox, (juce::Component*) &rescanMidiButton,
                                (juce::Component*) &livePlayToggle })
        c->setEnabled (true);
}

// Every input is stopped before any is destroyed. Clearing livePlayInputsKept here makes the next
// resumeLivePlay open inputs again instead of counting on ones that are gone.
void MainComponent::closeMidiInputs()
{
    for (auto& input : openMidiInputs)
        input->stop();
    openMidiInputs.clear();
    openMidiInputCount = 0;
    livePlayInputsKept = false;
}

// Appends to openMidiInputs and returns how many it added; storing the count in openMidiInputCount
// is left to the caller. A device that can't be opened is skipped, so one that fails doesn't stop
// the rest.
int MainComponent::openAllMidiInputs()
{
    if (midiInputDevices == nullptr)
        return 0;

    int opened = 0;
    for (const auto& d : midiInputDevices->availableInputs())
    {
        // The callback holds a plain pointer to this editor, so an input must not deliver messages
        // after the editor is gone.
        auto input = midiInputDevices->openInput (
            d.identifier, [this] (const juce::String& name, const juce::MidiMessage& m) { handleIncomingMidiMessage (name, m); });
        if (input == nullptr)
            continue;
        input->start();
        openMidiInputs.push_back (std::move (input));
        ++opened;
    }
    return opened;
}

// Returns whether live play may start, which isn't the same as having an input open: the screen
// keyboard entry returns true with none. Whatever was open before is closed even when the result
// is false.
bool MainComponent::applyMidiInputSelection()
{
    closeMidiInputs();

    const int index = midiInputBox.getSelectedItemIndex();
    if (index < 0 || index >= midiInputIds.size())
        return false;

    const auto id = midiInputIds[index];
    // openMidiInputCount stays at the 0 set by closeMidiInputs, and playLiveThroughOpenInputs
    // picks its wording from that.
    if (id == noHardwareId)
        return true;

    if (id != allInputsId && midiInputDevices != nullptr)
    {
        if (auto input = midiInputDevices->openInput (
                id, [this] (const juce::String& name, const juce::MidiMessage& m) { handleIncomingMidiMessage (name, m); }))
        {
            input->start();
            openMidiInputs.push_back (std::move (input));
            openMidiInputCount = 1;
            return true;
        }
        // The device went away since the last rescan: every other input plays.
    }

    openMidiInputCount = openAllMidiInputs();
    return openMidiInputCount > 0;
}

// Overwrites whatever statusLabel shows. An open autosampler is reported ahead of live play, since
// it takes incoming notes first.
void MainComponent::updateMidiRouteStatus()
{
    juce::String text;
    if (autosamplerOpen)
    {
        const auto source = autosampler == nullptr          ? juce::String ("Autosampler")
                            : autosampler->usesHardwareSource() ? juce::String ("Autosampler Hardware")
                                                                : juce::String ("Autosampler Plugin");
        text = "MIDI Route: " + source + " active. Tip: use Loop/One Shot in Autosampler below.";
    }
    else if (! livePlayEnabled.load())
    {
        text = "MIDI Route: Off";
    }
    else
    {
        text = "MIDI Route: Editor Live Play (" + juce::String (openMidiInputCount) + " input(s)).";
    }
    statusLabel.setText (text, juce::dontSendNotification);
}

//==============================================================================
void MainComponent::updateLivePlayStatus (bool enable)
{
    // A request to enable while the autosampler is open falls through to the code below: live play
    // goes silent and the toggle goes off, but the open inputs and the remembered live notes are
    // left as they are.
    if (enable && ! autosamplerOpen)
    {
        refreshMidiInputList();
        if (! applyMidiInputSelection())
        {
            livePlayEnabled = false;
            livePlayToggle.setToggleState (false, juce::dontSendNotification);
            statusLabel.setText ("Live sampler: no valid MIDI input selected.", juce::dontSendNotification);
            return;
        }

        playLiveThroughOpenInputs();
        // Set only after the inputs were opened, because applyMidiInputSelection begins with
        // closeMidiInputs, which resets it.
        livePlayInputsKept = true;
        return;
    }

    // The flag drops before the voices are cleared, so the MIDI thread stops queueing and
    // drainLiveMidiQueue discards what is already waiting. In the other order a queued note could
    // sound after the clear.
    livePlayEnabled = false;
    {
        const std::lock_guard lock (playbackEngine.source.mutex);
        playbackEngine.source.liveEnabled = false;
        playbackEngine.source.clearVoicesLocked();
    }

    if (! enable)
    {
        forgetLiveNotes();
        // The autosampler is fed by these same inputs, so they stay open while its panel is.
        if (! autosamplerOpen)
            closeMidiInputs();
    }

    livePlayToggle.setToggleState (false, juce::dontSendNotification);
    updateMidiRouteStatus();
}

//==============================================================================
// MIDI input thread. Touches no component: the autosampler panel is called
// under autosamplerMidiMutex, the hooks are read under their own mutexes, and
// everything for live play goes through one queue to the message thread.
void MainComponent::handleIncomingMidiMessage (const juce::String& inputName, const juce::MidiMessage& message)
{
    const bool noteOn = message.isNoteOn (false);
    const bool noteOff = isLiveNoteOff (message);

    // The first test keeps the usual case free of the lock. It is repeated under the lock because
    // the panel may have closed while this thread waited.
    if (autosamplerOpen.load())
    {
        const std::lock_guard lock (autosamplerMidiMutex);
        if (autosamplerOpen.load() && autosampler != nullptr)
        {
            // Notes the panel sends to a loop-back port come straight back here.
            if (platform::isLoopBackMidiPortName (inputName) && autosampler->sendsToLoopBackMidiPort()
                && (noteOn || noteOff || isAllOff (message)))
                return;
            if (noteOn)
            {
                // Velocity becomes a fraction: 64 gives 64 / 127, about 0.504. Notes end here and
                // reach neither the hooks nor live play, while pedal and other messages carry on
                // below.
                autosampler->handleLiveNote (message.getNoteNumber(), (float) liveVelocity (message) / 127.0f, true);
                return;
            }
            if (noteOff)
            {
                autosampler->handleLiveNote (message.getNoteNumber(), 0.0f, false);
                return;
            }
        }
    }

    // Only meaningful for note messages; each use below is inside a note-on or note-off test.
    const int note = message.getNoteNumber();

    // Chord fill collects until every key is up.
    if (noteOn || noteOff)
    {
        // Filled under the lock and posted after it is released, so the mutex is held just for the
        // bookkeeping.
        std::vector<int> chordNotes;
        int chordSlot = 0;
        {
            const std::lock_guard lock (midiChordFill.mutex);
            if (midiChordFill.active && midiChordFill.hook)
            {
                if (noteOn)
                {
                    midiChordFill.heldNotes.insert (note);
                    midiChordFill.collectedNotes.insert (note);
                }
                else
                {
                    midiChordFill.heldNotes.erase (note);
                    // With 60 down, 64 down, 60 up, 67 down, 64 up, 67 up, the held notes run out
                    // only at the last release, and 60, 64 and 67 go out as one chord. A stray
                    // release with nothing collected leaves chordNotes empty, and nothing is
                    // posted.
                    if (midiChordFill.heldNotes.empty())
                    {
                        chordNotes.assign (midiChordFill.collectedNotes.begin(), midiChordFill.collectedNotes.end());
                        midiChordFill.collectedNotes.clear();
                        chordSlot = midiChordFill.slot;
                    }
                }
            }
        }
        if (! chordNotes.empty())
            juce::MessageManager::callAsync ([self = midiThreadSelf, notes = std::move (chordNotes), chordSlot]
            {
                if (auto* editor = self.get())
                    editor->finishMidiChordFill (notes, chordSlot);
            });
    }

    if (noteOn)
    {
        bool record = false;
        {
            // Only the decision to post is made here. The hook is fetched again on the message
            // thread, since recording may be switched off in between, and it is called outside the
            // mutex so that it can change midiStepRecord itself.
            const std::lock_guard lock (midiStepRecord.mutex);
            record = midiStepRecord.enabled && midiStepRecord.hook;
        }
        if (record)
            juce::MessageManager::callAsync ([self = midiThreadSelf, note]
            {
                auto* editor = self.get();
                if (editor == nullptr)
                    return;
                std::function<void (int)> hook;
                {
                    const std::lock_guard lock (editor->midiStepRecord.mutex);
                    if (editor->midiStepRecord.enabled)
                        hook = editor->midiStepRecord.hook;
                }
                if (hook)
                    hook (note);
            });
    }

    if (noteOn || noteOff)
    {
        // Unlike step recording, the arpeggiator is sent releases too.
        bool toArpeggiator = false;
        {
            const std::lock_guard lock (midiArpInput.mutex);
            toArpeggiator = midiArpInput.enabled && midiArpInput.hook;
        }
        if (toArpeggiator)
            juce::MessageManager::callAsync ([self = midiThreadSelf, note, noteOn]
            {
                auto* editor = self.get();
                if (editor == nullptr)
                    return;
                // The call-out may have closed since: its hook goes with it.
                std::function<void (int, bool)> hook;
                {
                    const std::lock_guard lock (editor->midiArpInput.mutex);
                    if (editor->midiArpInput.enabled)
                        hook = editor->midiArpInput.hook;
                }
                if (hook)
                    hook (note, noteOn);
            });
    }

    // This test comes after the three hooks, so chord fill, step recording and the arpeggiator
    // work with live play off.
    if (! livePlayEnabled.load())
        return;
    // A drain is posted only when push returns true, and that one call handles everything take()
    // hands over.
    if (noteOn || noteOff || isAllOff (message) || message.isSustainPedalOn() || message.isSustainPedalOff())
        if (liveMidiQueue.push (message))
            juce::MessageManager::callAsync ([self = midiThreadSelf]
            {
                if (auto* editor = self.get())
                    editor->drainLiveMidiQueue();
            });
}

void MainComponent::drainLiveMidiQueue()
{
    auto& source = playbackEngine.source;
    for (const auto& m : liveMidiQueue.take())
    {
        // Tested for each message, so notes queued before live play went off are removed from the
        // queue without sounding.
        if (! livePlayEnabled.load())
            continue;

        if (isAllOff (m))
        {
            {
                const std::lock_guard lock (source.mutex);
                if (source.latchOn)
                {
                    // The pedal state is dropped along with the voices, so a pedal-down from
                    // before the all-off doesn't hold later notes.
                    source.latchOn = false;
                    source.releaseHeldVoicesLocked();
                }
            }
            const std::lock_guard lock (source.mutex);
            source.clearVoicesLocked();
            source.reverbTailFrames = 0;
        }
        else if (m.isSustainPedalOn())
        {
            const std::lock_guard lock (source.mutex);
            source.latchOn = true;
        }
        else if (m.isSustainPedalOff())
        {
            const std::lock_guard lock (source.mutex);
            // A second pedal-up in a row finds the latch off and releases nothing.
            if (source.latchOn)
            {
                source.latchOn = false;
                source.releaseHeldVoicesLocked();
            }
        }
        else if (m.isNoteOn (false))
        {
            if (! startLivePlayNote (m.getNoteNumber(), liveVelocity (m)))
                statusLabel.setText ("Live Play: no playable sample mapped.", juce::dontSendNotification);
        }
        else if (isLiveNoteOff (m))
        {
            // A note-on with velocity 0 fails the note-on test above and arrives here as a
            // release.
            playbackEngine.noteOff (m.getNoteNumber(), true);
        }
    }
}

// Runs on the message thread with the notes of one finished gesture. It names the chord, hands it
// to the hook for the given slot and then moves on to the next slot.
void MainComponent::finishMidiChordFill (const std::vector<int>& notes, int slot)
{
    const int chordId = recogniseChordId (notes);
    if (chordId == 0) // fewer than two pitch classes
        return;
    // The hook of now, not of the gesture's end: the call-out may be gone.
    std::function<void (int, int)> hook;
    {
        const std::lock_guard lock (midiChordFill.mutex);
        if (! midiChordFill.active)
            return;
        hook = midiChordFill.hook;
    }
    if (hook)
        hook (slot, chordId);

    // The hook ran without the lock and may have ended the fill, so active is tested again before
    // the slot moves.
    const std::lock_guard lock (midiChordFill.mutex);
    // Slots run from 0 to 3 and wrap: after 1 comes 2, after 3 comes 0. Chord id 1 is passed to
    // the hook but doesn't advance, so the next gesture goes to the same slot.
    if (midiChordFill.active && chordId > 1)
        midiChordFill.slot = slot == 3 ? 0 : slot + 1;
}

void MainComponent::playLiveThroughOpenInputs()
{
    const auto group = mostFrequentSourceName (samples, focusedIndex);
    {
        const std::lock_guard lock (playbackEngine.source.mutex);
        // The source gets a pointer to the editor's own vector, not a copy, so the vector has to
        // outlive the source's use of it.
        playbackEngine.source.liveSamples = &samples;
        playbackEngine.source.activePresetGroupId = group;
        playbackEngine.source.liveEnabled = true;
    }
    applyLivePlaySettings();
    // Set after the source has its samples, group and settings, so no incoming note is queued for
    // a half-prepared source.
    livePlayEnabled = true;
    livePlayToggle.setToggleState (true, juce::dontSendNotification);

    if (samples.empty())
        statusLabel.setText ("Live Play active, but no samples loaded.", juce::dontSendNotification);
    else if (openMidiInputCount < 1)
        statusLabel.setText ("Live Play active (screen keyboard, no hardware MIDI).", juce::dontSendNotification);
    else
        statusLabel.setText ("Live Play active (MIDI inputs open: " + juce::String (openMidiInputCount) + ").",
                             juce::dontSendNotification);
    updateMidiRouteStatus();
}

void MainComponent::resumeLivePlay (bool enable)
{
    // Both branches below write their own status text. The message already showing, such as the
    // report of an import, is saved here and put back at the end.
    const auto report = statusLabel.getText();
    // Live play that is on keeps the inputs it opened: every undo and import
    // would otherwise ask the system for its MIDI devices and reopen them.
    // The device list is read again when live play is switched on and by Rescan.
    if (enable && livePlayEnabled.load() && livePlayInputsKept && ! autosamplerOpen)
        playLiveThroughOpenInputs();
    else
        updateLivePlayStatus (enable);
    statusLabel.setText (report, juce::dontSendNotification);
}
