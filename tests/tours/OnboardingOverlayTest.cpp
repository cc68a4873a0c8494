// The spotlight overlay on its own: card size and placement, the counter and
// buttons, what a click reaches, and painting.
#include "tours/OnboardingOverlayComponent.h"

#include <gtest/gtest.h>

namespace
{
// None of the steps carries an anchor, so a test that wants a spotlight supplies one through
// anchorForStep.
std::vector<OnboardingTourStep> threeSteps()
{
    return { { "One", "First body." }, { "Two", "Second body." }, { "Three", "Third body." } };
}

// A parent with the overlay over it, sized like an editor.
struct Stage
{
    explicit Stage (int width = 1000, int height = 700)
    {
        parent.setSize (width, height);
        parent.setVisible (true);
        parent.addChildComponent (overlay);
        overlay.setBounds (parent.getLocalBounds());
    }

    void show (std::vector<OnboardingTourStep> steps)
    {
        overlay.setSteps (std::move (steps));
        overlay.setVisible (true);
        overlay.refreshSpotlight();
    }

    juce::Component parent;
    // Declared after parent, so it is destroyed first and detaches itself from a parent that still
    // exists.
    OnboardingOverlayComponent overlay;
};
} // namespace

// The card is the overlay's width minus 48, held between 300 and 520 and then centred: at 1920 it
// starts at (1920 - 520) / 2 = 700. The minimum wins over the margin, which is why a 250 px
// overlay gives x = (250 - 300) / 2 = -25.
TEST (OnboardingOverlay, CardWidthFollowsTheOverlayWidth)
{
    const struct { int width, cardWidth, cardX; } cases[] = {
        { 700, 520, 90 },  // margin 24: 700 - 48 caps at 520
        { 340, 300, 20 },  // 340 - 48 = 292 is raised to 300
        { 250, 300, -25 }, // narrower than the card: centred, past both edges
        { 1920, 520, 700 },
    };
    for (const auto& c : cases)
    {
        Stage stage (c.width, 600);
        stage.show (threeSteps());
        EXPECT_EQ (stage.overlay.cardBounds.getWidth(), c.cardWidth) << c.width;
        EXPECT_EQ (stage.overlay.cardBounds.getX(), c.cardX) << c.width;
        EXPECT_EQ (stage.overlay.bodyLabel.getWidth(), c.cardWidth - 40) << c.width;
    }
}

TEST (OnboardingOverlay, CounterButtonsAndFinishing)
{
    Stage stage;
    auto& o = stage.overlay;
    std::vector<std::pair<bool, bool>> finished;
    std::vector<int> changes;
    // Both callbacks are set before setSteps(), because setSteps() already reports step 0 and the
    // recorded changes would otherwise start at 1.
    o.onFinished = [&] (bool completed, bool dontShow) { finished.emplace_back (completed, dontShow); };
    o.onStepChanged = [&] (int step) { changes.push_back (step); };

    auto steps = threeSteps();
    o.dontShowAgainToggle.setToggleState (true, juce::dontSendNotification);
    o.setSteps (std::move (steps));
    EXPECT_TRUE (steps.empty()) << "setSteps takes the caller's vector";
    EXPECT_FALSE (o.dontShowAgainToggle.getToggleState()) << "setSteps unticks the box";
    EXPECT_EQ (o.stepCounterLabel.getText(), "1 / 3");
    EXPECT_FALSE (o.backButton.isVisible());
    EXPECT_EQ (o.nextButton.getButtonText(), "Next");
    EXPECT_EQ (o.titleLabel.getText(), "One");

    o.nextButton.triggerClick();
    o.nextButton.triggerClick();
    // triggerClick() posts the click as a message, so the labels change only once the dispatch
    // loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (o.stepCounterLabel.getText(), "3 / 3");
    EXPECT_TRUE (o.backButton.isVisible());
    EXPECT_EQ (o.nextButton.getButtonText(), "Done");
    EXPECT_EQ (changes, (std::vector<int> { 0, 1, 2 }));

    o.nextButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_EQ (finished.size(), 1u);
    EXPECT_EQ (finished[0], std::make_pair (true, false));
    EXPECT_EQ (o.currentStep, 2) << "Done leaves the overlay on its last step";

    // Both clicks wait in the message queue and run in order, Back first, so Skip is reported from
    // step 1. The tick is set directly and is in place before either of them runs.
    o.backButton.triggerClick();
    o.dontShowAgainToggle.setToggleState (true, juce::dontSendNotification);
    o.skipButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_EQ (finished.size(), 2u);
    EXPECT_EQ (finished[1], std::make_pair (false, true));
    EXPECT_EQ (o.currentStep, 1);

    // No steps: the empty state, where only Skip tour reaches onFinished.
    o.setSteps ({});
    EXPECT_EQ (o.nextButton.getButtonText(), "OK");
    EXPECT_FALSE (o.dontShowAgainToggle.isVisible());
    o.nextButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (finished.size(), 2u);
}

TEST (OnboardingOverlay, CardPlacementRules)
{
    constexpr int W = 1000, H = 700;
    Stage stage (W, H);
    auto& o = stage.overlay;
    juce::Rectangle<int> anchor;
    o.anchorForStep = [&] (int) { return anchor; };
    stage.show (threeSteps());
    const int ch = o.cardBounds.getHeight();
    ASSERT_GT (ch, 150);

    // Sets all the placement fields on each call, so no case inherits a flag from the one before.
    // The card area is filled in even when unused, which shows that useCardArea alone switches it
    // on.
    const auto placed = [&] (bool bottom, bool centred, int offset, bool area, juce::Rectangle<int> lit)
    {
        o.cardAtBottom = bottom;
        o.cardCentred = centred;
        o.cardCentreOffsetY = offset;
        o.useCardArea = area;
        o.cardArea = { 0, 0, W, 406 };
        anchor = lit;
        o.refreshSpotlight();
        return o.cardBounds;
    };

    // At the bottom while the spotlight is elsewhere; above a spotlight it would cover.
    EXPECT_EQ (placed (true, false, 0, false, { 100, 600, 50, 50 }).getY(), H - ch - 24);
    // The anchor grows by 8 px into a spotlight from y 592, and its x range of 292 to 708 crosses
    // the card's 240 to 760, so the card moves to end 20 px above it. The case before spans x 92
    // to 158, clear of the card, and leaves it at the bottom.
    EXPECT_EQ (placed (true, false, 0, false, { 300, 600, 400, 60 }).getY(), 592 - ch - 20);
    // Centred, shifted, and held 16 px inside.
    EXPECT_EQ (placed (false, true, 0, false, {}).getY(), (H - ch) / 2);
    EXPECT_EQ (placed (false, true, -50, false, {}).getY(), (H - ch) / 2 - 50);
    EXPECT_EQ (placed (false, true, -2000, false, {}).getY(), 16);
    // A centred card over its spotlight moves above it, or below a high one.
    const auto middle = placed (false, true, -50, false, { 300, 330, 200, 40 });
    // The spotlight spans y 322 to 378, while the shifted card is centred on 300 and over 150 px
    // high, so the two would overlap.
    EXPECT_EQ (middle.getY(), o.spotlight.getY() - ch - 20);
    // The anchor's height is built from ch so that the spotlight ends 18 px below the centred
    // card's top edge. With only 32 px free above the spotlight, the card has to go below.
    const auto high = placed (false, true, 0, false, { 300, 40, 200, (H - ch) / 2 - 30 });
    EXPECT_EQ (high.getY(), o.spotlight.getBottom() + 20);
    EXPECT_FALSE (high.intersects (o.spotlight));
    // The card area wins over the other flags.
    EXPECT_EQ (placed (true, true, 0, true, {}).getY(), 406 / 2 - ch / 2);
    // Following the spotlight: below it, above a low one, at 16 with none.
    EXPECT_EQ (placed (false, false, 0, false, { 100, 50, 200, 40 }).getY(), 50 + 40 + 8 + 26);
    const auto low = placed (false, false, 0, false, { 100, 620, 200, 40 });
    EXPECT_EQ (low.getY(), 612 - ch - 26);
    EXPECT_FALSE (low.intersects (o.spotlight));
    EXPECT_EQ (placed (false, false, 0, false, {}).getY(), 16);
    // A spotlight covering most of the height: no free place, the card stays where the rules put it.
    const auto tall = placed (false, false, 0, false, { 100, 30, 800, 640 });
    // The spotlight covers y 22 to 678 of 700, so 22 px remain at either end and the card falls
    // back to y = 16, overlapping the spotlight.
    EXPECT_EQ (tall.getY(), 16);
}

// The card's height takes all the steps into account, so the short first step already gets the
// height the long body asks for, limited here to 400 - 32 = 368.
TEST (OnboardingOverlay, CardKeepsOneSizeAndFitsTheOverlay)
{
    Stage stage (800, 400);
    auto& o = stage.overlay;
    juce::String longBody;
    for (int i = 0; i < 200; ++i)
        longBody << "A long body that wraps over many lines. ";
    stage.show ({ { "Short", "Short." }, { "Long", longBody } });
    const auto first = o.cardBounds;
    EXPECT_EQ (first.getHeight(), 400 - 32) << "the card is at most the overlay's height minus 32";
    o.nextButton.triggerClick();
    EXPECT_EQ (o.cardBounds, first) << "the card keeps its size from step to step";
    EXPECT_LE (o.nextButton.getBottom(), o.cardBounds.getBottom());
    EXPECT_LT (o.nextButton.getHeight(), 34) << "a limited card shortens the lowest elements first";

    EXPECT_EQ (OnboardingOverlayComponent::measureWrappedTextHeight (juce::Font (15.0f), "text", 3), 0);
    EXPECT_EQ (OnboardingOverlayComponent::measureWrappedTextHeight (juce::Font (15.0f), {}, 300), 0);
    EXPECT_GT (OnboardingOverlayComponent::measureWrappedTextHeight (juce::Font (15.0f), longBody, 300), 560);
}

TEST (OnboardingOverlay, ClicksReachOnlyTheSpotlightAndTheCard)
{
    Stage stage (1000, 700);
    juce::TextButton lit ("lit"), dimmed ("dimmed");
    lit.setBounds (100, 100, 120, 40);
    dimmed.setBounds (400, 100, 120, 40);
    stage.parent.addAndMakeVisible (lit);
    stage.parent.addAndMakeVisible (dimmed);
    auto& o = stage.overlay;
    // The buttons were added after the overlay and would lie in front of it, so it is raised
    // again; false leaves the keyboard focus alone.
    o.toFront (false);
    juce::Rectangle<int> anchor = lit.getBounds();
    o.anchorForStep = [&] (int) { return anchor; };
    stage.show (threeSteps());

    // What a click at a point reaches, as the mouse routing finds it.
    const auto reached = [&] (juce::Point<int> p) { return stage.parent.getComponentAt (p); };
    EXPECT_EQ (reached (lit.getBounds().getCentre()), &lit);
    // The spotlight starts at (92, 92) and the button at (100, 100), so this point is in the
    // opening but beside the button, and the parent itself is hit.
    EXPECT_EQ (reached ({ 95, 95 }), &stage.parent)
        << "inside the spotlight's 8 px margin the click reaches what lies beneath";
    EXPECT_EQ (reached (dimmed.getBounds().getCentre()), &o) << "a click on the dimmed area is swallowed";
    EXPECT_EQ (reached (o.nextButton.getBounds().getCentre()), &o.nextButton);

    // An empty anchor: no spotlight, every click outside the card swallowed.
    anchor = {};
    o.refreshSpotlight();
    EXPECT_TRUE (o.spotlight.isEmpty());
    EXPECT_EQ (reached (lit.getBounds().getCentre()), &o);

    // A secondary spotlight also lets clicks through, an empty one does not exist.
    o.secondaryAnchorForStep = [&] (int) { return dimmed.getBounds(); };
    // The main spotlight is still empty here, so the second one opens the overlay on its own.
    o.refreshSpotlight();
    EXPECT_EQ (reached (dimmed.getBounds().getCentre()), &dimmed);
    o.secondaryAnchorForStep = [] (int) { return juce::Rectangle<int>(); };
    o.refreshSpotlight();
    EXPECT_TRUE (o.secondarySpotlight.isEmpty());
    EXPECT_EQ (reached (dimmed.getBounds().getCentre()), &o);
}

TEST (OnboardingOverlay, PaintsDimmingRingsAndTheCard)
{
    Stage stage (600, 400);
    auto& o = stage.overlay;
    // With the default bottom placement off, the card follows the spotlight, which the checks of
    // its y position below rely on.
    o.cardAtBottom = false;
    juce::Rectangle<int> anchor { 40, 40, 100, 40 };
    o.anchorForStep = [&] (int) { return anchor; };
    stage.show (threeSteps());

    const auto snapshot = [&]
    {
        // The image starts fully transparent, so alpha 0 after painting shows that nothing was
        // drawn at that pixel.
        juce::Image image (juce::Image::ARGB, 600, 400, true);
        juce::Graphics g (image);
        o.paintEntireComponent (g, false);
        return image;
    };
    auto image = snapshot();
    EXPECT_EQ (image.getPixelAt (80, 60).getAlpha(), 0) << "the spotlight is left unpainted";
    EXPECT_EQ (image.getPixelAt (300, 30).getARGB(), 0x99000000u) << "outside the spotlight the window is dimmed";
    EXPECT_GT (image.getPixelAt (31, 60).getAlpha(), 0x20) << "a ring around the spotlight";
    const auto inCard = o.cardBounds.getCentre().translated (o.cardBounds.getWidth() / 2 - 8, 0);
    EXPECT_EQ (image.getPixelAt (inCard.x, inCard.y).getARGB(), 0xFF1E1E22u);
    // The spotlight begins at 40 - 8 = 32 and is 40 + 16 = 56 high; with the 26 px gap the card
    // starts at 114.
    EXPECT_EQ (o.cardBounds.getY(), 40 - 8 + 56 + 26) << "the card follows below the spotlight";

    // Partly outside: cut out and ringed only where it lies inside.
    anchor = { -60, -60, 100, 100 };
    o.refreshSpotlight();
    image = snapshot();
    // The spotlight runs from -68 to 48 in both directions, so (10, 10) lies in the part inside
    // the window and (60, 60) lies beyond its edge.
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (60, 60).getARGB(), 0x99000000u);

    // No spotlight: everything dimmed, no ring, the card at y = 16.
    anchor = {};
    o.refreshSpotlight();
    image = snapshot();
    EXPECT_EQ (image.getPixelAt (35, 60).getARGB(), 0x99000000u) << "the former spotlight is dimmed";
    EXPECT_EQ (image.getPixelAt (31, 60).getARGB(), 0x99000000u) << "no ring";
    EXPECT_EQ (o.cardBounds.getY(), 16);
}

TEST (OnboardingOverlay, HidingDropsTheCardAreaAndTheTimerFollowsResizes)
{
    Stage stage (900, 600);
    auto& o = stage.overlay;
    stage.show (threeSteps());
    o.useCardArea = true;
    o.cardArea = { 0, 0, 900, 300 };
    o.setVisible (false);
    // Hiding drops the area so that the next showing goes back to the ordinary placement rules, as
    // the last check of this test confirms.
    EXPECT_FALSE (o.useCardArea);
    EXPECT_TRUE (o.cardArea.isEmpty());
    EXPECT_TRUE (o.cardAtBottom) << "the other placement fields survive hiding";

    o.setVisible (true);
    stage.parent.setSize (1200, 800);
    // No message has been dispatched since the resize, so the overlay still has its old width. Its
    // timer needs the loop below, and 450 ms leaves room for two periods of 200 ms.
    EXPECT_EQ (o.getWidth(), 900);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (450);
    EXPECT_EQ (o.getBounds(), juce::Rectangle<int> (0, 0, 1200, 800)) << "the overlay follows its parent within 200 ms";
    EXPECT_EQ (o.cardBounds.getY(), 800 - o.cardBounds.getHeight() - 24);
}
