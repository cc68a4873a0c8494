/*
 * Checks that colours set through setColours and setColourOf reach a control without needless
 * notifications. Counting subclasses tally colourChanged calls, and the tests compare those
 * tallies with the colours the controls report. The first test sends colours in batches and then
 * mixes in JUCE's own setColour and removeColour. The second opens nested DeferredColourChanges
 * scopes, where storing a colour and announcing it come apart until the outer scope closes.
 */
#include "looks/ComponentColours.h"

#include <gtest/gtest.h>

namespace
{
// Counts first, then forwards to the base class. The forward is needed: it is what makes the combo
// box rebuild its text label, which the tests read back.
struct CountingCombo : juce::ComboBox
{
    int changes = 0;
    void colourChanged() override
    {
        ++changes;
        juce::ComboBox::colourChanged();
    }
};

struct CountingSlider : juce::Slider
{
    int changes = 0;
    void colourChanged() override
    {
        ++changes;
        juce::Slider::colourChanged();
    }
};

struct CountingLabel : juce::Label
{
    int changes = 0;
    void colourChanged() override
    {
        ++changes;
        juce::Label::colourChanged();
    }
};

// Fetches the text label afresh on each call, because a colour notification replaces it and a kept
// pointer would dangle. Yields null if the first child is not a label.
juce::Label* comboLabel (juce::ComboBox& box)
{
    return dynamic_cast<juce::Label*> (box.getChildComponent (0));
}
} // namespace

// A combo box rebuilds its text box with each colour notification: the
// colours arrive together, its label shows them, and a repeat sends nothing.
TEST (ComponentColours, SeveralColoursArriveWithOneNotification)
{
    juce::ScopedJuceInitialiser_GUI gui;
    CountingCombo box;
    const juce::Colour text (0xff102030), background (0xfff0e0d0);
    setColours (box, { { juce::ComboBox::textColourId, text }, { juce::ComboBox::backgroundColourId, background },
                       { juce::ComboBox::arrowColourId, text } });
    EXPECT_EQ (box.changes, 1);
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), text);
    EXPECT_EQ (box.findColour (juce::ComboBox::backgroundColourId), background);
    EXPECT_TRUE (box.isColourSpecified (juce::ComboBox::arrowColourId));
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->findColour (juce::Label::textColourId), text) << "the rebuilt label took the new colour";

    setColours (box, { { juce::ComboBox::textColourId, text }, { juce::ComboBox::backgroundColourId, background } });
    EXPECT_EQ (box.changes, 1) << "nothing changed, nothing sent";

    const juce::Colour other (0xff405060);
    // One of the two colours differs, which is enough for one notification: the count goes from 1
    // to 2.
    setColours (box, { { juce::ComboBox::textColourId, other }, { juce::ComboBox::backgroundColourId, background } });
    EXPECT_EQ (box.changes, 2);
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), other);
    EXPECT_EQ (box.findColour (juce::ComboBox::backgroundColourId), background);

    // Kept where JUCE's own colour calls find them.
    box.removeColour (juce::ComboBox::textColourId);
    EXPECT_FALSE (box.isColourSpecified (juce::ComboBox::textColourId));
    // The count was 2; removeColour made it 3 and this makes it 4, since JUCE notifies when a
    // stored colour is removed or altered.
    box.setColour (juce::ComboBox::backgroundColourId, other);
    setColours (box, { { juce::ComboBox::backgroundColourId, other } });
    EXPECT_EQ (box.changes, 4) << "the setColour above changed it, this one nothing";
}

// While changes are deferred, a combo box and a slider keep each colour at
// once but are told only when the outermost scope closes, once each; a label
// is told at once; a control deleted meanwhile is skipped.
TEST (ComponentColours, DeferredChangesReachCombosAndSlidersOnceWhenTheOutermostScopeCloses)
{
    juce::ScopedJuceInitialiser_GUI gui;
    CountingCombo box;
    CountingSlider slider;
    CountingLabel label;
    auto gone = std::make_unique<CountingCombo>();
    const juce::Colour first (0xff102030), second (0xff405060), third (0xff708090);
    {
        DeferredColourChanges outer;
        {
            DeferredColourChanges inner;
            setColours (box, { { juce::ComboBox::textColourId, first } });
            // A second change to the same box inside the scopes: both merge into one notification,
            // and the later colour is the one kept.
            setColourOf (box, juce::ComboBox::textColourId, second);
            setColourOf (slider, juce::Slider::textBoxTextColourId, first);
            setColourOf (label, juce::Label::textColourId, first);
            setColourOf (*gone, juce::ComboBox::textColourId, first);
            // Closing twice must count once. If the second call, or the destructor after it, ended
            // another level, the outer scope would look closed and the box would be told too
            // early.
            inner.close();
            inner.close();
        }
        EXPECT_EQ (box.changes, 0) << "an outer scope is still open";
        EXPECT_EQ (slider.changes, 0);
        EXPECT_EQ (label.changes, 1) << "a label is told at once";
        EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), second) << "the colour is kept at once";
        EXPECT_NE (comboLabel (box)->findColour (juce::Label::textColourId), second) << "its text box not yet rebuilt";
        gone.reset();
        outer.close();
        EXPECT_EQ (box.changes, 1);
        EXPECT_EQ (slider.changes, 1);
        EXPECT_EQ (comboLabel (box)->findColour (juce::Label::textColourId), second);
    }
    // Closed: told at once again.
    setColourOf (box, juce::ComboBox::textColourId, third);
    EXPECT_EQ (box.changes, 2);
    EXPECT_EQ (comboLabel (box)->findColour (juce::Label::textColourId), third);
}
