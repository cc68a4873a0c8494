#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Colours a button of a two- to four-way choice for its state: the chosen one
// on, the others off. The style, not the button's toggle state, shows the
// choice, so both colour pairs (button and button-on, both texts) are set.
void styleSegmentButton (juce::TextButton& button, bool on);

// The look of a choice that is made elsewhere for now (a segment pair the
// split rows override): neither segment shows as chosen.
void applyNeutralSegmentColours (juce::TextButton& button);
