#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Adds one Audio Unit description for every music-device component that the
// bundle's Contents/Info.plist declares and the list does not hold yet.
void addAudioComponentsFromInfoPlist (const juce::String& bundlePath, juce::OwnedArray<juce::PluginDescription>& descriptions);

// The big-endian number of a text's first four UTF-8 bytes; 0 when shorter.
uint32_t fourCharCode (const juce::String& text);
