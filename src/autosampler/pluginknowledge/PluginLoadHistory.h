#pragma once

#include "autosampler/pluginknowledge/PluginStabilityStore.h"

// What loading remembers about plug-ins across runs, beside the stability
// store: which one was loading or loaded when the program last ended (the
// crash-recovery marker), which load slowly (the "history-slow-load" tag) and
// the format each one last loaded in.

// The key the marker names a plug-in by: its trimmed file-or-identifier, or
// its trimmed identifier string when that is empty.
juce::String crashRecoveryKeyOf (const juce::PluginDescription& description);

// "plugin-runtime-state.txt": the whole file is one key with no line end, or
// "reprepare|" and the key while a re-prepare of the audio callback runs. It
// exists only while a plug-in loads or is loaded, so a marker found at start
// means the program ended with that plug-in in it.
class CrashRecoveryMarker
{
public:
    CrashRecoveryMarker (juce::File file, PluginStoreLog log);

    // Notes the plug-in as the one loading (the key is kept even when empty)
    // and, when the key is not empty, replaces the file with it.
    void markPluginLoadInProgress (const juce::PluginDescription& description);
    // Forgets the key and deletes the file (unloading, a failed load).
    void clearPluginLoadInProgress();

    // The re-prepare form, written by the panel's timer while a re-prepare runs.
    void markReprepareInProgress (const juce::PluginDescription& description);
    // Deletes the file when it is the re-prepare form naming this plug-in
    // (prefix and key ignoring letter case); any other content stays.
    void clearReprepareMarker (const juce::PluginDescription& description);

    // At start: a marker left by the previous run marks its plug-in "warn"
    // with the reason "recovered-after-previous-host-crash" (or
    // "recovered-after-reprepare-crash" for the re-prepare form), replacing
    // earlier reasons, and saves the store. The file is deleted. Returns the
    // status text to show, empty when there was nothing to recover.
    // The store is read by identifier string before the file key, and a scan
    // writes both, so each listed plug-in whose marker key this is gets the
    // same state and reason under its identifier string too: else its
    // scanned "ok" would hide the recovery.
    juce::String recoverFromPreviousRun (PluginStabilityStore& stability, const juce::Array<juce::PluginDescription>& listed = {});

    const juce::File& file() const noexcept { return markerFile; }

    juce::String crashRecoveryMarkerKey;

private:
    void write (const juce::String& text);
    void remove();

    juce::File markerFile;
    PluginStoreLog log;
};

// The reason without any "history-slow-load" tag (ignoring case): tags split
// at ";" outside quotes, trimmed, blanks dropped, joined by "; ".
juce::String removeSlowLoadHistoryTag (const juce::String& reason);

// After a successful load that began at `loadStartMs` (nothing when that is 0
// or less): a load over 15000 ms adds "history-slow-load" under both keys, a
// faster one removes the tag again; a change is saved and logged to
// `diagnostics`. False only when the store could not be saved.
bool recordLoadDuration (PluginStabilityStore& stability, const juce::PluginDescription& description, juce::int64 loadStartMs,
                         juce::int64 nowMs, const PluginStoreLog& diagnostics);

// "plugin-format-preferences.xml": lower-cased trimmed plug-in name -> the
// trimmed format name it last loaded in. Nothing reads the map yet; it only
// accumulates across runs.
class PluginFormatPreferences
{
public:
    PluginFormatPreferences (juce::File file, PluginStoreLog log);

    // Replaces the map with the file's ENTRY pairs whose name and format are
    // both not empty (root and entry tags ignoring case).
    void loadPluginFormatPreferences();

    // Notes the format of a plug-in that loaded in-process and rewrites the
    // file. False only when the write failed; the map keeps the pair.
    bool rememberLoadedFormat (const juce::PluginDescription& description);

    bool savePluginFormatPreferences();

    const juce::File& file() const noexcept { return pluginFormatPreferencesFile; }

    juce::StringPairArray pluginFormatPreferences;

private:
    juce::File pluginFormatPreferencesFile;
    PluginStoreLog log;
};
