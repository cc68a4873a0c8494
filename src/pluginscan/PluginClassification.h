#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Word tests that pick an instrument or an effect from one bundle's
// descriptions when the plug-in framework flags none. Null entries are skipped.
const juce::PluginDescription* looksLikeInstrument (const juce::Array<const juce::PluginDescription*>& descriptions);
const juce::PluginDescription* looksLikeEffect (const juce::Array<const juce::PluginDescription*>& descriptions);
