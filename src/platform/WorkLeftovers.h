#pragma once

#include <juce_core/juce_core.h>

// The work items a save or an export makes while it runs: hidden ".part"
// files, set-aside folders and export staging folders beside the user's
// files, and private work folders in the temporary folder. Every run removes
// its own; after a kill the next start removes what is left
// (cleanUpWorkLeftovers), touching only names this program makes and only
// items no running instance owns.
//
// Ownership is an advisory lock (flock) that the kernel drops when its owner
// dies, however it dies. Work folders in the temporary folder are found by
// name and locked by their owner. Items beside the user's files are listed,
// before they are made, in the record file of their instance, which that
// instance keeps locked while it runs: the next start reads only the records
// of instances that are gone and never searches the user's folders.

// Hidden names beside a destination, with a new random UUID (32 hex digits):
// ".<name>.<uuid>.part" for a file being written, ".<name>.<uuid>.old" for a
// folder set aside while a file replaces it, and ".brindlex-export-<uuid>"
// for an export staging folder inside the export folder.
juce::File makePartFileFor (const juce::File& destination);
juce::File makeSetAsideFolderFor (const juce::File& destination);
juce::File makeStagingFolderIn (const juce::File& folder);

// Inside a staging folder: "files" holds what the export delivers, "earlier"
// the files a delivery moved aside, and while "committing" exists a delivery
// is under way; a clean-up that finds it puts the earlier files back.
inline constexpr const char* stagingFilesFolder = "files";
inline constexpr const char* stagingEarlierFolder = "earlier";
inline constexpr const char* stagingCommitMarker = "committing";

// True for the three forms above.
bool isWorkItemBesideUserFiles (const juce::String& fileName);

// Starts this process's record file in recordFolder (created when missing).
// Once per process; later calls return what the first one did. Without a
// record nothing is noted and the start-up clean-up cannot find this
// process's items beside the user's files.
bool beginWorkRecord (const juce::File& recordFolder);

// Removes this process's record at a clean exit (its items are gone by then).
void endWorkRecord();

// Notes item in this process's record; call before making it.
void noteWorkItem (const juce::File& item);

// A private work folder (mode 0700) named prefix + a new UUID in parent,
// locked by this process until removeWorkFolder. Empty when it cannot be
// made (errorNumber then says why, when asked).
juce::File makeWorkFolder (const juce::File& parent, const juce::String& prefix, int* errorNumber = nullptr);

// Deletes a folder made by makeWorkFolder (links inside are not followed)
// and drops its lock.
void removeWorkFolder (const juce::File& folder);

// Locks an item this process made (a staging folder, a part file) against
// the clean-up of another instance; released by releaseWorkItem.
bool lockWorkItem (const juce::File& item);
void releaseWorkItem (const juce::File& item);

struct WorkLeftoverPlaces
{
    juce::File recordFolder;               // where beginWorkRecord keeps the records
    juce::File temporaryFolder;            // searched for the work folder prefixes
    juce::StringArray workFolderPrefixes;  // each followed by 32 lowercase hex digits
};

struct WorkLeftoverReport
{
    juce::StringArray removed;   // full paths
    juce::StringArray restored;  // set-aside folders put back in place of a missing original
    int stillOwned = 0;          // items and records of running instances, left alone
    // A sentence for each record that held something other than whole paths:
    // the paths it did hold whole are cleaned up, the rest is never touched,
    // and the record is kept beside as "<name>.bak".
    juce::StringArray unreadableRecords;
};

// Removes the leftovers of instances that are gone.
WorkLeftoverReport cleanUpWorkLeftovers (const WorkLeftoverPlaces& places);
