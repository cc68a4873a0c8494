/*
 * Feeds a table of anchors, window sizes and display layouts to windowPositionBesideAnchor and
 * compares the top-left corner it returns. The layouts are declared first and the cases refer to
 * them, so a single loop at the end covers the side, the clamping and the choice of display.
 */
#include "autosampler/panel/WindowPlacement.h"

#include <gtest/gtest.h>

TEST (WindowPlacement, BesideTheAnchorWithinItsDisplay)
{
    using R = juce::Rectangle<int>;
    // A main display with a menu bar, a second one to its right, and a main
    // display with a dock on the left.
    const std::vector<PlacementDisplay> two { { R (0, 0, 1920, 1080), R (0, 25, 1920, 1055) },
                                              { R (1920, 0, 1280, 1024), R (1920, 0, 1280, 1024) } };
    const std::vector<PlacementDisplay> docked { { R (0, 0, 1920, 1080), R (70, 25, 1850, 1055) } };

    // The displays are held by reference, so the layouts must outlive the table.
    struct Case { const char* what; const std::vector<PlacementDisplay>& displays; R anchor; int w, h; int x, y; };
    const std::vector<PlacementDisplay> none;
    // The gap is 12 pixels: 100 + 80 + 12 = 192. With the anchor at 1429 the window would end at
    // 1429 + 92 + 400 = 1921, past 1920, so it goes left to 1429 - 12 - 400 = 1017. An anchor at
    // 1880 has its centre at 1920, the first column of the second display.
    const Case cases[] = {
        { "right of the anchor, top aligned", two, R (100, 200, 80, 30), 400, 300, 192, 200 },
        { "fits exactly at the right edge", two, R (1428, 200, 80, 30), 400, 300, 1520, 200 },
        { "one pixel too far: left of the anchor", two, R (1429, 200, 80, 30), 400, 300, 1017, 200 },
        { "near the bottom: moved up", two, R (100, 1000, 80, 30), 400, 300, 192, 780 },
        { "above the usable area: moved down", two, R (100, 5, 80, 15), 400, 300, 192, 25 },
        { "wider than the area: left edge wins", two, R (100, 200, 80, 30), 2000, 300, 0, 200 },
        { "taller than the area: top edge wins", two, R (100, 200, 80, 30), 400, 1200, 192, 25 },
        { "on the second display", two, R (2000, 100, 80, 30), 400, 300, 2092, 100 },
        { "right edge of the second display", two, R (3100, 100, 80, 30), 400, 300, 2688, 100 },
        { "centre on the boundary belongs to the right display", two, R (1880, 100, 80, 30), 400, 300, 1972, 100 },
        { "off every display: the nearest centre", two, R (-500, 300, 80, 30), 400, 300, 0, 300 },
        { "far below right: the second display", two, R (3500, 2000, 80, 30), 400, 300, 2800, 724 },
        { "dock on the left", docked, R (0, 200, 40, 30), 400, 300, 70, 200 },
        { "no displays known", none, R (100, 200, 80, 30), 400, 300, 192, 200 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (windowPositionBesideAnchor (c.anchor, { c.w, c.h }, c.displays), juce::Point<int> (c.x, c.y)) << c.what;
}
