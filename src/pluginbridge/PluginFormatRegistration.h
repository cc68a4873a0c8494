#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Adds JUCE's default formats and then one BrindlexClapPluginFormat to the
// manager, once: `pluginFormatsRegistered` guards it, so the scan, instrument
// loading and the panel can all call it.
void registerPluginFormats (juce::AudioPluginFormatManager& manager, bool& pluginFormatsRegistered);
