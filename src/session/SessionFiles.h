#pragma once

#include <juce_core/juce_core.h>

inline constexpr const char* sessionFileSuffix = ".brindlex";
inline constexpr const char* sessionWriteFolderPrefix = "brindlex-session-write-";
inline constexpr const char* sessionReadFolderPrefix = "brindlex-session-read-";

// The file itself when its name ends in ".brindlex" (any letter case), else
// the file with its extension replaced by (or extended with) ".brindlex".
juce::File withSessionSuffix (const juce::File& file);

// A new private work folder (mode 0700) in parent, named prefix + a new UUID of
// 32 lowercase hex digits, locked by this process until it is deleted (so the
// start-up clean-up of another instance leaves it alone). Returns an empty
// file when the folder cannot be made; errorNumber then says why.
juce::File createSessionWorkFolder (const juce::File& parent, const juce::String& prefix, int* errorNumber = nullptr);

// Deletes a work folder recursively when it exists as a directory. Only folders
// named with one of the two work-folder prefixes are touched, so a stray path
// never costs the user a folder of their own.
void deleteSessionWorkFolder (const juce::File& folder);

// Flushes a file's data (or a folder's entries) to the disk.
bool syncToDisk (const juce::File& fileOrFolder);
