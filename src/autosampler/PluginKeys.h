#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Every plug-in store keys a plug-in twice: by its JUCE identifier string and
// by its file-or-identifier, both trimmed. Keys compare ignoring letter case,
// so two bundle paths that differ only in case share their entries.
juce::String pluginIdentifierKey (const juce::PluginDescription& description);
juce::String pluginFileKey (const juce::PluginDescription& description);

// Whether the quarantine entries hold the plug-in: an entry's key (its text
// before the first " | ", trimmed) equals the plug-in's trimmed name after an
// optional "__BX_QNAME__:" prefix, or its file key or identifier key; all
// ignoring letter case.
bool listContainsPluginKey (const juce::StringArray& quarantineEntries, const juce::PluginDescription& description);

// One entry of the user-editable plug-in lists (the native-UI allow list, the
// isolated-host list): "Name|Maker", where each lower-cased side is contained
// in the plug-in's lower-cased name or maker and an empty side matches all, or
// a whole identifier string (ignoring case). Blank and "#" entries match nothing.
bool pluginEntryFormMatches (const juce::String& entry, const juce::PluginDescription& description);

// The key of one quarantine entry.
juce::String quarantineEntryKey (const juce::String& entry);

// Reason tags: split at ";" (text in double or single quotes stays in its
// tag), trimmed, blanks dropped.
juce::StringArray splitReasonTags (const juce::String& reason);

// True when the reason is not empty and every tag is one that scans and the
// host write for a plug-in that still works (the known scan and host tags,
// and "preflight-" tags other than "preflight-failed").
bool isOnlyKnownScanReasonTags (const juce::String& reason);
