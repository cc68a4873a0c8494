#include "import/ImportFileList.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace
{
// The path with every link resolved; empty when it cannot be resolved (the
// file went away, or a link points nowhere).
std::string realPathOf (const juce::File& file)
{
    std::error_code error;
    const auto real = std::filesystem::canonical (file.getFullPathName().toStdString(), error);
    return error ? std::string() : real.string();
}

bool extensionIn (const juce::File& file, std::initializer_list<const char*> extensions)
{
    const auto ext = file.getFileExtension().toLowerCase();
    for (const auto* e : extensions)
        if (ext == e)
            return true;
    return false;
}

bool hasExtension (const juce::File& file, const char* extension)
{
    return file.getFileExtension().equalsIgnoreCase (extension);
}
} // namespace

bool isSupportedImportFile (const juce::File& file)
{
    return extensionIn (file, { ".wav", ".aif", ".aiff", ".flac", ".caf", ".sfz", ".exs", ".elmulti", ".sf2" });
}

bool isPlainAudioImportFile (const juce::File& file)
{
    return extensionIn (file, { ".wav", ".wave", ".aif", ".aiff", ".flac", ".caf" });
}

bool isUsableImportFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

juce::Array<juce::File> collectImportableFiles (const juce::Array<juce::File>& items)
{
    juce::Array<juce::File> result;
    std::map<std::string, int> seenInFolders; // real path -> index in result

    // A file dropped beside its folder is not taken a second time from the folder.
    std::set<std::string> givenFiles;
    for (const auto& item : items)
        if (item.getFullPathName().isNotEmpty() && ! item.isDirectory() && isSupportedImportFile (item))
            givenFiles.insert (realPathOf (item));

    for (const auto& item : items)
    {
        if (item.getFullPathName().isNotEmpty() && item.isDirectory())
        {
            // Links are not followed into folders, and a linked file counts only
            // when the file it names lies inside the dropped folder: a link to
            // the parent must not import what the user did not drop.
            const auto folder = realPathOf (item);
            for (const auto& entry : juce::RangedDirectoryIterator (item, true, "*", juce::File::findFiles,
                                                                   juce::File::FollowSymlinks::no))
            {
                const auto file = entry.getFile();
                if (! isSupportedImportFile (file))
                    continue;
                const auto real = realPathOf (file);
                if (folder.empty() || real.empty() || real.rfind (folder + "/", 0) != 0 || givenFiles.count (real) != 0)
                    continue;
                // One entry per real file, by its own name rather than a link's.
                if (const auto [seen, isNew] = seenInFolders.emplace (real, result.size()); isNew)
                    result.add (file);
                else if (result[seen->second].isSymbolicLink() && ! file.isSymbolicLink())
                    result.set (seen->second, file);
            }
        }
        else if (isSupportedImportFile (item))
        {
            result.add (item);
        }
    }

    if (result.size() > 1)
        std::stable_sort (result.begin(), result.end(), [] (const juce::File& a, const juce::File& b)
                          { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
    return result;
}

ImportFileKinds classifyImportFiles (const juce::Array<juce::File>& list)
{
    ImportFileKinds kinds;
    bool elmultiFound = false;
    for (const auto& file : list)
    {
        if (! isUsableImportFile (file))
            continue;
        if (hasExtension (file, ".sfz"))
            kinds.sfzFiles.add (file);
        else if (hasExtension (file, ".sf2"))
            kinds.sf2Files.add (file);
        else if (hasExtension (file, ".exs"))
            kinds.exsFiles.add (file);
        else if (hasExtension (file, ".elmulti"))
        {
            if (! elmultiFound)
                kinds.elmultiFile = file;
            elmultiFound = true;
        }
        else if (isPlainAudioImportFile (file))
            kinds.audioFiles.add (file);
    }
    return kinds;
}

bool importListContainsPath (const juce::Array<juce::File>& list, const juce::String& path)
{
    for (const auto& file : list)
        if (file.getFullPathName().equalsIgnoreCase (path))
            return true;
    return false;
}
