/*
 * Sets up the plug-in layer rows' controls with their texts, ranges and starting states, then
 * hands them to a panel as children. The constructor does the set-up and addTo the parenting; no
 * click or change handlers are attached here and nothing is laid out. The controls stay members of
 * this object, so a panel only borrows them.
 */
#include "autosampler/panel/PluginLayerControls.h"

#include "autosampler/panel/CaptionLabelStyle.h"
#include "autosampler/panel/PanelControlKit.h"

#include <utility>

namespace
{
constexpr int layerModeGroup = 7301;
}

PluginLayerControls::PluginLayerControls()
{
    // Item ids start at 1 because JUCE keeps 0 for "nothing selected".
    layer2Chooser.addItem ("No Plugin", 1);
    layer2Chooser.setTextWhenNothingSelected ("Choose Layer 2 Plugin");
    secondLayerToggle.setClickingTogglesState (true);
    for (auto* s : { &layer1LevelSlider, &layer2LevelSlider })
    {
        // The range comes before the value, since a slider clamps values to its current range.
        // Level 1.0 lies midway in 0 to 2, so the handle starts centred, as pan does at 0.
        s->setRange (0.0, 2.0, 0.01);
        s->setValue (1.0, juce::dontSendNotification);
    }
    for (auto* s : { &layer1PanSlider, &layer2PanSlider })
    {
        s->setRange (-1.0, 1.0, 0.01);
        s->setValue (0.0, juce::dontSendNotification);
    }
    panel_kit::segmented ({ &layerModeButton, &splitModeButton }, layerModeGroup);
    layerModeButton.setToggleState (true, juce::dontSendNotification);
    panel_kit::caption (splitNoteCaption, "Split note");
    panel_kit::fill (splitNoteBox, panel_kit::noteLetters(), 1, 1);
    panel_kit::fill (splitOctaveBox, panel_kit::octaves(), 1, 4);
    for (auto [label, text] : { std::pair { &pluginCaption, "PLUGIN" }, std::pair { &statusCaption, "STATUS" },
                                std::pair { &gainCaption, "GAIN" }, std::pair { &panCaption, "PAN" } })
    {
        label->setText (text, juce::dontSendNotification);
        styleCaptionLabel (*label);
    }
    panel_kit::caption (routingCaption, "Routing");
    // Set after caption(), so this font is the one that stays.
    routingCaption.setFont (juce::Font (12.0f, juce::Font::plain));
    panel_kit::caption (layer1Caption, "Layer 1");
    panel_kit::caption (layer2Caption, "Layer 2");
    minimalAuToggle.setClickingTogglesState (true);
    for (auto* t : { &filterVst3, &filterAu, &filterClap, &filterVst2 })
    {
        t->setClickingTogglesState (true);
        t->setToggleState (true, juce::dontSendNotification);
    }
    // Must follow the loop, which has just turned all four filters on.
    filterVst2.setToggleState (false, juce::dontSendNotification);
    filterVst2.setTooltip ("Legacy VST2 support is disabled in this build.");
    layer1SearchButton.setTooltip ("Search plugins");
    layer2SearchButton.setTooltip ("Search plugins (layer 2)");
}

void PluginLayerControls::addTo (juce::Component& panel)
{
    // A control missing from this list gets no parent here and so never shows.
    panel_kit::addAll (panel, { &pluginCaption, &statusCaption, &gainCaption, &panCaption, &routingCaption, &layer1Caption,
                                &layer2Caption, &layer2Chooser, &layer2LoadButton, &layer1ShowUiButton,
                                &layer2ShowUiButton, &secondLayerToggle, &layer1LevelSlider, &layer2LevelSlider,
                                &layer1PanSlider, &layer2PanSlider, &layerModeButton, &splitModeButton,
                                &splitNoteCaption, &splitNoteBox, &splitOctaveBox, &minimalAuToggle, &filterVst3, &filterAu,
                                &filterClap, &filterVst2, &layer1SearchButton, &layer2SearchButton });
}
