#pragma once

#include <juce_core/juce_core.h>

// Bounds on what unpacking one archive may write.
struct UnpackLimits
{
    int maximumEntries = 100000;
    juce::int64 maximumTotalBytes = juce::int64 (64) << 30;
    // Space that must stay free on the target volume after unpacking.
    juce::int64 freeSpaceReserve = juce::int64 (256) << 20;
};

// Unpacks every file entry of a zip archive into targetFolder, which must exist.
// Entries are checked before anything is written: a name that is absolute,
// holds "..", a drive or backslash, or leaves the folder, a symbolic link, too
// many entries, or declared sizes beyond the limits or the free space fail the
// whole unpack. While writing, an entry that yields more (or fewer) bytes than
// it declared fails too, so a lying header cannot fill the disk. Directory
// entries only create folders. On failure the message says why; files already
// written stay for the caller to delete with the folder.
juce::Result unpackZipSafely (juce::ZipFile& zip, const juce::File& targetFolder, const UnpackLimits& limits);

// True when name is a relative path of plain components ("audio/x.wav"), with
// no "..", ".", empty component, backslash, drive or control character.
bool isSafeRelativeEntryName (const juce::String& name);
