#pragma once

#include "autosampler/panel/WindowPlacement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

// The arithmetic of the instrument's editor windows, apart from any window,
// so each rule can be checked on its own.

// Where the owner wants a window of (width, height); empty when it has no
// wish.
using PluginWindowPlacement = std::function<std::optional<juce::Point<int>> (int width, int height)>;

// The owner's proposal, moved onto the display that holds it (else the one
// whose centre is nearest; on a tie the later one) and into that display's
// usable area so a window of (width, height) fits. Without displays the
// proposal stands; without a proposal there is no position.
std::optional<juce::Point<int>> fitPluginWindowOnScreen (const PluginWindowPlacement& placement, int width, int height,
                                                         const std::vector<PlacementDisplay>& displays);
// The same on the desktop's displays.
std::optional<juce::Point<int>> fitPluginWindowOnScreen (const PluginWindowPlacement& placement, int width, int height);

// The usable area of the main display, if there is one.
std::optional<juce::Rectangle<int>> mainDisplayUserArea();

// The first content of a CLAP editor window: 48 pixels less than the main
// display's usable area each way, within 480 x 360 .. 1280 x 900, centred on
// that area (80, 80, 1200, 800 without a main display).
juce::Rectangle<int> firstClapContentBounds (std::optional<juce::Rectangle<int>> mainUserArea);

// The content size a CLAP editor's wish of (width, height) gets: 400 x 300
// for a side below 80, else at least 120 x 100 and at most the main display's
// usable area less 40 each way (1160 x 760 without one).
juce::Point<int> clapEditorContentSize (int width, int height, std::optional<juce::Rectangle<int>> mainUserArea);

// The content after keeping the window (content plus `border`) inside the
// main window's size `limit` (itself at least 160 x 120): up to four passes
// take the excess off the content, never below 120 x 80.
juce::Point<int> limitClapContentToMainWindow (juce::Point<int> content, juce::Point<int> border, juce::Point<int> limit);

// How the instrument's editor window is laid out. The simple layout is a
// plain resizable frame around the editor; the normal one follows the editor.
struct PluginUiWindowLayout
{
    bool resizable = false;
    bool cornerResizer = false;
    juce::Point<int> minimumSize, maximumSize; // simple layout only
    juce::Point<int> size;
    // What the stored bounds give: the whole bounds (simple) or the position
    // only (normal); nothing when they are not used.
    std::optional<juce::Rectangle<int>> restoredBounds;
    // The simple layout without stored bounds is centred on the main display.
    bool centre = false;
};

PluginUiWindowLayout layoutPluginUiWindow (bool simpleEmbed, bool editorResizable, juce::Point<int> editorSize,
                                           bool persistBounds, juce::Rectangle<int> savedBounds);
