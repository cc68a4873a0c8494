// The file naming, release tail and loop detection controls: exactly one tail
// mode is on whatever is clicked, True zero dims and locks the fade; an
// algorithm button selects quietly and refreshes once, the hidden selector's
// own change refreshes the same way; the name field starts empty and keeps
// its text on Return, and its text and hint sit on the field's middle line.
#include "autosampler/panel/NamingTailLoopControls.h"
#include "autosampler/panel/gui/PanelRowTestSupport.h"

#include <gtest/gtest.h>

using namespace panel_row_test;

namespace
{
struct NamingTailLoopControlsRig
{
    NamingTailLoopControlsRig()
    {
        controls.updateCaptureSummary = log.hook ("summary");
        controls.updateLoopAlgorithmButtons = log.hook ("buttons");
        controls.updateSustainAndTailControls = log.hook ("tail");
        controls.focusPanel = log.hook ("focus");
        controls.configure();
    }

    CapturePlanControls plan;
    CaptureOptionControls options;
    juce::Label loopModeLabel;
    NamingTailLoopControls controls { plan, options, loopModeLabel };
    HookLog log;
};
} // namespace

TEST (NamingTailLoopControls, ExactlyOneTailModeIsOnAndTrueZeroLocksTheFade)
{
    NamingTailLoopControlsRig rig;
    auto& o = rig.options;
    EXPECT_TRUE (o.shortTailButton.getToggleState());
    EXPECT_FALSE (o.trueZeroButton.getToggleState());

    struct Step
    {
        juce::TextButton* clicked;
        bool shortTail;
    };
    const Step steps[] = { { &o.shortTailButton, true }, { &o.trueZeroButton, false }, { &o.trueZeroButton, false },
                           { &o.shortTailButton, true } };
    for (const auto& step : steps)
    {
        step.clicked->triggerClick();
        pump();
        const auto context = step.clicked->getButtonText();
        EXPECT_EQ (o.shortTailButton.getToggleState(), step.shortTail) << context;
        EXPECT_EQ (o.trueZeroButton.getToggleState(), ! step.shortTail) << context;
        EXPECT_EQ (fill (o.shortTailButton), step.shortTail ? segmentOn : segmentOff) << context;
        EXPECT_EQ (fill (o.trueZeroButton), step.shortTail ? segmentOff : segmentOn) << context;
        EXPECT_EQ (o.releaseFadeSlider.isEnabled(), step.shortTail) << context;
        EXPECT_NEAR (o.releaseFadeSlider.getAlpha(), step.shortTail ? 1.0f : 0.55f, 0.01f) << context;
        EXPECT_NEAR (o.fadeCaption.getAlpha(), step.shortTail ? 1.0f : 0.55f, 0.01f) << context;
        EXPECT_TRUE (o.releaseFadeSlider.isVisible());
        EXPECT_EQ (rig.log.take(), "tail, summary") << context;
    }
    EXPECT_EQ (o.shortTailButton.getConnectedEdgeFlags(), juce::Button::ConnectedOnRight);
    EXPECT_EQ (o.trueZeroButton.getConnectedEdgeFlags(), juce::Button::ConnectedOnLeft);
}

TEST (NamingTailLoopControls, AnAlgorithmButtonSelectsQuietlyAndRefreshesOnce)
{
    NamingTailLoopControlsRig rig;
    auto& o = rig.options;
    EXPECT_EQ (o.loopAlgorithmChoiceId(), 3);
    struct Case
    {
        juce::TextButton* button;
        int id;
        const char* text;
    };
    const Case cases[] = { { &o.xrayButton, 2, "X-ray" }, { &o.fluxButton, 1, "Flux" }, { &o.helixButton, 3, "Helix" },
                           { &o.helixButton, 3, "Helix" } };
    for (const auto& c : cases)
    {
        c.button->triggerClick();
        pump();
        EXPECT_EQ (o.loopAlgorithmChoiceId(), c.id);
        EXPECT_EQ (o.loopAlgorithmBox.getText(), c.text);
        // The selector's own change would have refreshed a second time.
        EXPECT_EQ (rig.log.take(), "buttons, summary") << c.text;
        EXPECT_FALSE (c.button->getClickingTogglesState());
    }
    // The selector's own change refreshes the same way.
    o.loopAlgorithmBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (rig.log.take(), "buttons, summary");
    EXPECT_EQ (o.fluxButton.getConnectedEdgeFlags(), juce::Button::ConnectedOnRight);
    EXPECT_EQ (o.xrayButton.getConnectedEdgeFlags(), juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    EXPECT_EQ (o.helixButton.getConnectedEdgeFlags(), juce::Button::ConnectedOnLeft);
}

TEST (NamingTailLoopControls, TheNameStartsEmptyAndReturnKeepsWhatWasTyped)
{
    NamingTailLoopControlsRig rig;
    auto& p = rig.plan;
    EXPECT_EQ (p.baseNameField.getText(), "");
    EXPECT_EQ (p.baseNameField.getTextToShowWhenEmpty(), "Name your sample");
    EXPECT_EQ (p.separatorBox.getText(), "Space");
    EXPECT_EQ (p.suffixBox.getText(), "Note (C3)");
    EXPECT_EQ (p.separatorBox.getNumItems(), 3);
    EXPECT_EQ (p.suffixBox.getItemText (1), "MIDI (60)");

    p.baseNameField.setText ("Warm Pad", true);
    pump();
    EXPECT_EQ (rig.log.take(), "summary");
    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        EXPECT_TRUE (p.baseNameField.keyPressed (juce::KeyPress (key)));
        pump();
        EXPECT_EQ (p.baseNameField.getText(), "Warm Pad");
        EXPECT_EQ (rig.log.take(), "focus");
    }
    p.separatorBox.setSelectedId (2, juce::sendNotificationSync);
    p.suffixBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (rig.log.take(), "summary, summary");
}

namespace
{
// The rows of a field's drawing that hold ink of `colour` (its text), top
// and bottom; { -1, -1 } when none.
std::pair<int, int> inkRows (juce::Component& field, juce::Colour colour)
{
    const auto image = field.createComponentSnapshot (field.getLocalBounds(), true, 1.0f);
    int top = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 8; x < image.getWidth() - 8; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (std::abs (c.getRed() - colour.getRed()) + std::abs (c.getGreen() - colour.getGreen())
                    + std::abs (c.getBlue() - colour.getBlue())
                < 60)
            {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    return { top, bottom };
}
} // namespace

// The name field is as high as the selectors beside it, which centre their
// text: the typed name and its hint sit on the middle line, not at the top.
// Both begin with a capital N, so their ink starts on one row.
TEST (NamingTailLoopControls, TheNameAndItsHintSitOnTheFieldsMiddleLine)
{
    for (const int height : { 32, 28, 40 })
    {
        NamingTailLoopControlsRig rig;
        auto& field = rig.plan.baseNameField;
        field.setSize (220, height);
        pump();
        const auto hint = inkRows (field, juce::Colour (0xff9a9aa0u));
        field.setText ("Name", false);
        pump();
        const auto typed = inkRows (field, juce::Colour (0xff1a1a18u));
        ASSERT_GE (hint.first, 0) << height;
        ASSERT_GE (typed.first, 0) << height;
        EXPECT_NEAR (hint.first, typed.first, 1) << "field " << height << " high";
        // "Name" has no descender: its ink is the middle line's capitals.
        EXPECT_NEAR (typed.first + typed.second, height, 3) << "field " << height << " high";
    }
}
