#include "autosampler/panel/AutosamplerPanel.h"
#include "looks/ComponentColours.h"

#include "looks/ThemePalette.h"

AutosamplerPlaceholderPanel::AutosamplerPlaceholderPanel()
{
    notice.setText ("The Autosampler is not available in this version. Import recorded notes with New Upload instead.",
                    juce::dontSendNotification);
    notice.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (notice);
    backButton.setTooltip ("Back to the editor.");
    backButton.onClick = [this]
    {
        if (onCloseRequested)
            onCloseRequested();
    };
    addAndMakeVisible (backButton);
    applyThemeColours();
}

void AutosamplerPlaceholderPanel::setLoopFindAlgorithmFromName (const juce::String& name)
{
    algorithmChoiceId = name == "flux" ? 1 : (name == "xray" ? 2 : 3);
}

void AutosamplerPlaceholderPanel::applyThemeColours()
{
    setColourOf (notice, juce::Label::textColourId, darkThemeEnabled ? juce::Colour (0xfff0f0f2) : juce::Colour (0xff202020));
    repaint();
}

void AutosamplerPlaceholderPanel::resized()
{
    auto area = getLocalBounds().reduced (16);
    backButton.setBounds (area.removeFromTop (28).removeFromLeft (90));
    // The notice is as wide as the area below the button and at most 80 px high, centred there; a
    // shorter area limits it further.
    notice.setBounds (area.withSizeKeepingCentre (area.getWidth(), juce::jmin (area.getHeight(), 80)));
}
