// The round-robin popups' controls: their texts, tooltips and ranges, each
// inside its popup's content panel, the slot value handlers writing the slot
// they belong to, and the pass count clamped to 1..9.
#include "autosampler/panel/RoundRobinControls.h"

#include <gtest/gtest.h>

namespace
{
// Checks RoundRobinControls in two stages. A bare object shows the texts, ranges and parents that
// construction alone gives it, while this rig also calls wirePopupControls, so moving a slider or
// choosing an item writes to the slots array or the pass count and runs the refresh callback,
// counted in refreshes. Changes are sent synchronously, so results can be read on the next line
// without a message loop. The callback captures this, so a rig must stay where it was built.
struct RoundRobinControlsRig
{
    RoundRobinControlsRig()
    {
        controls.wirePopupControls (slots, [this] { ++refreshes; });
    }
    RoundRobinControls controls;
    std::array<RoundRobinSlot, 2> slots;
    int refreshes = 0;
};
} // namespace

TEST (RoundRobinControls, TheSlotsAndThePassCountShowTheirTextsAndTooltips)
{
    RoundRobinControls c;
    for (auto& s : c.slotControls)
    {
        EXPECT_EQ (s.learnButton.getButtonText(), "Learn");
        EXPECT_EQ (s.learnButton.getTooltip(), "Click, then move a knob in the plugin UI to assign this slot.");
        EXPECT_EQ (s.layerButton.getButtonText(), "L1");
        EXPECT_EQ (s.controllerCaption.getText(), "MIDI CC");
        EXPECT_EQ (s.controllerField.getTextToShowWhenEmpty(), "0-127");
        EXPECT_EQ (s.parameterLabel.getText(), "(none)");
        EXPECT_EQ (s.fromSlider.getTooltip(), "Start value (0-127)");
        EXPECT_EQ (s.toSlider.getTooltip(), "End value (0-127)");
        EXPECT_EQ (s.fromSlider.getValue(), 0.0);
        EXPECT_EQ (s.toSlider.getValue(), 127.0);
        EXPECT_EQ (s.toSlider.getMaximum(), 127.0);
        EXPECT_EQ (s.stepsBox.getTooltip(), "Number of evenly spaced variations per slot (2-9).");
        // The assertion stops the test here on a wrong count, because the next lines index into
        // the list.
        ASSERT_EQ (s.stepsBox.getNumItems(), 8);
        EXPECT_EQ (s.stepsBox.getItemText (0), "2");
        // Item ids equal the step count: index 0 is 2 steps, so index 7 is 9.
        EXPECT_EQ (s.stepsBox.getItemId (7), 9);
        EXPECT_EQ (s.stepsBox.getSelectedId(), 3);
        EXPECT_EQ (s.resetButton.getButtonText(), "Reset");
        EXPECT_EQ (s.resetButton.getTooltip(), "Reset this slot (clears assigned parameter / CC and range).");
    }
    EXPECT_EQ (c.fromCaption.getText(), "From");
    EXPECT_EQ (c.toCaption.getText(), "To");
    EXPECT_EQ (c.stepsCaption.getText(), "Steps");
    EXPECT_EQ (c.realInstructionLabel.getText(),
               "Sample each note several times with no parameter changes. Each pass is tagged rr1, rr2, ...");
    EXPECT_EQ (c.realCountCaption.getText(), "Sample each note");
    EXPECT_EQ (c.realCountBox.getTooltip(), "Number of identical passes recorded per note (1-9).");
    ASSERT_EQ (c.realCountBox.getNumItems(), 9);
    EXPECT_EQ (c.realCountBox.getItemText (0), "1 time");
    EXPECT_EQ (c.realCountBox.getItemText (1), "2 times");
    EXPECT_EQ (c.realCountBox.getItemText (8), "9 times");
    EXPECT_EQ (c.realCountBox.getItemId (8), 9);
    // A new panel offers two identical passes.
    EXPECT_EQ (c.roundRobinRealCount, 2);
    EXPECT_EQ (c.realCountBox.getSelectedId(), 2);

    // Each popup control lives in its popup's content, the hidden close
    // button with the setup controls; the panel gets only the row.
    for (auto* control : c.popupControls())
    {
        // These three belong to the real round-robin popup; whatever else popupControls() returns
        // must sit in the setup panel.
        const bool real = control == &c.realCountBox || control == &c.realCountCaption || control == &c.realInstructionLabel;
        EXPECT_EQ (control->getParentComponent(), real ? &c.realRoundRobinPanel : &c.roundRobinSetupPanel);
        EXPECT_TRUE (control->isVisible());
    }
    EXPECT_EQ (c.setupCloseButton.getParentComponent(), &c.roundRobinSetupPanel);
    // The loop above expects visible controls, so this hidden button cannot be part of
    // popupControls() and is checked by itself.
    EXPECT_FALSE (c.setupCloseButton.isVisible());
    juce::Component panel;
    c.addTo (panel);
    EXPECT_EQ (panel.getNumChildComponents(), 8);
    EXPECT_EQ (c.setupButton.getParentComponent(), &panel);
}

TEST (RoundRobinControls, ControllerFieldTakesAtMostThreeDigitsAndPassesEscapeAndReturnOn)
{
    RoundRobinControls c;
    auto& field = c.slotControls[0].controllerField;
    // Dropping the non-digits leaves 1234, and the limit of three then gives 123. Cutting to three
    // characters first would leave 1a2 and end as 12.
    field.insertTextAtCaret ("1a2-34");
    EXPECT_EQ (field.getText(), "123");
    // Escape travels on to the popup window, which closes on it.
    EXPECT_FALSE (field.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // False means the field did not consume the key, so JUCE offers it to the parent components.
    EXPECT_FALSE (field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (field.getText(), "123");
}

TEST (RoundRobinControls, SlotHandlersWriteTheirOwnSlotAndRefreshTheSummary)
{
    RoundRobinControlsRig r;
    // The second slot is used because a handler bound to the wrong index would show up as a change
    // in slot 0.
    auto& second = r.controls.slotControls[1];
    second.fromSlider.setValue (42.0, juce::sendNotificationSync);
    second.toSlider.setValue (100.0, juce::sendNotificationSync);
    second.stepsBox.setSelectedId (7, juce::sendNotificationSync);
    EXPECT_EQ (r.slots[1].midiFrom, 42);
    EXPECT_EQ (r.slots[1].midiTo, 100);
    EXPECT_EQ (r.slots[1].steps, 7);
    EXPECT_EQ (r.slots[0].midiFrom, 0);
    // A slot starts at 1 step although its box shows 3, so wiring does not copy the box's value
    // into the slot.
    EXPECT_EQ (r.slots[0].steps, 1);
    // Three changes give three refreshes, which also shows that wiring itself caused none.
    EXPECT_EQ (r.refreshes, 3);
}

TEST (RoundRobinControls, ThePassCountIsClampedToOneToNine)
{
    // Pairs of box id and expected count: ids inside the range pass through, 12 comes down to 9,
    // and 0 and -3 go up to 1.
    for (auto [id, count] : { std::pair { 0, 1 }, std::pair { 1, 1 }, std::pair { 2, 2 }, std::pair { 9, 9 },
                              std::pair { 12, 9 }, std::pair { -3, 1 } })
        EXPECT_EQ (RoundRobinControls::realCountForId (id), count) << id;

    RoundRobinControlsRig r;
    // The id must differ from the initial 2, as a combo box sends no change for the id it already
    // has.
    r.controls.realCountBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (r.controls.roundRobinRealCount, 4);
    EXPECT_EQ (r.refreshes, 1);
    // Nothing chosen counts as one pass.
    r.controls.realCountBox.setSelectedId (0, juce::sendNotificationSync);
    // Id 0 is what a combo box reports with no selection, and the result matches realCountForId
    // (0) above.
    EXPECT_EQ (r.controls.roundRobinRealCount, 1);
}
