#include "import/ImportFileList.h"

namespace
{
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
    for (const auto& item : items)
    {
        if (item.getFullPathName().isNotEmpty() && item.isDirectory())
        {
            for (const auto& entry : juce::RangedDirectoryIterator (item, true, "*", juce::File::findFiles,
                                                                   juce::File::FollowSymlinks::noCycles))
                if (isSupportedImportFile (entry.getFile()))
                    result.add (entry.getFile());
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
