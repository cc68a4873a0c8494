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

// Writes the library. With backupPending the present file is first copied to
// the backup name (a numbered sibling when that exists) and the flag cleared;
// when the copy fails nothing is written.
juce::Result saveKeyboardPresetLibraryFile (const juce::File& folder, const std::vector<KeyboardPreset>& presets,
                                            int lastSelected, bool& backupPending);

// The two factory files, in seeding order, bundled with the program under
// "keyboard-presets" (platform/BundledAssets.h).
inline const char* const factoryKeyboardPresetFiles[] = { "melancholia.brindlex-keyboard-preset.json",
                                                          "a-new-day.brindlex-keyboard-preset.json" };

// Their texts, in that order.
juce::StringArray factoryKeyboardPresetTexts();
