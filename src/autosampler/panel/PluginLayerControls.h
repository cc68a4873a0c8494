#pragma once

#include "autosampler/panel/AutosamplerTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The instrument rows beside the layer-1 chooser (which, with its Load
// button, "UI 50%" and the search field, belongs to the plug-in control
// handlers): the second layer's chooser and buttons, "Second Layer", the
// levels and pans, Layer or Split with the split note, the list's format
// filters, the search buttons, "Minimal AU" and the row captions.
class PluginLayerControls
{
public:
    PluginLayerControls();

    void addTo (juce::Component& panel);

    juce::ComboBox layer2Chooser;
    juce::TextButton layer2LoadButton { "Load Plugin" }, layer1ShowUiButton { "Show UI" }, layer2ShowUiButton { "Show UI" };
    juce::ToggleButton secondLayerToggle { "Second Layer" };
    juce::Slider layer1LevelSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox },
        layer2LevelSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox },
        layer1PanSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox },
        layer2PanSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::TextButton layerModeButton { "Layer" }, splitModeButton { "Split" };
    juce::Label splitNoteCaption;
    juce::ComboBox splitNoteBox, splitOctaveBox;
    juce::Label pluginCaption, statusCaption, gainCaption, panCaption, routingCaption, layer1Caption, layer2Caption;
    juce::ToggleButton minimalAuToggle { "Minimal AU" };
    juce::ToggleButton filterVst3 { "VST3" }, filterAu { "AU" }, filterClap { "CLAP" }, filterVst2 { "VST2" };
    SearchIconTextButton layer1SearchButton { "Search" }, layer2SearchButton { "Search" };
};
