// The round-robin popups' controls: their texts, tooltips and ranges, the
// slot value handlers writing the slot they belong to, Reset restoring a
// slot, and the pass count clamped to 1..9.
#include "autosampler/RoundRobinControls.h"

#include <gtest/gtest.h>

namespace
{
// The refresh callback captures this, so a Rig has to stay where it was built: a copy's controls
// would go on counting into the first one. The wiring runs in the constructor body, after slots
// and refreshes have been initialised.
struct Rig
{
    Rig()
    {
        controls.wirePopupControls (slots, [this] { ++refreshes; });
    }
    RoundRobinControls controls;
    std::array<RoundRobinSlot, 2> slots;
    int refreshes = 0;
};
} // namespace

// No wirePopupControls here: the texts, ranges and first selections have to come from construction
// alone.
TEST (RoundRobinControls, TheSlotsAndThePassCountShowTheirTextsAndTooltips)
{
    RoundRobinControls c;
    for (auto& s : c.slotControls)
    {
        EXPECT_EQ (s.learnButton.getButtonText(), "Learn");
        EXPECT_EQ (s.learnButton.getTooltip(), "Click, then move a knob in the plugin UI to assign this slot.");
        EXPECT_EQ (s.layerButton.getButtonText(), "L1");
        EXPECT_EQ (s.controllerCaption.getText(), "or CC");
        EXPECT_EQ (s.controllerField.getTextToShowWhenEmpty(), "0-127");
        EXPECT_EQ (s.parameterLabel.getText(), "(none)");
        EXPECT_EQ (s.fromSlider.getTooltip(), "Start value (0-127)");
        EXPECT_EQ (s.toSlider.getTooltip(), "End value (0-127)");
        EXPECT_EQ (s.fromSlider.getValue(), 0.0);
        EXPECT_EQ (s.toSlider.getValue(), 127.0);
        EXPECT_EQ (s.toSlider.getMaximum(), 127.0);
        EXPECT_EQ (s.stepsBox.getTooltip(), "Number of evenly spaced variations per slot (2-9).");
        // An ASSERT, because the lines below index into the box. Ids are index + 2, so the eight
        // items run from id 2 at index 0 to id 9 at index 7.
        ASSERT_EQ (s.stepsBox.getNumItems(), 8);
        EXPECT_EQ (s.stepsBox.getItemText (0), "2");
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
    // Here ids are index + 1, so the selected id is the pass count itself.
    ASSERT_EQ (c.realCountBox.getNumItems(), 9);
    EXPECT_EQ (c.realCountBox.getItemText (0), "1 time");
    EXPECT_EQ (c.realCountBox.getItemText (1), "2 times");
    EXPECT_EQ (c.realCountBox.getItemText (8), "9 times");
    EXPECT_EQ (c.realCountBox.getItemId (8), 9);
    // A new panel offers two identical passes.
    EXPECT_EQ (c.roundRobinRealCount, 2);
    EXPECT_EQ (c.realCountBox.getSelectedId(), 2);
}

TEST (RoundRobinControls, ControllerFieldTakesAtMostThreeDigits)
{
    RoundRobinControls c;
    auto& field = c.slotControls[0].controllerField;
    // Characters other than digits are dropped before the length limit counts: "1a2-34" leaves
    // 1234, cut to "123". Limiting first would keep "1a2" and end as "12".
    field.insertTextAtCaret ("1a2-34");
    EXPECT_EQ (field.getText(), "123");
}

TEST (RoundRobinControls, SlotHandlersWriteTheirOwnSlotAndRefreshTheSummary)
{
    Rig r;
    auto& second = r.controls.slotControls[1];
    // A synchronous notification runs the handler inside the call, so the slot can be read without
    // pumping messages. The three changes make three refreshes.
    second.fromSlider.setValue (42.0, juce::sendNotificationSync);
    second.toSlider.setValue (100.0, juce::sendNotificationSync);
    second.stepsBox.setSelectedId (7, juce::sendNotificationSync);
    EXPECT_EQ (r.slots[1].midiFrom, 42);
    EXPECT_EQ (r.slots[1].midiTo, 100);
    EXPECT_EQ (r.slots[1].steps, 7);
    // The first slot still has its own defaults, which would not hold if both rows wrote to the
    // same slot.
    EXPECT_EQ (r.slots[0].midiFrom, 0);
    EXPECT_EQ (r.slots[0].steps, 1);
    EXPECT_EQ (r.refreshes, 3);

    // Reset: the slot's defaults, the controls back, steps 3 (not the slot's default 1).
    r.slots[1].parameterIndex = 5;
    r.slots[1].parameterName = "Cutoff";
    r.slots[1].pluginMidiCc = 74;
    r.slots[1].targetLayer = 2;
    // These values go in without a notification or straight into the slot, so the refresh count
    // should still be 3 when Reset is clicked.
    second.parameterLabel.setText ("Cutoff", juce::dontSendNotification);
    second.controllerField.setText ("74");
    // triggerClick only posts the click. The handler runs in the dispatch loop on the next line,
    // so checks made before it would still see the old values.
    second.resetButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (r.slots[1].parameterIndex, -1);
    EXPECT_TRUE (r.slots[1].parameterName.isEmpty());
    EXPECT_EQ (r.slots[1].pluginMidiCc, -1);
    EXPECT_EQ (r.slots[1].targetLayer, 1);
    EXPECT_EQ (r.slots[1].midiFrom, 0);
    EXPECT_EQ (r.slots[1].midiTo, 127);
    EXPECT_EQ (r.slots[1].steps, 3);
    EXPECT_EQ (second.parameterLabel.getText(), "(none)");
    EXPECT_TRUE (second.controllerField.isEmpty());
    EXPECT_EQ (second.fromSlider.getValue(), 0.0);
    EXPECT_EQ (second.toSlider.getValue(), 127.0);
    EXPECT_EQ (second.stepsBox.getSelectedId(), 3);
    EXPECT_EQ (second.layerButton.getButtonText(), "L1");
    // 3 + 1: Reset refreshes once as a whole. Putting the sliders and the steps box back must not
    // set off a refresh for each of them.
    EXPECT_EQ (r.refreshes, 4);
}

TEST (RoundRobinControls, ThePassCountIsClampedToOneToNine)
{
    // Id 0 is what a ComboBox reports when nothing is selected, so it has to give a usable count
    // too. Ids past either end take the nearest limit: 12 gives 9, -3 gives 1.
    for (auto [id, count] : { std::pair { 0, 1 }, std::pair { 1, 1 }, std::pair { 2, 2 }, std::pair { 9, 9 },
                              std::pair { 12, 9 }, std::pair { -3, 1 } })
        EXPECT_EQ (RoundRobinControls::realCountForId (id), count) << id;

    Rig r;
    r.controls.realCountBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (r.controls.roundRobinRealCount, 4);
    EXPECT_EQ (r.refreshes, 1);
    // Nothing chosen counts as one pass.
    r.controls.realCountBox.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (r.controls.roundRobinRealCount, 1);
}
