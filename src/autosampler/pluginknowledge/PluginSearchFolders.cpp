/*
 * Turns the text of a search-folder field into folders and back. Adding a folder splits the text
 * and joins it again, so the whole text comes out in the joined form. The default list and the
 * hint start from one shared table of system folders. Resolving is the step that checks the
 * entries themselves against the disk.
 */
#include "autosampler/pluginknowledge/PluginSearchFolders.h"

juce::StringArray splitPluginSearchPathText (const juce::String& text)
{
    juce::StringArray entries;
    entries.addTokens (text, ";,\n\r", "\"'");
    entries.trim();
    entries.removeEmptyStrings();
    return entries;
}

juce::String joinPluginSearchPaths (const juce::StringArray& entries)
{
    return entries.joinIntoString (";\n");
}

juce::String addPluginSearchFolderToText (const juce::String& text, const juce::File& chosen)
{
    if (chosen == juce::File() || ! chosen.isDirectory())
        return text;
    auto entries = splitPluginSearchPathText (text);
    // The comparison is by exact text, so a folder listed as "~/x" is added again under its full
    // path; resolving later drops the repeat.
    if (! entries.contains (chosen.getFullPathName()))
        entries.add (chosen.getFullPathName());
    return joinPluginSearchPaths (entries);
}

namespace
{
// The system's plug-in folders, "~/" standing for the home folder.
const juce::StringArray& linuxPluginFolders()
{
    static const juce::StringArray folders { "~/.vst3", "/usr/lib/vst3", "/usr/local/lib/vst3",
                                             "~/.clap", "/usr/lib/clap", "/usr/local/lib/clap" };
    return folders;
}
} // namespace

juce::StringArray defaultPluginScanFolders (const juce::File& home, const juce::String& clapPath)
{
    juce::StringArray folders;
    // With home "/home/u", "~/.vst3" loses its first two characters and becomes "/home/u/.vst3".
    for (const auto& folder : linuxPluginFolders())
        folders.add (folder.startsWith ("~/") ? home.getChildFile (folder.substring (2)).getFullPathName() : folder);
    juce::StringArray extra;
    extra.addTokens (clapPath, ":", {});
    extra.trim();
    extra.removeEmptyStrings();
    for (const auto& entry : extra)
        folders.addIfNotAlreadyThere (entry);
    return folders;
}

juce::String defaultPluginScanPathText()
{
    return joinPluginSearchPaths (defaultPluginScanFolders (juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                            juce::SystemStats::getEnvironmentVariable ("CLAP_PATH", {})));
}

juce::String pluginScanPathHint()
{
    return linuxPluginFolders().joinIntoString (";") + ";$CLAP_PATH";
}

juce::Array<juce::File> resolvePluginSearchFolders (const juce::String& text, const juce::File& home)
{
    juce::Array<juce::File> folders;
    for (const auto& token : splitPluginSearchPathText (text))
    {
        juce::File folder;
        if (token.startsWithChar ('~'))
        {
            // getChildFile returns an absolute path as it stands, so without this trim "~/.vst3"
            // would resolve to "/.vst3". A lone "~" leaves nothing and means the home folder
            // itself.
            const auto rest = token.substring (1).trimCharactersAtStart ("/");
            folder = rest.isEmpty() ? home : home.getChildFile (rest);
        }
        else
            folder = juce::File::getCurrentWorkingDirectory().getChildFile (token);
        if (folder.isDirectory() && ! folders.contains (folder))
            folders.add (folder);
    }
    return folders;
}
