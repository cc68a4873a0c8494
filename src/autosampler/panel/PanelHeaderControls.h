#pragma once

#include "autosampler/panel/AutosamplerTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The panel's top row: back to the editor, Easy or Expert, the title (shown
// only without the logo), the two sound sources and the settings button.
class PanelHeaderControls
{
public:
    PanelHeaderControls();

    void addTo (juce::Component& panel);
    void showWorkflow (bool easy);
    void showSource (bool hardware);

    juce::TextButton backToEditorButton { "Back to Editor" };
    juce::TextButton easyButton { "Easy" }, expertButton { "Expert" };
    juce::Label titleLabel;
    juce::TextButton hardwareSourceButton { "Hardware Synth" }, pluginSourceButton { "VST/AU/CLAP" };
    GearIconTextButton settingsButton { "Settings" };
};
