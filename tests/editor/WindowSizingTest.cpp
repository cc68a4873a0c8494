/*
 * Pins the arithmetic that turns scale percentages, display areas and saved text into window sizes
 * and positions. A text scale feeds the minimum width, and both scales feed the minimum height.
 * Minimum sizes are then inputs to the first-start bounds and to the refit of a window into a
 * display. Each test walks a table with EXPECT checks, so a failing row does not stop the later
 * ones, and the streamed input names the row.
 */
#include "editor/WindowSizing.h"

#include <gtest/gtest.h>

using namespace WindowSizing;

TEST (WindowSizing, ScaleFactorsFromSettings)
{
    // Text scale steps from 1 to 1.25 at 112.5 %, while UI scale stays continuous between 0.75 and
    // 1.25: 80 % gives 0.8 but 300 % gives 1.25. The minimum width follows the text scale alone,
    // 1200 * 1.25 = 1500.
    const struct { double textPct, uiPct; float ts, s; int minWidth; } cases[] = {
        { 100.0, 100.0, 1.0f, 1.0f, 1200 },
        { 112.4, 74.9, 1.0f, 0.75f, 1200 },
        { 112.5, 75.0, 1.25f, 0.75f, 1500 },
        { 125.0, 80.0, 1.25f, 0.8f, 1500 },
        { 90.0, 300.0, 1.0f, 1.25f, 1200 },
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (textScaleFor (c.textPct), c.ts) << c.textPct;
        EXPECT_FLOAT_EQ (uiScaleFor (c.uiPct), c.s) << c.uiPct;
        EXPECT_EQ (minimumWidthFor (textScaleFor (c.textPct)), c.minWidth) << c.textPct;
    }
}

TEST (WindowSizing, MinimumHeight)
{
    // Without a user height the base 740 grows with both scales, 740 * 1.25 * 1.25. A user height
    // can only lower that: 70 % of 1080 is 756, so 740 stands, and 70 % of 600 is 420, so the
    // floor applies.
    const struct { float ts, s; std::optional<int> userHeight; int expected; } cases[] = {
        { 1.0f, 1.0f, std::nullopt, 740 },
        { 1.0f, 0.75f, std::nullopt, 740 },      // a small UI scale never lowers it
        { 1.25f, 1.25f, std::nullopt, 1156 },    // 1156.25
        { 1.25f, 1.0f, std::nullopt, 925 },
        { 1.0f, 1.0f, 900, 630 },                // 70 % of the display
        { 1.0f, 1.0f, 600, 480 },                // never below 480
        { 1.25f, 1.25f, 2000, 1156 },
        { 1.0f, 1.0f, 1080, 740 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (minimumHeightFor (c.ts, c.s, c.userHeight), c.expected)
            << c.ts << " " << c.s << " " << c.userHeight.value_or (-1);
}

TEST (WindowSizing, FirstStartBounds)
{
    // The rows fit 82 % of the width and 92 % of the height, capped at 1900 x 1050, raised to the
    // minimum and centred. For 1920 x 1080 that is 1574 x 994 at x = (1920 - 1574) / 2 = 173. In
    // the last row 82 % of 1600 is 1312, so the minimum 1500 wins, and the area's own x of 100 is
    // added to the centring offset of 50.
    const struct { juce::Rectangle<int> area; int minW, minH; juce::Rectangle<int> expected; } cases[] = {
        { { 0, 0, 1440, 900 }, 1200, 630, { 120, 36, 1200, 828 } },
        { { 0, 25, 1440, 900 }, 1200, 630, { 120, 61, 1200, 828 } },
        { { 0, 0, 2560, 1415 }, 1200, 740, { 330, 182, 1900, 1050 } },
        { { 0, 0, 1920, 1080 }, 1200, 740, { 173, 43, 1574, 994 } },
        { { 0, 0, 1920, 1080 }, 1500, 740, { 173, 43, 1574, 994 } },
        { { 100, 0, 1600, 700 }, 1500, 490, { 150, 28, 1500, 644 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (initialBoundsFor (c.area, c.minW, c.minH), c.expected) << c.area.toString();
}

TEST (WindowSizing, StoredBoundsParsing)
{
    using R = juce::Rectangle<int>;
    const struct { const char* text; std::optional<R> expected; } cases[] = {
        { "10,20,1300,800", R { 10, 20, 1300, 800 } },
        { " -40 , -5,1300 ,800 ", R { -40, -5, 1300, 800 } },
        { "10,,20,1300,800", R { 10, 20, 1300, 800 } },   // blank fields are dropped
        { "a,20,1300,800", R { 0, 20, 1300, 800 } },      // no leading digits reads 0
        { "12px,20,1300wide,800", R { 12, 20, 1300, 800 } },
        { "10,20,1300", std::nullopt },
        { "10,20,1300,800,5", std::nullopt },
        { "", std::nullopt },
        { "   ", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseStoredBounds (c.text), c.expected) << c.text;

    // Negative positions must survive the text form, since a display left of or above the main one
    // has negative coordinates.
    EXPECT_EQ (formatStoredBounds ({ -3, 4, 1300, 800 }), "-3,4,1300,800");
    EXPECT_EQ (parseStoredBounds (formatStoredBounds ({ -3, 4, 1300, 800 })), R (-3, 4, 1300, 800));
}

TEST (WindowSizing, FitIntoDisplayArea)
{
    using R = juce::Rectangle<int>;
    // The usable area is the display less 10 px on each side: 1920 x 1080 leaves x 10 to 1910, so
    // a 1300 px window starts at 610 at the latest. Size is settled before position.
    const struct { R window, area; int minW, minH; R expected; } cases[] = {
        // Already inside: unchanged.
        { { 100, 100, 1300, 800 }, { 0, 0, 1920, 1080 }, 1200, 740, { 100, 100, 1300, 800 } },
        // Dragged half off the right and bottom edges: pulled back inside the 10 px inset.
        { { 1500, 700, 1300, 800 }, { 0, 0, 1920, 1080 }, 1200, 740, { 610, 270, 1300, 800 } },
        // Off the top-left.
        { { -900, -300, 1300, 800 }, { 0, 0, 1920, 1080 }, 1200, 740, { 10, 10, 1300, 800 } },
        // Smaller than the minimum grows to it.
        { { 50, 50, 400, 300 }, { 0, 0, 1920, 1080 }, 1200, 740, { 50, 50, 1200, 740 } },
        // A small display wins over the minimum.
        { { 0, 0, 1300, 800 }, { 0, 0, 1024, 600 }, 1200, 740, { 10, 10, 1004, 580 } },
        // A second display to the right.
        { { 2000, 50, 1300, 800 }, { 1920, 0, 1280, 1024 }, 1200, 740, { 1930, 50, 1260, 800 } },
        // Degenerate area.
        { { 5, 5, 1300, 800 }, { 0, 0, 10, 10 }, 1200, 740, { 10, 10, 0, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fitIntoArea (c.window, c.area, c.minW, c.minH), c.expected) << c.window.toString();
}
