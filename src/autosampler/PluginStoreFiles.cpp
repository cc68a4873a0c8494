/*
 * Reads and writes the small files of the plug-in stores: XML documents, user lists and plain
 * text. Every write ends in the pointer-and-size form of writePluginStoreBytes, which creates the
 * folder, replaces the file and reports a failure with its reason. Appending reads the whole file
 * and writes it anew through the same path. Readers return an empty result when the file is
 * missing.
 */
#include "autosampler/PluginStoreFiles.h"

#include "platform/SafeFileReplace.h"

#include <string>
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
// Returns false so that a caller can log and fail in one statement.
bool reportFailure (const PluginStoreLog& log, const juce::String& line)
{
    writePluginStoreLogLine (log, line);
    return false;
}

// XmlElement writes a document a byte at a time; a MemoryOutputStream spends
// more on each byte's bookkeeping than on the byte, which made formatting the
// plug-in caches cost more than writing them.
class XmlTextBytes final : public juce::OutputStream
{
public:
    // The document is formatted completely during construction; afterwards only the bytes member
    // is read.
    explicit XmlTextBytes (const juce::XmlElement& root)
    {
        juce::XmlElement::TextFormat format;
        format.lineWrapLength = 60;
        format.newLineChars = "\r\n";
        root.writeTo (*this, format);
    }

    void flush() override {}
    // Bytes are only ever appended, so seeking is refused.
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return (juce::int64) bytes.size(); }

    bool write (const void* data, size_t numBytes) override
    {
        bytes.append (static_cast<const char*> (data), numBytes);
        return true;
    }

    bool writeByte (char byte) override
    {
        bytes.push_back (byte);
        return true;
    }

    bool writeRepeatedByte (juce::uint8 byte, size_t numTimes) override
    {
        bytes.append (numTimes, static_cast<char> (byte));
        return true;
    }

    std::string bytes;
};
} // namespace

bool writePluginStoreBytes (const juce::File& file, const void* data, size_t numBytes, const PluginStoreLog& log)
{
    auto report = [&] (const juce::String& why) { return reportFailure (log, "Could not save " + file.getFullPathName() + ": " + why); };

    if (file == juce::File())
        return report ("no file");
    // createDirectory also succeeds when the folder is already there.
    if (! file.getParentDirectory().createDirectory())
        return report ("its folder could not be created");

    const auto result = replaceFileWithData (file, data, numBytes);
    if (result.failed())
        return report (result.getErrorMessage());
    return true;
}

bool writePluginStoreBytes (const juce::File& file, const juce::MemoryBlock& bytes, const PluginStoreLog& log)
{
    return writePluginStoreBytes (file, bytes.getData(), bytes.getSize(), log);
}

bool writePluginStoreText (const juce::File& file, const juce::String& text, const PluginStoreLog& log)
{
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminating null, which must not reach the file: "abc" has 4 bytes
    // there and 3 are written.
    return writePluginStoreBytes (file, utf8.getAddress(), utf8.sizeInBytes() - 1, log);
}

bool appendToPluginStoreFile (const juce::File& file, const juce::String& text, const PluginStoreLog& log)
{
    juce::MemoryBlock bytes;
    // A file that exists but cannot be read ends the append; going on would replace its content
    // with the new text alone.
    if (file.existsAsFile() && ! file.loadFileAsData (bytes))
        return reportFailure (log, "Could not read " + file.getFullPathName());
    // Ends an unfinished last line first, otherwise the new text would run on from it.
    if (! bytes.isEmpty() && static_cast<const char*> (bytes.getData())[bytes.getSize() - 1] != '\n')
        bytes.append ("\n", 1);
    const auto utf8 = text.toUTF8();
    bytes.append (utf8.getAddress(), utf8.sizeInBytes() - 1);
    return writePluginStoreBytes (file, bytes, log);
}

juce::String formatPluginStoreXml (const juce::XmlElement& root)
{
    const XmlTextBytes text (root);
    return juce::String::fromUTF8 (text.bytes.data(), (int) text.bytes.size());
}

bool writePluginStoreXml (const juce::File& file, const juce::XmlElement& root, const PluginStoreLog& log)
{
    // Writes the formatted bytes directly, without the detour through a String that
    // formatPluginStoreXml takes.
    const XmlTextBytes text (root);
    return writePluginStoreBytes (file, text.bytes.data(), text.bytes.size(), log);
}

std::unique_ptr<juce::XmlElement> readPluginStoreXml (const juce::File& file, const juce::String& rootTag)
{
    if (! file.existsAsFile())
        return {};
    auto xml = juce::XmlDocument::parse (file);
    // A parse failure and a foreign root tag both count as no document; the tag is compared
    // ignoring case.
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
    // Lines are already trimmed, so an indented "#" counts as a comment too.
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
    // No line end follows the last entry, and an empty list gives an empty file.
    return kept.joinIntoString ("\r\n");
}

bool writeListFile (const juce::File& file, const juce::StringArray& entries, const PluginStoreLog& log)
{
    return writePluginStoreText (file, formatListFileText (entries), log);
}

juce::int64 fileModificationMs (const juce::File& file)
{
    struct stat info {};
    // Any stat failure, a missing file included, gives 0.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;
    // Whole seconds plus the nanoseconds cut to milliseconds: 12 s and 345678901 ns give 12345.
    return (juce::int64) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000;
}
