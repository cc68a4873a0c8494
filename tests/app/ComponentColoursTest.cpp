/*
 * Counts the colour notifications a combo box receives while setColours is given new, repeated and
 * partly changed lists, then mixes in JUCE's own colour calls to check that both work on the same
 * stored colours.
 */
#include "app/ComponentColours.h"

#include <gtest/gtest.h>

namespace
{
struct CountingCombo : juce::ComboBox
{
    int changes = 0;
    void colourChanged() override
    {
        ++changes;
        // The base call has to stay: it rebuilds the label that the test inspects below.
        juce::ComboBox::colourChanged();
    }
};
} // namespace

// A combo box rebuilds its text box with each colour notification: the
// colours arrive together, its label shows them, and a repeat sends nothing.
TEST (ComponentColours, SeveralColoursArriveWithOneNotification)
{
    // Declared before the box so that JUCE outlives it.
    juce::ScopedJuceInitialiser_GUI gui;
    CountingCombo box;
    const juce::Colour text (0xff102030), background (0xfff0e0d0);
    setColours (box, { { juce::ComboBox::textColourId, text }, { juce::ComboBox::backgroundColourId, background },
                       { juce::ComboBox::arrowColourId, text } });
    EXPECT_EQ (box.changes, 1);
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), text);
    EXPECT_EQ (box.findColour (juce::ComboBox::backgroundColourId), background);
    EXPECT_TRUE (box.isColourSpecified (juce::ComboBox::arrowColourId));
    // Fetched only after setColours, since the rebuild replaces the label and an earlier pointer
    // would dangle.
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->findColour (juce::Label::textColourId), text) << "the rebuilt label took the new colour";

    setColours (box, { { juce::ComboBox::textColourId, text }, { juce::ComboBox::backgroundColourId, background } });
    EXPECT_EQ (box.changes, 1) << "nothing changed, nothing sent";

    const juce::Colour other (0xff405060);
    // One differing colour in the list is enough for a notification, so the count goes from 1 to
    // 2.
    setColours (box, { { juce::ComboBox::textColourId, other }, { juce::ComboBox::backgroundColourId, background } });
    EXPECT_EQ (box.changes, 2);
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), other);
    EXPECT_EQ (box.findColour (juce::ComboBox::backgroundColourId), background);

    // Kept where JUCE's own colour calls find them.
    box.removeColour (juce::ComboBox::textColourId);
    EXPECT_FALSE (box.isColourSpecified (juce::ComboBox::textColourId));
    box.setColour (juce::ComboBox::backgroundColourId, other);
    setColours (box, { { juce::ComboBox::backgroundColourId, other } });
    // From 2, removeColour makes 3 and setColour makes 4.
    EXPECT_EQ (box.changes, 4) << "the setColour above changed it, this one nothing";
}
