// The editor's tooltip window lives only while the pointer is over the
// editor's window: it polls the pointer on a timer for as long as it exists.
#include "editor/WindowPointerWatch.h"
#include "EditorTestDriving.h"

#include <gtest/gtest.h>

namespace
{
struct Content : juce::Component
{
    Content()
    {
        left.setTooltip ("left");
        right.setTooltip ("right");
        addAndMakeVisible (left);
        addAndMakeVisible (right);
        setSize (400, 300);
    }
    void resized() override
    {
        auto area = getLocalBounds();
        left.setBounds (area.removeFromLeft (200));
        right.setBounds (area);
    }
    juce::TextButton left { "Left" }, right { "Right" };
};

// The pointer moved to a point of the window, as the window receives it.
void movePointer (juce::Component& window, juce::Point<int> at)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), juce::ModifierKeys(), 0.0f,
                            0.0f, juce::Time::currentTimeMillis());
    editor_test::pump (30);
}
} // namespace

// The component is made first and put in a window later, as the editor is;
// moving between its controls keeps the tooltip window, leaving the window
// ends it and coming back makes it again.
TEST (HoverTooltips, TooltipWindowOnlyWhileThePointerIsOverTheWindow)
{
    auto content = std::make_unique<Content>();
    auto* raw = content.get();
    HoverTooltips tooltips (*raw, 500);
    int clicks = 0;
    tooltips.onMouseDownInWindow = [&] (const juce::MouseEvent&) { ++clicks; };
    EXPECT_EQ (tooltips.tooltipWindow(), nullptr);

    juce::DocumentWindow window ("hover", juce::Colours::black, 0);
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (raw, true);
    window.setTopLeftPosition (40, 40);
    window.setVisible (true);
    editor_test::pump (100);

    movePointer (window, window.getLocalPoint (&raw->left, juce::Point<int> (20, 10)));
    auto* first = tooltips.tooltipWindow();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getParentComponent(), raw) << "tips belong to the component, inside its window";

    movePointer (window, window.getLocalPoint (&raw->right, juce::Point<int> (20, 10)));
    EXPECT_EQ (tooltips.tooltipWindow(), first) << "a move between controls is no leave";

    movePointer (window, { -40, -40 });
    EXPECT_EQ (tooltips.tooltipWindow(), nullptr);

    movePointer (window, window.getLocalPoint (&raw->left, juce::Point<int> (30, 10)));
    EXPECT_NE (tooltips.tooltipWindow(), nullptr);

    // Clicks anywhere in the window reach the owner.
    auto* peer = window.getPeer();
    const auto at = window.getLocalPoint (&raw->right, juce::Point<int> (5, 5)).toFloat();
    const auto now = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(), 0.0f, 0.0f, now + 10);
    EXPECT_EQ (clicks, 1);

    movePointer (window, { -40, -40 });
    window.clearContentComponent();
}
