#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Sizing rules of the main window. The pure functions take what they depend on
// as arguments; the wrappers read the settings store and the displays.
namespace WindowSizing
{
inline constexpr int baseMinimumWidth = 1200;
inline constexpr int baseMinimumHeight = 740;
inline constexpr int maximumWidth = 3840;
inline constexpr int fallbackMaximumHeight = 2160;

// 1.25 for large text (uiTextScalePct >= 112.5), else 1.0.
float textScaleFor (double uiTextScalePct);

// Interface scale used for sizing: 0.75 below 75 %, else min(pct, 125) / 100.
float uiScaleFor (double uiScalePct);

int minimumWidthFor (float textScale);

int minimumHeightFor (float textScale, float uiScale, std::optional<int> primaryUserAreaHeight);

// First-start bounds for a primary display's user area.
juce::Rectangle<int> initialBoundsFor (juce::Rectangle<int> primaryUserArea, int minWidth, int minHeight);

// "x,y,w,h" (four fields after dropping blanks; atoi rules per field).
std::optional<juce::Rectangle<int>> parseStoredBounds (const juce::String& text);
juce::String formatStoredBounds (juce::Rectangle<int> bounds);

// Bounds moved and shrunk into area inset by 10 pixels; the area wins over the
// minimum size on a small display.
juce::Rectangle<int> fitIntoArea (juce::Rectangle<int> window, juce::Rectangle<int> area, int minWidth, int minHeight);

// Wrappers over the settings store and the current displays.
float currentTextScale();
int currentMinimumWidth();
int computeMainWindowMinimumHeight();
std::optional<juce::Rectangle<int>> primaryUserArea();
} // namespace WindowSizing

using WindowSizing::computeMainWindowMinimumHeight;

// Moves the window onto the display it overlaps most; nothing for null.
void keepWindowOnBestDisplay (juce::Component* window);
