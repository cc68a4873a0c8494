#include "autosampler/PluginStoreFiles.h"

#include "platform/SafeFileReplace.h"

#include <sys/stat.h>

void writePluginStoreLogLine (const PluginStoreLog& log, const juce::String& line)
{
    if (log)
        log (line);
    else
        juce::Logger::writeToLog (line);
}

namespace
{
bool reportFailure (const PluginStoreLog& log, const juce::String& line)
{
    writePluginStoreLogLine (log, line);
    return false;
}
} // namespace

bool writePluginStoreBytes (const juce::File& file, const juce::MemoryBlock& bytes, const PluginStoreLog& log)
{
    auto report = [&] (const juce::String& why) { return reportFailure (log, "Could not save " + file.getFullPathName() + ": " + why); };

    if (file == juce::File())
        return report ("no file");
    if (! file.getParentDirectory().createDirectory())
        return report ("its folder could not be created");

    const auto result = replaceFileWithData (file, bytes.getData(), bytes.getSize());
    if (result.failed())
        return report (result.getErrorMessage());
    return true;
}

bool writePluginStoreText (const juce::File& file, const juce::String& text, const PluginStoreLog& log)
{
    const auto utf8 = text.toUTF8();
    return writePluginStoreBytes (file, juce::MemoryBlock (utf8.getAddress(), utf8.sizeInBytes() - 1), log);
}

bool appendToPluginStoreFile (const juce::File& file, const juce::String& text, const PluginStoreLog& log)
{
    juce::MemoryBlock bytes;
    if (file.existsAsFile() && ! file.loadFileAsData (bytes))
        return reportFailure (log, "Could not read " + file.getFullPathName());
    if (! bytes.isEmpty() && static_cast<const char*> (bytes.getData())[bytes.getSize() - 1] != '\n')
        bytes.append ("\n", 1);
    const auto utf8 = text.toUTF8();
    bytes.append (utf8.getAddress(), utf8.sizeInBytes() - 1);
    return writePluginStoreBytes (file, bytes, log);
}

juce::String formatPluginStoreXml (const juce::XmlElement& root)
{
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    return root.toString (format);
}

bool writePluginStoreXml (const juce::File& file, const juce::XmlElement& root, const PluginStoreLog& log)
{
    return writePluginStoreText (file, formatPluginStoreXml (root), log);
}

std::unique_ptr<juce::XmlElement> readPluginStoreXml (const juce::File& file, const juce::String& rootTag)
{
    if (! file.existsAsFile())
        return {};
    auto xml = juce::XmlDocument::parse (file);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
        return {};
    return xml;
}

juce::StringArray readListFileLines (const juce::File& file)
{
    juce::StringArray lines;
    if (! file.existsAsFile())
        return lines;
    lines.addLines (file.loadFileAsString());
    lines.trim();
    lines.removeEmptyStrings (true);
    return lines;
}

juce::StringArray readUserListEntries (const juce::File& file)
{
    juce::StringArray entries;
    for (const auto& line : readListFileLines (file))
        if (! line.startsWith ("#"))
            entries.add (line);
    return entries;
}

juce::String formatListFileText (const juce::StringArray& entries)
{
    juce::StringArray kept (entries);
    kept.trim();
    kept.removeEmptyStrings (true);
    return kept.joinIntoString ("\r\n");
}

bool writeListFile (const juce::File& file, const juce::StringArray& entries, const PluginStoreLog& log)
{
    return writePluginStoreText (file, formatListFileText (entries), log);
}

juce::int64 fileModificationMs (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;
    return (juce::int64) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000;
}
