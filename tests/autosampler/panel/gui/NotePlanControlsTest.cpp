// The note step, middle-C, sustain and velocity controls: the three values
// post one summary each after construction, the middle-C buttons set the
// selector without toggling themselves and rename the range and split note
// selectors while the notes stay, the step keeps the range selectors in
// step, Velocity Layers swaps its rows, and the list field keeps its text
// and hands the keys back on Return and Escape.
#include "autosampler/panel/NotePlanControls.h"
#include "autosampler/panel/PanelControlKit.h"
#include "autosampler/panel/gui/PanelRowTestSupport.h"

#include <gtest/gtest.h>

using namespace panel_row_test;

namespace
{
struct NotePlanControlsRig
{
    NotePlanControlsRig()
    {
        panel_kit::fill (splitNote, panel_kit::noteLetters(), 1, 1);
        panel_kit::fill (splitOctave, panel_kit::octaves(), 1, 1);
        range.configure();
        notePlan.updateCaptureSummary = log.hook ("summary");
        notePlan.updateRoundRobinLinkControls = log.hook ("link");
        notePlan.repaintPanel = log.hook ("repaint");
        notePlan.layoutPanel = log.hook ("layout");
        notePlan.focusPanel = log.hook ("focus");
        notePlan.splitNote = [this] { return splitMidi; };
        notePlan.easyWorkflowMode = [this] { return easy; };
        notePlan.configure();
    }

    // The posted changes of construction delivered and forgotten.
    void settle()
    {
        pump();
        log.take();
    }
    // The split selectors as the user reads them: "c" .. "b" and "0" .. "8".
    juce::String splitShown() const { return splitNote.getText() + "/" + splitOctave.getText(); }
    juce::String rangeShown() const
    {
        return plan.easyStartNote.getText() + plan.easyStartOctave.getText() + "-" + plan.easyEndNote.getText()
               + plan.easyEndOctave.getText();
    }

    CapturePlanControls plan;
    CaptureOptionControls options;
    AutosamplerKeyboardComponent keyboard;
    NoteRangeControls range { plan, keyboard };
    juce::ComboBox splitNote, splitOctave;
    NotePlanControls notePlan { plan, options, range, splitNote, splitOctave };
    HookLog log;
    int splitMidi = 60;
    bool easy = false;
};
} // namespace

TEST (NotePlanControls, ConstructionShowsTheDefaultsAndPostsOneSummaryForEachValue)
{
    NotePlanControlsRig rig;
    EXPECT_TRUE (rig.log.entries.isEmpty()) << rig.log.take();
    pump();
    // Step (with its repaint), sustain and velocity: one refresh each.
    EXPECT_EQ (rig.log.take(), "summary, repaint, summary, summary");

    EXPECT_EQ (rig.plan.noteStepBox.getSelectedId(), 6);
    EXPECT_EQ (rig.options.sustainSlider.getValue(), 4.0);
    EXPECT_EQ (rig.plan.singleVelocitySlider.getValue(), 110.0);
    EXPECT_EQ (rig.plan.velocityLayerValues.getText(), "30,60,90,110");
    EXPECT_EQ (rig.plan.velocityLayersToggle.getButtonText(), "Velocity Layers");
    EXPECT_EQ (rig.plan.middleCBox.getSelectedId(), 1);
    EXPECT_EQ (rig.notePlan.middleCLabel.getText(), "Middle C");
    EXPECT_EQ (rig.notePlan.middleCButtonsLabel.getText(), "Middle C");
    EXPECT_EQ (fill (rig.plan.c3Button), segmentOn);
    EXPECT_EQ (fill (rig.plan.c4Button), segmentOff);
    EXPECT_EQ (rig.plan.c3Button.getConnectedEdgeFlags(), juce::Button::ConnectedOnRight);
    EXPECT_EQ (rig.plan.c4Button.getConnectedEdgeFlags(), juce::Button::ConnectedOnLeft);

    // 10 s sits at the middle of the sustain track; its ends stay 0.1 and 300.
    auto& sustain = rig.options.sustainSlider;
    EXPECT_NEAR (sustain.proportionOfLengthToValue (0.5), 10.0, 1.0e-9);
    EXPECT_NEAR (sustain.proportionOfLengthToValue (0.0), 0.1, 1.0e-9);
    EXPECT_NEAR (sustain.proportionOfLengthToValue (1.0), 300.0, 1.0e-9);
    EXPECT_EQ (sustain.getTextBoxWidth(), 64);
    EXPECT_EQ (rig.plan.singleVelocitySlider.getTextBoxWidth(), 52);
    EXPECT_TRUE (sustain.isTextBoxEditable());
}

TEST (NotePlanControls, TheNoteStepIsOneToTwelveAndKeepsTheRangeSelectorsInStep)
{
    NotePlanControlsRig rig;
    rig.settle();
    auto& step = rig.plan.noteStepBox;
    ASSERT_EQ (step.getNumItems(), 12);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (step.getItemId (i), i + 1);
        EXPECT_EQ (step.getItemText (i), juce::String (i + 1));
    }
    // A range moved without telling the selectors: the next step change names it.
    rig.plan.rangeSlider.setMinAndMaxValues (48.0, 72.0, juce::dontSendNotification);
    for (int id : { 1, 5, 12 })
    {
        step.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (rig.plan.noteStep(), id);
        EXPECT_EQ (rig.log.take(), "summary, repaint");
        EXPECT_EQ (rig.rangeShown(), "c2-c4");
    }

    // The single velocity's text box holds typed values to 1..127.
    auto& velocity = rig.plan.singleVelocitySlider;
    velocity.setSize (200, 24);
    auto* box = textBoxOf (velocity);
    ASSERT_NE (box, nullptr);
    for (auto [typed, value] : { std::pair { "200", 127.0 }, std::pair { "0", 1.0 }, std::pair { "64", 64.0 } })
    {
        box->setText (typed, juce::sendNotificationSync);
        EXPECT_EQ (velocity.getValue(), value) << typed;
    }
}

// Middle C names notes; it never moves them. The split selectors show the
// split note under the new naming, an octave below 0 as "0" and one above 8
// as "8".
TEST (NotePlanControls, MiddleCRenamesTheRangeAndSplitNoteWithoutMovingThem)
{
    struct Case
    {
        int splitMidi;
        int middleCId;
        const char* split;
        const char* range;
    };
    const Case cases[] = {
        { 60, 1, "c/3", "c1-c6" }, { 60, 2, "c/4", "c2-c7" }, { 5, 1, "f/0", "c1-c6" },   { 5, 2, "f/0", "c2-c7" },
        { 120, 2, "c/8", "c2-c7" }, { 127, 1, "g/8", "c1-c6" }, { 0, 2, "c/0", "c2-c7" }, { 61, 2, "c#/4", "c2-c7" },
    };
    for (const auto& c : cases)
    {
        NotePlanControlsRig rig;
        rig.settle();
        rig.splitMidi = c.splitMidi;
        auto& button = c.middleCId == 2 ? rig.plan.c4Button : rig.plan.c3Button;
        button.triggerClick();
        pump();
        EXPECT_EQ (rig.plan.middleCBox.getSelectedId(), c.middleCId);
        EXPECT_EQ (rig.splitShown(), c.split) << c.splitMidi;
        EXPECT_EQ (rig.rangeShown(), c.range) << c.middleCId;
        EXPECT_EQ (rig.log.take(), "summary");
        // The notes themselves stay.
        EXPECT_EQ (rig.plan.rangeStartNote(), 36);
        EXPECT_EQ (rig.plan.rangeEndNote(), 96);
        EXPECT_EQ (fill (rig.plan.c4Button), c.middleCId == 2 ? segmentOn : segmentOff);
        EXPECT_EQ (fill (rig.plan.c3Button), c.middleCId == 1 ? segmentOn : segmentOff);
    }

    // A second click on the chosen button keeps it chosen: the click never toggles.
    NotePlanControlsRig rig;
    for (int round = 0; round < 2; ++round)
    {
        rig.plan.c4Button.triggerClick();
        pump();
        EXPECT_EQ (rig.plan.middleCBox.getSelectedId(), 2);
        EXPECT_FALSE (rig.plan.middleCIs3());
    }
    // The hidden selector's own change does the same.
    rig.plan.middleCBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (fill (rig.plan.c3Button), segmentOn);
    EXPECT_EQ (rig.splitShown(), "c/3");
}

TEST (NotePlanControls, VelocityLayersSwapTheSliderForTheListAndEasyShowsNeither)
{
    NotePlanControlsRig rig;
    rig.settle();
    auto& p = rig.plan;
    const auto shown = [&p]
    {
        return juce::String (p.layersCaption.isVisible() ? "Layers " : "") + (p.velocityLayerValues.isVisible() ? "list " : "")
               + (p.velCaption.isVisible() ? "Vel " : "") + (p.singleVelocitySlider.isVisible() ? "slider" : "");
    };
    for (const bool on : { true, false, true })
    {
        p.velocityLayersToggle.triggerClick();
        pump();
        EXPECT_EQ (p.velocityLayersToggle.getToggleState(), on);
        EXPECT_EQ (shown().trim(), on ? "Layers list" : "Vel slider");
        EXPECT_EQ (rig.log.take(), "link, summary, layout");
    }
    rig.easy = true;
    p.velocityLayersToggle.triggerClick();
    pump();
    EXPECT_EQ (shown(), "");
}

TEST (NotePlanControls, ReturnAndEscapeInTheVelocityListKeepTheTextAndHandTheKeysBack)
{
    NotePlanControlsRig rig;
    rig.settle();
    auto& list = rig.plan.velocityLayerValues;
    EXPECT_FALSE (list.isMultiLine());
    EXPECT_EQ (list.getTextToShowWhenEmpty(), "e.g. 30,60,90,110");
    list.setText ("20, 40,x", false);
    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        EXPECT_TRUE (list.keyPressed (juce::KeyPress (key)));
        pump();
        EXPECT_EQ (list.getText(), "20, 40,x");
        EXPECT_EQ (rig.log.take(), "focus");
    }
}
