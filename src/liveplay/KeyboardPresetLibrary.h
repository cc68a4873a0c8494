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

// Writes the library. With a backup pending the present file is first copied
// aside as above and the pending backup cleared; when the copy fails nothing
// is written.
juce::Result saveKeyboardPresetLibraryFile (const juce::File& folder, const std::vector<KeyboardPreset>& presets,
                                            int lastSelected, KeyboardPresetBackup& backupPending);

// The two factory files, in seeding order, bundled with the program under
// "keyboard-presets" (platform/BundledAssets.h).
inline const char* const factoryKeyboardPresetFiles[] = { "melancholia.brindlex-keyboard-preset.json",
                                                          "a-new-day.brindlex-keyboard-preset.json" };

// Their texts, in that order.
juce::StringArray factoryKeyboardPresetTexts();
