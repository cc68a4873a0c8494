// The screen keyboard's arpeggiator, sequencer and chord progression, driven
// by calling the clock's tick directly; a fake output keeps the voices so a
// hanging note shows.
#include "liveplay/ScreenKeyboardPlayer.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Stands in for the sound engine and the clock. No time passes here: a started clock only stores
// its period, and the tests call tick() themselves.
struct FakeOutput
{
    std::multiset<int> voices;    // sounding notes as the engine has them
    std::vector<int> started;     // every started note in order
    std::set<int> unmapped;       // notes with no sample: nothing starts
    int clockPeriod = 0;          // 0: stopped
    // Counts restarts as well, which the period alone would not show if a clock were started
    // again.
    int clockStarts = 0;
    int silences = 0;

    // The callbacks are, in order: start a note, stop a note, silence everything, start the clock
    // with a period in milliseconds, stop the clock. They capture this, so the object must stay in
    // place for as long as the player may call them.
    ScreenKeyboardOutput output()
    {
        return { [this] (int n) {
                    // Refused before anything is stored, so an unmapped note appears neither in
                    // voices nor in started.
                    if (unmapped.count (n) != 0)
                        return false;
                    voices.insert (n);
                    started.push_back (n);
                    return true;
                },
                 [this] (int n) { voices.erase (n); },
                 [this] {
                     voices.clear();
                     ++silences;
                 },
                 [this] (int ms) {
                     clockPeriod = ms;
                     ++clockStarts;
                 },
                 [this] { clockPeriod = 0; } };
    }

    // Ascending by pitch because of the multiset, whatever order the notes began in; a note
    // started twice without a release is listed twice.
    std::vector<int> sounding() const { return { voices.begin(), voices.end() }; }
    // Empties the record as it returns it, so the next call covers only notes started since this
    // one.
    std::vector<int> takeStarted() { return std::exchange (started, {}); }
};

class Player : public ::testing::Test
{
protected:
    // Must be declared before the player: members are built in this order and destroyed in
    // reverse, so the callbacks' target exists for the player's whole life.
    FakeOutput fake;
    ScreenKeyboardPlayer player { fake.output() };

    // A new player is in sequencer mode, which the tests that skip this call rely on.
    void arpeggiator() { player.setSequencerMode (false); }
};
} // namespace

TEST_F (Player, ArpeggiatorCyclesHeldKeysUpwards)
{
    arpeggiator();
    // Length 3 means a 250 ms step and 4 means 125 ms, while 1 is Off and leaves the arpeggiator
    // and sequencer without a clock.
    player.setStepLength (3);

    player.keyDown (64);
    EXPECT_TRUE (player.isArpRunning());
    EXPECT_EQ (fake.clockPeriod, 250);
    EXPECT_EQ (fake.sounding(), (std::vector<int> { 64 })) << "the first step sounds at once";

    player.keyDown (60);
    // Drops the 64 that sounded at key-down, so the list below holds the four ticks alone.
    fake.takeStarted();
    for (int i = 0; i < 4; ++i)
        player.tick();
    EXPECT_EQ (fake.takeStarted(), (std::vector<int> { 60, 64, 60, 64 }));
    EXPECT_EQ (fake.voices.size(), 1u) << "each step is released before the next";

    // There was no key-up before this: in arpeggiator mode a second press is what takes a held key
    // out.
    player.keyDown (60); // toggles 60 out
    player.tick();
    player.tick();
    EXPECT_EQ (fake.takeStarted(), (std::vector<int> { 64, 64 }));
    EXPECT_EQ (player.markedNotes(), (std::vector<int> { 64 }));

    player.keyDown (64); // last key out: stops and releases
    EXPECT_FALSE (player.isArpRunning());
    EXPECT_EQ (fake.clockPeriod, 0);
    EXPECT_TRUE (fake.voices.empty());
}

TEST_F (Player, ArpeggiatorWithoutClockPlaysKeysDirectly)
{
    arpeggiator();
    // With the step length Off there is nothing to step through held keys, so each press sounds
    // directly and both notes stay on together.
    player.setStepLength (1);
    player.keyDown (60);
    player.keyDown (67);
    EXPECT_FALSE (player.isArpRunning());
    EXPECT_EQ (fake.sounding(), (std::vector<int> { 60, 67 }));
    player.keyUp (60);
    EXPECT_EQ (fake.voices.size(), 2u) << "key-up is ignored in arpeggiator mode";
    EXPECT_FALSE (player.startSequence()) << "Play springs back without a clock";
}

TEST_F (Player, SequencerRecordsOnlyWithClockAndRecordOn)
{
    player.midiRecord = true;
    player.setStepLength (1);
    player.keyDown (60);
    player.keyUp (60);
    EXPECT_TRUE (player.getSteps().empty()) << "step length Off records nothing";
    EXPECT_TRUE (fake.voices.empty()) << "key-up releases in sequencer mode";

    player.setStepLength (3);
    // The repeated 60 shows that steps form an ordered list, unlike the held arpeggiator keys,
    // where a second press removes the first.
    for (int n : { 60, 60, 67 })
    {
        player.keyDown (n);
        player.keyUp (n);
    }
    EXPECT_EQ (player.getSteps(), (std::vector<int> { 60, 60, 67 }));
    EXPECT_EQ (player.stepLabelText(), "STEP: 03");

    fake.takeStarted();
    ASSERT_TRUE (player.startSequence());
    // Starting already plays the first step, so three ticks make four notes: 60 at the start, then
    // 60, 67 and the first 60 again.
    for (int i = 0; i < 3; ++i)
        player.tick();
    EXPECT_EQ (fake.takeStarted(), (std::vector<int> { 60, 60, 67, 60 })) << "duplicates stay; the loop repeats";

    player.keyDown (72);
    EXPECT_EQ (player.getSteps().size(), 3u) << "no recording while the sequence plays";
    EXPECT_FALSE (player.recordStep (72));
    player.keyUp (72);

    player.stopSequence();
    // Recording works again once the sequence has stopped. Notes are limited to the MIDI range on
    // the way in, so 200 is stored as 127.
    EXPECT_TRUE (player.recordStep (200));
    EXPECT_EQ (player.getSteps().back(), 127);
    EXPECT_TRUE (fake.voices.empty());
}

TEST_F (Player, PlaySpringsBackAndStepLengthChangesRestartTheClock)
{
    EXPECT_FALSE (player.startSequence()) << "empty sequence";
    player.setSteps ({ 60, 62 });
    player.setStepLength (1);
    EXPECT_FALSE (player.startSequence());

    player.setStepLength (3);
    ASSERT_TRUE (player.startSequence());
    EXPECT_EQ (fake.clockPeriod, 250);
    // Taken after the start, so that only the restart caused by the new step length is counted
    // below.
    const auto starts = fake.clockStarts;
    player.setStepLength (4);
    EXPECT_EQ (fake.clockPeriod, 125);
    EXPECT_EQ (fake.clockStarts, starts + 1) << "the period change restarts the countdown";

    // Switching to Off during playback has to stop the sequence and release its note, since no
    // further tick would come to do it.
    player.setStepLength (1);
    EXPECT_FALSE (player.isArpRunning());
    EXPECT_EQ (fake.clockPeriod, 0);
    EXPECT_TRUE (fake.voices.empty());
}

TEST_F (Player, OctaveShiftReleasesAtTheOldPitchAndNeverOverflows)
{
    player.setSteps ({ 60, 62 });
    // No step length is set first, so this rests on a new player having one that runs the clock.
    ASSERT_TRUE (player.startSequence());
    EXPECT_EQ (fake.sounding(), (std::vector<int> { 60 }));

    // The sounding 60 has to be stopped as 60. If the release used the new offset it would stop 72
    // and leave 60 hanging.
    EXPECT_TRUE (player.setOctaveOffset (1));
    EXPECT_TRUE (fake.voices.empty()) << "the sounding step is released at once";
    player.tick();
    EXPECT_EQ (fake.sounding(), (std::vector<int> { 74 }));
    // The result tells whether the offset changed, not whether the request was valid: 5 is limited
    // to 1, which is already set.
    EXPECT_FALSE (player.setOctaveOffset (5)) << "clamped to +1: unchanged";
    player.stopSequence();

    // Steps from a preset are unbounded; the shift clamps instead of wrapping,
    // and a negative step is released like any other.
    player.setSteps ({ std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), -5 });
    fake.takeStarted();
    // The offset is still +1, so the first step would be the largest int plus 12, an overflow
    // without the clamp; it plays as 127. The smallest int plays as 0, and after the shift down -5
    // - 12 = -17 also plays as 0.
    ASSERT_TRUE (player.startSequence());
    player.tick();
    player.setOctaveOffset (-1);
    player.tick();
    EXPECT_EQ (fake.takeStarted(), (std::vector<int> { 127, 0, 0 }));
    player.stopSequence();
    EXPECT_TRUE (fake.voices.empty());
}

TEST_F (Player, ChordProgressionBarsBassAndSilentSlots)
{
    player.setChordSlot (0, 2); // C major
    player.startChords();
    EXPECT_EQ (fake.clockPeriod, 2000);
    // The triad 60, 64, 67 is doubled by its root one and two octaves below, at 48 and 36.
    EXPECT_EQ (fake.sounding(), (std::vector<int> { 36, 48, 60, 64, 67 }));

    // Only slot 0 is filled, so the next three bars are empty, and each must still release what
    // came before.
    for (int bar = 1; bar < 4; ++bar)
    {
        player.tick();
        EXPECT_TRUE (fake.voices.empty()) << "bar " << bar << " is silent";
    }
    player.tick();
    EXPECT_EQ (fake.voices.size(), 5u) << "one bar in four sounds";

    player.setChordSpeed (3);
    EXPECT_EQ (fake.clockPeriod, 8000);
    player.setChordSpeed (1);
    EXPECT_EQ (fake.clockPeriod, 2000) << "the next bar one new period after the change";

    player.setOctaveOffset (1);
    EXPECT_TRUE (fake.voices.empty()) << "an octave change releases the sounding chord";
    // The chord is not struck again at once in the new octave. Three ticks pass the empty slots,
    // and the fourth returns to slot 0 with each note 12 higher.
    player.tick();
    player.tick();
    player.tick();
    player.tick();
    EXPECT_EQ (fake.sounding(), (std::vector<int> { 48, 60, 72, 76, 79 }));
    EXPECT_TRUE (player.isChordRunning());

    player.resetChordSlots();
    EXPECT_TRUE (player.isChordRunning()) << "reset keeps the progression running on silent bars";
    player.tick();
    EXPECT_TRUE (fake.voices.empty());
    player.stopChords();
    EXPECT_EQ (fake.clockPeriod, 0);
}

TEST_F (Player, ChordsAndSequenceNeverRunTogether)
{
    player.setChordSlot (0, 2);
    player.setSteps ({ 70 });
    player.startChords();
    // Both modes are driven by the same clock, so starting one has to stop the other and release
    // its voices; the lone 70 below proves the chord is gone.
    ASSERT_TRUE (player.startSequence());
    EXPECT_FALSE (player.isChordRunning());
    EXPECT_EQ (fake.sounding(), (std::vector<int> { 70 }));
    player.startChords();
    EXPECT_FALSE (player.isArpRunning());
    EXPECT_EQ (fake.sounding(), (std::vector<int> { 36, 48, 60, 64, 67 }));

    // The first arpeggio key with a clock stops the progression too.
    arpeggiator();
    player.setChordSlot (0, 2);
    // Has to follow the switch to arpeggiator mode, because a mode switch itself stops a running
    // progression and the key would have nothing left to stop.
    player.startChords();
    player.keyDown (50);
    EXPECT_FALSE (player.isChordRunning());
    EXPECT_EQ (fake.sounding(), (std::vector<int> { 50 }));
}

TEST_F (Player, ClearModeSwitchAndAllNotesOffLeaveNothingHanging)
{
    // Clear releases what it stops marking.
    player.setStepLength (1);
    player.keyDown (60);
    player.keyDown (64);
    // Makes sure there are two notes to release; otherwise the checks after clear() would pass
    // without testing anything.
    ASSERT_EQ (player.getSoundingNotes().size(), 2u);
    player.clear();
    EXPECT_TRUE (player.getSoundingNotes().empty());
    EXPECT_TRUE (fake.voices.empty());

    // A mode switch stops a running progression as well as the sequence.
    player.setChordSlot (0, 2);
    player.startChords();
    ASSERT_TRUE (player.setSequencerMode (false));
    EXPECT_FALSE (player.isChordRunning());
    EXPECT_FALSE (player.anyRunning());
    EXPECT_EQ (fake.clockPeriod, 0);
    EXPECT_TRUE (fake.voices.empty());
    EXPECT_FALSE (player.setSequencerMode (false)) << "same mode: nothing";

    // All notes off after an arpeggio with a held key.
    player.setStepLength (2);
    player.keyDown (55);
    player.keyDown (59);
    player.tick();
    // Held keys must be forgotten along with the voices, or they would still be marked and part of
    // the next arpeggio.
    player.allNotesOff();
    EXPECT_FALSE (player.anyRunning());
    EXPECT_TRUE (player.getHeldKeys().empty());
    EXPECT_TRUE (player.markedNotes().empty());
    EXPECT_TRUE (fake.voices.empty());

    // Unmapped notes are not marked, so nothing waits for their release.
    fake.unmapped = { 61 };
    player.setSequencerMode (true);
    player.keyDown (61);
    EXPECT_TRUE (player.markedNotes().empty());
}

TEST_F (Player, ExternalMidiReachesTheArpeggiatorOnlyWithLatch)
{
    // The arguments are the note, whether it is a note-on, and whether latch is on. Here only the
    // mode stands in the way.
    player.arpInput (60, true, true);
    EXPECT_TRUE (fake.voices.empty()) << "sequencer mode ignores it";
    arpeggiator();
    player.arpInput (60, true, false);
    EXPECT_TRUE (player.getHeldKeys().empty()) << "latch off ignores it";
    player.arpInput (60, true, true);
    player.arpInput (60, false, true);
    EXPECT_EQ (player.getHeldKeys(), (std::set<int> { 60 })) << "note-offs do nothing";
    player.arpInput (60, true, true);
    EXPECT_TRUE (player.getHeldKeys().empty()) << "each note-on toggles the key";
    // Incoming notes change the held keys only; no sequencer step was recorded on the way.
    EXPECT_EQ (player.stepLabelText(), "STEP: 00");
}

TEST_F (Player, ReleaseAllOnClose)
{
    // Which chord the slot holds does not matter here, only that voices and the clock are active
    // when everything is released.
    player.setChordSlot (0, 5);
    player.startChords();
    player.releaseAll();
    EXPECT_TRUE (fake.voices.empty());
    EXPECT_FALSE (player.anyRunning());
    EXPECT_EQ (fake.clockPeriod, 0);
}
