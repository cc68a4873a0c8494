/*
 * Works out positions and sizes for plug-in editor windows: a proposed position is pulled onto a
 * display, CLAP content gets a first size and limits, and other editors get a layout with restored
 * or default bounds. Most of it is arithmetic on values passed in; the short
 * fitPluginWindowOnScreen overload and mainDisplayUserArea are the two places that ask the desktop
 * for its displays.
 */
#include "autosampler/panel/PluginEditorLayout.h"

#include <cmath>

std::optional<juce::Point<int>> fitPluginWindowOnScreen (const PluginWindowPlacement& placement, int width, int height,
                                                         const std::vector<PlacementDisplay>& displays)
{
    if (! placement)
        return std::nullopt;
    const auto proposed = placement (width, height);
    // With no proposal there is nothing to fit, and with no displays the proposal is returned
    // unclamped.
    if (! proposed.has_value() || displays.empty())
        return proposed;
    const auto point = *proposed;

    const PlacementDisplay* chosen = nullptr;
    for (const auto& display : displays)
        if (display.totalArea.contains (point))
        {
            chosen = &display;
            break;
        }
    // The point lies on no display, so the one whose centre is nearest is taken.
    if (chosen == nullptr)
    {
        juce::int64 best = -1;
        for (const auto& display : displays)
        {
            const auto& area = display.totalArea;
            const auto dx = (double)(area.getX() + area.getWidth() / 2 - point.x);
            const auto dy = (double)(area.getY() + area.getHeight() / 2 - point.y);
            const auto distance = (juce::int64)std::sqrt (dx * dx + dy * dy);
            // The negative start value lets the first display in. Distances are cut to whole
            // pixels, and on a tie the later display wins.
            if (best < 0 || distance <= best)
            {
                best = distance;
                chosen = &display;
            }
        }
    }
    const auto& user = chosen->userArea;
    // On a user area from x = 0 with width 1920, an 800 wide window proposed at 1500 moves to
    // 1120. If the window is wider than the area, jmax lifts the upper limit to the left edge, so
    // the range stays valid and the window starts there; the same holds for the height.
    return juce::Point<int> (juce::jlimit (user.getX(), juce::jmax (user.getX(), user.getRight() - width), point.x),
                             juce::jlimit (user.getY(), juce::jmax (user.getY(), user.getBottom() - height), point.y));
}

std::optional<juce::Point<int>> fitPluginWindowOnScreen (const PluginWindowPlacement& placement, int width, int height)
{
    std::vector<PlacementDisplay> displays;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        displays.push_back ({ display.totalArea, display.userArea });
    return fitPluginWindowOnScreen (placement, width, height, displays);
}

std::optional<juce::Rectangle<int>> mainDisplayUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return std::nullopt;
}

juce::Rectangle<int> firstClapContentBounds (std::optional<juce::Rectangle<int>> mainUserArea)
{
    // Without a display the fallback area gives 1152 by 752, centred on (680, 480).
    const auto area = mainUserArea.value_or (juce::Rectangle<int> (80, 80, 1200, 800));
    // The content leaves 48 pixels of the area free and stays between 480 and 1280 wide; the
    // height likewise stays between 360 and 900.
    const int width = juce::jmin (juce::jmax (area.getWidth(), 528) - 48, 1280);
    const int height = juce::jmin (juce::jmax (area.getHeight(), 408) - 48, 900);
    return juce::Rectangle<int> (width, height).withCentre (area.getCentre());
}

juce::Point<int> clapEditorContentSize (int width, int height, std::optional<juce::Rectangle<int>> mainUserArea)
{
    // One side under 80 rejects the whole reported size, even if the other side is usable.
    if (width < 80 || height < 80)
        return { 400, 300 };
    const auto maximum = mainUserArea.has_value()
                             ? juce::Point<int> (juce::jmax (120, mainUserArea->getWidth() - 40),
                                                 juce::jmax (100, mainUserArea->getHeight() - 40))
                             : juce::Point<int> (1160, 760);
    // Without a display area, 2000 by 90 becomes 1160 by 100.
    return { width < 120 ? 120 : juce::jmin (width, maximum.x), height < 100 ? 100 : juce::jmin (height, maximum.y) };
}

juce::Point<int> limitClapContentToMainWindow (juce::Point<int> content, juce::Point<int> border, juce::Point<int> limit)
{
    // Very small limits are raised first, so the passes work against at least 160 by 120.
    limit = { juce::jmax (160, limit.x), juce::jmax (120, limit.y) };
    for (int pass = 0; pass < 4; ++pass)
    {
        const auto window = content + border;
        if (window.x <= limit.x && window.y <= limit.y)
            break;
        const juce::Point<int> excess (juce::jmax (0, window.x - limit.x), juce::jmax (0, window.y - limit.y));
        // For content 1000 by 700, border 16 by 39 and limit 800 by 600, the excess is 216 by 139
        // and the content becomes 784 by 561, which fits on the next pass.
        const juce::Point<int> shrunk (juce::jmax (120, content.x - excess.x), juce::jmax (80, content.y - excess.y));
        // Content already at its floor of 120 by 80 cannot shrink further, so the window may stay
        // larger than the limit.
        if (shrunk == content)
            break;
        content = shrunk;
    }
    return content;
}

PluginUiWindowLayout layoutPluginUiWindow (bool simpleEmbed, bool editorResizable, juce::Point<int> editorSize,
                                           bool persistBounds, juce::Rectangle<int> savedBounds)
{
    PluginUiWindowLayout layout;
    layout.resizable = editorResizable;
    if (simpleEmbed)
    {
        layout.cornerResizer = editorResizable;
        // An editor of fixed size has its own size as the minimum, kept at 1 or more.
        layout.minimumSize = editorResizable ? juce::Point<int> (360, 240)
                                             : juce::Point<int> (juce::jmax (1, editorSize.x), juce::jmax (1, editorSize.y));
        layout.maximumSize = { 2200, 1600 };
        layout.size = { juce::jmax (360, editorSize.x), juce::jmax (240, editorSize.y) };
        // Saved bounds under 120 by 80 are ignored and the window is centred instead.
        if (persistBounds && savedBounds.getWidth() >= 120 && savedBounds.getHeight() >= 80)
            layout.restoredBounds = savedBounds;
        else
            layout.centre = true;
        return layout;
    }
    layout.size = editorSize;
    // Here the saved position is restored but the size comes from the editor, so an old saved size
    // has no effect.
    if (persistBounds && savedBounds.getWidth() > 0 && savedBounds.getHeight() > 0)
        layout.restoredBounds = juce::Rectangle<int> (savedBounds.getX(), savedBounds.getY(), editorSize.x, editorSize.y);
    return layout;
}
