#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// One display as window placement sees it: its whole area and the part
// windows may use (without menu bars and docks).
struct PlacementDisplay
{
    juce::Rectangle<int> totalArea;
    juce::Rectangle<int> userArea;
};

// Where a window of `size` goes beside the anchor (screen coordinates): on
// the display holding the anchor's centre (else the one whose centre is
// nearest), 12 pixels right of the anchor, or left of it when it would pass
// the right edge of the usable area, top aligned with the anchor; then kept
// inside the usable area, its left and top edges winning when it is too big.
// With no displays the window simply goes right of the anchor.
juce::Point<int> windowPositionBesideAnchor (juce::Rectangle<int> anchorScreenBounds, juce::Point<int> size,
                                             const std::vector<PlacementDisplay>& displays);

// Where a window of `size` goes beside the anchor on the desktop's displays.
juce::Point<int> windowPositionBesideComponent (const juce::Component& anchor, juce::Point<int> size);

// Moves the window beside the anchor on the desktop's displays, keeping its
// size; with no anchor the window is centred at its size.
void placeWindowBesideComponent (juce::Component* anchor, juce::Component& window);
