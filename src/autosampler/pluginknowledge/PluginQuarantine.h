#pragma once

#include "autosampler/pluginknowledge/PluginStoreFiles.h"

// The canonical form of a scan reason, compared exactly after trimming: an
// empty reason is "unknown", "license" becomes "license-prompt",
// "effect-or-non-instrument" becomes "not-an-instrument"; anything else comes
// back trimmed.
juce::String normaliseQuarantineReason (const juce::String& reason);

// The user's quarantine: plug-ins the panel must neither offer nor load, one
// entry each ("key" or "key | reason"), kept in "plugin-quarantine.txt".
class PluginQuarantine
{
public:
    PluginQuarantine (juce::File file, PluginStoreLog log);

    // Reads the file and drops the scan failures older versions quarantined,
    // saving at once when any went. Returns whether the list was saved (or
    // needed no save).
    bool loadPluginQuarantineList();

    // Replaces the file with the list. A failed replace leaves the file as it
    // was (it is never truncated and rewritten in place) and returns false.
    bool savePluginQuarantineList();

    // Drops effect classifications (saving when any went), rebuilds the view
    // text and calls onViewRefreshed. Returns false only when that save failed.
    bool refreshQuarantineView();

    // Reloads an open quarantine window; empty while none can be open.
    std::function<void()> onViewRefreshed;

    const juce::File& file() const noexcept { return quarantineFile; }

    juce::StringArray quarantineEntries;
    juce::String quarantineViewText { "No quarantined plugins." };

private:
    juce::File quarantineFile;
    PluginStoreLog log;
};
