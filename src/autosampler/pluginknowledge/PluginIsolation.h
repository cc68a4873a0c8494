#pragma once

#include "autosampler/pluginknowledge/PluginStabilityStore.h"

// Which plug-ins run in the isolated runtime host, decided by the entries of
// the isolated-host list (IsolatedHostList). An entry is "Name|Maker" or a
// whole identifier string (pluginEntryFormMatches); "require:" (any letter
// case) or "!" in front makes it mandatory: a plug-in it names is never hosted
// in-process, not even when the isolated host fails. Without a prefix the
// isolated host is only preferred.

// The entry with "require:" (everything up to its first ":") and then a
// leading "!" removed and trimmed; `mandatory` tells whether either was there.
juce::String isolatedHostEntryForm (const juce::String& entry, bool& mandatory);

// False for CLAP plug-ins (the isolated host does not run them) and for
// plug-ins on the native-UI allow list unless an entry makes isolation
// mandatory; otherwise whether any entry names the plug-in.
bool shouldUseIsolatedHost (const juce::PluginDescription& description, const juce::StringArray& isolatedHostPlugins,
                            const juce::StringArray& nativeUiAllowList);

// Whether a "require:" or "!" entry names the plug-in.
bool isIsolationMandatory (const juce::PluginDescription& description, const juce::StringArray& isolatedHostPlugins);

// Large sample-library products, which loading mentions in its diagnostics:
// the lower-cased name + " " + maker holds one of their words.
bool isLargePluginForCompat (const juce::String& name, const juce::String& maker);
