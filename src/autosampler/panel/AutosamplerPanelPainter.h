#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AutosamplerComponent;

// Where the 16 px spinner beside `control` goes in a panel `panelWidth`
// wide: right of the control, or 20 px in from the right edge when that
// would leave the panel.
juce::Rectangle<int> spinnerBoundsBeside (juce::Rectangle<int> control, int panelWidth);

// The width a section title needs in a rectangle of its own: its 14 px
// inset and its text in the title font.
int panelSectionTitleWidth (const juce::String& title, float uiScale);

// Everything of the panel that is not a control: background, cards behind
// the groups, layer backgrounds, dividers, section titles, the path pill and
// the spinners of the work that runs.
void paintAutosamplerPanel (juce::Graphics& g, const AutosamplerComponent& panel);
