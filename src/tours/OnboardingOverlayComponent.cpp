// The guided tours' spotlight overlay: dimming, spotlights, the card and its
// placement, and the step buttons.
#include "tours/OnboardingOverlayComponent.h"

#include "looks/HeaderLookAndFeels.h"

namespace
{
// ARGB: an alpha of 0x99 is 153 of 255, so the dimming is 60 percent black.
constexpr juce::uint32 dimColour = 0x99000000;
constexpr juce::uint32 cardFill = 0xFF1E1E22;
constexpr juce::uint32 cardBorder = 0xFF3D3D48;
constexpr juce::uint32 titleText = 0xFFF0F0F2;
constexpr juce::uint32 bodyText = 0xFFC8C8D0;
constexpr juce::uint32 counterText = 0xFF8E8E98;
constexpr juce::uint32 buttonFill = 0xFF2A2A2E;
constexpr juce::uint32 primaryFill = 0xFF4A9AEA;

// A step's anchor grown by 8 px, or nothing when the anchor is empty.
juce::Rectangle<int> spotlightAround (juce::Rectangle<int> anchor)
{
    if (anchor.getWidth() <= 0 || anchor.getHeight() <= 0)
        return {};
    // A 100 x 20 anchor at (50, 50) gives a 116 x 36 spotlight at (42, 42).
    return anchor.expanded (8);
}
} // namespace

OnboardingOverlayComponent::OnboardingOverlayComponent()
{
    auto& wrapLook = getOnboardingWrapLabelLookAndFeel();

    titleLabel.setFont (juce::Font (17.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (titleText));
    titleLabel.setJustificationType (juce::Justification::topLeft);
    titleLabel.setLookAndFeel (&wrapLook);
    addAndMakeVisible (titleLabel);

    bodyLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    bodyLabel.setColour (juce::Label::textColourId, juce::Colour (bodyText));
    bodyLabel.setJustificationType (juce::Justification::topLeft);
    bodyLabel.setLookAndFeel (&wrapLook);
    addAndMakeVisible (bodyLabel);

    stepCounterLabel.setFont (juce::Font (14.0f, juce::Font::plain));
    stepCounterLabel.setColour (juce::Label::textColourId, juce::Colour (counterText));
    stepCounterLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (stepCounterLabel);

    for (auto* b : { &backButton, &nextButton, &skipButton })
    {
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (buttonFill));
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (primaryFill));
        b->setColour (juce::TextButton::textColourOffId, juce::Colour (titleText));
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        addAndMakeVisible (*b);
    }
    // Must follow the loop, which gives all three buttons the plain colours.
    nextButton.setColour (juce::TextButton::buttonColourId, juce::Colour (primaryFill));
    nextButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    dontShowAgainToggle.setColour (juce::ToggleButton::textColourId, juce::Colour (bodyText));
    dontShowAgainToggle.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (dontShowAgainToggle);

    setInterceptsMouseClicks (true, true);
    setAlwaysOnTop (true);
    wireButtons();
}

OnboardingOverlayComponent::~OnboardingOverlayComponent()
{
    stopTimer();
    // The labels only point to the shared look-and-feel set in the constructor, so they let go of
    // it before they are destroyed.
    titleLabel.setLookAndFeel (nullptr);
    bodyLabel.setLookAndFeel (nullptr);
}

void OnboardingOverlayComponent::setSteps (std::vector<OnboardingTourStep>&& newSteps)
{
    steps = std::move (newSteps);
    newSteps.clear();
    // Forces the new texts to be measured; at an unchanged width the heights of the last tour
    // would otherwise be reused.
    measuredTextWidth = -1;
    currentStep = 0;
    dontShowAgainToggle.setToggleState (false, juce::dontSendNotification);
    updateStepButtons();
    // Called before the refresh, so the anchors are read after the tour has been told of step 0.
    if (onStepChanged && ! steps.empty())
        onStepChanged (0);
    refreshSpotlight();
}

// The secondary spotlight is worked out afresh each time, while the primary survives an empty
// anchor when clearPrimary is false. resized() uses that form, so a control that has no bounds for
// a moment does not lose its light during a plain resize.
void OnboardingOverlayComponent::computeSpotlights (bool clearPrimary)
{
    if (clearPrimary)
        spotlight = {};
    secondarySpotlight = {};
    const bool valid = ! steps.empty() && currentStep >= 0 && currentStep < (int) steps.size();
    if (anchorForStep && valid)
        if (auto r = spotlightAround (anchorForStep (currentStep)); ! r.isEmpty())
            spotlight = r;
    if (secondaryAnchorForStep && valid)
        secondarySpotlight = spotlightAround (secondaryAnchorForStep (currentStep));
}

void OnboardingOverlayComponent::refreshSpotlight()
{
    spotlight = {};
    secondarySpotlight = {};
    // Called directly, because setting the same bounds again would not trigger a layout.
    resized();
    repaint();
}

int OnboardingOverlayComponent::measureWrappedTextHeight (const juce::Font& font, const juce::String& text, int width)
{
    if (width < 4 || text.isEmpty())
        return 0;
    juce::AttributedString attributed;
    attributed.append (text, font);
    attributed.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout (attributed, (float) width);
    // The 2 px leave room for a height that was rounded down: 36.4 gives 38.
    return juce::jmax (0, juce::roundToInt (layout.getHeight()) + 2);
}

// Picks the card's top edge in order: the middle of the card area if that is large enough, else
// centred, at the bottom or following the spotlight, and last a search for a place clear of both
// spotlights. The card area wins outright, without that search.
int OnboardingOverlayComponent::cardYFor (int W, int H, int cw, int ch, int m) const
{
    juce::ignoreUnused (cw, m);
    // Keeps 16 px free above and below: for H 800 and ch 300 the top stays within 16 to 484.
    const auto limit = [&] (int v) { return v < 16 ? 16 : juce::jmin (v, H - ch - 16); };

    if (useCardArea && cardArea.getWidth() >= 160 && cardArea.getHeight() >= ch + 16)
        return limit (cardArea.getY() + cardArea.getHeight() / 2 - ch / 2);
    int y = 16;
    if (cardCentred)
    {
        y = limit ((H - ch) / 2 + cardCentreOffsetY);
    }
    else if (cardAtBottom)
    {
        y = H - ch < 41 ? 16 : H - ch - 24;
    }
    else
    {
        if (spotlight.isEmpty())
            return 16;
        int v = 16;
        // The card goes 26 px below the spotlight if it then ends at least 16 px above the edge,
        // else 26 px above it, else to the top. With H 800, ch 300 and a spotlight from 400 to
        // 450, 450 + 300 + 26 = 776 fits within 784 and v is 476.
        if (spotlight.getBottom() + ch + 26 <= H - 16)
            v = spotlight.getBottom() + 26;
        else if (spotlight.getY() - ch >= 42)
            v = spotlight.getY() - ch - 26;
        y = limit (v);
    }
    if (spotlight.isEmpty())
        return y;

    // A card kept at the bottom or in the centre moves off its spotlight too,
    // as a following one does: the user must see what the step points at.

    // A second spotlight is kept clear as well.
    const auto overlaps = [&] (int top)
    {
        const juce::Rectangle<int> card (W / 2 - cw / 2, top, cw, ch);
        return card.intersects (spotlight) || card.intersects (secondarySpotlight);
    };
    if (overlaps (y))
    {
        // Tried in order: above and below the primary spotlight, above and below the secondary,
        // then the top. The first that touches neither wins; if there is none, the original y
        // stays.
        std::vector<int> candidates;
        for (const auto& lit : { spotlight, secondarySpotlight })
        {
            if (lit.isEmpty())
                continue;
            if (lit.getY() - ch - 20 >= 16)
                candidates.push_back (juce::jmin (lit.getY() - ch - 20, H - ch - 16));
            if (lit.getBottom() + ch + 20 <= H - 16)
                candidates.push_back (limit (lit.getBottom() + 20));
        }
        candidates.push_back (juce::jmin (16, H - ch - 16));
        for (int candidate : candidates)
            if (! overlaps (candidate))
                return candidate;
    }
    return y;
}

void OnboardingOverlayComponent::resized()
{
    // Comes first because cardYFor places the card by the spotlights.
    computeSpotlights (false);

    const int W = getWidth(), H = getHeight();
    const int m = juce::jmin (W / 12, 24);
    // At most 520 and at least 300 wide: W 400 gives m 24, cw 352 and tw 312.
    const int cw = juce::jmax (juce::jmin (W - 2 * m, 520), 300);
    const int tw = cw - 40;

    int T = 0, B = 0;
    if (steps.empty())
    {
        T = measureWrappedTextHeight (titleLabel.getFont(), titleLabel.getText(), tw);
        B = measureWrappedTextHeight (bodyLabel.getFont(), bodyLabel.getText(), tw);
    }
    else if (measuredTextWidth == tw)
    {
        T = tallestTitle;
        B = tallestBody;
    }
    else
    {
        // The tallest title and the tallest body of the whole tour set the height, so the card
        // does not change size from step to step.
        for (const auto& step : steps)
        {
            T = juce::jmax (T, measureWrappedTextHeight (titleLabel.getFont(), step.title, tw));
            B = juce::jmax (B, measureWrappedTextHeight (bodyLabel.getFont(), step.body, tw));
        }
        measuredTextWidth = tw;
        tallestTitle = T;
        tallestBody = B;
    }
    T = juce::jlimit (18, 160, T);
    B = juce::jlimit (36, 560, B);

    const bool toggleShown = dontShowAgainToggle.isVisible();
    // The 116 px hold 44 above the title, gaps of 6 and 10, 34 for the buttons, 18 below and 4
    // spare; the box adds 30 + 12. T 22 and B 76 with the box give 256, cut to H - 32 in a low
    // window.
    const int ch = juce::jmin (juce::jmax (H, 180) - 32, T + B + 116 + (toggleShown ? 42 : 0));

    int x = W / 2 - cw / 2;
    if (useCardArea && cardArea.getWidth() >= 160 && cardArea.getHeight() >= ch + 16)
    {
        x = cardArea.getX() + cardArea.getWidth() / 2 - cw / 2;
        x = x < m ? m : juce::jmin (x, W - cw - m);
    }
    cardBounds = { x, cardYFor (W, H, cw, ch, m), cw, ch };

    const auto& card = cardBounds;
    const int x0 = card.getX() + 20;
    int r = ch - 62;
    // Hands out the height left for rows and gaps, never less than zero, so a card cut short takes
    // the loss from its last rows.
    const auto take = [&r] (int wanted)
    {
        const int got = juce::jmax (0, juce::jmin (wanted, r));
        r -= got;
        return got;
    };

    stepCounterLabel.setBounds (x0, card.getY() + 18, tw, 20);
    int y = card.getY() + 44;
    const int t = take (T);
    titleLabel.setBounds (x0, y, tw, t);
    y += t;
    y += take (6);
    const int b = take (B);
    bodyLabel.setBounds (x0, y, tw, b);
    y += b;
    y += take (10);
    if (toggleShown)
    {
        const int h = take (30);
        dontShowAgainToggle.setBounds (x0, y, tw, h);
        y += h;
        y += take (12);
    }
    else
    {
        dontShowAgainToggle.setBounds (0, 0, 0, 0);
    }
    const int h = take (34);
    skipButton.setBounds (x0, y, 124, h);
    nextButton.setBounds (card.getRight() - 120, y, 100, h);
    // Back narrows with the card: 100 px from a width of 384 up, 16 px at 300. Between those
    // widths its left edge stays 10 px right of Skip tour.
    const int bw = juce::jmin (cw, 384) - 284;
    backButton.setBounds (card.getRight() - 130 - bw, y, bw, h);
}

void OnboardingOverlayComponent::paint (juce::Graphics& g)
{
    const auto local = getLocalBounds();
    if (! spotlight.isEmpty() || ! secondarySpotlight.isEmpty())
    {
        // Filling only what is left after the spotlights are cut out keeps the controls there at
        // full brightness. Each one is clipped to the overlay first, so its outline follows the
        // visible part.
        juce::RectangleList<int> dimmed (local);
        juce::Array<juce::Rectangle<int>> cutOut;
        for (auto lit : { spotlight, secondarySpotlight })
            if (! lit.isEmpty())
            {
                const auto clipped = lit.getIntersection (local);
                dimmed.subtract (clipped);
                if (! clipped.isEmpty())
                    cutOut.add (clipped);
            }
        g.setColour (juce::Colour (dimColour));
        g.fillRectList (dimmed);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x73));
        for (const auto& lit : cutOut)
            g.drawRoundedRectangle (lit.toFloat().expanded (1.0f), 10.0f, 2.0f);
    }
    else
    {
        g.fillAll (juce::Colour (dimColour));
    }

    // Drawn after the dimming, so the card covers any spotlight it overlaps.
    if (! cardBounds.isEmpty())
    {
        g.setColour (juce::Colour (cardFill));
        g.fillRoundedRectangle (cardBounds.toFloat(), 12.0f);
        g.setColour (juce::Colour (cardBorder));
        g.drawRoundedRectangle (cardBounds.toFloat().reduced (0.5f), 12.0f, 1.0f);
    }
}

bool OnboardingOverlayComponent::hitTest (int x, int y)
{
    // Tested first, so a card lying over a spotlight still gets its own clicks. Returning false
    // makes JUCE look for the component beneath.
    if (cardBounds.contains (x, y))
        return true;
    if (! spotlight.isEmpty() && spotlight.contains (x, y))
        return false;
    if (! secondarySpotlight.isEmpty() && secondarySpotlight.contains (x, y))
        return false;
    return true;
}

void OnboardingOverlayComponent::updateStepButtons()
{
    if (currentStep >= 0 && currentStep < (int) steps.size())
    {
        const auto& step = steps[(size_t) currentStep];
        // The box's visibility adds 42 px to the card in resized(), so callers refresh after this
        // method.
        dontShowAgainToggle.setVisible (true);
        titleLabel.setText (step.title, juce::dontSendNotification);
        bodyLabel.setText (step.body, juce::dontSendNotification);
        stepCounterLabel.setText (juce::String (currentStep + 1) + " / " + juce::String ((int) steps.size()),
                                  juce::dontSendNotification);
        backButton.setVisible (currentStep > 0);
        nextButton.setButtonText (currentStep + 1 < (int) steps.size() ? "Next" : "Done");
    }
    else
    {
        for (auto* label : { &titleLabel, &bodyLabel, &stepCounterLabel })
            label->setText ({}, juce::dontSendNotification);
        backButton.setVisible (false);
        nextButton.setButtonText ("OK");
        dontShowAgainToggle.setVisible (false);
    }
}

void OnboardingOverlayComponent::wireButtons()
{
    backButton.onClick = [this]
    {
        if (currentStep < 1 || steps.empty())
            return;
        currentStep = juce::jmin (currentStep - 1, (int) steps.size() - 1);
        // Back and Next keep the same order: texts, then the tour's callback, then the refresh, so
        // that the layout uses both the new step and what the callback changed.
        updateStepButtons();
        if (onStepChanged)
            onStepChanged (currentStep);
        refreshSpotlight();
    };
    nextButton.onClick = [this]
    {
        if (steps.empty())
            return;
        if (currentStep + 1 < (int) steps.size())
        {
            ++currentStep;
            updateStepButtons();
            if (onStepChanged)
                onStepChanged (currentStep);
            refreshSpotlight();
        }
        else if (currentStep + 1 == (int) steps.size() && onFinished)
        {
            // Done passes true and Skip tour false; both hand on the state of the box.
            onFinished (true, dontShowAgainToggle.getToggleState());
        }
    };
    skipButton.onClick = [this]
    {
        if (onFinished)
            onFinished (false, dontShowAgainToggle.getToggleState());
    };
}

void OnboardingOverlayComponent::setVisible (bool shouldBeVisible)
{
    if (! shouldBeVisible)
    {
        // Hiding drops the card area, so the next tour does not inherit it.
        useCardArea = false;
        cardArea = {};
        refreshSpotlight();
    }
    juce::Component::setVisible (shouldBeVisible);
}

void OnboardingOverlayComponent::visibilityChanged()
{
    // The timer runs only while the overlay is shown, five times a second.
    if (isVisible())
        startTimer (200);
    else
        stopTimer();
}

void OnboardingOverlayComponent::timerCallback()
{
    auto* parent = getParentComponent();
    if (! isVisible() || parent == nullptr)
        return;
    // The overlay follows its parent's size by polling. setBounds alone could keep an old primary
    // spotlight, hence the full refresh.
    if (getPosition() != juce::Point<int>() || getWidth() != parent->getWidth() || getHeight() != parent->getHeight())
    {
        setBounds (0, 0, parent->getWidth(), parent->getHeight());
        refreshSpotlight();
    }
}
