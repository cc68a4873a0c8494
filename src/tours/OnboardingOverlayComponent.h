#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// One step of a guided tour: the card's title and body.
struct OnboardingTourStep
{
    juce::String title;
    juce::String body;
};

// The one visual element of every guided tour: a transparent layer over the
// whole editor that dims everything but one or two spotlights and shows a
// card with the step's texts, a counter, Back / Next (Done) / Skip tour and
// the "don't show again" box. Clicks inside a spotlight reach the control
// beneath; clicks on the dimmed rest are swallowed. It knows nothing of the
// tours' content: they give it steps, anchors and callbacks.
class OnboardingOverlayComponent : public juce::Component,
                                   private juce::Timer
{
public:
    OnboardingOverlayComponent();
    ~OnboardingOverlayComponent() override;

    void setVisible (bool shouldBeVisible) override;
    void visibilityChanged() override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Takes the tour (the caller's vector is left empty), goes to step 0,
    // unticks the box, reports step 0 and refreshes.
    void setSteps (std::vector<OnboardingTourStep>&& newSteps);
    // Spotlights from the anchors, card layout and repaint; the spotlight
    // does not follow moving controls by itself.
    void refreshSpotlight();

    const std::vector<OnboardingTourStep>& getSteps() const noexcept { return steps; }

    // The height a word-wrapped text needs at the width in the font (0 below
    // 4 px or for no text).
    static int measureWrappedTextHeight (const juce::Font& font, const juce::String& text, int width);

    // Set directly by the tours. Rectangles are in the overlay's coordinates;
    // an empty one means no spotlight.
    std::function<juce::Rectangle<int> (int)> anchorForStep;
    std::function<juce::Rectangle<int> (int)> secondaryAnchorForStep;
    std::function<void (bool completed, bool dontShowAgain)> onFinished;
    std::function<void (int)> onStepChanged;

private:
    std::vector<OnboardingTourStep> steps;

public:
    int currentStep = 0;
    bool cardAtBottom = true;
    bool cardCentred = false;
    int cardCentreOffsetY = 0;
    bool useCardArea = false;
    juce::Rectangle<int> cardArea;

    // Computed.
    juce::Rectangle<int> spotlight;
    juce::Rectangle<int> secondarySpotlight;
    juce::Rectangle<int> cardBounds;

    juce::Label titleLabel;
    juce::Label bodyLabel;
    juce::Label stepCounterLabel;
    juce::TextButton backButton { "Back" };
    juce::TextButton nextButton { "Next" };
    juce::TextButton skipButton { "Skip tour" };
    juce::ToggleButton dontShowAgainToggle { "Don't show this tour automatically on next launch" };

private:
    void timerCallback() override;
    void updateStepButtons();
    void wireButtons();
    void computeSpotlights (bool clearPrimary);
    int cardYFor (int width, int height, int cardWidth, int cardHeight, int margin) const;

    // The tallest title and body of the tour at one text width: a tour's
    // texts and fonts stay as they are until the next setSteps, so they are
    // measured once per width instead of on every refresh.
    int measuredTextWidth = -1, tallestTitle = 0, tallestBody = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnboardingOverlayComponent)
};
