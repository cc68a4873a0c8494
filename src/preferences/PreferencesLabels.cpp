/*
 * Sets a label's font, text colour and justification in one call, with two fixed looks built on
 * it, and limits layout sizes.
 */
#include "preferences/PreferencesLabels.h"

namespace PreferencesLabels
{
void style (juce::Label& label, float height, int fontStyle, juce::uint32 colour, juce::Justification justification)
{
    label.setFont (juce::Font (height, fontStyle));
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
    label.setJustificationType (justification);
}

void styleSectionHeading (juce::Label& label)
{
    style (label, 16.0f, juce::Font::bold, 0xFFF0F0F2, juce::Justification::centredLeft);
}

void styleBodyText (juce::Label& label)
{
    style (label, 13.0f, juce::Font::plain, 0xFFC7C7CD, juce::Justification::topLeft);
}

// With 44 wanted and 24 left the result is 24; a negative value on either side gives 0.
int takeUpTo (int wanted, int left)
{
    return juce::jmax (0, juce::jmin (wanted, left));
}
} // namespace PreferencesLabels
