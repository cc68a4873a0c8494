/*
 * Colours a segment button for its on or off state, from the palette in the dark theme and from
 * fixed colours otherwise.
 */
#include "autosampler/SegmentButtonStyle.h"

#include "app/ThemePalette.h"

void styleSegmentButton (juce::TextButton& button, bool on)
{
    juce::Colour fill, text;
    if (darkThemeEnabled)
    {
        const auto& palette = getThemePalette();
        fill = juce::Colour (on ? palette.accent : palette.secondaryButtonOff);
        text = on ? juce::Colours::white : juce::Colour (palette.textSecondary);
    }
    else
    {
        fill = juce::Colour (on ? 0xff3a7bd5u : 0xffe8e8ecu);
        text = juce::Colour (on ? 0xffffffffu : 0xff2a2a32u);
    }
    // Both states get the same colours, so the look follows the argument and not the button's own
    // toggle state.
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::buttonOnColourId, fill);
    button.setColour (juce::TextButton::textColourOffId, text);
    button.setColour (juce::TextButton::textColourOnId, text);
}
