#pragma once

// Which dropped or chosen files an import takes, and how the import sorts them
// into its routes. Pure functions of the file system; message thread or any.

#include <juce_core/juce_core.h>

// ".wav", ".aif", ".aiff", ".flac", ".caf", ".sfz", ".exs", ".elmulti" or
// ".sf2", any letter case. The file need not exist.
bool isSupportedImportFile (const juce::File& file);

// Folders are walked recursively (hidden files included) for supported files,
// without following links out of them: a file found in a folder counts when
// the real file lies inside that folder, and each real file found in folders
// counts once (not at all when it was also given as an item itself). Other
// items are kept when supported. More than one result is sorted by full path
// ignoring case; items given twice stay twice.
juce::Array<juce::File> collectImportableFiles (const juce::Array<juce::File>& items);

// A path that is not empty and names an existing file, not a folder.
bool isUsableImportFile (const juce::File& file);

// The extensions the plain audio route reads (".wave" included), any case.
bool isPlainAudioImportFile (const juce::File& file);

// An import list split by kind; each list keeps list order and duplicates and
// holds only usable files.
struct ImportFileKinds
{
    juce::Array<juce::File> sfzFiles;
    juce::Array<juce::File> sf2Files;
    juce::Array<juce::File> exsFiles;
    juce::Array<juce::File> audioFiles;
    juce::File elmultiFile; // the first usable ".elmulti"; default when none

    bool hasExs() const noexcept { return ! exsFiles.isEmpty(); }
    bool hasElmulti() const { return elmultiFile != juce::File(); }
};

ImportFileKinds classifyImportFiles (const juce::Array<juce::File>& list);

// True when one entry of the list is the file at `path`, ignoring case.
bool importListContainsPath (const juce::Array<juce::File>& list, const juce::String& path);
