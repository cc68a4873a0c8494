// The computer keyboard as a piano, with the keys' up/down state and the
// text-field focus given by the test and every note recorded.
#include "autosampler/panel/ComputerKeyboardPlay.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct Played
{
    bool on;
    int key, note;
    // Needed by EXPECT_EQ on whole vectors, which checks the order and number of the calls along
    // with their content.
    bool operator== (const Played& o) const { return on == o.on && key == o.key && note == o.note; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Played; otherwise a failure prints raw bytes.
void PrintTo (const Played& p, std::ostream* os)
{
    *os << (p.on ? "on " : "off ") << (char) p.key << " " << p.note;
}

// The callbacks capture this, so a Keys has to stay where it was built: a copy's callbacks would
// still write to the original's record.
struct Keys
{
    Keys()
    {
        play.noteOn = [this] (int key, int note) { played.push_back ({ true, key, note }); };
        play.noteOff = [this] (int key, int note) { played.push_back ({ false, key, note }); };
        play.isKeyDown = [this] (int key) { return down.count (key) > 0; };
        play.textFieldHasFocus = [this] { return typing; };
    }
    // Pressing again without a release acts as auto-repeat, because the key is already in the down
    // set. The result tells whether the key was used.
    bool press (int key, juce::ModifierKeys mods = {})
    {
        down.insert (key);
        return play.keyPressed (juce::KeyPress (key, mods, 0));
    }
    // keyStateChanged is not told which key moved and has to ask isKeyDown, so the key must leave
    // the set first or it would still look held.
    void release (int key)
    {
        down.erase (key);
        play.keyStateChanged();
    }
    // The target must lie within -4..+4 and typing must be off; otherwise the offset never gets
    // there and the loop does not end. The comma keeps press and release together as one loop
    // body.
    void setOctave (int octave)
    {
        while (play.keyboardOctaveOffset < octave)
            press ('X'), release ('X');
        while (play.keyboardOctaveOffset > octave)
            press ('Z'), release ('Z');
    }

    ComputerKeyboardPlay play;
    std::vector<Played> played;
    std::set<int> down;
    bool typing = false;
};

const auto shift = juce::ModifierKeys::shiftModifier;
} // namespace

// The note is 60 plus 12 per octave plus the key's place in the layout. P is 15 semitones above A,
// so at +4 it gives 60 + 48 + 15 = 123, and A at -4 gives 60 - 48 = 12.
TEST (ComputerKeyboardPlay, EachLetterPlaysItsNoteAtTheOctaveWithinTheMidiRange)
{
    struct Case
    {
        int octave, key;
        juce::ModifierKeys mods;
        int note;
    };
    const Case cases[] = {
        { 0, 'A', {}, 60 },  { 0, 'a', {}, 60 },  { 0, 'W', {}, 61 },  { 0, 'Y', {}, 68 },     { 0, 'y', {}, 68 },
        { 0, 'K', {}, 72 },  { 0, 'P', {}, 75 },  { 0, 'A', shift, 60 }, { 4, 'P', {}, 123 }, { -4, 'A', {}, 12 },
        { 1, 'L', {}, 86 },  { -1, 'o', {}, 61 },
    };
    for (const auto& c : cases)
    {
        Keys keys;
        keys.setOctave (c.octave);
        keys.played.clear();
        EXPECT_TRUE (keys.press (c.key, c.mods));
        keys.release (c.key);
        EXPECT_EQ (keys.played, (std::vector<Played> { { true, c.key, c.note }, { false, c.key, c.note } }))
            << (char) c.key << " at " << c.octave;
    }

    // The octave stays within -4..+4.
    Keys keys;
    keys.setOctave (4);
    // At the limit the key still counts as used, though the offset no longer moves.
    EXPECT_TRUE (keys.press ('X'));
    EXPECT_EQ (keys.play.keyboardOctaveOffset, 4);
    keys.setOctave (-4);
    EXPECT_TRUE (keys.press ('z'));
    EXPECT_EQ (keys.play.keyboardOctaveOffset, -4);
    EXPECT_TRUE (keys.played.empty()) << "an octave key is no note";
}

TEST (ComputerKeyboardPlay, ShortcutsOtherKeysAndTypingAreLeftAlone)
{
    const auto ctrl = juce::ModifierKeys::ctrlModifier, alt = juce::ModifierKeys::altModifier,
               command = juce::ModifierKeys::commandModifier;
    struct Case
    {
        int key;
        juce::ModifierKeys mods;
    };
    // Shift is refused only for the octave keys; a shifted A still plays, as the test above
    // expects. The unmodified entries are keys with no place in the layout.
    const Case cases[] = { { 'A', ctrl }, { 'A', command }, { 'A', alt }, { 'X', shift }, { 'Z', shift }, { 'X', ctrl },
                           { 'B', {} },  { 'C', {} },       { 'I', {} },  { 'M', {} },    { 'N', {} },    { 'Q', {} },
                           { 'R', {} },  { 'V', {} },       { '1', {} },  { ' ', {} } };
    for (const auto& c : cases)
    {
        Keys keys;
        EXPECT_FALSE (keys.press (c.key, c.mods)) << (char) c.key;
        // Letting go of a refused key must not send a note-off either, since no note was started.
        keys.release (c.key);
        EXPECT_TRUE (keys.played.empty()) << (char) c.key;
        EXPECT_EQ (keys.play.keyboardOctaveOffset, 0) << (char) c.key;
    }

    // A text field with the focus takes every key, octave keys too.
    Keys keys;
    keys.typing = true;
    for (int key : { 'A', 'P', 'X', 'Z' })
        EXPECT_FALSE (keys.press (key)) << (char) key;
    EXPECT_TRUE (keys.played.empty());
    EXPECT_TRUE (keys.play.heldComputerKeys.empty());
    EXPECT_EQ (keys.play.keyboardOctaveOffset, 0);
}

TEST (ComputerKeyboardPlay, AHeldKeyEndsTheNoteItStartedOnceAndAloneWhateverTheOctaveDid)
{
    Keys keys;
    // Auto-repeat: used, one note.
    EXPECT_TRUE (keys.press ('A'));
    // The repeat is reported as used although it plays nothing, so it does not pass on as an
    // unhandled key.
    EXPECT_TRUE (keys.press ('A'));
    EXPECT_TRUE (keys.press ('A'));
    // The octave moves while A sounds: A still ends 60, the next A plays 72.
    EXPECT_TRUE (keys.press ('X'));
    // This state change arrives while A is still down, and must not end A's note.
    keys.release ('X');
    // The note-off takes the note remembered at the press; working it out again at the new octave
    // would send 72 and leave 60 sounding.
    keys.release ('A');
    keys.press ('A');
    keys.release ('A');
    EXPECT_EQ (keys.played, (std::vector<Played> { { true, 'A', 60 }, { false, 'A', 60 }, { true, 'A', 72 }, { false, 'A', 72 } }));

    // Two keys down, one released: only its note ends.
    keys.played.clear();
    // The octave is still +1 from the step above, so S gives 62 + 12 = 74 and D gives 64 + 12 =
    // 76.
    keys.press ('S');
    keys.press ('D');
    keys.release ('S');
    EXPECT_EQ (keys.played, (std::vector<Played> { { true, 'S', 74 }, { true, 'D', 76 }, { false, 'S', 74 } }));
    EXPECT_EQ (keys.play.heldComputerKeys, (std::map<int, int> { { 'D', 76 } }));
}

TEST (ComputerKeyboardPlay, ReleasingEverythingEndsEachHeldNoteOnceEvenWithTheKeysStillDown)
{
    Keys keys;
    keys.press ('A');
    keys.press ('J');
    keys.played.clear();
    // Both keys are still in the down set here, so the release has to go by the held notes and not
    // by isKeyDown.
    keys.play.releaseAllHeldKeys();
    EXPECT_EQ (keys.played, (std::vector<Played> { { false, 'A', 60 }, { false, 'J', 71 } }));
    EXPECT_TRUE (keys.play.heldComputerKeys.empty());

    // The keys come up later: nothing more; the next press plays again.
    keys.release ('A');
    keys.release ('J');
    EXPECT_EQ (keys.played.size(), 2u);
    // A plays again only because the held entry was removed; a leftover one would make this press
    // look like auto-repeat.
    keys.press ('A');
    EXPECT_EQ (keys.played.back(), (Played { true, 'A', 60 }));
}
