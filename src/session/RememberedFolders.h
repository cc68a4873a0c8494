#pragma once

#include <juce_core/juce_core.h>

// The folders the file choosers start in, kept between runs as one text file
// each in the application data folder.
namespace RememberedFolderFiles
{
inline constexpr const char* exportPath = "export-path.txt";
inline constexpr const char* sessionBrowserPath = "session-browser-path.txt";
inline constexpr const char* profileBrowserPath = "profile-browser-path.txt";
} // namespace RememberedFolderFiles

// The path file of that name in the application data folder.
juce::File rememberedFolderPathFile (const juce::String& fileName);

// The remembered folder: the path stored in pathFile (trimmed) when it is an
// existing folder, else its parent when that is one, else the documents folder
// (defaultDocumentsFolder: the home folder when there is none).
juce::File loadRememberedFolder (const juce::File& pathFile);

// Stores folder's full path in pathFile (UTF-8, no line end) through a hidden
// temporary file beside it. Skipped when pathFile is empty or folder is not an
// existing folder; a failed write keeps the old file and is not reported.
void saveRememberedFolder (const juce::File& pathFile, const juce::File& folder);

// Where a chooser starts: the remembered folder while it exists, else the
// documents folder.
juce::File chooserStartFolder (const juce::File& rememberedFolder);
