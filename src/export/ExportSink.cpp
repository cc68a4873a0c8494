/*
 * Collects the files of one export and delivers them as a whole, to a folder or as a ZIP archive.
 * In folder mode the adds go through stageFile into a staging folder, and commitToFolder later
 * syncs them, moves them and undoes the moves on an error. In ZIP mode the adds fill the archive
 * builder and, beside it, a plan of its size, and writeZip streams the result. Failures meet in
 * failBecause, and once writesOk is false neither delivery goes ahead, so a caller can add
 * everything and ask at the end.
 */
#include "export/ExportSink.h"

#include "export/ExportFileNames.h"
#include "platform/CheckedFileOutput.h"
#include "platform/SafeFileReplace.h"
#include "platform/WorkLeftovers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String withForwardSlashes (const juce::String& path)
{
    return path.replaceCharacter ('\\', '/');
}

bool isCompressed (int compressionLevel)
{
    return compressionLevel > 0;
}
} // namespace

std::unique_ptr<ExportSink> ExportSink::forFolder (const juce::File& folder)
{
    std::unique_ptr<ExportSink> sink (new ExportSink());
    sink->folderMode = true;
    sink->exportFolder = folder;
    if (folder == juce::File())
    {
        sink->failBecause ("No export folder was chosen.");
        return sink;
    }

    // Inside the export folder, so that moving a file into place is a rename
    // on one file system.
    const auto staging = makeStagingFolderIn (folder);
    // Noted before the folder is created, so that it never stands on the disk unrecorded.
    noteWorkItem (staging);
    if (::mkdir (staging.getFullPathName().toRawUTF8(), 0700) != 0)
    {
        sink->failBecause (describeWriteFailure (errno, folder));
        return sink;
    }
    // Set only after mkdir succeeded: discard() deletes whatever stagingFolder names, so a folder
    // this sink did not create must not end up here.
    sink->stagingFolder = staging;
    lockWorkItem (staging);
    return sink;
}

std::unique_ptr<ExportSink> ExportSink::forZip (const ZipLimits& limits, int compressionThreads)
{
    std::unique_ptr<ExportSink> sink (new ExportSink());
    sink->zip = std::make_unique<ParallelZipBuilder>();
    sink->zipThreads = compressionThreads;
    sink->zipLimits = limits;
    return sink;
}

ExportSink::~ExportSink()
{
    discard();
}

// Keeps the first reason only, since later failures may just be consequences of it. writesOk is
// never set back to true.
void ExportSink::failBecause (const juce::String& why)
{
    if (writesOk)
        reason = why;
    writesOk = false;
}

// For example "\Root\a\b.wav" becomes "/Root/a/b.wav", then "Root/a/b.wav", then "a/b.wav".
// "Root/" leaves an empty path and "Root//b.wav" leaves "/b.wav"; whyNotContained refuses both.
juce::String ExportSink::folderRelativePath (const juce::String& relativePath)
{
    auto path = withForwardSlashes (relativePath);
    while (path.startsWithChar ('/'))
        path = path.substring (1);
    if (path.containsChar ('/'))
        path = path.fromFirstOccurrenceOf ("/", false, false);
    return path;
}

bool ExportSink::isContainedPath (const juce::String& relativePath)
{
    return whyNotContained (relativePath).isEmpty();
}

juce::String ExportSink::whyNotContained (const juce::String& relativePath)
{
    const auto path = withForwardSlashes (relativePath);
    if (path.isEmpty())
        return "A file of the export has no name.";
    if (path.startsWithChar ('/'))
        return "The path \"" + path + "\" would leave the export.";
    for (const auto& part : juce::StringArray::fromTokens (path, "/", {}))
        if (const auto why = describeUnsafeExportFileName (part); why.isNotEmpty())
            return why;
    return {};
}

// The export's files have a subfolder of their own, which keeps their names apart from the commit
// marker and the set-aside earlier files in the same staging folder.
juce::File ExportSink::stagedFileFor (const juce::String& relativePath) const
{
    return stagingFolder.getChildFile (stagingFilesFolder).getChildFile (relativePath);
}

juce::File ExportSink::stagedFile (const juce::String& relativePath) const
{
    return folderMode ? stagedFileFor (folderRelativePath (relativePath)) : juce::File();
}

// Runs write on the staged path and records the path only when that succeeded, so stagedPaths
// lists only files that were written. The callback runs before this returns, which is why callers
// may capture their locals by reference.
bool ExportSink::stageFile (const juce::String& relativePath, const std::function<juce::Result (const juce::File&)>& write)
{
    if (! writesOk)
        return false; // the export has failed already: nothing more is written
    // The check sees the path without its root, the form that is later joined to the staging and
    // export folders.
    const auto path = folderRelativePath (relativePath);
    if (const auto why = whyNotContained (path); why.isNotEmpty())
    {
        failBecause (why);
        return false;
    }
    if (! stagingFolder.isDirectory()) // the export folder was removed meanwhile
    {
        failBecause (describeWriteFailure (ENOENT, exportFolder.isDirectory() ? stagingFolder : exportFolder));
        return false;
    }
    const auto file = stagedFileFor (path);
    if (const auto made = file.getParentDirectory().createDirectory(); made.failed())
    {
        failBecause (diagnoseWriteFailure (stagingFolder));
        return false;
    }
    if (const auto result = write (file); result.failed())
    {
        failBecause (result.getErrorMessage());
        return false;
    }
    // A path added twice replaces the staged file but keeps its first place in the order. Listed
    // twice, its second move would find nothing staged and roll the whole delivery back.
    if (std::find (stagedPaths.begin(), stagedPaths.end(), path) == stagedPaths.end())
        stagedPaths.push_back (path);
    return true;
}

void ExportSink::addFile (const juce::File& source, int compressionLevel, const juce::String& relativePath)
{
    if (! folderMode)
    {
        if (const auto why = whyNotContained (relativePath); why.isNotEmpty())
        {
            failBecause (why);
            return;
        }
        const auto path = withForwardSlashes (relativePath);
        zip->addFile (source, compressionLevel, path);
        // The plan grows with each entry, so an archive past the limits is noticed during the add
        // and not first in writeZip.
        zipPlan.addEntry (path, source.getSize(), isCompressed (compressionLevel));
        if (const auto problem = zipPlan.problem (zipLimits); problem.isNotEmpty())
        {
            zipTooLarge = true;
            failBecause (problem);
        }
        return;
    }

    if (! source.isAChildOf (stagingFolder))
    {
        stageFile (relativePath, [&] (const juce::File& file) { return replaceFileWithCopy (file, source); });
        return;
    }

    // The export's own file: a rename, synced with the others at delivery.
    const bool staged = stageFile (relativePath, [&] (const juce::File& file)
    {
        if (std::rename (source.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0)
            return juce::Result::ok();
        return juce::Result::fail (describeWriteFailure (errno, stagingFolder));
    });
    // A rename does not put the file's contents on the disk, so the path is remembered for
    // syncMovedFiles. Copied files are not listed here.
    if (staged)
        unsyncedPaths.push_back (folderRelativePath (relativePath));
}

// Opens each moved file just to fsync it, then syncs each parent folder once, because syncing a
// file does not cover its directory entry. The list is cleared only after everything succeeded.
bool ExportSink::syncMovedFiles()
{
    std::vector<juce::File> folders;
    for (const auto& path : unsyncedPaths)
    {
        const auto file = stagedFileFor (path);
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync (fd) == 0;
        // Saved before close(), which may overwrite errno.
        const int error = errno;
        if (fd >= 0)
            ::close (fd);
        if (! synced)
        {
            failBecause (describeWriteFailure (error, exportFolder));
            return false;
        }
        if (std::find (folders.begin(), folders.end(), file.getParentDirectory()) == folders.end())
            folders.push_back (file.getParentDirectory());
    }
    for (const auto& folder : folders)
        if (! syncFolderToDisk (folder))
        {
            failBecause (describeWriteFailure (errno, exportFolder));
            return false;
        }
    unsyncedPaths.clear();
    return true;
}

void ExportSink::addData (const void* data, size_t numBytes, int compressionLevel, const juce::String& relativePath)
{
    if (! folderMode)
    {
        if (const auto why = whyNotContained (relativePath); why.isNotEmpty())
        {
            failBecause (why);
            return;
        }
        const auto path = withForwardSlashes (relativePath);
        // The MemoryBlock copies the bytes, so the caller's buffer need not outlive this call.
        zip->addEntry (juce::MemoryBlock (data, numBytes), compressionLevel, path, juce::Time::getCurrentTime());
        zipPlan.addEntry (path, (juce::int64) numBytes, isCompressed (compressionLevel));
        if (const auto problem = zipPlan.problem (zipLimits); problem.isNotEmpty())
        {
            zipTooLarge = true;
            failBecause (problem);
        }
        return;
    }

    stageFile (relativePath, [&] (const juce::File& file) { return replaceFileWithData (file, data, numBytes); });
}

// The order carries the guarantee: check all destinations, sync the moved files, create the
// marker, move file by file, then delete the marker. A failure before the first move leaves the
// export folder's files as they were; a later one goes through rollBack.
bool ExportSink::moveStagedFilesIn (juce::Array<juce::File>& written)
{
    // Everything is checked before the first file moves. Files written
    // owner-only while they were staged (the rendered WAVs) arrive as any
    // ordinary file of the user's would.
    const auto permissions = static_cast<mode_t> (ordinaryFilePermissions());
    for (const auto& path : stagedPaths)
    {
        const auto destination = exportFolder.getChildFile (path);
        if (destination.isDirectory())
        {
            failBecause (whyNoFileCanGoTo (destination));
            return false;
        }
        if (::chmod (stagedFileFor (path).getFullPathName().toRawUTF8(), permissions) != 0)
        {
            failBecause (describeWriteFailure (errno, exportFolder));
            return false;
        }
    }

    if (! syncMovedFiles())
        return false;

    // While the marker exists a clean-up after a kill puts the earlier files back.
    const auto marker = stagingFolder.getChildFile (stagingCommitMarker);
    {
        CheckedFileOutputStream out (marker);
        if (const auto result = out.finish(); result.failed())
        {
            failBecause (result.getErrorMessage());
            return false;
        }
    }
    syncFolderToDisk (stagingFolder);

    const auto earlierRoot = stagingFolder.getChildFile (stagingEarlierFolder);
    struct Moved
    {
        juce::File destination;
        juce::File earlier; // empty when no file stood there
    };
    // Holds completed steps only; a step that fails halfway has to undo itself.
    std::vector<Moved> moved;
    const auto rollBack = [&moved]
    {
        // Undone in reverse order. An earlier file is renamed back over the new one; where none
        // stood, the new file is deleted.
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        {
            if (it->earlier != juce::File())
                std::rename (it->earlier.getFullPathName().toRawUTF8(), it->destination.getFullPathName().toRawUTF8());
            else
                it->destination.deleteFile();
        }
    };

    for (const auto& path : stagedPaths)
    {
        const auto destination = exportFolder.getChildFile (path);
        Moved step { destination, {} };
        int error = 0;
        if (! destination.getParentDirectory().createDirectory().wasOk())
        {
            failBecause (diagnoseWriteFailure (destination.getParentDirectory()));
            rollBack();
            return false;
        }
        // The existing file is set aside under the same relative path, so equal names in different
        // subfolders do not collide. It must leave before the new file arrives, as the rename
        // below would replace it for good.
        if (destination.existsAsFile())
        {
            step.earlier = earlierRoot.getChildFile (path);
            // error doubles as the failure flag, so EIO stands in should errno be 0; otherwise the
            // failed step would pass as done.
            if (! step.earlier.getParentDirectory().createDirectory().wasOk()
                || std::rename (destination.getFullPathName().toRawUTF8(), step.earlier.getFullPathName().toRawUTF8()) != 0)
                error = errno != 0 ? errno : EIO;
        }
        // This step is not in moved yet, so rollBack would miss its earlier file, which is
        // therefore put back right here. If the third of three files fails, the third is restored
        // here, then rollBack undoes the second and the first.
        if (error == 0 && std::rename (stagedFileFor (path).getFullPathName().toRawUTF8(),
                                       destination.getFullPathName().toRawUTF8()) != 0)
        {
            error = errno;
            if (step.earlier != juce::File())
                std::rename (step.earlier.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8());
        }
        if (error != 0)
        {
            failBecause (describeWriteFailure (error, destination.getParentDirectory()));
            rollBack();
            return false;
        }
        moved.push_back (step);
    }

    // Synced while the marker still exists, since deleting it declares the new files final.
    syncFolderToDisk (exportFolder);
    marker.deleteFile(); // the export is in place from here on
    // Filled only after the last move, so a failed commit appends nothing to the caller's list.
    for (const auto& step : moved)
        written.add (step.destination);
    return true;
}

// Each way out discards the staging folder, so a commit can be tried only once per sink: a further
// one finds nothing staged. Called on a ZIP sink it returns false.
bool ExportSink::commitToFolder (juce::Array<juce::File>& written)
{
    if (! folderMode || ! writesOk)
    {
        discard();
        return false;
    }
    if (! exportFolder.isDirectory())
    {
        failBecause (describeWriteFailure (ENOENT, exportFolder));
        discard();
        return false;
    }

    const bool ok = moveStagedFilesIn (written);
    discard();
    return ok && exportFolder.isDirectory();
}

// Lists regular files only. A directory standing at a destination is not reported here but makes
// the commit fail.
juce::StringArray ExportSink::stagedPathsOverExistingFiles() const
{
    juce::StringArray paths;
    if (folderMode)
        for (const auto& path : stagedPaths)
            if (exportFolder.getChildFile (path).existsAsFile())
                paths.add (path);
    return paths;
}

ExportSink::ZipResult ExportSink::writeZip (const juce::File& destination)
{
    // Tested first because an oversized archive has also cleared writesOk and would otherwise be
    // reported as writeFailed.
    if (zipTooLarge)
        return ZipResult::tooLarge;
    if (folderMode || ! writesOk)
        return ZipResult::writeFailed;
    if (const auto why = whyNoFileCanGoTo (destination); why.isNotEmpty())
    {
        failBecause (why);
        return ZipResult::couldNotOpen;
    }
    if (! destination.getParentDirectory().isDirectory())
    {
        failBecause (describeWriteFailure (ENOENT, destination.getParentDirectory()));
        return ZipResult::couldNotOpen;
    }

    // Written beside the destination and renamed over it only when complete.
    bool opened = false;
    // The callback runs only once there is a stream to write to, so opened tells a failure before
    // that point (couldNotOpen) from one while writing (writeFailed).
    const auto result = replaceFileWithStream (destination, [&] (juce::OutputStream& out)
    {
        opened = true;
        return zip->writeToStream (out, zipThreads);
    });
    if (result.wasOk())
        return ZipResult::ok;
    failBecause (result.getErrorMessage());
    return opened ? ZipResult::writeFailed : ZipResult::couldNotOpen;
}

// May be called repeatedly: the destructor runs it again after a commit. stagingFolder stays set,
// so a later stageFile sees that the folder is gone and fails instead of writing elsewhere. The
// false keeps the deletion from following symbolic links.
void ExportSink::discard()
{
    if (stagingFolder != juce::File())
    {
        if (stagingFolder.exists())
            stagingFolder.deleteRecursively (false);
        releaseWorkItem (stagingFolder);
    }
    stagedPaths.clear();
    unsyncedPaths.clear();
}
