/*
 * Turns the text of the search-path field into folders and back. Splitting and joining are the
 * base: adding a folder splits the text, appends and joins it again, while resolving splits it and
 * keeps the entries that are existing directories. The defaults pass through the same join, so
 * they can be edited like typed text.
 */
#include "autosampler/PluginSearchFolders.h"

juce::StringArray splitPluginSearchPathText (const juce::String& text)
{
    juce::StringArray entries;
    // A separator inside quotes does not split, so a quoted path may hold a comma.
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
    // The comparison is case-sensitive, as paths are here.
    if (! entries.contains (chosen.getFullPathName()))
        entries.add (chosen.getFullPathName());
    return joinPluginSearchPaths (entries);
}

juce::StringArray defaultPluginScanFolders (const juce::File& home, const juce::String& clapPath)
{
    juce::StringArray folders { home.getChildFile (".vst3").getFullPathName(),
                                "/usr/lib/vst3",
                                "/usr/local/lib/vst3",
                                home.getChildFile (".clap").getFullPathName(),
                                "/usr/lib/clap",
                                "/usr/local/lib/clap" };
    juce::StringArray extra;
    // This variable separates its folders with colons, unlike the text field; an empty value adds
    // nothing.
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
    return "~/.vst3;/usr/lib/vst3;~/.clap;/usr/lib/clap;$CLAP_PATH...";
}

juce::Array<juce::File> resolvePluginSearchFolders (const juce::String& text, const juce::File& home)
{
    juce::Array<juce::File> folders;
    for (const auto& token : splitPluginSearchPathText (text))
    {
        juce::File folder;
        if (token.startsWithChar ('~'))
        {
            // Slashes after the tilde must go, because getChildFile takes a path with a leading
            // slash as absolute and would leave the home folder.
            const auto rest = token.substring (1).trimCharactersAtStart ("/");
            folder = rest.isEmpty() ? home : home.getChildFile (rest);
        }
        else
            folder = juce::File::getCurrentWorkingDirectory().getChildFile (token);
        // Two spellings that lead to the same File, such as a relative and an absolute one, give
        // one entry.
        if (folder.isDirectory() && ! folders.contains (folder))
            folders.add (folder);
    }
    return folders;
}
