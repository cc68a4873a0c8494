// The 128-key keyboard: hit testing, press/drag/release, latch, Shift picking,
// sampled-note clicks, and each started note ended exactly once.
#include "autosampler/panel/AutosamplerKeyboardComponent.h"
#include "editor/EditorTestDriving.h"

#include <gtest/gtest.h>

namespace
{
// Drives the keyboard component by calling its mouse handlers directly with built events, so no
// window or message loop takes part. SetUp wires the callbacks to vectors, and the tests compare
// those vectors with the exact sequence expected. Note starts and ends share one vector, so their
// relative order is checked too.
class KeyboardFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 754 leaves 750 pixels between the 2-pixel side margins, so each of the 75 white keys is
        // exactly 10 wide.
        keyboard.setSize (754, 80);
        keyboard.onNoteDown = [this] (int n) { events.push_back (n); };
        // The extra -1 keeps note 0 apart: its start is 0 and its end is -1. Note 60 ends as -61.
        keyboard.onNoteUp = [this] (int n) { events.push_back (-n - 1); };
        keyboard.onShiftClickNote = [this] (int n) { shiftClicks.push_back (n); };
        keyboard.onSampledNoteClick = [this] (int n) { sampledClicks.push_back (n); };
    }

    juce::MouseEvent event (juce::Point<int> at, juce::ModifierKeys mods = {})
    {
        // Event and originating component are both the keyboard, so positions are in its own
        // coordinates. The modifiers come from the argument, not from the real key state.
        return { juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &keyboard, &keyboard, juce::Time::getCurrentTime(), at.toFloat(), juce::Time::getCurrentTime(), 1, false };
    }

    // A point on the lower, white-only part of a white key.
    juce::Point<int> white (int note) const
    {
        const double w = (754 - 4) / 75.0;
        // White-key index within the octave. Black keys hold 0 as filler, so white (61) would land
        // on note 60's key: pass white notes only.
        const double offsets[] = { 0, 0, 1, 0, 2, 3, 0, 4, 0, 5, 0, 6 };
        // Note 60 is white key 35, so x = 2 + 350 + 5 = 357, the middle of the key.
        return { (int) (2 + (7 * (note / 12) + offsets[note % 12]) * w + w / 2), 70 };
    }

    void down (int note, juce::ModifierKeys mods = {}) { keyboard.mouseDown (event (white (note), mods)); }
    void drag (int note) { keyboard.mouseDrag (event (white (note))); }
    // The position lies outside the keys, so a release must end the pressed note without hit
    // testing.
    void up() { keyboard.mouseUp (event ({ 0, 0 })); }

    AutosamplerKeyboardComponent keyboard;
    std::vector<int> events; // n for note-on, -n-1 for note-off
    std::vector<int> shiftClicks, sampledClicks;
};
} // namespace

TEST (AutosamplerKeyboard, NoteAtPosition)
{
    struct Case
    {
        int width, height, x, y, note;
    };
    // The margins belong to no key, and the far edge is exclusive: at width 100, x = 98 already
    // misses. At 754 wide, x = 8 gives note 1 at y = 20 but note 0 at y = 70, since the black key
    // covers only the upper part.
    const Case cases[] = {
        { 100, 40, 1, 20, -1 },  { 100, 40, 98, 20, -1 }, { 100, 40, 2, 37, 0 },  { 100, 40, 50, 1, -1 },
        { 100, 40, 50, 38, -1 }, { 100, 40, 2, 39, -1 }, { 754, 80, 2, 70, 0 },   { 754, 80, 12, 70, 2 }, { 754, 80, 8, 20, 1 },
        { 754, 80, 8, 70, 0 },   { 754, 80, 751, 70, 127 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (AutosamplerKeyboardComponent::noteAtPosition (c.width, c.height, c.x, c.y), c.note)
            << c.width << "x" << c.height << " at " << c.x << "," << c.y;

    // 96 / 75 = 1.28 wide white keys: every inner point finds a key.
    for (int x = 2; x < 98; ++x)
        EXPECT_GE (AutosamplerKeyboardComponent::noteAtPosition (100, 40, x, 37), 0) << x;
}

TEST_F (KeyboardFixture, PressDragReleaseAndExitEndEachNoteOnce)
{
    down (60);
    down (60); // the pressed key itself: nothing
    // Sliding to another key ends the old note before the new one starts.
    drag (62);
    keyboard.mouseDrag (event ({ 1, 1 })); // over nothing: 62 keeps sounding
    up();
    // Nothing is pressed any more, so a second release must add no second note-off.
    up();
    down (64);
    keyboard.mouseExit (event ({ 0, 0 }));
    EXPECT_EQ (events, (std::vector<int> { 60, -61, 62, -63, 64, -65 }));
    EXPECT_EQ (keyboard.pressedNote, -1);
}

TEST_F (KeyboardFixture, LatchTogglesAndSwitchingItOffReleasesInOrder)
{
    keyboard.setLatchEnabled (true);
    down (60);
    up();
    drag (62);
    keyboard.mouseExit (event ({ 0, 0 }));
    down (60);
    EXPECT_EQ (events, (std::vector<int> { 60, -61 })) << "two clicks: one on, one off; drag, release and exit do nothing";

    events.clear();
    // Deliberately not in ascending order, so the note-offs below show the order of pressing
    // rather than of pitch.
    for (int n : { 67, 60, 64 })
        down (n);
    keyboard.setLatchEnabled (false);
    EXPECT_EQ (events, (std::vector<int> { 67, 60, 64, -68, -61, -65 }));
    EXPECT_TRUE (keyboard.heldNotes.isEmpty());
    EXPECT_FALSE (keyboard.latchEnabled);

    events.clear();
    // With latch off this note is pressed, not latched.
    down (50);
    keyboard.releaseAllHeldNotes();
    EXPECT_EQ (events, (std::vector<int> { 50, -51 })) << "a pressed key ends too";
}

TEST_F (KeyboardFixture, ShiftPickingAndSampledNoteClicks)
{
    keyboard.customSelectionMode = true;
    down (60, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (shiftClicks, (std::vector<int> { 60 }));
    EXPECT_TRUE (events.empty()) << "a Shift click sounds nothing";
    drag (60);
    EXPECT_EQ (events, (std::vector<int> { 60 })) << "dragging within the key then starts it: none was pressed";
    up();

    keyboard.customSelectionMode = false;
    events.clear();
    keyboard.setSampledNotes (true, { 67, 60, 64 });
    EXPECT_EQ (keyboard.sampledNotes, (juce::Array<int> { 60, 64, 67 }));
    // 62 is not among the sampled notes, yet the click is reported.
    down (62);
    EXPECT_EQ (sampledClicks, (std::vector<int> { 62 }));
    EXPECT_EQ (events, (std::vector<int> { 62 })) << "reported before the note starts, which it still does";
    // Hands the keyboard its own array back; the list must survive that, and switching the display
    // off must not empty it.
    keyboard.setSampledNotes (false, keyboard.sampledNotes);
    EXPECT_EQ (keyboard.sampledNotes.size(), 3);
    down (64);
    // Still one entry: with the display off, a click on the sampled note 64 is not reported.
    EXPECT_EQ (sampledClicks.size(), 1u);
}

TEST_F (KeyboardFixture, PaintsEveryStateWithoutTrouble)
{
    // Small sizes stop after the background; the rest draw every mark.
    for (auto [w, h] : { std::pair { 6, 6 }, { 100, 40 }, { 754, 80 } })
    {
        keyboard.setSize (w, h);
        // The marks are spread over black keys (61, 63, 66) and white keys (60, 62, 64), so both
        // kinds are painted with marks.
        keyboard.activeCaptureNote = 61;
        keyboard.markerNote = 64;
        keyboard.heldNotes = { 60 };
        keyboard.externalNotes = { 63 };
        keyboard.setSampledNotes (true, { 62, 66 });
        // The snapshot paints synchronously, so each size is really drawn here.
        const auto image = keyboard.createComponentSnapshot (keyboard.getLocalBounds());
        EXPECT_EQ (image.getWidth(), w);
    }
    // An inverted range, high below low, must still paint.
    keyboard.rangeHighNote = 30;
    keyboard.rangeLowNote = 40;
    EXPECT_TRUE (keyboard.createComponentSnapshot (keyboard.getLocalBounds()).isValid());
}
