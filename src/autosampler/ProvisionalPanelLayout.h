#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A plain flowing layout that keeps every visible control reachable until
// the panel's own layout replaces it: each row places its visible controls
// left to right at a width that fits their text, wrapping when the width
// runs out. Invisible controls are skipped and keep their bounds.
struct ProvisionalRow
{
    std::vector<juce::Component*> items;
    int height = 24;
    // The row's last visible control takes what is left of its line.
    bool lastFillsLine = false;
};

// The width a control is given: its text plus room for its frame.
int provisionalWidth (juce::Component& component);

// Lays the rows out from the top of `area` (only measures when `apply` is
// false) and returns the height they took.
int layOutProvisionalRows (juce::Rectangle<int> area, const std::vector<ProvisionalRow>& rows, bool apply);
