/*
 * Turns the two scale settings and the display's user area into minimum sizes, first-start bounds
 * and corrected bounds for the window. The pure functions do the arithmetic; the current... and
 * compute... wrappers feed them live values, with 100 percent standing in when there is no
 * settings store. keepWindowOnBestDisplay joins both halves and applies the result to a real
 * window.
 */
#include "editor/WindowSizing.h"

#include "settings/AppSettings.h"

#include <cmath>
#include <cstdlib>

namespace WindowSizing
{
float textScaleFor (double uiTextScalePct)
{
    return uiTextScalePct / 100.0 >= 1.125 ? 1.25f : 1.0f;
}

float uiScaleFor (double uiScalePct)
{
    if (uiScalePct < 75.0)
        return 0.75f;

    return (float) (juce::jmin (uiScalePct, 125.0) / 100.0);
}

// Follows the text scale alone: 1200 becomes 1500 with large text, whatever the interface scale.
int minimumWidthFor (float textScale)
{
    return (int) std::lround (baseMinimumWidth * textScale);
}

// Scales below 1 never lower the base height. With both scales at 1.25, 740 grows to 1156; a user
// area 1040 high then caps it at 728, so the cap may undercut the base.
int minimumHeightFor (float textScale, float uiScale, std::optional<int> primaryUserAreaHeight)
{
    const float scaled = (float) baseMinimumHeight * juce::jmax (textScale, 1.0f) * juce::jmax (uiScale, 1.0f);
    auto h = juce::jmax ((int) std::nearbyint (scaled), baseMinimumHeight);

    if (primaryUserAreaHeight.has_value())
    {
        // The cap is 70 percent of the user area but at least 480, which a 600 high area would
        // otherwise miss with 420.
        const int cap = juce::jmax (480, *primaryUserAreaHeight * 70 / 100);
        h = juce::jmin (cap, h);
    }

    return h;
}

// An area of 1920 x 1040 at the origin with minimums 1200 x 740 gives 1574 x 957 at (173, 41).
juce::Rectangle<int> initialBoundsFor (juce::Rectangle<int> area, int minWidth, int minHeight)
{
    const int rw = (int) std::lround (0.82 * area.getWidth());
    // The limits rank differently per axis: minWidth beats the 1900 limit, whereas 1050 beats
    // minHeight.
    const int width = rw < minWidth ? minWidth : juce::jmin (rw, 1900);
    const int rh = (int) std::lround (0.92 * area.getHeight());
    const int height = juce::jmin (juce::jmax (rh, minHeight), 1050);

    return { area.getX() + (area.getWidth() - width) / 2,
             area.getY() + (area.getHeight() - height) / 2,
             width, height };
}

std::optional<juce::Rectangle<int>> parseStoredBounds (const juce::String& text)
{
    if (text.trim().isEmpty())
        return std::nullopt;

    juce::StringArray fields;
    fields.addTokens (text, ",", "");
    fields.trim();
    fields.removeEmptyStrings (true);

    // Only the number of fields decides: "10,,20,1200,740" passes because the blank is dropped,
    // "10,20,1200" gives nullopt.
    if (fields.size() != 4)
        return std::nullopt;

    auto field = [&] (int i) { return std::atoi (fields[i].toRawUTF8()); };
    return juce::Rectangle<int> { field (0), field (1), field (2), field (3) };
}

juce::String formatStoredBounds (juce::Rectangle<int> b)
{
    return juce::String (b.getX()) + "," + juce::String (b.getY()) + ","
         + juce::String (b.getWidth()) + "," + juce::String (b.getHeight());
}

juce::Rectangle<int> fitIntoArea (juce::Rectangle<int> window, juce::Rectangle<int> area, int minWidth, int minHeight)
{
    const int left = area.getX() + 10;
    const int top = area.getY() + 10;
    const int availW = juce::jmax (0, area.getWidth() - 20);
    const int availH = juce::jmax (0, area.getHeight() - 20);
    const int right = left + availW;
    const int bottom = top + availH;

    // The outer jmin lets the available space win: in an area 1000 wide the result is 980, even
    // with a minimum of 1200.
    const int width = juce::jmin (availW, juce::jmax (minWidth, window.getWidth()));
    const int height = juce::jmin (availH, juce::jmax (minHeight, window.getHeight()));

    // Width is settled first because the shift depends on it. In an area 1920 wide at x 0, a 1200
    // wide window at x 1500 moves to 710, and one at x -50 moves to 10.
    int x = window.getX();
    if (x + width > right)
        x = right - width;
    x = juce::jmax (x, left);

    int y = window.getY();
    if (y + height > bottom)
        y = bottom - height;
    y = juce::jmax (y, top);

    return { x, y, width, height };
}

float currentTextScale()
{
    if (auto* settings = getUserSettings())
        return textScaleFor (settings->getDoubleValue (SettingsKeys::uiTextScalePct, 100.0));

    return 1.0f;
}

int currentMinimumWidth()
{
    return minimumWidthFor (currentTextScale());
}

std::optional<juce::Rectangle<int>> primaryUserArea()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return std::nullopt;
}

int computeMainWindowMinimumHeight()
{
    float ts = 1.0f, s = 1.0f;

    if (auto* settings = getUserSettings())
    {
        ts = textScaleFor (settings->getDoubleValue (SettingsKeys::uiTextScalePct, 100.0));
        s = uiScaleFor (settings->getDoubleValue (SettingsKeys::uiScalePct, 100.0));
    }

    // Stays empty without a primary display, and the height is then not capped.
    std::optional<int> userHeight;
    if (auto area = primaryUserArea())
        userHeight = area->getHeight();

    return minimumHeightFor (ts, s, userHeight);
}
} // namespace WindowSizing

void keepWindowOnBestDisplay (juce::Component* window)
{
    if (window == nullptr)
        return;

    auto bounds = window->getBounds();
    auto area = bounds;
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    if (! displays.displays.isEmpty())
        if (auto* display = displays.getDisplayForRect (bounds))
            area = display->userArea;

    // The minimum height is capped by the primary display even when the window sits on another
    // one; fitIntoArea still holds the result inside the area chosen above.
    window->setBounds (WindowSizing::fitIntoArea (bounds, area,
                                                  WindowSizing::currentMinimumWidth(),
                                                  WindowSizing::computeMainWindowMinimumHeight()));
}
