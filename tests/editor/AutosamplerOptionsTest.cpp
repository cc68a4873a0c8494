// The real panel's note step, middle C, velocities, round-robin row, naming,
// release tail and loop detection: what the controls hold reaches the plan,
// the capture's arguments and the editor's seam, and a choice already made
// changes nothing when chosen again.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/capture/CaptureJob.h"
#include "editor/EditorTestDriving.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using editor_test::pump;

namespace
{
// Builds a stand-alone panel on a temporary folder named after the test, leaving the other two
// setup members value-initialised. The caller owns the panel.
std::unique_ptr<AutosamplerComponent> makePanel (const char* name)
{
    auto panel = std::make_unique<AutosamplerComponent> (
        AutosamplerComponentSetup { testing_support::makeTempFolder (name), {}, {} });
    // A size change makes JUCE call resized() at once, so the controls are laid out before the
    // panel is returned. The tests that compare bounds depend on that.
    panel->setSize (1000, 1200);
    return panel;
}

// Brings a panel to the Expert state in which the Linked and Independent buttons can be clicked:
// velocity layers on, a list entered, round robin on. The toggles notify synchronously, but a text
// editor posts its change message, so the closing pump lets the list take effect before the caller
// clicks anything.
void enableLinkedRow (AutosamplerComponent& panel, const juce::String& velocities)
{
    panel.setEasyWorkflowMode (false);
    panel.plan.velocityLayersToggle.setToggleState (true, juce::sendNotificationSync);
    panel.plan.velocityLayerValues.setText (velocities, true);
    panel.roundRobin.roundRobinToggle.setToggleState (true, juce::sendNotificationSync);
    pump (40);
}

// Holds more entries than the nine steps Linked ends at, and doubles as the longest input of the
// velocity list test.
const char* const twelveVelocities = "10,20,30,40,50,60,70,80,90,100,110,120";
} // namespace

TEST (AutosamplerOptions, ANewPanelShowsTheDefaultsOfEveryRow)
{
    auto panel = makePanel ("options-defaults");
    pump (60);
    EXPECT_EQ (panel->plan.noteStepBox.getSelectedId(), 6);
    EXPECT_EQ (panel->options.sustainSlider.getValue(), 4.0);
    EXPECT_EQ (panel->plan.singleVelocitySlider.getValue(), 110.0);
    EXPECT_EQ (panel->plan.velocityLayerValues.getText(), "30,60,90,110");
    EXPECT_TRUE (panel->plan.middleCIs3());
    EXPECT_EQ (panel->roundRobin.realCountBox.getText(), "2 times");
    EXPECT_EQ (panel->roundRobin.roundRobinVelocityCombineMode, 0);
    EXPECT_EQ (panel->plan.baseNameField.getText(), "");
    EXPECT_EQ (panel->plan.separatorBox.getText(), "Space");
    EXPECT_EQ (panel->plan.suffixBox.getText(), "Note (C3)");
    EXPECT_TRUE (panel->options.shortTailButton.getToggleState());
    EXPECT_FALSE (panel->options.trueZeroButton.getToggleState());
    // Id 3 is helix, as the table in LoopAlgorithmNamesSelectTheirAlgorithm shows.
    EXPECT_EQ (panel->getLoopAlgorithmChoiceId(), 3);
    // The default range c1 to c6 is MIDI 36 to 96 when middle C is C3, so a step of 6 gives (96 -
    // 36) / 6 + 1 = 11 notes. With one velocity that makes 11 samples.
    EXPECT_TRUE (panel->options.statusLabel.getText().startsWith ("11 notes x 1 vel  =  11 samples"))
        << panel->options.statusLabel.getText();
    // The caption of the middle-C buttons shows beside them; the selector and its caption take no room.
    EXPECT_TRUE (panel->notePlan.middleCButtonsLabel.isVisible());
    EXPECT_FALSE (panel->notePlan.middleCButtonsLabel.getBounds().isEmpty());
    EXPECT_FALSE (panel->plan.middleCBox.isVisible());
    EXPECT_TRUE (panel->options.loopAlgorithmBox.getBounds().isEmpty());
}

// Linked derives the round-robin count from the number of velocities, and twelve velocities end at
// nine. The test follows that count into the two slots first, then into the pass count of real
// round robin.
TEST (AutosamplerOptions, LinkedToVelocityWithTwelveVelocitiesSetsNine)
{
    auto panel = makePanel ("options-linked-twelve");
    enableLinkedRow (*panel, twelveVelocities);
    auto& rr = panel->roundRobin;
    ASSERT_TRUE (rr.linkedButton.isVisible());

    // triggerClick posts the click instead of running it, so each click needs a pump before its
    // effect can be checked.
    rr.linkedButton.triggerClick();
    pump (40);
    EXPECT_EQ (rr.roundRobinVelocityCombineMode, 1);
    // The stored step count and the selector showing it are separate state, so both are compared
    // for each slot.
    for (size_t s = 0; s < 2; ++s)
    {
        EXPECT_EQ (panel->loader.roundRobinSlots[s].steps, 9);
        EXPECT_EQ (rr.slotControls[s].stepsBox.getSelectedId(), 9);
    }
    // Nine applies to the round-robin steps alone. The run keeps all twelve velocities: 11 x 12 =
    // 132.
    EXPECT_TRUE (panel->options.statusLabel.getText().startsWith ("11 notes x 12 vel  =  132 samples"))
        << panel->options.statusLabel.getText();

    // Real round robin: the pass count takes the nine.
    rr.realRoundRobinButton.triggerClick();
    pump (40);
    ASSERT_EQ (rr.roundRobinMode, 1);
    // Linked is still the current choice after the mode switch, and choosing it again would change
    // nothing. Going through Independent makes the next Linked click a real change that sets the
    // pass count.
    rr.independentButton.triggerClick();
    pump (20);
    rr.linkedButton.triggerClick();
    pump (40);
    EXPECT_EQ (rr.roundRobinRealCount, 9);
    EXPECT_EQ (rr.realCountBox.getText(), "9 times");
    EXPECT_EQ (panel->captureSettings().roundRobinRealCount, 9);
}

// The panel's layout puts every control where it belongs: bounds moved by
// hand stay where they are exactly while no layout runs.
TEST (AutosamplerOptions, IndependentTwiceDoesNotLayOutAgain)
{
    auto panel = makePanel ("options-independent");
    enableLinkedRow (*panel, "30,60,90,110");
    auto& rr = panel->roundRobin;
    // A marker position. The assertion below makes sure the layout does not itself put the button
    // there, since otherwise a new layout could not be told from none.
    const juce::Rectangle<int> moved (1, 1, 7, 7);
    const auto laidOut = rr.independentButton.getBounds();
    ASSERT_NE (laidOut, moved);

    rr.independentButton.setBounds (moved);
    // Independent is already the choice on a new panel (mode 0), so this click repeats it.
    rr.independentButton.triggerClick();
    pump (40);
    EXPECT_EQ (rr.independentButton.getBounds(), moved);
    EXPECT_EQ (rr.roundRobinVelocityCombineMode, 0);

    // A change lays the row out again.
    rr.linkedButton.triggerClick();
    pump (40);
    EXPECT_NE (rr.independentButton.getBounds(), moved);
    rr.independentButton.triggerClick();
    pump (40);
    EXPECT_EQ (rr.roundRobinVelocityCombineMode, 0);

    // The first check repeated the panel's default; these rounds repeat a choice reached by coming
    // back from Linked. The toggle state is checked too, because a repeated click must not switch
    // the chosen button off.
    for (int round = 0; round < 2; ++round)
    {
        rr.independentButton.setBounds (moved);
        rr.independentButton.triggerClick();
        pump (40);
        EXPECT_EQ (rr.independentButton.getBounds(), moved) << round;
        EXPECT_TRUE (rr.independentButton.getToggleState());
    }
}

TEST (AutosamplerOptions, MiddleCKeepsTheSplitNoteAndRenamesItsSelectors)
{
    auto panel = makePanel ("options-middle-c");
    auto& l = panel->pluginLayers;
    // The split is stored as a MIDI number and the selectors merely name it. Note 60 reads c/4 or
    // c/3 depending on the middle C setting.
    panel->runtime.dualLayerSplitMidi = 60;
    panel->plan.c4Button.triggerClick();
    pump (40);
    EXPECT_EQ (l.splitNoteBox.getText() + "/" + l.splitOctaveBox.getText(), "c/4");
    EXPECT_FALSE (panel->captureSettings().middleCIs3);
    // The range stays at MIDI 36 to 96 and its names move up one octave, from c1 - c6 to c2 - c7.
    EXPECT_TRUE (panel->plan.rangeLabel.getText().startsWith ("c2 - c7")) << panel->plan.rangeLabel.getText();
    // The Start / End selectors name the same range the new way.
    EXPECT_EQ (panel->plan.easyStartNote.getText() + panel->plan.easyStartOctave.getText(), "c2");
    EXPECT_EQ (panel->plan.easyEndNote.getText() + panel->plan.easyEndOctave.getText(), "c7");
    panel->plan.c3Button.triggerClick();
    pump (40);
    EXPECT_EQ (l.splitNoteBox.getText() + "/" + l.splitOctaveBox.getText(), "c/3");
    // Guards against a selector being read back under the wrong naming: c/3 taken while middle C
    // is C4 would store 48 instead of 60.
    EXPECT_EQ (panel->runtime.dualLayerSplitMidi.load(), 60);
    EXPECT_TRUE (panel->plan.rangeLabel.getText().startsWith ("c1 - c6")) << panel->plan.rangeLabel.getText();
}

// Typed text → the velocities of a run, in typed order, each once.
TEST (AutosamplerOptions, TheVelocityListAsTypedBecomesTheRunsVelocities)
{
    auto panel = makePanel ("options-velocities");
    panel->setEasyWorkflowMode (false);
    panel->plan.velocityLayersToggle.setToggleState (true, juce::sendNotificationSync);
    struct Case
    {
        const char* typed;
        std::vector<int> velocities;
    };
    // Commas, semicolons, spaces, tabs and line breaks all separate entries. Values out of range
    // are held to the limits, not dropped, so 0 becomes 1 and 200 becomes 127. In "-5,abc" the -5
    // becomes 1 and abc adds no second entry. The order stays as typed: 127, 1, 50 is not sorted.
    const Case cases[] = {
        { "30,60,90,110", { 30, 60, 90, 110 } },
        { "", { 110 } },              // nothing usable: the single velocity
        { "0, 200", { 1, 127 } },     // held to 1..127
        { "64;64 64", { 64 } },       // each velocity once
        { "127\n1\t50", { 127, 1, 50 } },
        { "-5,abc", { 1 } },          // read as numbers, then held to 1..127
        { twelveVelocities, { 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120 } },
    };
    for (const auto& c : cases)
    {
        panel->plan.velocityLayerValues.setText (c.typed, true);
        pump (20);
        EXPECT_EQ (parseVelocityList (panel->captureSettings()), c.velocities) << c.typed;
        // The summary counts the parsed velocities, not the typed items: "64;64 64" shows 1 vel.
        const auto expected = "11 notes x " + juce::String ((int) c.velocities.size()) + " vel";
        EXPECT_TRUE (panel->options.statusLabel.getText().startsWith (expected)) << c.typed;
    }
    // Off: the slider's velocity whatever the list holds.
    panel->plan.velocityLayersToggle.setToggleState (false, juce::sendNotificationSync);
    // The list still holds the twelve velocities of the last case, so a result of just 87 shows
    // that the toggle decides which source is used.
    panel->plan.singleVelocitySlider.setValue (87.0, juce::sendNotificationSync);
    EXPECT_EQ (parseVelocityList (panel->captureSettings()), std::vector<int> { 87 });
}

// Name field, separator, suffix and middle C → the name of a captured sample.
TEST (AutosamplerOptions, TheNamingControlsGiveTheSampleNames)
{
    struct Case
    {
        const char* base;
        int separatorId;
        int suffixId;
        bool middleCIs4;
        bool velocityLayers;
        int note;
        const char* name;
    };
    // Separator ids 1, 2 and 3 give a space, an underscore and a hyphen; suffix ids 1 and 2 give
    // the note name and the MIDI number. With middle C as C3, note 0 lies five octaves below c3
    // and is c-2; as C4 it is c-1. The base name is trimmed, and a blank one becomes "autosample".
    const Case cases[] = {
        { "Pad", 1, 1, false, false, 60, "Pad c3" },
        { "Pad", 2, 2, false, false, 60, "Pad_60" },
        { "Pad", 3, 1, true, false, 61, "Pad-c#4" },
        { " Pad ", 1, 1, false, false, 0, "Pad c-2" },
        { "Pad", 1, 1, true, false, 0, "Pad c-1" },
        { "   ", 1, 1, false, false, 36, "autosample c1" },
        { "Pad", 2, 1, false, true, 60, "Pad_v030_c3" },
        { "Pad", 3, 2, true, true, 127, "Pad-v030-127" },
    };
    for (const auto& c : cases)
    {
        // A new panel for each case keeps the middle C choice and velocity layers of one case out
        // of the next.
        auto panel = makePanel ("options-naming");
        panel->setEasyWorkflowMode (false);
        panel->plan.baseNameField.setText (c.base, true);
        panel->plan.separatorBox.setSelectedId (c.separatorId, juce::sendNotificationSync);
        panel->plan.suffixBox.setSelectedId (c.suffixId, juce::sendNotificationSync);
        (c.middleCIs4 ? panel->plan.c4Button : panel->plan.c3Button).triggerClick();
        // The velocity part of the name follows the toggle, not the number of velocities: a list
        // of one still gives v030, padded to three digits.
        if (c.velocityLayers)
        {
            panel->plan.velocityLayersToggle.setToggleState (true, juce::sendNotificationSync);
            panel->plan.velocityLayerValues.setText ("30", true);
        }
        pump (40);
        const auto arguments = makeCaptureJobArguments (panel->captureSettings(), panel->captureControl.readStartControls());
        EXPECT_EQ (CaptureJob::sampleName (arguments, c.note, arguments.velocities.front(), 0), c.name) << c.name;
    }
}

TEST (AutosamplerOptions, TailModesReachTheFadeTheRunAndSurviveTheThemePass)
{
    auto panel = makePanel ("options-tail");
    panel->setEasyWorkflowMode (false);
    auto& o = panel->options;
    o.trueZeroButton.triggerClick();
    pump (40);
    // Run after the click and again after each theme pass. The two button colours are compared
    // with each other, not with fixed values, so the check holds in both themes.
    const auto trueZeroShown = [&]
    {
        EXPECT_FALSE (o.shortTailButton.getToggleState());
        EXPECT_TRUE (o.trueZeroButton.getToggleState());
        EXPECT_FALSE (o.releaseFadeSlider.isEnabled());
        // JUCE keeps a component's alpha in 8 bits, so 0.55 comes back as about 0.549 and needs
        // the tolerance.
        EXPECT_NEAR (o.releaseFadeSlider.getAlpha(), 0.55f, 0.01f);
        EXPECT_NE (o.trueZeroButton.findColour (juce::TextButton::buttonColourId),
                   o.shortTailButton.findColour (juce::TextButton::buttonColourId));
    };
    trueZeroShown();
    EXPECT_FALSE (panel->captureSettings().tailFast);
    EXPECT_FALSE (makeCaptureJobArguments (panel->captureSettings(), panel->captureControl.readStartControls()).shortTailMode);
    EXPECT_TRUE (o.statusLabel.getText().contains ("True zero"))
        << o.statusLabel.getText();

    // Both theme passes keep the choice and its look.
    for (const bool dark : { true, false })
    {
        // This flag is shared beyond the panel. The loop ends on false, so the test does not leave
        // the dark theme on for later ones.
        darkThemeEnabled = dark;
        panel->applyThemeColours();
        trueZeroShown();
    }

    // Easy renders a short tail whatever was chosen: the fade is usable there.
    panel->setEasyWorkflowMode (true);
    EXPECT_TRUE (o.releaseFadeSlider.isEnabled());

    panel->setEasyWorkflowMode (false);
    o.shortTailButton.triggerClick();
    pump (40);
    EXPECT_TRUE (o.releaseFadeSlider.isEnabled());
    EXPECT_NEAR (o.releaseFadeSlider.getAlpha(), 1.0f, 0.01f);
    EXPECT_TRUE (panel->captureSettings().tailFast);
}

// Profile and editor names → the algorithm the panel selects; what the
// panel writes back; what the summary reads.
TEST (AutosamplerOptions, LoopAlgorithmNamesSelectTheirAlgorithm)
{
    auto panel = makePanel ("options-algorithms");
    struct Case
    {
        const char* name;
        int id;
        const char* written;
        const char* shown;
    };
    // Names match after trimming and without regard to case, but the display text "X-ray" is not
    // an accepted name and falls back to helix. That case follows a flux one, so ending at 3 shows
    // that an unknown name selects helix instead of keeping the previous choice.
    const Case cases[] = {
        { "flux", 1, "flux", "Flux" },   { "xray", 2, "xray", "X-ray" }, { "helix", 3, "helix", "Helix" },
        { "  FLUX ", 1, "flux", "Flux" }, { "X-ray", 3, "helix", "Helix" }, { "", 3, "helix", "Helix" },
        { "bogus", 3, "helix", "Helix" },
    };
    for (const auto& c : cases)
    {
        panel->setLoopFindAlgorithmFromName (c.name);
        EXPECT_EQ (panel->getLoopAlgorithmChoiceId(), c.id) << c.name;
        // The profile receives the normalised name, never the text passed in: "  FLUX " is written
        // as "flux".
        EXPECT_EQ (panel->writeProfileState()["loopFindAlgorithm"].toString(), c.written) << c.name;
        EXPECT_EQ (panel->captureSettings().loopFindAlgorithmText, c.shown) << c.name;
    }
    // The hidden selector's own change restyles the buttons.
    panel->setLoopFindAlgorithmFromName ("helix");
    // The colours expected below belong to the light theme. Starting from helix makes id 1 a real
    // change, which the selector needs in order to notify.
    darkThemeEnabled = false;
    panel->options.loopAlgorithmBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (panel->options.fluxButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff3a7bd5));
    EXPECT_EQ (panel->options.helixButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffe8e8ec));
}

TEST (AutosamplerOptions, ZoneSmoothingAnswersTheEditorsQuestion)
{
    auto panel = makePanel ("options-smoothing");
    panel->setEasyWorkflowMode (false);
    // Asks through the const base type, as a caller that knows only AutosamplerPanel would, while
    // the clicks go to the concrete panel's toggle.
    const AutosamplerPanel& seam = *panel;
    EXPECT_FALSE (seam.isZoneSmoothingEnabled());
    panel->options.zoneSmoothingToggle.triggerClick();
    pump (40);
    EXPECT_TRUE (seam.isZoneSmoothingEnabled());
    EXPECT_TRUE (panel->captureSettings().zoneSmoothingEnabled);
    panel->options.zoneSmoothingToggle.triggerClick();
    pump (40);
    EXPECT_FALSE (seam.isZoneSmoothingEnabled());
}
