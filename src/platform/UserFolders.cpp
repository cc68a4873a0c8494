/*
 * Reads the user-dirs file on each call and checks the folder it names on disk before handing it
 * out.
 */
#include "platform/UserFolders.h"

namespace
{
juce::File homeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File userDirsFile()
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // An unset or empty variable is not an absolute path, so it leads to .config too.
    const auto config = juce::File::isAbsolutePath (configHome) ? juce::File (configHome) : homeFolder().getChildFile (".config");
    return config.getChildFile ("user-dirs.dirs");
}

// The folder XDG_DOCUMENTS_DIR names: "$HOME/..." or an absolute path.
juce::File xdgDocumentsFolder()
{
    juce::StringArray lines;
    userDirsFile().readLines (lines);
    for (const auto& raw : lines)
    {
        const auto line = raw.trim();
        if (! line.startsWith ("XDG_DOCUMENTS_DIR="))
            continue;
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted();
        // "$HOME/Docs" becomes "Docs" under the home folder. The leading slash has to go, since
        // getChildFile takes an absolute path as it is.
        if (value.startsWith ("$HOME"))
            return homeFolder().getChildFile (value.substring (5).trimCharactersAtStart ("/"));
        // A value of neither form is passed over and the search goes on to the next line.
        if (juce::File::isAbsolutePath (value))
            return juce::File (value);
    }
    return homeFolder().getChildFile ("Documents");
}
} // namespace

juce::File defaultDocumentsFolder()
{
    if (const auto documents = xdgDocumentsFolder(); documents.isDirectory())
        return documents;
    return homeFolder();
}
