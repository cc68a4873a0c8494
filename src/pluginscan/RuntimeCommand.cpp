/*
 * Reads the runtime-host command file, turns its lines into commands in sequence order, and holds
 * the checks on the file, its folder and the paths it names. readRuntimeCommandFile yields the
 * lines, parseRecords cuts them into records, and parse fills one command from each. The readers
 * call none of the ownership or path checks, so that is up to the caller.
 */
#include "pluginscan/RuntimeCommand.h"

#include "platform/JsonReader.h"
#include "platform/XmlScreen.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

RuntimeCommand RuntimeCommand::parse (const juce::StringArray& lines)
{
    RuntimeCommand command;
    for (const auto& line : lines)
    {
        // Cuts at the first "=" only, so "outputPath=/a=b.wav" keeps "/a=b.wav".
        const auto value = line.fromFirstOccurrenceOf ("=", false, false);
        // Text without a leading number reads as 0, so "velocity=" ends up as 1 through the limit
        // below, not as the default 100.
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
            // juce::String reads the exponent into an int that a long one
            // overflows: such a number reads as none (NaN), the host's rate.
            command.sampleRate = jsonValueToDouble (juce::var (value));
        else if (line.startsWith ("outputChannels="))
            command.stereo = number() >= 2;
    }
    return command;
}

std::vector<RuntimeCommand> RuntimeCommand::parseRecords (const juce::StringArray& lines)
{
    std::vector<RuntimeCommand> records;
    juce::StringArray record;
    const auto finish = [&] {
        if (! record.isEmpty())
            records.push_back (parse (record));
        record.clear();
    };
    // The lines "note=60", "seq=2", "seq=1" make three records; the first keeps seq -1, so the
    // sorted order is -1, 1, 2.
    for (const auto& line : lines)
    {
        if (line.startsWith ("seq="))
            finish();
        record.add (line);
    }
    // No further "seq=" line follows the last record, so it is closed here.
    finish();
    std::stable_sort (records.begin(), records.end(),
                      [] (const RuntimeCommand& a, const RuntimeCommand& b) { return a.seq < b.seq; });
    return records;
}

bool isTrustedCommandFolder (const juce::File& folder)
{
    struct stat folderInfo {};
    // stat follows a link, so a linked folder is judged by its target.
    return stat (folder.getFullPathName().toRawUTF8(), &folderInfo) == 0 && S_ISDIR (folderInfo.st_mode)
           && folderInfo.st_uid == getuid() && (folderInfo.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool isTrustedCommandFile (const juce::File& commandFile)
{
    struct stat fileInfo {};
    // lstat does not follow links, so a link in place of the file fails the regular-file test.
    if (lstat (commandFile.getFullPathName().toRawUTF8(), &fileInfo) != 0)
        return false;
    return S_ISREG (fileInfo.st_mode) && fileInfo.st_uid == getuid()
           && isTrustedCommandFolder (commandFile.getParentDirectory());
}

// The folder itself does not count as inside. A ".." part is refused even where it leads back in,
// as in "/a/b/../b/x".
bool isInsideFolder (const juce::String& path, const juce::File& folder)
{
    // juce::File takes "~name" for absolute too; for a user that does not
    // exist its parent is itself, and isAChildOf never ends.
    return path.startsWithChar ('/') && juce::File (path).isAChildOf (folder)
           && ! path.contains ("/../") && ! path.endsWith ("/..");
}

std::optional<juce::StringArray> readRuntimeCommandFile (const juce::File& commandFile)
{
    juce::MemoryBlock bytes;
    juce::String why;
    if (! readFileUpTo (commandFile, maximumRuntimeCommandFileBytes, bytes, why)
        || ! isUtf8TextWithoutNul (static_cast<const char*> (bytes.getData()), bytes.getSize()))
        return std::nullopt;
    // The size limit, 4194304 bytes, keeps this cast within int.
    return juce::StringArray::fromLines (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()));
}
