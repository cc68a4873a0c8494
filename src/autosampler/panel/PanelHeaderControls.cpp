/*
 * Fills the header row and shows each of its two either-or choices from one bool, so that one
 * button of a pair is lit and the other dark. It starts with Easy and the plug-in source.
 */
#include "autosampler/panel/PanelHeaderControls.h"

#include "autosampler/panel/PanelControlKit.h"

PanelHeaderControls::PanelHeaderControls()
{
    panel_kit::caption (titleLabel, "Autosampler");
    settingsButton.setTooltip ("Open Audio & MIDI settings");
    showWorkflow (true);
    showSource (false);
}

void PanelHeaderControls::addTo (juce::Component& panel)
{
    panel_kit::addAll (panel, { &backToEditorButton, &easyButton, &expertButton, &titleLabel, &hardwareSourceButton,
                                &pluginSourceButton, &settingsButton });
}

void PanelHeaderControls::showWorkflow (bool easy)
{
    // Silent, so showing a state never acts like a click on it.
    easyButton.setToggleState (easy, juce::dontSendNotification);
    expertButton.setToggleState (! easy, juce::dontSendNotification);
}

void PanelHeaderControls::showSource (bool hardware)
{
    hardwareSourceButton.setToggleState (hardware, juce::dontSendNotification);
    pluginSourceButton.setToggleState (! hardware, juce::dontSendNotification);
}
