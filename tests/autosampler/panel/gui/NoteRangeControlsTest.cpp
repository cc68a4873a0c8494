// The note range controls: the Start / End selectors, the range slider and the
// keyboard span agree under both middle-C conventions; Custom Notes keeps the
// range from before and restores it; Shift+click picks and unpicks notes
// unless a run is active; a key press previews the plan's first velocity.
#include "looks/ThemePalette.h"
#include "autosampler/panel/NoteRangeControls.h"

#include <gtest/gtest.h>

namespace
{
// Counts or records what the controls under test report through their hooks, and feeds them a
// settable velocity list and running flag. The hooks capture this, so a rig has to stay where it
// was built; each test makes its own as a local.
struct NoteRangeControlsRig
{
    NoteRangeControlsRig()
    {
        // The hooks are in place before configure() runs, so whatever it calls already finds them.
        // Tests that care about refreshes therefore compare against a count taken later, not
        // against zero.
        range.updateCaptureSummary = [this] { ++summaries; };
        range.repaintPanel = [this] { ++repaints; };
        range.velocityList = [this] { return velocities; };
        range.noteOnPreview = [this] (int note, int velocity) { previews.push_back ({ note, velocity }); };
        range.noteOffPreview = [this] (int note) { releases.push_back (note); };
        range.captureOrCalibrationRunning = [this] { return running; };
        range.configure();
    }

    // What a mouse click does: the toggle first, then the click handler.
    static void click (juce::Button& button)
    {
        // The new state is set without notification, so the handler below runs once for each
        // click.
        if (button.getClickingTogglesState())
            button.setToggleState (! button.getToggleState(), juce::dontSendNotification);
        // Called directly and not through triggerClick(), which posts a message: the effect is
        // there on return and no message loop has to run. The button must have an onClick handler.
        button.onClick();
    }

    // The note is set quietly and only the octave notifies, so the handler sees both new values at
    // once and never a half-changed pair. A ComboBox sends nothing when its id stays the same, so
    // the octave passed here must differ from the current one.
    void selectStart (int noteId, int octaveId)
    {
        plan.easyStartNote.setSelectedId (noteId, juce::dontSendNotification);
        plan.easyStartOctave.setSelectedId (octaveId, juce::sendNotificationSync);
    }
    void selectEnd (int noteId, int octaveId)
    {
        plan.easyEndNote.setSelectedId (noteId, juce::dontSendNotification);
        plan.easyEndOctave.setSelectedId (octaveId, juce::sendNotificationSync);
    }
    // Slider values are doubles; rounding them gives MIDI notes that compare exactly.
    std::pair<int, int> slider() const
    {
        return { juce::roundToInt (plan.rangeSlider.getMinValue()), juce::roundToInt (plan.rangeSlider.getMaxValue()) };
    }
    // Item ids, not the shown text: the octave id is one above the octave it names, so c1 reads as
    // { 1, 2 }.
    std::pair<int, int> endSelection() const { return { plan.easyEndNote.getSelectedId(), plan.easyEndOctave.getSelectedId() }; }

    CapturePlanControls plan;
    AutosamplerKeyboardComponent keyboard;
    NoteRangeControls range { plan, keyboard };
    int summaries = 0, repaints = 0;
    std::vector<int> velocities;
    std::vector<std::pair<int, int>> previews;
    std::vector<int> releases;
    // Stands for a capture run or a calibration; the range controls ask for it through the hook,
    // so a test can switch it at any moment.
    bool running = false;
};

// Selector item ids count semitones from 1, so an id is the semitone within the octave plus one: g
// is 7 semitones above c and has id 8.
constexpr int c = 1, g = 8, b = 12;
} // namespace

TEST (NoteRangeControls, SelectorsAndMidiNotesConvertUnderBothConventions)
{
    struct Case
    {
        int noteId, octaveId;
        bool middleCIs3;
        int midi;
    };
    // With C3 as 60 a selection is (octaveId + 1) * 12 + noteId - 1, with C4 as 60 one octave
    // less: c/2 gives 36 or 24. b/9 comes to 131 under C3 and is limited to 127. Ids outside the
    // lists are limited first: 0/0 counts as c/1 and gives 24, 13/10 counts as b/9 and gives 119.
    for (const auto& t : { Case { c, 2, true, 36 }, Case { c, 7, true, 96 }, Case { c, 2, false, 24 },
                           Case { c, 7, false, 84 }, Case { b, 9, true, 127 }, Case { b, 9, false, 119 },
                           Case { 0, 0, true, 24 }, Case { 13, 10, false, 12 * 8 + 11 + 12 } })
    {
        SCOPED_TRACE (juce::String (t.noteId) + "/" + juce::String (t.octaveId) + (t.middleCIs3 ? " C3" : " C4"));
        EXPECT_EQ (NoteRangeControls::midiNoteFromSelection ({ t.noteId, t.octaveId }, t.middleCIs3), t.midi);
    }

    struct Back
    {
        int midi;
        bool middleCIs3;
        int noteId, octaveId;
    };
    // Octaves below 0 show as 0, above 8 as 8.
    for (const auto& t : { Back { 60, true, c, 4 }, Back { 60, false, c, 5 }, Back { 0, true, c, 1 }, Back { 127, true, g, 9 },
                           Back { 127, false, g, 9 }, Back { 23, true, b, 1 } })
    {
        SCOPED_TRACE (t.midi);
        // Limiting the octave means the way back is not always exact: note 0 under C3 shows as
        // c/1, which converts to 24. The note letter is still right, as 23 shows as b.
        const auto s = NoteRangeControls::selectionFromMidiNote (t.midi, t.middleCIs3);
        EXPECT_EQ (s.noteId, t.noteId);
        EXPECT_EQ (s.octaveId, t.octaveId);
    }
}

TEST (NoteRangeControls, TheSelectorsSetTheSliderAndTheKeyboardSpan)
{
    NoteRangeControlsRig rig;
    // c1 .. c6 at the start.
    EXPECT_EQ (rig.plan.easyStartNote.getSelectedId(), c);
    EXPECT_EQ (rig.plan.easyStartOctave.getSelectedId(), 2);
    EXPECT_EQ (rig.endSelection(), std::make_pair (c, 7));
    EXPECT_EQ (rig.slider(), std::make_pair (36, 96));

    // The same items under "C4 = 60" name notes an octave lower.
    rig.plan.middleCBox.setSelectedId (2, juce::dontSendNotification);
    // The middle-C selector was changed quietly, so the handler is called by hand to read the
    // unchanged items under the new naming.
    rig.range.rangeCombosChanged();
    EXPECT_EQ (rig.slider(), std::make_pair (24, 84));
    EXPECT_EQ (rig.keyboard.rangeLowNote, 24);
    EXPECT_EQ (rig.keyboard.rangeHighNote, 84);
    EXPECT_EQ (rig.keyboard.rangeStep, 6);

    // b / 8 lies above MIDI 127 under "C3 = 60": limited, and shown as the
    // selectors of 127.
    rig.plan.middleCBox.setSelectedId (1, juce::dontSendNotification);
    const int before = rig.summaries;
    // b/9 would be (9 + 1) * 12 + 11 = 131. The limited note is written back to the selectors, so
    // they move from b to g and agree with the slider.
    rig.selectEnd (b, 9);
    EXPECT_EQ (rig.slider().second, 127);
    EXPECT_EQ (rig.endSelection(), std::make_pair (g, 9));
    EXPECT_GT (rig.summaries, before);
}

TEST (NoteRangeControls, AnEndBelowTheStartMovesTheEndToTheStart)
{
    NoteRangeControlsRig rig;
    rig.selectStart (c, 4);  // 60
    rig.selectEnd (g, 3);    // 55
    // The end gives way, not the start: 55 is raised to 60, leaving a range of one note, and the
    // end selectors are rewritten to match.
    EXPECT_EQ (rig.slider(), std::make_pair (60, 60));
    EXPECT_EQ (rig.endSelection(), std::make_pair (c, 4));
    EXPECT_EQ (rig.keyboard.rangeLowNote, 60);
    EXPECT_EQ (rig.keyboard.rangeHighNote, 60);
}

TEST (NoteRangeControls, MovingTheSliderKeepsTheRangeAndMovesTheSelectors)
{
    NoteRangeControlsRig rig;
    // The synchronous notification runs the slider's handler before the checks. 41 is 36 + 5, so f
    // with octave id 2; 77 is 72 + 5, so f with octave id 5.
    rig.plan.rangeSlider.setMinAndMaxValues (41.0, 77.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.range.rangeStartNote, 41);
    EXPECT_EQ (rig.range.rangeEndNote, 77);
    EXPECT_EQ (rig.plan.easyStartNote.getSelectedId(), 6);  // f
    EXPECT_EQ (rig.plan.easyStartOctave.getSelectedId(), 2);
    EXPECT_EQ (rig.endSelection(), std::make_pair (6, 5));
    EXPECT_GT (rig.repaints, 0);
}

TEST (NoteRangeControls, CustomNotesOnThenOffRestoresTheRangeAndTheControls)
{
    NoteRangeControlsRig rig;
    rig.plan.rangeSlider.setMinAndMaxValues (41.0, 77.0, juce::sendNotificationSync);

    NoteRangeControlsRig::click (rig.plan.customNotesButton);
    EXPECT_TRUE (rig.plan.customNoteSelectionActive);
    EXPECT_TRUE (rig.plan.customNotesButton.getToggleState());
    // The casts give the list one element type, which a braced list in a range-for needs.
    for (juce::Component* off : { (juce::Component*) &rig.plan.noteStepBox, (juce::Component*) &rig.plan.everyCaption,
                                  (juce::Component*) &rig.plan.easyStartNote, (juce::Component*) &rig.plan.easyEndOctave,
                                  (juce::Component*) &rig.range.rangeStartLabel })
        EXPECT_FALSE (off->isEnabled());
    // The slider is kept enabled but lets the mouse through, so the user can't drag it while code
    // can still move it to follow the picked notes.
    EXPECT_TRUE (rig.plan.rangeSlider.isEnabled());
    // Both start as true, so a false below can only come from the call that fills them.
    bool self = true, children = true;
    rig.plan.rangeSlider.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_EQ (rig.plan.everyCaption.findColour (juce::Label::textColourId), juce::Colour (0xff8a8985));
    // While in the mode, the selectors and the slider leave the range alone.
    rig.selectStart (c, 3);
    // Sent with a notification on purpose: outside the mode this would make 50 the start, so the
    // 41 below shows that the handler held back.
    rig.plan.rangeSlider.setMinAndMaxValues (50.0, 52.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.range.rangeStartNote, 41);

    NoteRangeControlsRig::click (rig.plan.customNotesButton);
    EXPECT_FALSE (rig.plan.customNoteSelectionActive);
    // Both the slider and the start selectors were disturbed during the mode, so 41 and 77 can
    // only come from the range that was kept.
    EXPECT_EQ (rig.slider(), std::make_pair (41, 77));
    EXPECT_EQ (rig.endSelection(), std::make_pair (6, 5));
    EXPECT_TRUE (rig.plan.noteStepBox.isEnabled());
    rig.plan.rangeSlider.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);
    EXPECT_EQ (rig.range.rangeEndLabel.findColour (juce::Label::textColourId), juce::Colour (0xff5a5955));

    // The dark palette dims with its muted text colour.
    darkThemeEnabled = true;
    // The mode is off at this point, so this click enters it again and the captions are dimmed
    // anew, this time from the dark palette.
    NoteRangeControlsRig::click (rig.plan.customNotesButton);
    EXPECT_EQ (rig.plan.semitonesCaption.findColour (juce::Label::textColourId), juce::Colour (buildDarkThemePalette().textMuted));
    // The flag is shared beyond this rig, so it has to be put back or later tests in the same
    // process would see dark colours.
    darkThemeEnabled = false;
}

TEST (NoteRangeControls, ShiftClickPicksAndUnpicksNotesAndTheSliderFollows)
{
    NoteRangeControlsRig rig;
    // Outside the mode a Shift+click picks nothing.
    rig.range.keyboardShiftClick (60);
    EXPECT_TRUE (rig.plan.customSelectedMidiNotes.isEmpty());

    NoteRangeControlsRig::click (rig.plan.customNotesButton);
    for (int note : { 72, 48, 60 })
        rig.keyboard.onShiftClickNote (note);
    // Picked as 72, 48, 60 but held in ascending order, so the first and last entries give the
    // slider's span.
    EXPECT_EQ (rig.plan.customSelectedMidiNotes, juce::Array<int> ({ 48, 60, 72 }));
    EXPECT_EQ (rig.slider(), std::make_pair (48, 72));
    EXPECT_EQ (rig.keyboard.customSelectionNotes, juce::Array<int> ({ 48, 60, 72 }));
    EXPECT_TRUE (rig.keyboard.customSelectionMode);
    // Each key in the span counts on its own while picking, so the step between notes is 1 here
    // and not the range's step.
    EXPECT_EQ (rig.keyboard.rangeStep, 1);

    // The same key twice leaves the list as it was.
    rig.keyboard.onShiftClickNote (66);
    // The first click adds 66 between 60 and 72, the second takes it out again.
    rig.keyboard.onShiftClickNote (66);
    EXPECT_EQ (rig.plan.customSelectedMidiNotes, juce::Array<int> ({ 48, 60, 72 }));
    // Unpicking the highest note shrinks the span to the picks left.
    rig.keyboard.onShiftClickNote (72);
    EXPECT_EQ (rig.slider(), std::make_pair (48, 60));
    EXPECT_EQ (rig.endSelection(), std::make_pair (c, 4));

    // A capture run or a calibration refuses the pick.
    rig.running = true;
    const int summaries = rig.summaries;
    // One refused click would add a note and the other would remove one, so both directions are
    // covered. The unchanged summary count shows that a refused pick doesn't refresh either.
    rig.keyboard.onShiftClickNote (64);
    rig.keyboard.onShiftClickNote (48);
    EXPECT_EQ (rig.plan.customSelectedMidiNotes, juce::Array<int> ({ 48, 60 }));
    EXPECT_EQ (rig.slider(), std::make_pair (48, 60));
    EXPECT_EQ (rig.summaries, summaries);

    // Entering the mode again starts an empty pick list.
    rig.running = false;
    // The first click leaves the mode and the second enters it again; 48 and 60 were still picked
    // before them.
    NoteRangeControlsRig::click (rig.plan.customNotesButton);
    NoteRangeControlsRig::click (rig.plan.customNotesButton);
    EXPECT_TRUE (rig.plan.customSelectedMidiNotes.isEmpty());
}

TEST (NoteRangeControls, AKeyPreviewsThePlansFirstVelocity)
{
    NoteRangeControlsRig rig;
    rig.plan.singleVelocitySlider.setValue (99.0, juce::dontSendNotification);
    struct Case
    {
        std::vector<int> list;
        int velocity;
    };
    // The first entry wins, whatever follows it. An empty list falls back to the single velocity
    // slider's 99, and the result is held to 1..127, so 300 becomes 127 and 0 becomes 1.
    for (const auto& t : { Case { { 30, 60, 90, 110 }, 30 }, Case { {}, 99 }, Case { { 300 }, 127 }, Case { { 0, 5 }, 1 } })
    {
        rig.velocities = t.list;
        // Cleared for each case, so a size of 1 proves one preview per key press. The size is
        // asserted because the next line reads the first element.
        rig.previews.clear();
        rig.keyboard.onNoteDown (61);
        ASSERT_EQ (rig.previews.size(), 1u);
        EXPECT_EQ (rig.previews[0], std::make_pair (61, t.velocity));
    }
    rig.keyboard.onNoteUp (61);
    // The loop pressed the key four times without releasing it, so the single entry comes from the
    // one onNoteUp.
    EXPECT_EQ (rig.releases, std::vector<int> ({ 61 }));
}
