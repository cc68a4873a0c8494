#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <unordered_set>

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

// The text upper-cased as juce::String::compareIgnoreCase compares it, as
// UTF-8: two folded texts are equal exactly when the texts are equal ignoring
// case, and sort as compareIgnoreCase does. ASCII is folded here, the rest by
// JUCE (the C library's towupper is slow).
std::string foldPluginKeyCase (const juce::String& text);

// The same test for many plug-ins against one quarantine: the entries' keys
// are read once and looked up, not parsed again for every plug-in.
class QuarantineKeyIndex
{
public:
    explicit QuarantineKeyIndex (const juce::StringArray& quarantineEntries);
    bool contains (const juce::PluginDescription& description) const;
    // The same with the description's trimmed name already folded.
    bool contains (const juce::PluginDescription& description, const std::string& foldedTrimmedName) const;

private:
    bool containsKey (const juce::String& trimmedKey) const;

    std::unordered_set<std::string> names, keys; // folded
    // The keys' folded hashes: most plug-ins are told apart without folding
    // (and allocating) their long file paths and identifier strings.
    std::unordered_set<size_t> keyHashes;
    // The keys' text before their first "-": an identifier string starts with
    // its format name and "-", so only a format found here can match one.
    std::unordered_set<std::string> keyPrefixes;
};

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

// True when a tag says the scan found the plug-in broken: it left no result
// ("no-scan-output"), ran out of time ("sandbox-timeout"), found no types
// ("no-types-found") or died of a signal ("plugin-crash-signal-N").
bool reasonNamesBrokenScan (const juce::String& reason);

// True when a tag says the program ended while the plug-in was loading,
// loaded or being prepared again ("recovered-after-previous-host-crash",
// "recovered-after-reprepare-crash"): picking it again may end it again.
bool reasonNamesRecoveredCrash (const juce::String& reason);

// Whether a plug-in with this stability state and reason is tagged " [warn]"
// in the choosers (and counted as warn by the scan summary): a "warn" whose
// tags are not all scan and probe tags, or that names a broken scan or a
// recovered crash of the program.
bool showsWarnTag (const juce::String& state, const juce::String& reason);
