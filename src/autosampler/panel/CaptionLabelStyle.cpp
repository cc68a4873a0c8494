/*
 * Sets a label's font, text colour, justification and mouse handling in one call; its text and
 * bounds stay untouched.
 */
#include "autosampler/panel/CaptionLabelStyle.h"
#include "looks/ComponentColours.h"

void styleCaptionLabel (juce::Label& label)
{
    label.setFont (juce::Font (11.0f, juce::Font::plain));
    setColourOf (label, juce::Label::textColourId, juce::Colour (0xff8a8985));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setInterceptsMouseClicks (false, false);
}
