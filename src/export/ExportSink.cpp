#include "export/ExportSink.h"

#include "export/ExportFileNames.h"
#include "export/SafeFileReplace.h"

#include <algorithm>

namespace
{
juce::String withForwardSlashes (const juce::String& path)
{
    return path.replaceCharacter ('\\', '/');
}
} // namespace

std::unique_ptr<ExportSink> ExportSink::forFolder (const juce::File& folder)
{
    std::unique_ptr<ExportSink> sink (new ExportSink());
    sink->folderMode = true;
    sink->exportFolder = folder;
    // Inside the export folder, so that moving a file into place is a rename
    // on one file system.
    sink->stagingFolder = folder.getChildFile (".brindlex-export-" + juce::Uuid().toString());
    if (folder == juce::File() || ! sink->stagingFolder.createDirectory().wasOk())
        sink->writesOk = false;
    return sink;
}

std::unique_ptr<ExportSink> ExportSink::forZip()
{
    std::unique_ptr<ExportSink> sink (new ExportSink());
    sink->zip = std::make_unique<juce::ZipFile::Builder>();
    return sink;
}

ExportSink::~ExportSink()
{
    discard();
}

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
    const auto path = withForwardSlashes (relativePath);
    if (path.isEmpty() || path.startsWithChar ('/'))
        return false;
    const auto parts = juce::StringArray::fromTokens (path, "/", {});
    return std::all_of (parts.begin(), parts.end(), [] (const juce::String& part) { return isSafeExportFileName (part); });
}

juce::File ExportSink::stagedFileFor (const juce::String& relativePath)
{
    const auto path = folderRelativePath (relativePath);
    if (! isContainedPath (path) || ! stagingFolder.isDirectory())
    {
        writesOk = false;
        return {};
    }
    const auto file = stagingFolder.getChildFile (path);
    if (! file.getParentDirectory().createDirectory().wasOk())
    {
        writesOk = false;
        return {};
    }
    if (std::find (stagedPaths.begin(), stagedPaths.end(), path) == stagedPaths.end())
        stagedPaths.push_back (path);
    return file;
}

void ExportSink::addFile (const juce::File& source, int compressionLevel, const juce::String& relativePath)
{
    if (! folderMode)
    {
        if (! isContainedPath (relativePath))
        {
            writesOk = false;
            return;
        }
        zip->addFile (source, compressionLevel, withForwardSlashes (relativePath));
        ++zipEntries;
        return;
    }

    const auto file = stagedFileFor (relativePath);
    if (file == juce::File() || ! source.copyFileTo (file))
        writesOk = false;
}

void ExportSink::addData (const void* data, size_t numBytes, int compressionLevel, const juce::String& relativePath)
{
    if (! folderMode)
    {
        if (! isContainedPath (relativePath))
        {
            writesOk = false;
            return;
        }
        auto stream = std::make_unique<juce::MemoryInputStream> (data, numBytes, true);
        zip->addEntry (stream.release(), compressionLevel, withForwardSlashes (relativePath), juce::Time::getCurrentTime());
        ++zipEntries;
        return;
    }

    const auto file = stagedFileFor (relativePath);
    if (file == juce::File() || ! file.replaceWithData (data, numBytes))
        writesOk = false;
}

bool ExportSink::commitToFolder (juce::Array<juce::File>& written)
{
    if (! folderMode || ! writesOk || ! exportFolder.isDirectory())
    {
        discard();
        return false;
    }

    bool ok = true;
    for (const auto& path : stagedPaths)
    {
        const auto staged = stagingFolder.getChildFile (path);
        const auto destination = exportFolder.getChildFile (path);
        if (destination.isDirectory() || ! destination.getParentDirectory().createDirectory().wasOk()
            || ! staged.replaceFileIn (destination))
        {
            ok = false;
            continue;
        }
        written.add (destination);
    }
    discard();
    return ok && exportFolder.isDirectory();
}

ExportSink::ZipResult ExportSink::writeZip (const juce::File& destination)
{
    if (folderMode || ! writesOk)
        return ZipResult::writeFailed;
    if (destination == juce::File() || destination.isDirectory())
        return ZipResult::couldNotOpen;

    // Written beside the destination and renamed over it only when complete.
    bool opened = false;
    const bool written = replaceFileWithStream (destination, [&] (juce::OutputStream& out)
    {
        opened = true;
        return zip->writeToStream (out, nullptr);
    });
    if (written)
        return ZipResult::ok;
    return opened ? ZipResult::writeFailed : ZipResult::couldNotOpen;
}

void ExportSink::discard()
{
    if (stagingFolder != juce::File() && stagingFolder.exists())
        stagingFolder.deleteRecursively();
    stagedPaths.clear();
}
