// Live play from MIDI through fake inputs that deliver from their own
// threads: the input chooser and route text, the dispatch into the engine in
// arrival order, the autosampler route and the call-out's hooks.
#include "settings/AppSettings.h"
#include "editor/EditorTestDriving.h"
#include "editor/FakeMidiInputs.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace
{
using editor_test::loopedNote;
using editor_test::pump;

// Builds a device record from its shown name and its identifier. The chooser tests select by the
// identifier, so the name may be blank.
juce::MidiDeviceInfo device (const juce::String& name, const juce::String& id)
{
    return juce::MidiDeviceInfo (name, id);
}

// The cast picks the overload that takes a velocity byte from 0 to 127; JUCE's float overload
// expects 0 to 1. A velocity of 0 makes a message that MIDI treats as a note-off.
juce::MidiMessage on (int note, int velocity = 100)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity);
}
juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (1, note);
}
// Controller 64 is the sustain pedal; MIDI reads values of 64 and above as down, so 127 and 0 are
// clear of the threshold.
juce::MidiMessage pedal (bool down)
{
    return juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0);
}
// Controller 123 on the wire, a different message from allSoundOff, which is controller 120.
juce::MidiMessage allNotesOff()
{
    return juce::MidiMessage::allNotesOff (1);
}
juce::MidiMessage allSoundOff()
{
    return juce::MidiMessage::allSoundOff (1);
}

// A snapshot of the engine's voices. A released voice that is still fading counts as active but
// not as sounding, and a voice kept by the pedal counts as both sounding and held.
struct VoiceCounts
{
    int active = 0, sounding = 0, held = 0;
    bool latch = false;
};

// Drives a whole editor with one fake keyboard. The engine renders only when a test asks it for a
// block, so a released voice stays active until then, and the expected counts rely on that.
class LivePlayMidi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = std::make_unique<MainComponent>();
        editor->setSize (1400, 900);
        auto owned = std::make_unique<FakeMidiInputs>();
        // The raw pointer is taken before the move empties the unique_ptr. It is how the tests
        // steer the inputs once the editor has been given them.
        inputs = owned.get();
        inputs->setDevices ({ device ("Keystation", "kbd") });
        editor->setMidiInputDevices (std::move (owned));
        // Sample indexes 0, 1 and 2 are the notes 48, 60 and 72. Later expectations count from
        // this order, and the cards are rebuilt because the list was replaced directly.
        editor->samples = { loopedNote (48), loopedNote (60), loopedNote (72) };
        editor->rebuildSampleCards();
        editor->focusSample (0);
        // No output device here: the voices exist once the source is prepared.
        editor->playbackEngine.source.prepareToPlay (512, 48000.0);
    }

    void TearDown() override
    {
        // The editor goes first, so its destructor runs while the settings files are still open.
        editor.reset();
        appProperties().closeFiles();
    }

    // Sends through the first open input from its thread, then lets the
    // message thread apply what arrived.
    void send (std::vector<juce::MidiMessage> messages)
    {
        const auto ports = inputs->startedPorts();
        // A failed assertion leaves only this helper, not the calling test. It also keeps front()
        // from being called on an empty list when live play has no input open.
        ASSERT_FALSE (ports.empty());
        ports.front()->sendFromOwnThread (std::move (messages));
        // Waiting covers the sending thread only. What that thread handed on to the message thread
        // is applied in the pump that follows, so both are needed before a test looks at the
        // result.
        ports.front()->waitUntilSent();
        pump (60);
    }

    VoiceCounts voices()
    {
        auto& source = editor->playbackEngine.source;
        // One lock covers the latch and all the voices, so the counts belong to the same moment.
        const std::lock_guard lock (source.mutex);
        VoiceCounts c;
        c.latch = source.latchOn;
        for (const auto& v : source.voices)
        {
            c.active += v.active ? 1 : 0;
            c.sounding += v.active && ! v.releasing ? 1 : 0;
            // Held is counted even on an inactive voice, so an expected 0 also shows that no freed
            // voice kept the flag.
            c.held += v.held ? 1 : 0;
        }
        return c;
    }

    std::unique_ptr<MainComponent> editor;
    FakeMidiInputs* inputs = nullptr;
};
} // namespace

TEST_F (LivePlayMidi, InputListSelectionAndRouteText)
{
    const auto A = device ("Alpha", "a"), B = device ("Beta", "b"), C = device ("Gamma", "c");
    // One run through the chooser: list the devices, choose, switch live play on or off, change
    // the devices, then rescan or fire the chooser's change. The remaining fields are the expected
    // result.
    struct Case
    {
        const char* what;
        juce::Array<juce::MidiDeviceInfo> before;
        juce::String choose; // identifier to select; empty: the first item
        bool livePlay;
        // No value leaves the devices as they were, while an empty array unplugs all of them.
        std::optional<juce::Array<juce::MidiDeviceInfo>> after; // devices after the change
        bool rescan;         // after the change: Rescan (else the chooser's own change)
        juce::StringArray refusing;
        juce::StringArray items;
        juce::String selected;
        juce::StringArray opened;
        juce::String route;
    };
    // In the first case Beta moves from item 2 to item 1 once Alpha is gone, so a choice
    // remembered by position would not find it. The identifier does.
    const std::vector<Case> cases {
        { "rescan keeps the choice by identifier", { A, B }, "b", true, juce::Array { B }, true, {},
          { "All MIDI Inputs", "Beta" }, "Beta", { "Beta" }, "MIDI Route: Editor Live Play (1 input(s))." },
        { "a choice gone at the rescan falls back to all inputs", { A, B }, "a", true, juce::Array { B, C }, true, {},
          { "All MIDI Inputs", "Beta", "Gamma" }, "All MIDI Inputs", { "Beta", "Gamma" },
          "MIDI Route: Editor Live Play (2 input(s))." },
        { "no device leaves the screen keyboard", { A, B }, "b", true, juce::Array<juce::MidiDeviceInfo> {}, true, {},
          { "Screen keyboard (no hardware)" }, "Screen keyboard (no hardware)", {},
          "MIDI Route: Editor Live Play (0 input(s))." },
        { "a device unplugged since the last rescan opens the others", { A, B, C }, "b", true,
          juce::Array { A, C }, false, {}, { "All MIDI Inputs", "Alpha", "Beta", "Gamma" }, "Beta",
          { "Alpha", "Gamma" }, "MIDI Route: Editor Live Play (2 input(s))." },
        { "all inputs with three devices", { A, B, C }, "", true, std::nullopt, false, {},
          { "All MIDI Inputs", "Alpha", "Beta", "Gamma" }, "All MIDI Inputs", { "Alpha", "Beta", "Gamma" },
          "MIDI Route: Editor Live Play (3 input(s))." },
        { "an input that fails to open is skipped", { A, B, C }, "", true, std::nullopt, false, { "b" },
          { "All MIDI Inputs", "Alpha", "Beta", "Gamma" }, "All MIDI Inputs", { "Alpha", "Gamma" },
          "MIDI Route: Editor Live Play (2 input(s))." },
        { "a nameless device is listed by identifier", { device ({}, "usb-7") }, "usb-7", true, std::nullopt, false,
          {}, { "All MIDI Inputs", "usb-7" }, "usb-7", { "" }, "MIDI Route: Editor Live Play (1 input(s))." },
        { "live play off opens nothing", { A, B }, "b", false, std::nullopt, true, {},
          { "All MIDI Inputs", "Alpha", "Beta" }, "Beta", {}, "MIDI Route: Off" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Closes what the previous case opened before its inputs are replaced.
        editor->updateLivePlayStatus (false);
        auto owned = std::make_unique<FakeMidiInputs>();
        auto* fake = owned.get();
        fake->setDevices (c.before);
        fake->refusing = c.refusing;
        // This replaces the fixture's inputs, so the test works with fake from here on and not
        // with the inputs member.
        editor->setMidiInputDevices (std::move (owned));
        // The position in midiInputIds serves as the item position, so both lists must keep the
        // same order. An identifier that is not found gives -1, which jmax turns into 0, the first
        // item.
        editor->midiInputBox.setSelectedItemIndex (juce::jmax (0, editor->midiInputIds.indexOf (c.choose)),
                                                   juce::dontSendNotification);
        if (c.livePlay)
            editor->updateLivePlayStatus (true);

        // Only the fake's devices change here. The chooser keeps its old items until a rescan,
        // which is why the unplugged Beta is still listed and selected in the fourth case.
        if (c.after.has_value())
            fake->setDevices (*c.after);
        if (c.rescan)
        {
            editor->rescanMidiButton.onClick();
            EXPECT_EQ (editor->statusLabel.getText(), "MIDI inputs rescanned.");
        }
        else
        {
            // The selection was set without a notification, so the handler is called by hand, as
            // if the user had just chosen the item.
            editor->midiInputBox.onChange();
        }

        juce::StringArray items;
        for (int i = 0; i < editor->midiInputBox.getNumItems(); ++i)
            items.add (editor->midiInputBox.getItemText (i));
        EXPECT_EQ (items, c.items);
        EXPECT_EQ (editor->midiInputBox.getText(), c.selected);
        // Item ids run one ahead of the positions because a ComboBox uses id 0 for no selection.
        EXPECT_EQ (editor->midiInputBox.getSelectedId(), editor->midiInputBox.getSelectedItemIndex() + 1);
        EXPECT_EQ (fake->startedNames(), c.opened);
        // The count covers inputs that did open, not those tried: with Beta refusing, three
        // devices give 2.
        EXPECT_EQ (editor->openMidiInputCount, c.opened.size());
        // After a rescan the label still holds the rescan message, so the route text is asked for
        // explicitly.
        editor->updateMidiRouteStatus();
        EXPECT_EQ (editor->statusLabel.getText(), c.route);
    }

    // Switching live play off closes every input.
    editor->updateLivePlayStatus (false);
    EXPECT_TRUE (editor->openMidiInputs.empty());
    EXPECT_FALSE (editor->livePlayToggle.getToggleState());
}

// Undo and redo hand the restored set to live play without asking for the
// device list or reopening the inputs; switched off and on, live play reads
// the list again, and so does Rescan.
TEST_F (LivePlayMidi, UndoAndRedoKeepTheOpenInputs)
{
    const int before = inputs->scans;
    editor->updateLivePlayStatus (true);
    ASSERT_TRUE (editor->livePlayEnabled.load());
    const auto ports = inputs->startedPorts();
    ASSERT_EQ (ports.size(), 1u);
    const int scans = inputs->scans;
    // The number of list reads for one switch-on is measured, not assumed, so the checks below
    // hold however many reads it takes.
    const int scansToSwitchOn = scans - before;
    ASSERT_GT (scansToSwitchOn, 0);
    const int attempts = inputs->openAttempts.size();

    for (int step = 0; step < 4; ++step)
    {
        editor->pushUndoSnapshot();
        editor->nudgeFocusedLoop (13, -17);
        // A different text at each step shows that undo and redo leave the status line alone; a
        // repeated route message would overwrite it.
        editor->statusLabel.setText ("report " + juce::String (step), juce::dontSendNotification);
        if (step % 2 == 0)
            editor->undo();
        else
            editor->redo();

        SCOPED_TRACE (step);
        EXPECT_EQ (inputs->scans, scans);
        EXPECT_EQ (inputs->openAttempts.size(), attempts);
        // Compares the port pointers themselves, so the same inputs must still be open, not merely
        // inputs with the same names.
        EXPECT_EQ (inputs->startedPorts(), ports);
        EXPECT_TRUE (editor->livePlayEnabled.load());
        EXPECT_TRUE (editor->livePlayToggle.getToggleState());
        EXPECT_EQ (editor->statusLabel.getText(), "report " + juce::String (step));
        // The lock lasts to the end of the loop body, so the two engine fields are read together
        // and it is free again before the next step.
        const std::lock_guard lock (editor->playbackEngine.source.mutex);
        EXPECT_EQ (editor->playbackEngine.source.liveSamples, &editor->samples);
        EXPECT_TRUE (editor->playbackEngine.source.liveEnabled);
    }
    send ({ on (60) });
    EXPECT_EQ (voices().sounding, 1); // the kept input plays the restored set
    send ({ allSoundOff() });

    // Off, then an undo switches it on again: the list is read and the input reopened.
    editor->updateLivePlayStatus (false);
    EXPECT_TRUE (inputs->startedPorts().empty());
    editor->pushUndoSnapshot();
    editor->undo();
    // scans still holds the value from before the loop, since the four steps added none. The total
    // therefore grows by exactly one switch-on.
    EXPECT_EQ (inputs->scans, scans + scansToSwitchOn);
    EXPECT_EQ (inputs->startedNames(), juce::StringArray ({ "Keystation" }));
    EXPECT_TRUE (editor->livePlayEnabled.load());

    // Rescan reopens; the undo after it reads the list once more and keeps it from then on.
    editor->rescanMidiButton.onClick();
    // Read after the rescan, so the rescan's own list reads are left out of the sum below.
    const int afterRescan = inputs->scans;
    editor->pushUndoSnapshot();
    editor->undo();
    editor->pushUndoSnapshot();
    editor->undo();
    // Two undos add the reads of a single switch-on: the first reads the list, the second adds
    // nothing.
    EXPECT_EQ (inputs->scans, afterRescan + scansToSwitchOn);
}

TEST_F (LivePlayMidi, LiveNotesPedalAndAllOffReachTheEngineInOrder)
{
    struct Case
    {
        const char* what;
        std::vector<juce::MidiMessage> messages;
        // A plain note on and off expects 1, 0, 0: nothing renders between the messages, so the
        // released voice cannot finish and stays active.
        int active, sounding, held;
        bool latch;
    };
    // For the pedal-up case, note 60 is released but held by the pedal while 48 is still down.
    // Lifting the pedal starts the release of 60 only, leaving 2 active, 1 sounding and 0 held.
    const std::vector<Case> cases {
        { "note on and off", { on (60), off (60) }, 1, 0, 0, false },
        { "a note-on of velocity 0 ends the note", { on (60), on (60, 0) }, 1, 0, 0, false },
        { "pedal down keeps released notes", { pedal (true), on (60), off (60) }, 1, 1, 1, true },
        { "pedal up releases them", { pedal (true), on (60), off (60), on (48), pedal (false) }, 2, 1, 0, false },
        { "all notes off silences at once", { on (60), on (48), allNotesOff() }, 0, 0, 0, false },
        { "all sound off also ends the latch", { pedal (true), on (60), off (60), allSoundOff() }, 0, 0, 0, false },
        { "notes after all notes off sound", { on (60), allNotesOff(), on (72) }, 1, 1, 0, false },
    };

    editor->updateLivePlayStatus (true);
    ASSERT_TRUE (editor->livePlayEnabled.load());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        send (c.messages);
        const auto v = voices();
        EXPECT_EQ (v.active, c.active);
        EXPECT_EQ (v.sounding, c.sounding);
        EXPECT_EQ (v.held, c.held);
        EXPECT_EQ (v.latch, c.latch);
        // Lifts the pedal and then frees every voice, fading ones included, so that the next case
        // counts from zero.
        send ({ pedal (false), allSoundOff() });
    }

    // With live play off nothing sounds.
    editor->updateLivePlayStatus (true);
    // Clears the flag directly so that the input stays open. Switching off through
    // updateLivePlayStatus would close it, and send would have no port to use.
    editor->livePlayEnabled = false;
    send ({ on (60) });
    EXPECT_EQ (voices().active, 0);
}

TEST_F (LivePlayMidi, ThousandsOfBackToBackNotesLeaveNothingHanging)
{
    editor->updateLivePlayStatus (true);
    ASSERT_TRUE (editor->livePlayEnabled.load());

    std::vector<juce::MidiMessage> messages;
    for (int i = 0; i < 4000; ++i)
    {
        // 7 and 45 share no factor, so the notes run 40, 47, 54 and so on through all 45 keys from
        // 40 to 84 before one repeats.
        const int note = 40 + (i * 7) % 45;
        // Velocities run from 1 to 127. They must not reach 0, which would turn the note-on into a
        // note-off.
        messages.push_back (on (note, 1 + i % 127));
        // The pedal alternates: down at 0, up at 37, down at 74. It moves between a note's on and
        // off, so some releases arrive while it is down.
        if (i % 37 == 0)
            messages.push_back (pedal (i % 74 == 0));
        // Happens eight times, from 0 to 3507. The note-off that follows then meets a note that
        // has already been silenced.
        if (i % 501 == 0)
            messages.push_back (allNotesOff());
        messages.push_back (off (note));
    }
    // The last pedal message in the loop, at 3996, is a down, so without this one the final notes
    // would stay held. The burst comes to 8118 messages.
    messages.push_back (pedal (false));
    send (std::move (messages));
    pump (200);

    auto v = voices();
    EXPECT_EQ (v.sounding, 0);
    EXPECT_EQ (v.held, 0);
    EXPECT_FALSE (v.latch);

    // The releases run out as the engine renders.
    juce::AudioBuffer<float> block (2, 512);
    // The limit of 200 blocks is 102400 frames, a little over two seconds at 48 kHz, so a voice
    // that never ends fails the check below instead of looping forever.
    for (int i = 0; i < 200 && voices().active > 0; ++i)
        editor->playbackEngine.source.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    EXPECT_EQ (voices().active, 0);
}

namespace
{
// An autosampler panel that records the live notes it is given and lets the test decide how it
// answers the two routing questions.
struct MidiPanel : AutosamplerPlaceholderPanel
{
    bool handleLiveNote (int note, float velocity, bool noteOn) override
    {
        const std::lock_guard lock (mutex);
        notes.push_back ({ note, velocity, noteOn });
        return true;
    }
    bool usesHardwareSource() const override { return hardware; }
    bool sendsToLoopBackMidiPort() const override { return loopBack; }

    struct Note
    {
        int note;
        float velocity;
        bool on;
    };
    // Guards notes, which the input side fills while the test reads it.
    std::mutex mutex;
    std::vector<Note> notes;
    // Atomic because the test flips loopBack while the inputs are open and may be asking for it.
    std::atomic<bool> hardware { true }, loopBack { true };
};
} // namespace

TEST_F (LivePlayMidi, TheOpenAutosamplerTakesNotesAndDropsItsOwnLoopBack)
{
    inputs->setDevices ({ device ("Keystation", "kbd"), device ("Midi Through Port-0", "through") });
    editor->refreshMidiInputList();
    editor->updateLivePlayStatus (true);
    auto owned = std::make_unique<MidiPanel>();
    auto* panel = owned.get();
    editor->installAutosamplerPanel (std::move (owned));
    editor->openAutosampler();

    EXPECT_EQ (editor->statusLabel.getText(),
               "MIDI Route: Autosampler Hardware active. Tip: use Loop/One Shot in Autosampler below.");
    const auto ports = inputs->startedPorts();
    ASSERT_EQ (ports.size(), 2u);
    // The ports are told apart by name, so the test does not depend on the order in which they
    // were opened.
    auto* keys = ports[0]->name == "Keystation" ? ports[0] : ports[1];
    auto* through = ports[0]->name == "Keystation" ? ports[1] : ports[0];

    // These go first and are waited for, so anything let through would already be in the list
    // ahead of the keyboard's notes.
    through->sendFromOwnThread ({ on (61), off (61), allNotesOff() });
    through->waitUntilSent();
    keys->sendFromOwnThread ({ on (60, 127), off (60) });
    keys->waitUntilSent();
    pump (60);
    {
        const std::lock_guard lock (panel->mutex);
        // Exactly two entries means that both through notes were dropped. It is an assertion
        // because the lines below index into the list.
        ASSERT_EQ (panel->notes.size(), 2u);
        EXPECT_EQ (panel->notes[0].note, 60);
        // The panel gets velocity as a fraction, so 127 arrives as 1.0.
        EXPECT_FLOAT_EQ (panel->notes[0].velocity, 1.0f);
        EXPECT_TRUE (panel->notes[0].on);
        EXPECT_FALSE (panel->notes[1].on);
    }
    // While the panel is open its notes do not also play in the engine.
    EXPECT_EQ (voices().active, 0);

    // A plug-in source does not loop back: the through port's notes count.
    panel->loopBack = false;
    through->sendFromOwnThread ({ on (62) });
    // There is no pump before the check, so the panel must have the note by the time the port has
    // sent it.
    through->waitUntilSent();
    {
        const std::lock_guard lock (panel->mutex);
        EXPECT_EQ (panel->notes.size(), 3u);
    }

    // Closing hands MIDI back to live play.
    editor->closeAutosampler();
    EXPECT_TRUE (editor->livePlayEnabled.load());
    EXPECT_EQ (editor->statusLabel.getText(), "MIDI Route: Editor Live Play (2 input(s)).");
}

TEST_F (LivePlayMidi, HooksHearMidiOnTheMessageThread)
{
    std::vector<int> recorded;
    std::vector<std::pair<int, bool>> arpeggiated;
    std::vector<std::pair<int, int>> chords;
    bool allOnMessageThread = true;
    // Stays false after a single call on a wrong thread. The lists below have no lock of their own
    // and count on the hooks running where the test pumps.
    const auto onMessageThread = [&] { allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread(); };
    {
        // The flag and the hook are set together under the mutex, and the block ends before any
        // MIDI is sent. The hooks capture this test's locals by reference, so they are usable only
        // while its body runs.
        const std::lock_guard lock (editor->midiStepRecord.mutex);
        editor->midiStepRecord.enabled = true;
        editor->midiStepRecord.hook = [&] (int note) { onMessageThread(); recorded.push_back (note); };
    }
    {
        const std::lock_guard lock (editor->midiArpInput.mutex);
        editor->midiArpInput.enabled = true;
        editor->midiArpInput.hook = [&] (int note, bool isOn) { onMessageThread(); arpeggiated.push_back ({ note, isOn }); };
    }
    {
        const std::lock_guard lock (editor->midiChordFill.mutex);
        editor->midiChordFill.active = true;
        editor->midiChordFill.hook = [&] (int slot, int id) { onMessageThread(); chords.push_back ({ slot, id }); };
    }
    // C major is chord 2 of the table; C and C# are no chord (1).
    editor->updateLivePlayStatus (true);

    // Taken modulo 12, the notes 64, 55 and 72 are 4, 7 and 0, the pitch classes of C major.
    send ({ on (64), on (55), on (72), off (64), off (55), off (72) }); // C major, any order and octave
    send ({ on (60), off (60) });                                    // one note: nothing
    send ({ on (60), on (72), off (72), off (60) });                 // an octave: nothing
    send ({ on (60), on (61), off (60), off (61) });                 // no chord: id 1, slot kept
    for (int i = 0; i < 4; ++i)
        send ({ on (48), on (52), on (55), off (48), off (52), off (55) });

    // The slot moves on only after a recognised chord: C major fills slot 0, C with C# reports id
    // 1 in slot 1 without using it up, and the four repeats fill 1, 2, 3 and then 0 again.
    EXPECT_EQ (chords, (std::vector<std::pair<int, int>> { { 0, 2 }, { 1, 1 }, { 1, 2 }, { 2, 2 }, { 3, 2 }, { 0, 2 } }));
    // Only note-ons are recorded: 3, 1, 2 and 2 from the first four sends, then four times 3. The
    // arpeggiator hook hears the offs as well, hence 40.
    EXPECT_EQ (recorded.size(), 20u);
    EXPECT_EQ (recorded.front(), 64);
    ASSERT_EQ (arpeggiated.size(), 40u);
    // Entry 3 is the first note-off, straight after the three note-ons, which shows that arrival
    // order is kept.
    EXPECT_EQ (arpeggiated[3], (std::pair<int, bool> { 64, false }));
    EXPECT_TRUE (allOnMessageThread);
    // The notes still reach live play.
    EXPECT_GT (voices().active, 0);
    // Every key is up, so the voices still active are all in their release; no block has been
    // rendered to finish them.
    EXPECT_EQ (voices().sounding, 0);

    // Hooks removed meanwhile are not called.
    {
        const std::lock_guard lock (editor->midiStepRecord.mutex);
        // The hook itself stays in place; clearing the flag alone has to stop the calls.
        editor->midiStepRecord.enabled = false;
    }
    send ({ on (60), off (60) });
    EXPECT_EQ (recorded.size(), 20u);
}

TEST_F (LivePlayMidi, ShowSampledKeysFollowsTheSoundingCard)
{
    // Adds indexes 3, 4 and 5, three takes of note 60 that get round robin positions 1 to 3 below.
    for (int i = 0; i < 3; ++i)
        editor->samples.push_back (loopedNote (60));
    for (int i = 0; i < 3; ++i)
        editor->samples[(size_t) (3 + i)].importRoundRobinIndex = i + 1;
    editor->samples[1].includeInExport = false; // the lone 60 takes no part
    // The cards have to match the longer list and be laid out before the test can look them up by
    // index and check their positions.
    editor->rebuildSampleCards();
    editor->resized();
    editor->roundRobinPlay = true;
    editor->updateLivePlayStatus (true);

    // Without "Show sampled keys" the editor stays where it is.
    ASSERT_TRUE (editor->startLivePlayNote (60, 100));
    EXPECT_EQ (editor->focusedIndex, 0);

    editor->screenKeyboardState.valid = true;
    editor->screenKeyboardState.showSampledKeys = true;
    // The note started above already used the first take, index 3, so the turn continues with 4
    // and 5 and then wraps to 3.
    for (int expected : { 4, 5, 3, 4 })
    {
        send ({ on (60), off (60) });
        EXPECT_EQ (editor->lastLiveSampleIndex, expected);
        EXPECT_EQ (editor->focusedIndex, expected);
        for (int i = 0; i < (int) editor->samples.size(); ++i)
            EXPECT_EQ (editor->sampleCardAt (i)->liveNoteHighlight, i == expected) << i;
        // The sounding card sits inside the view.
        const auto view = editor->cardsViewport.getViewArea();
        // The centre is enough: a card only partly scrolled into view passes as long as its middle
        // shows.
        EXPECT_TRUE (view.contains (editor->sampleCardAt (expected)->getBounds().getCentre()));
    }

    // Switched off, a jump flashes the card instead.
    editor->screenKeyboardState.showSampledKeys = false;
    editor->jumpToSampleForLiveNote (0);
    EXPECT_EQ (editor->focusedIndex, 0);
    EXPECT_EQ (editor->sampleCardAt (0)->focusFlashTicks, 18);
    // With six samples 99 is out of range, so the jump is ignored and the focus stays on 0.
    editor->jumpToSampleForLiveNote (99);
    EXPECT_EQ (editor->focusedIndex, 0);

    // No playable sample: the status line says so.
    for (auto& s : editor->samples)
        s.includeInExport = false;
    // Every sample is now excluded, so the note finds nothing to play and the status line must
    // report it.
    send ({ on (60) });
    EXPECT_EQ (editor->statusLabel.getText(), "Live Play: no playable sample mapped.");
}
