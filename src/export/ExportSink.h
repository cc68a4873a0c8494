#pragma once

#include "export/ParallelZipBuilder.h"
#include "platform/ZipLimits.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

// Where the files of one export go: a folder on disk or one ZIP archive. Callers
// name every file by a relative '/'-separated path whose first component is the
// export's root folder; a folder delivery drops that root.
//
// Nothing reaches the destination while the export runs. A folder delivery
// stages its files in a hidden folder inside the export folder (every write
// checked, every file synced before the first one moves) and moves them into
// place by commitToFolder: each one renamed over the file it replaces, and all
// of them put back when one cannot be. A ZIP delivery collects its entries, refuses an archive past the ZIP
// format's limits and writes the archive beside the chosen file, renaming it
// over that file once it is complete. Discarding the sink (or destroying it
// uncommitted) removes the staged files.
//
// Every component of a path must be one safe file name (no "." or "..", no
// separators, see isSafeExportFileName): a path that could leave the export is
// refused and clears the success flag.
class ExportSink
{
public:
    static std::unique_ptr<ExportSink> forFolder (const juce::File& exportFolder);
    // The archive's entries are compressed on compressionThreads threads at
    // once (0: every core); the archive is the same whatever the count.
    static std::unique_ptr<ExportSink> forZip (const ZipLimits& limits = {}, int compressionThreads = 0);

    ~ExportSink();

    bool isFolderMode() const noexcept { return folderMode; }

    // Folder delivery: where the export writes files it hands over whole (its
    // rendered WAVs). addFile moves a file from there into place instead of
    // copying it, and the delivery syncs it once. Empty for a ZIP delivery.
    juce::File workFolder() const { return folderMode ? stagingFolder : juce::File(); }

    // Level: 0 stores, 9 compresses most (ZIP only). A source inside
    // workFolder() is moved into the delivery; any other is copied.
    void addFile (const juce::File& source, int compressionLevel, const juce::String& relativePath);
    void addData (const void* data, size_t numBytes, int compressionLevel, const juce::String& relativePath);

    // Starts true; any refused path, failed staging write or an archive
    // planned past the ZIP limits clears it.
    bool allWritesOk() const noexcept { return writesOk; }

    // Why the first failure happened, in words for the user.
    const juce::String& failureReason() const noexcept { return reason; }

    // ZIP delivery: true once the planned archive is past the ZIP limits.
    bool exceedsZipLimits() const noexcept { return zipTooLarge; }

    // Folder delivery: moves the staged files into the export folder in the
    // order they were added, each with the permissions an ordinary new file
    // gets under the user's umask, and removes the staging folder. True when every
    // file arrived and the export folder is a directory. The destination
    // files are appended to written.
    bool commitToFolder (juce::Array<juce::File>& written);

    // Folder delivery: where the file added under relativePath waits until
    // commitToFolder moves it in (a rename: its size and date stay). Empty
    // for a ZIP delivery.
    juce::File stagedFile (const juce::String& relativePath) const;

    // Folder delivery: the folder-relative paths of the staged files that
    // commitToFolder would put over existing files, in order of addition.
    juce::StringArray stagedPathsOverExistingFiles() const;

    enum class ZipResult
    {
        ok,
        couldNotOpen, // the destination cannot be written
        writeFailed,  // an entry could not be read or the archive not written
        tooLarge      // past the ZIP limits: nothing was written
    };

    // ZIP delivery: writes the archive and renames it over destination.
    // failureReason() says why it did not.
    ZipResult writeZip (const juce::File& destination);

    // Removes everything staged; the destination stays as it was.
    void discard();

    // The relative path with '\' as '/', leading '/' removed and the root
    // component dropped (a path without '/' is kept whole).
    static juce::String folderRelativePath (const juce::String& relativePath);

    // True when every '/'-separated component (after '\' became '/') is a safe
    // file name; leading '/' characters are not allowed.
    static bool isContainedPath (const juce::String& relativePath);

    // Why isContainedPath is false, naming the file; empty when it is true.
    static juce::String whyNotContained (const juce::String& relativePath);

private:
    ExportSink() = default;

    void failBecause (const juce::String& why);
    bool stageFile (const juce::String& relativePath, const std::function<juce::Result (const juce::File&)>& write);
    bool moveStagedFilesIn (juce::Array<juce::File>& written);
    bool syncMovedFiles();

    bool folderMode = false;
    bool writesOk = true;
    juce::String reason;
    juce::File exportFolder;
    juce::File stagingFolder;
    std::vector<juce::String> stagedPaths; // folder-relative, in order of addition
    std::vector<juce::String> unsyncedPaths; // moved in from the work folder, not yet on the disk
    std::unique_ptr<ParallelZipBuilder> zip;
    int zipThreads = 0;
    ZipLimits zipLimits;
    ZipPlan zipPlan;
    bool zipTooLarge = false;

    juce::File stagedFileFor (const juce::String& relativePath) const;
};
