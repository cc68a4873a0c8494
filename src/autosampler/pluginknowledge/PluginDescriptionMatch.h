#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The lower-cased absolute path when the trimmed text begins with "/" and
// names an existing file or folder; empty otherwise.
juce::String normalisedBundlePath (const juce::String& fileOrIdentifier);

// Whether two descriptions name the same plug-in, which scans may have found
// by different paths or ids. The formats must agree (ignoring case); then any
// of: a shared non-zero id (unique, deprecated, or one's unique id as the
// other's deprecated id); the same existing bundle and name; the same name and
// non-empty maker when only one side has an existing bundle or no side has
// any id; the same file and the same ids.
bool pluginDescriptionsMatch (const juce::PluginDescription& a, const juce::PluginDescription& b);

// Puts the description into the effect list in place of every entry that
// names the same plug-in (pluginDescriptionsMatch); JUCE's addType then puts
// it first unless an entry with its file and ids is left.
void replaceKnownEffectEntry (juce::KnownPluginList& effectList, const juce::PluginDescription& description);
