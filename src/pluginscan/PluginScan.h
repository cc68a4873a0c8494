#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The ordered key=value lines describing one plug-in bundle. Exceptions from
// outside the guarded preflight leave it.
juce::StringArray runPluginScan (const juce::String& pluginPath, bool loadPreflight, bool runtimeProbe, bool scanEffects);

// "effectCount=" and the effect entries over the whole description list.
void appendEffectEntries (juce::StringArray& lines, const juce::OwnedArray<juce::PluginDescription>& descriptions);

// A value as written into a key=value line: control characters become spaces,
// so no name or path can end its line early and forge another key.
juce::String resultValue (const juce::String& value);

// Lets every format that might hold the path's plug-in type scan it, adding
// what it finds to `found`. Returns whether any format claimed the path.
bool collectFrameworkTypes (juce::AudioPluginFormatManager& formats, const juce::String& pluginPath,
                            juce::OwnedArray<juce::PluginDescription>& found);
