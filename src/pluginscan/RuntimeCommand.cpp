#include "pluginscan/RuntimeCommand.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

RuntimeCommand RuntimeCommand::parse (const juce::StringArray& lines)
{
    RuntimeCommand command;
    for (const auto& line : lines)
    {
        const auto value = line.fromFirstOccurrenceOf ("=", false, false);
        const auto number = [&value] { return std::atoi (value.toRawUTF8()); };
        if (line.startsWith ("seq="))
            command.seq = std::atoll (value.toRawUTF8());
        else if (line.startsWith ("cmd="))
            command.cmd = value.trim();
        else if (line.startsWith ("note="))
            command.note = number();
        else if (line.startsWith ("velocity="))
            command.velocity = juce::jlimit (1, 127, number());
        else if (line.startsWith ("durationMs="))
            command.durationMs = number();
        else if (line.startsWith ("tailMs="))
            command.tailMs = number();
        else if (line.startsWith ("outputPath="))
            command.outputPath = value.trim();
        else if (line.startsWith ("statePath="))
            command.statePath = value.trim();
        else if (line.startsWith ("sampleRate="))
            command.sampleRate = value.getDoubleValue();
        else if (line.startsWith ("outputChannels="))
            command.stereo = number() >= 2;
    }
    return command;
}

bool isTrustedCommandFile (const juce::File& commandFile)
{
    struct stat fileInfo {}, folderInfo {};
    const auto folder = commandFile.getParentDirectory();
    if (lstat (commandFile.getFullPathName().toRawUTF8(), &fileInfo) != 0
        || stat (folder.getFullPathName().toRawUTF8(), &folderInfo) != 0)
        return false;
    const auto user = getuid();
    return S_ISREG (fileInfo.st_mode) && fileInfo.st_uid == user && S_ISDIR (folderInfo.st_mode)
           && folderInfo.st_uid == user && (folderInfo.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool isInsideFolder (const juce::String& path, const juce::File& folder)
{
    return juce::File::isAbsolutePath (path) && juce::File (path).isAChildOf (folder)
           && ! path.contains ("/../") && ! path.endsWith ("/..");
}
