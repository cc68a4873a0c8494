#pragma once

#include "autosampler/pluginknowledge/PluginStoreFiles.h"
#include "autosampler/pluginknowledge/PluginStoreSync.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <unordered_map>

// Key/value pairs whose keys ignore letter case, kept in first-seen order with
// the first spelling of each key, like a case-insensitive juce::StringPairArray
// but with lookups through a hash index instead of a linear search, so loading
// thousands of entries stays linear.
class CaselessStringMap
{
public:
    // Replaces the value under a key equal ignoring case, else appends the pair.
    void set (const juce::String& key, const juce::String& value);
    juce::String getValue (const juce::String& key, const juce::String& defaultReturnValue) const;
    // The value, or an empty string when the key is absent.
    const juce::String& operator[] (const juce::String& key) const;
    bool containsKey (const juce::String& key) const { return indexOf (key) >= 0; }
    // Removes the pairs whose key, trimmed, equals the text exactly (letter
    // case included); returns how many went.
    int removeKeysExactly (const juce::String& text);

    const juce::StringArray& getAllKeys() const noexcept { return keys; }
    int size() const noexcept { return keys.size(); }
    void clear();
    // Grows with every change, so readers can keep what they derived from
    // the map until it changes.
    juce::uint64 changeCount() const noexcept { return changes; }

private:
    int indexOf (const juce::String& key) const;

    juce::uint64 changes = 0;

    juce::StringArray keys, values;
    // Keys compare as equal ignoring case exactly when their upper-cased forms
    // match (juce::String::equalsIgnoreCase compares upper-cased characters).
    std::unordered_map<juce::String, int> positionByUpperKey;
};

// How well each plug-in behaved when scanned, probed and hosted, kept in
// "plugin-stability.xml": a state ("ok", "warn", "fail", "untested",
// "unstable"), reason tags joined by "; " and, for bundles, the bundle's
// modification time. Each plug-in is stored under its identifier string and
// its file key (PluginKeys.h); keys ignore letter case.
class PluginStabilityStore
{
public:
    PluginStabilityStore (juce::File file, PluginStoreLog log);

    // Reads the file into the maps and turns "unstable" entries whose reason
    // is a scan finding into "warn", saving only when that changed a state.
    void loadPluginStabilityStore();

    // Writes every key of the three maps: those with a state first, then keys
    // with only an mtime (as "ok"), then keys with only reasons (as
    // "untested"). False, and a log line, when the write failed.
    bool savePluginStabilityStore();

    // Stores a scan or load outcome under both keys, keeping a stored
    // "history-crash" tag, and saves.
    bool recordPluginStabilityOutcome (const juce::PluginDescription& description, const juce::String& state,
                                       const juce::String& reason);

    // Notes a bundle's modification time and a tag for its path (an existing
    // absolute path only); the bundle gets "ok" when it has no state yet. Does
    // not save.
    void noteStabilityReasonForPath (const juce::String& path, const juce::String& tag);

    // Appends a tag to the reasons under both keys and saves.
    bool addPluginStabilityReasonTag (const juce::PluginDescription& description, const juce::String& tag);

    // The state under the identifier string, else the file key, else "untested".
    juce::String getPluginStabilityState (const juce::PluginDescription& description) const;
    // The reasons under the identifier string, else the file key, else empty.
    juce::String getPluginStabilityReason (const juce::PluginDescription& description) const;
    // The reasons hold "history-crash", "recovered-after-previous-host-crash"
    // or "runtime-probe-failed".
    bool hasCrashHistory (const juce::PluginDescription& description) const;

    const juce::File& file() const noexcept { return pluginStabilityFile; }

    // Holds the store's saves back while it lives and makes one save at its
    // end when any was asked for: a scan result of a bundle with thousands of
    // plug-ins records an outcome for each, and saving the whole store after
    // each was quadratic. Saves asked for meanwhile return true; the one at the
    // end logs a failure as every save does. Batches may nest.
    class SaveBatch
    {
    public:
        explicit SaveBatch (PluginStabilityStore& store);
        ~SaveBatch();
        SaveBatch (const SaveBatch&) = delete;
        SaveBatch& operator= (const SaveBatch&) = delete;

    private:
        PluginStabilityStore& store;
    };

    CaselessStringMap pluginStabilityStates;
    CaselessStringMap pluginStabilityReasons;
    // Lower-cased bundle path -> modification time in ms since 1970, as text.
    CaselessStringMap pluginStabilityMtimes;

private:
    // The file's ENTRY elements as the maps give them, for the save's merge.
    StoreEntries stabilityStoreEntries() const;

    juce::File pluginStabilityFile;
    PluginStoreLog log;
    int heldBackBatches = 0;
    bool saveHeldBack = false;
};

// Carries "history-crash" from the stored reason into the new one.
void mergeStabilityReasonTags (const juce::String& storedReason, juce::String& newReason);

// Scan tags: appended unless the reason already holds the tag's text.
juce::String appendReasonTag (const juce::String& existing, const juce::String& tag);

// Host tags: the reason's tags plus the tag unless one equals it, joined by "; ".
juce::String appendStabilityReasonTag (const juce::String& existing, const juce::String& tag);

// The user-editable list of plug-ins that must run in the isolated host,
// "plugin-isolated-host-list.txt". The program only ever appends to the file,
// so the user's comments and layout stay.
class IsolatedHostList
{
public:
    IsolatedHostList (juce::File file, PluginStoreLog log);

    // Reads the entries; an empty list gets "Modular|Softube", appended to the file.
    bool loadIsolatedHostList();
    // Appends an entry unless present (ignoring case). False when the entry
    // was new and the file could not be written.
    bool addToIsolatedHostList (const juce::String& entry);

    const juce::File& file() const noexcept { return isolatedHostListFile; }

    juce::StringArray isolatedHostPlugins;

private:
    bool appendLine (const juce::String& entry);

    juce::File isolatedHostListFile;
    PluginStoreLog log;
};
