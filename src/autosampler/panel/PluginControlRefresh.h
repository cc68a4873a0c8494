#pragma once

#include "looks/ThemePalette.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The looks of the plug-in rows, derived from the panel's state on every
// refresh and never stored: the load buttons' three looks, the loaded
// button colours, the chooser overlay buttons and the path status
// line that says how the sound source is hosted.

// "Loaded": the loaded colours at alpha 0.92; otherwise alpha 1.0 and the
// themed colours.
void applyLoadedButtonStyle (juce::TextButton& button, bool loaded);

// The instance's own description has the given one's name and format (exact).
bool pluginInstanceMatchesNameAndFormat (const juce::PluginDescription& description, const juce::AudioPluginInstance* instance);

// A load button that can load: "Loaded" (disabled, loaded style) or
// `notLoadedText` (enabled, themed). The text repaints only when it changed.
void showLoadButtonLook (juce::TextButton& button, bool loaded, const juce::String& notLoadedText);

// An instrument row shows "Loaded" when its instance is the selected entry,
// by the instance's identifier or by the key recorded at its load (a format
// fallback may leave the instance naming another one).
bool instrumentRowShowsLoaded (const juce::PluginDescription& selected, const juce::AudioPluginInstance* instance,
                               const juce::String& loadedKey);

// Enabled itself and in every parent.
bool isEnabledAllTheWay (const juce::Component& component);

// The panel state the path status line reads.
struct PluginPathStatusInputs
{
    bool hardwareSource = false;
    bool uiOpening = false;
    bool autoBypassed = false;
    bool loadRunning = false;
    bool instrumentLoaded = false;
    bool playbackEnabled = false;
    bool isolatedRequested = false;
    int runtimeHostState = 0;
    bool preparedForRealtime = false;
    bool isolatedHostRunning = false; // a host plug-in key and a live host process
    bool previewOutputOpen = true;    // the preview output plays (false: nothing is heard)
};

struct PluginPathStatus
{
    juce::String text;
    juce::Colour background, outline, textColour;
};

PluginPathStatus describePluginPathStatus (const PluginPathStatusInputs& inputs, bool dark, const ThemePalette& palette);
// Text only when it differs; the three colours every time.
void showPluginPathStatus (juce::Label& label, const PluginPathStatus& status);
