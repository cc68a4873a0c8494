#pragma once

#include "autosampler/panel/FxChainPopup.h"

#include <array>
#include <atomic>
#include <vector>

// One control of a row and the width it would like.
struct RowItem
{
    juce::Component* component = nullptr;
    int preferredWidth = 0;
};

// Lays the visible items of `row` out from its left, 32 high, `gap` apart,
// at their preferred widths when they all fit, else in equal shares; the
// row's left edge advances past them. A missing or hidden item takes no space.
void layoutControlRow (juce::Rectangle<int>& row, int gap, std::vector<RowItem> items);

// The widths of the effect-chain popup's slot rows at a UI scale.
struct FxSlotRowWidths
{
    int label = 40, small = fxMoveButtonWidth, chooser = 220, button = 72, route = 38;
    bool dual = false; // Expert mode with "Second Layer" on: the route buttons show
};
FxSlotRowWidths fxSlotRowWidths (float uiScale, bool dual);

// The controls of one slot row, left to right.
struct FxSlotRowControls
{
    juce::Component *label, *up, *down, *chooser, *overlay, *load, *showUi, *l1, *l2, *both;
};

// Takes one 32-high row (and the gap of 4 after it) from the top of `area`;
// every width at most what is left of the row, so none is negative.
void layoutFxSlotRow (juce::Rectangle<int>& area, const FxSlotRowWidths& widths, const FxSlotRowControls& row);

// The whole popup content: header, the format switches, the four slot rows
// with their chooser overlays on top, then the rescan button. Nothing while
// the popup is closed.
void layoutFxChainPopupContent (FxChainPopup& popup, const std::array<juce::Component*, EffectSlots::slotCount>& overlays,
                                float uiScale, bool dual);

// Each slot's route group shows its route chosen: "L1" for 0 or less, "L2"
// for 1, "Both" above 1.
void styleFxSlotLayerRouteButtons (FxChainPopup& popup, const std::array<std::atomic<int>, EffectSlots::slotCount>& routes);
