#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The two label looks every Preferences page uses.
namespace PreferencesLabels
{
// 16 px bold, light grey, centred-left.
void styleSectionHeading (juce::Label& label);
// 13 px plain, grey, top-left.
void styleBodyText (juce::Label& label);
// Any other look of a page: font height and style, colour, justification.
void style (juce::Label& label, float height, int fontStyle, juce::uint32 colour, juce::Justification justification);

// Cuts a height (or width) to the room left in a column, never below 0.
int takeUpTo (int wanted, int left);
} // namespace PreferencesLabels
