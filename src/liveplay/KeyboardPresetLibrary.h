#pragma once

#include "liveplay/KeyboardPreset.h"

#include <vector>

// The user's keyboard preset library: "keyboard-presets.json" in the settings
// folder (read in place of the legacy "chord-progression-library.json" when
// missing), seeded with the factory presets when nothing valid was read.
struct KeyboardPresetLibraryLoad
{
    std::vector<KeyboardPreset> presets;
    int lastSelected = -1;
    // Factory presets filled an empty library; the caller saves it at once.
    bool seeded = false;
    // The library file held something that the next save would drop (unreadable
    // text, items that are no preset): the save copies it aside first.
    bool backupBeforeSave = false;
    juce::String damage; // then what, in a few words ("not valid JSON")
};

inline const char* const keyboardPresetLibraryFileName = "keyboard-presets.json";
inline const char* const legacyKeyboardPresetLibraryFileName = "chord-progression-library.json";
inline const char* const keyboardPresetLibraryBackupName = "keyboard-presets.json.bak";

// An empty library is seeded with the presets of factoryPresetTexts, in
// order (factoryKeyboardPresetTexts() for the program's own).
KeyboardPresetLibraryLoad loadKeyboardPresetLibraryFile (const juce::File& folder,
                                                         const juce::StringArray& factoryPresetTexts);

// What a save copies aside before it replaces the library file.
enum class KeyboardPresetBackup
{
    none,
    // The file holds something the save drops: copied to the backup name, or
    // a numbered sibling when that exists, never over an earlier backup.
    damaged,
    // A profile replaced the library: copied to the backup name, over an
    // earlier backup there that reads whole as a library, so repeated
    // replacements keep one backup (a numbered sibling when it does not read
    // whole).
    replaced
};

// What a save wrote: the library with another window's presets merged in,
// the selection's place in it, and the copy of a file it replaced.
struct KeyboardPresetLibrarySave
{
    std::vector<KeyboardPreset> presets;
    int lastSelected = -1;
    juce::File backup;  // the copy made aside, if any
    juce::String damage; // why the file was copied aside as damaged, if it was
};

// Writes the library. Other windows may share the folder: under the folder's
// lock (platform/StoreSync.h) the file is read again, and the presets another
// window saved since this one last read or wrote it stay, after ours in
// their order (so the selection keeps its index unless that window removed
// one before it); those this one removed since then stay removed. A preset is its whole JSON text, so a
// changed preset is the old one removed and a new one added. A file that
// cannot be read then, or that a profile replaced (KeyboardPresetBackup), is
// first copied aside as above and the pending backup cleared; when the copy
// fails nothing is written. On success `saved` (when given) gets the library
// as written, which the caller then holds in place of its own: the next save
// merges against it.
juce::Result saveKeyboardPresetLibraryFile (const juce::File& folder, const std::vector<KeyboardPreset>& presets,
                                            int lastSelected, KeyboardPresetBackup& backupPending,
                                            KeyboardPresetLibrarySave* saved = nullptr);

// The two factory files, in seeding order, bundled with the program under
// "keyboard-presets" (platform/BundledAssets.h).
inline const char* const factoryKeyboardPresetFiles[] = { "melancholia.brindlex-keyboard-preset.json",
                                                          "a-new-day.brindlex-keyboard-preset.json" };

// Their texts, in that order.
juce::StringArray factoryKeyboardPresetTexts();
