#include "autosampler/PluginStoreFiles.h"

#include "platform/SafeFileReplace.h"

bool writePluginStoreBytes (const juce::File& file, const juce::MemoryBlock& bytes, const PluginStoreLog& log)
{
    auto report = [&] (const juce::String& why)
    {
        const auto line = "Could not save " + file.getFullPathName() + ": " + why;
        if (log)
            log (line);
        else
            juce::Logger::writeToLog (line);
        return false;
    };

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
