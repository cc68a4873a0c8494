/*
 * Keeps a folder's path in a small text file and reads it back, testing what exists at that moment
 * and falling back to the documents folder. Loading and chooserStartFolder each make that test,
 * since a folder can vanish between the two.
 */
#include "session/RememberedFolders.h"

#include "settings/AppSettings.h"
#include "platform/SafeFileReplace.h"
#include "platform/UserFolders.h"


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
    // A juce::File must be built from an absolute path, so any other text counts as nothing
    // stored.
    if (text.isEmpty() || ! juce::File::isAbsolutePath (text))
        return documentsFolder();

    const juce::File stored (text);
    if (stored.isDirectory())
        return stored;
    // Climbs one level only: with "/music/loops" deleted, "/music" is returned if it exists, but
    // never "/".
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
    const auto text = folder.getFullPathName().toStdString();
    replaceFileWithData (pathFile, text.data(), text.size()); // a failure keeps the old file, unreported
}

juce::File chooserStartFolder (const juce::File& rememberedFolder)
{
    if (rememberedFolder != juce::File() && rememberedFolder.isDirectory())
        return rememberedFolder;
    return documentsFolder();
}
