// The real panel's note range and capture mode wiring: a key press previews
// the plan's first velocity through the preview seam, Shift+click picks only
// in Custom Notes and never during a run, and Loop / One Shot restyle without
// toggling themselves, filling an empty algorithm choice with Helix.
#include "autosampler/panel/AutosamplerComponent.h"
#include "editor/EditorTestDriving.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using editor_test::pump;

namespace
{
AutosamplerComponentSetup rangeAndModeSetupIn (const char* name)
{
    // Each test passes its own folder name; the other two setup members are value-initialised.
    return AutosamplerComponentSetup { testing_support::makeTempFolder (name), {}, {} };
}
} // namespace

TEST (AutosamplerRangeAndMode, AKeyPreviewsTheFirstListedVelocityOrTheSlidersValue)
{
    AutosamplerComponent panel (rangeAndModeSetupIn ("range-preview"));
    std::vector<std::pair<int, int>> previews;
    // Replaces the preview callback, so each key press is recorded as a note and velocity pair.
    panel.noteRange.noteOnPreview = [&previews] (int note, int velocity) { previews.push_back ({ note, velocity }); };

    panel.setEasyWorkflowMode (false);
    panel.plan.velocityLayersToggle.setToggleState (true, juce::dontSendNotification);
    panel.plan.singleVelocitySlider.setValue (87.0, juce::dontSendNotification);
    // The false argument sets the text without a change notification, so the velocity is read from
    // the box when the key goes down.
    panel.plan.velocityLayerValues.setText ("30,60,90,110", false);
    panel.keyboard.onNoteDown (60);
    // With the list empty there is no first velocity, so note 62 takes the slider's 87.
    panel.plan.velocityLayerValues.setText ("", false);
    panel.keyboard.onNoteDown (62);
    // Easy mode previews the slider's value whatever the list holds.
    panel.plan.velocityLayerValues.setText ("30,60,90,110", false);
    panel.setEasyWorkflowMode (true);
    panel.keyboard.onNoteDown (64);
    // Comparing the whole vector also checks order and count: 60 takes 30 from the list, 62 and 64
    // take 87, and an extra or missing preview fails.
    EXPECT_EQ (previews, (std::vector<std::pair<int, int>> { { 60, 30 }, { 62, 87 }, { 64, 87 } }));
}

TEST (AutosamplerRangeAndMode, ShiftClickPicksOnlyInCustomNotesAndNeverDuringARun)
{
    AutosamplerComponent panel (rangeAndModeSetupIn ("range-picks"));
    panel.plan.customNotesButton.setToggleState (true, juce::dontSendNotification);
    // The toggle above was set without notification, so the click handler is called by hand to
    // switch the keyboard to custom selection.
    panel.noteRange.customNotesClicked();
    ASSERT_TRUE (panel.keyboard.customSelectionMode);
    panel.keyboard.onShiftClickNote (50);
    panel.keyboard.onShiftClickNote (70);
    EXPECT_EQ (panel.plan.customSelectedMidiNotes, juce::Array<int> ({ 50, 70 }));
    // The range follows the picks: notes 50 and 70 give a start of 50 and an end of 70.
    EXPECT_EQ (panel.captureSettings().rangeStart, 50.0);
    EXPECT_EQ (panel.captureSettings().rangeEnd, 70.0);
    EXPECT_TRUE (panel.plan.rangeLabel.getText().isNotEmpty());

    // The flag alone stands for a run; no capture is started. One new note and one already picked
    // are then clicked, so neither may alter the list.
    panel.captureControl.autosampleRunning = true;
    panel.keyboard.onShiftClickNote (60);
    panel.keyboard.onShiftClickNote (50);
    EXPECT_EQ (panel.plan.customSelectedMidiNotes, juce::Array<int> ({ 50, 70 }));
    panel.captureControl.autosampleRunning = false;
}

TEST (AutosamplerRangeAndMode, LoopAndOneShotRestyleWithoutTogglingAndLoopFillsInHelix)
{
    AutosamplerComponent panel (rangeAndModeSetupIn ("capture-mode"));
    panel.setSize (900, 700);
    panel.setEasyWorkflowMode (false);
    auto& o = panel.options;

    o.oneShotButton.triggerClick();
    // triggerClick posts its click as a message, so the queue has to run before the result is
    // checked.
    pump (40);
    EXPECT_FALSE (panel.isCaptureLoopMode());
    EXPECT_FALSE (o.helixButton.isEnabled());

    // Id 0 clears a combo box's selection, which sets up the empty choice that the Loop click must
    // fill.
    o.loopAlgorithmBox.setSelectedId (0, juce::dontSendNotification);
    o.loopButton.triggerClick();
    pump (40);
    EXPECT_TRUE (panel.isCaptureLoopMode());
    EXPECT_EQ (panel.getLoopAlgorithmChoiceId(), 3);
    EXPECT_EQ (panel.captureSettings().loopFindAlgorithmText, "Helix");
    EXPECT_TRUE (o.helixButton.isEnabled());
    // Both toggle states stay off in Loop mode, so the button colours have to tell the two apart.
    EXPECT_FALSE (o.loopButton.getToggleState());
    EXPECT_FALSE (o.oneShotButton.getToggleState());
    EXPECT_NE (o.loopButton.findColour (juce::TextButton::buttonColourId),
               o.oneShotButton.findColour (juce::TextButton::buttonColourId));

    o.helixBlendButtons[3].triggerClick();
    pump (40);
    // The button index counts from 0 and the preset from 1, so index 3 gives preset 4.
    EXPECT_EQ (panel.getHelixBlendPreset(), 4);
}
