#include "autosampler/panel/SegmentButtonStyle.h"

#include "looks/ComponentColours.h"
#include "looks/ThemePalette.h"

namespace
{
void setSegmentColours (juce::TextButton& button, juce::Colour fill, juce::Colour text)
{
    setColours (button, { { juce::TextButton::buttonColourId, fill },
                          { juce::TextButton::buttonOnColourId, fill },
                          { juce::TextButton::textColourOffId, text },
                          { juce::TextButton::textColourOnId, text } });
}
} // namespace

void styleSegmentButton (juce::TextButton& button, bool on)
{
    if (darkThemeEnabled)
    {
        const auto& palette = getThemePalette();
        setSegmentColours (button, juce::Colour (on ? palette.accent : palette.secondaryButtonOff),
                           on ? juce::Colours::white : juce::Colour (palette.textSecondary));
        return;
    }
    setSegmentColours (button, juce::Colour (on ? 0xff3a7bd5u : 0xffe8e8ecu), juce::Colour (on ? 0xffffffffu : 0xff2a2a32u));
}

void applyNeutralSegmentColours (juce::TextButton& button)
{
    if (darkThemeEnabled)
    {
        const auto& palette = getThemePalette();
        setSegmentColours (button, juce::Colour (palette.controlRecessed), juce::Colour (palette.textMuted));
        return;
    }
    setSegmentColours (button, juce::Colour (0xffe8e8ecu), juce::Colour (0xff8a8985u));
}
