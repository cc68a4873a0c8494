#include "autosampler/panel/WindowPlacement.h"

#include <gtest/gtest.h>

// The test's X server has one 1920 x 1080 screen and no window manager, so
// the whole screen is usable.
TEST (WindowPlacementOnDesktop, UsesTheAnchorsScreenBoundsAndKeepsTheSize)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    ASSERT_EQ (displays.size(), 1);
    ASSERT_EQ (displays[0].userArea, juce::Rectangle<int> (0, 0, 1920, 1080));

    // The anchor sits inside a panel, as a slot's button does.
    juce::Component panel, anchor, window;
    panel.addToDesktop (0);
    panel.setBounds (50, 100, 1800, 900);
    panel.addAndMakeVisible (anchor);
    window.setSize (400, 300);

    struct Case { juce::Rectangle<int> inPanel; juce::Rectangle<int> placed; };
    const Case cases[] = {
        { { 50, 100, 80, 30 }, { 192, 200, 400, 300 } },
        { { 1750, 100, 80, 30 }, { 1388, 200, 400, 300 } },
        { { 50, 870, 80, 30 }, { 192, 780, 400, 300 } },
    };
    for (const auto& c : cases)
    {
        anchor.setBounds (c.inPanel);
        placeWindowBesideComponent (&anchor, window);
        EXPECT_EQ (window.getBounds(), c.placed) << c.inPanel.toString();
    }

    placeWindowBesideComponent (nullptr, window);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (760, 390, 400, 300));
    panel.removeFromDesktop();
}
