#include "session/RememberedFolders.h"

#include "app/settings/AppSettings.h"
#include "platform/UserFolders.h"

#include <cstdio>

namespace
{
juce::File documentsFolder()
{
    return defaultDocumentsFolder();
}
} // namespace

juce::File rememberedFolderPathFile (const juce::String& fileName)
{
    return getAppDataDirectory().getChildFile (fileName);
}

juce::File loadRememberedFolder (const juce::File& pathFile)
{
    if (pathFile == juce::File() || ! pathFile.existsAsFile())
        return documentsFolder();

    const auto text = pathFile.loadFileAsString().trim();
    if (text.isEmpty() || ! juce::File::isAbsolutePath (text))
        return documentsFolder();

    const juce::File stored (text);
    if (stored.isDirectory())
        return stored;
    if (stored.getParentDirectory().isDirectory())
        return stored.getParentDirectory();
    return documentsFolder();
}

void saveRememberedFolder (const juce::File& pathFile, const juce::File& folder)
{
    if (pathFile == juce::File() || folder == juce::File() || ! folder.isDirectory())
        return;

    // The application data folder may not exist yet on a first run.
    pathFile.getParentDirectory().createDirectory();
    const auto temporary = pathFile.getSiblingFile ("." + pathFile.getFileName() + "." + juce::Uuid().toString() + ".tmp");
    bool written = false;
    {
        juce::FileOutputStream out (temporary);
        if (! out.failedToOpen())
        {
            out.writeText (folder.getFullPathName(), false, false, nullptr);
            out.flush();
            written = out.getStatus().wasOk();
        }
    }

    if (! written || std::rename (temporary.getFullPathName().toRawUTF8(), pathFile.getFullPathName().toRawUTF8()) != 0)
        temporary.deleteFile();
}

juce::File chooserStartFolder (const juce::File& rememberedFolder)
{
    if (rememberedFolder != juce::File() && rememberedFolder.isDirectory())
        return rememberedFolder;
    return documentsFolder();
}
