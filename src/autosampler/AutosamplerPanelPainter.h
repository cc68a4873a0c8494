#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AutosamplerComponent;

// Where the 16 px spinner beside `control` goes in a panel `panelWidth`
// wide: right of the control, or 20 px in from the right edge when that
// would leave the panel.
juce::Rectangle<int> spinnerBoundsBeside (juce::Rectangle<int> control, int panelWidth);

// Everything of the panel that is not a control: background, cards behind
// the groups, layer backgrounds, dividers, section titles, the path pill and
// the spinners of the work that runs.
void paintAutosamplerPanel (juce::Graphics& g, const AutosamplerComponent& panel);
