/*
 * Checks the arithmetic that places and sizes plug-in windows. The functions take sizes and
 * display areas as plain values, so no window or real screen is involved. Most tests run a table
 * of inputs with worked results, and the last one goes through the layouts of the simple and the
 * normal plug-in window. Between them they fix which limit wins when two conflict, such as a
 * minimum size against a small screen.
 */
#include "autosampler/panel/PluginEditorLayout.h"

#include <gtest/gtest.h>

namespace
{
using Point = juce::Point<int>;
using Rect = juce::Rectangle<int>;

// Stands in for a placement that always proposes the same point, whatever window size it is asked
// about; nullopt means that it declines.
PluginWindowPlacement proposing (std::optional<Point> point)
{
    return [point] (int, int) { return point; };
}
} // namespace

TEST (PluginEditorLayout, FitPluginWindowOnScreenMovesTheProposalOntoItsDisplay)
{
    // Each display has its whole area first and then the part windows may use. The first one loses
    // 25 pixels at the top and the second 24 at the bottom.
    const std::vector<PlacementDisplay> two = { { { 0, 0, 1920, 1080 }, { 0, 25, 1920, 1055 } },
                                                { { 1920, 0, 1280, 1024 }, { 1920, 0, 1280, 1000 } } };
    struct Case
    {
        const char* what;
        PluginWindowPlacement placement;
        std::vector<PlacementDisplay> displays;
        std::optional<Point> expected;
    };
    // The window is 600 x 400. At x = 1800 it would stick out on the right, so x becomes 1920 -
    // 600 = 1320. At (3100, 990) the second display allows at most 3200 - 600 = 2600 and 1000 -
    // 400 = 600. In the tie row, x = 1160 is 660 from both centres, 500 and 1820.
    const Case cases[] = {
        { "no placement", nullptr, two, std::nullopt },
        { "no proposal", proposing (std::nullopt), two, std::nullopt },
        { "no displays: unchanged", proposing (Point (-5000, 9000)), {}, Point (-5000, 9000) },
        { "inside, fits", proposing (Point (100, 100)), two, Point (100, 100) },
        { "below the menu bar", proposing (Point (100, 5)), two, Point (100, 25) },
        { "past the right edge", proposing (Point (1800, 100)), two, Point (1320, 100) },
        { "on the second display", proposing (Point (3100, 990)), two, Point (2600, 600) },
        { "outside: nearest display", proposing (Point (4000, 500)), two, Point (2600, 500) },
        { "outside left: first display", proposing (Point (-3000, -50)), two, Point (0, 25) },
        // Equally far from both centres: the later display wins.
        { "tie", proposing (Point (1160, -2000)),
          { { { 0, 0, 1000, 1000 }, { 0, 0, 1000, 1000 } }, { { 1320, 0, 1000, 1000 }, { 1320, 0, 1000, 1000 } } },
          Point (1320, 0) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fitPluginWindowOnScreen (c.placement, 600, 400, c.displays), c.expected) << c.what;

    // A window larger than the area keeps its left and top edges inside.
    EXPECT_EQ (fitPluginWindowOnScreen (proposing (Point (500, 500)), 3000, 2000, two), Point (0, 25));
}

TEST (PluginEditorLayout, FirstClapContentIsTheUserAreaLess48WithinLimits)
{
    struct Case
    {
        std::optional<Rect> userArea;
        Rect expected;
    };
    // The size is the area less 48, held between 480 x 360 and 1280 x 900, then centred. For 1440
    // x 852 that is 1392, cut to 1280, by 804, at (80, 24). The 400 x 300 area is smaller than the
    // minimum, so the content sticks out and its origin turns negative.
    const Case cases[] = {
        { Rect (0, 0, 1440, 852), Rect (80, 24, 1280, 804) },
        { Rect (0, 0, 1024, 400), Rect (24, 20, 976, 360) },
        { Rect (0, 0, 400, 300), Rect (-40, -30, 480, 360) },
        { Rect (0, 25, 3840, 2135), Rect (1280, 642, 1280, 900) },
        { std::nullopt, Rect (104, 104, 1152, 752) },
    };
    for (const auto& c : cases)
    {
        const auto bounds = firstClapContentBounds (c.userArea);
        EXPECT_EQ (bounds, c.expected) << (c.userArea ? c.userArea->toString() : juce::String ("no display"));
    }
    // With no display the result is the same as for a 1200 x 800 area at (80, 80), whose centre
    // this is.
    EXPECT_EQ (firstClapContentBounds (std::nullopt).getCentre(), Point (680, 480));
}

TEST (PluginEditorLayout, ClapEditorSizeKeepsTheGuisWishInsideTheScreenThenTheMainWindow)
{
    const Rect fullHd (0, 0, 1920, 1080);
    struct Case
    {
        Point wish;
        std::optional<Rect> userArea;
        Point expected;
    };
    // A wish with either side below 80 is discarded whole for 400 x 300; from 80 up it is raised
    // to at least 120 x 100. The upper limit is the area less 40, so 1920 x 1080 gives 1880 x
    // 1040. On the 100 x 90 area the minimum wins over the screen.
    const Case cases[] = {
        { { 60, 500 }, fullHd, { 400, 300 } },
        { { 500, 79 }, fullHd, { 400, 300 } },
        { { 80, 80 }, fullHd, { 120, 100 } },
        { { 640, 480 }, fullHd, { 640, 480 } },
        { { 5000, 3000 }, fullHd, { 1880, 1040 } },
        { { 5000, 3000 }, std::nullopt, { 1160, 760 } },
        { { 5000, 3000 }, Rect (0, 0, 100, 90), { 120, 100 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (clapEditorContentSize (c.wish.x, c.wish.y, c.userArea), c.expected) << c.wish.toString();

    struct Limit
    {
        Point content, border, mainWindow, expected;
    };
    // The main window counts as at least 160 x 120, and the border is taken off after that: (20,
    // 10) becomes 160 x 120, less (10, 30) is 150 x 90. A border of (100, 100) would leave 60 x
    // 20, which is raised to 120 x 80.
    const Limit limits[] = {
        { { 1880, 1040 }, { 0, 0 }, { 1000, 700 }, { 1000, 700 } },
        { { 1880, 1040 }, { 10, 30 }, { 1000, 700 }, { 990, 670 } },
        { { 400, 300 }, { 0, 0 }, { 1000, 700 }, { 400, 300 } },
        // Never below 120 x 80, and the limit is at least 160 x 120.
        { { 1880, 1040 }, { 10, 30 }, { 20, 10 }, { 150, 90 } },
        { { 1880, 1040 }, { 100, 100 }, { 20, 10 }, { 120, 80 } },
    };
    for (const auto& l : limits)
        EXPECT_EQ (limitClapContentToMainWindow (l.content, l.border, l.mainWindow), l.expected)
            << l.content.toString() << " in " << l.mainWindow.toString();
}

TEST (PluginEditorLayout, PluginUiWindowLayouts)
{
    {
        SCOPED_TRACE ("simple, resizable editor, nothing stored: at least 360 x 240, centred");
        const auto layout = layoutPluginUiWindow (true, true, { 300, 200 }, true, {});
        EXPECT_TRUE (layout.resizable && layout.cornerResizer && layout.centre);
        EXPECT_EQ (layout.minimumSize, Point (360, 240));
        EXPECT_EQ (layout.maximumSize, Point (2200, 1600));
        EXPECT_EQ (layout.size, Point (360, 240));
        EXPECT_FALSE (layout.restoredBounds.has_value());
    }
    {
        SCOPED_TRACE ("simple, fixed editor: its own size is the minimum");
        const auto layout = layoutPluginUiWindow (true, false, { 500, 400 }, true, {});
        EXPECT_FALSE (layout.resizable || layout.cornerResizer);
        EXPECT_EQ (layout.minimumSize, Point (500, 400));
        EXPECT_EQ (layout.size, Point (500, 400));
    }
    {
        SCOPED_TRACE ("simple with a stored width of 119: ignored, centred");
        // A stored size must reach 120 x 80 to be used: 119 fails here on the width alone, and the
        // next block passes with exactly the minimum.
        const auto layout = layoutPluginUiWindow (true, true, { 600, 400 }, true, { 10, 20, 119, 500 });
        EXPECT_FALSE (layout.restoredBounds.has_value());
        EXPECT_TRUE (layout.centre);
    }
    {
        SCOPED_TRACE ("simple with good stored bounds: all four restored");
        const auto layout = layoutPluginUiWindow (true, true, { 600, 400 }, true, { 10, 20, 120, 80 });
        EXPECT_EQ (layout.restoredBounds, Rect (10, 20, 120, 80));
        EXPECT_FALSE (layout.centre);
    }
    {
        SCOPED_TRACE ("normal with 900 x 700 stored at (40, 60) and a 600 x 400 editor");
        // The normal window takes only the position from the stored bounds; the size comes from
        // the editor, as the stored one may belong to another.
        const auto layout = layoutPluginUiWindow (false, false, { 600, 400 }, true, { 40, 60, 900, 700 });
        EXPECT_EQ (layout.restoredBounds, Rect (40, 60, 600, 400));
        EXPECT_EQ (layout.size, Point (600, 400));
        EXPECT_FALSE (layout.cornerResizer || layout.centre);
    }
    {
        SCOPED_TRACE ("normal without persisting: nothing restored, the position stays");
        // The stored bounds are good but must be ignored. Unlike the simple window, the normal one
        // is not centred when nothing is restored.
        const auto layout = layoutPluginUiWindow (false, true, { 600, 400 }, false, { 40, 60, 900, 700 });
        EXPECT_FALSE (layout.restoredBounds.has_value());
        EXPECT_TRUE (layout.resizable);
        EXPECT_FALSE (layout.centre);
    }
}
