/*
 * Reads and writes the files behind the plug-in stores: XML documents, line lists and raw bytes.
 * Each save ends in writePluginStoreBytes, which creates the folder, replaces the file and logs a
 * failure. Reading XML tells a missing or empty file from a damaged one; the damage is either
 * dealt with at once, by setting the file aside, or passed as text to the save that replaces it.
 * Changes that depend on the present content of a list file hold the folder lock from the read to
 * the write.
 */
#include "autosampler/pluginknowledge/PluginStoreFiles.h"

#include "platform/FolderLock.h"
#include "platform/RegularFile.h"
#include "platform/SafeFileReplace.h"
#include "platform/XmlScreen.h"

#include <cstring>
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
// The constant false lets a caller log and fail in one return statement.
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
    // The document is formatted during construction, so bytes is complete as soon as the object
    // exists.
    explicit XmlTextBytes (const juce::XmlElement& root)
    {
        juce::XmlElement::TextFormat format;
        format.lineWrapLength = 60;
        format.newLineChars = "\r\n";
        root.writeTo (*this, format);
    }

    void flush() override {}
    // Output is only ever appended, so seeking is refused and the position is simply the byte
    // count.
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

bool writePluginStoreBytes (const juce::File& file, const void* data, size_t numBytes, const PluginStoreLog& log,
                            const juce::String& damage)
{
    auto report = [&] (const juce::String& why) { return reportFailure (log, "Could not save " + file.getFullPathName() + ": " + why); };

    if (file == juce::File())
        return report ("no file");
    if (! file.getParentDirectory().createDirectory())
        return report ("its folder could not be created");

    // Stays empty unless the caller passed a damage text, so an ordinary save leaves no copy of
    // the old file beside it.
    std::function<juce::Result()> keepDamaged;
    if (damage.isNotEmpty())
        keepDamaged = [&]
        {
            // Checked at the time of the replacement, since the damaged file may have gone since
            // it was inspected.
            if (file.existsAsFile())
                keepDamagedStoreBeside (file, damage, log);
            // Reports success even when the old file could not be kept: that is logged, and it
            // does not hold up the save.
            return juce::Result::ok();
        };
    const auto result = replaceFileWithData (file, data, numBytes, keepDamaged);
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
    // sizeInBytes counts the terminating zero, which must not reach the file: "ab" counts 3 and
    // writes 2 bytes.
    return writePluginStoreBytes (file, utf8.getAddress(), utf8.sizeInBytes() - 1, log);
}

// Appends by rewriting the whole file, so the text already there has to be read in full first.
bool appendToPluginStoreFile (const juce::File& file, const juce::String& text, const PluginStoreLog& log)
{
    // Another instance appending meanwhile would lose its line to this write.
    const ScopedFolderLock folderLock (file.getParentDirectory());
    juce::MemoryBlock bytes;
    // A missing file counts as empty. One that exists but cannot be read ends the call, because
    // going on would replace its content with the new text alone.
    if (file.existsAsFile() && ! file.loadFileAsData (bytes))
        return reportFailure (log, "Could not read " + file.getFullPathName());
    // Ends a last line the user left open: "a" plus "b\n" gives "a\nb\n" instead of "ab\n".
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

bool writePluginStoreXml (const juce::File& file, const juce::XmlElement& root, const PluginStoreLog& log, const juce::String& damage)
{
    const XmlTextBytes text (root);
    return writePluginStoreBytes (file, text.bytes.data(), text.bytes.size(), log, damage);
}

void keepDamagedStoreBeside (const juce::File& file, const juce::String& why, const PluginStoreLog& log)
{
    juce::String error;
    // An empty File means that setting aside failed, with the cause in error. Both outcomes are
    // only logged, so a caller carries on either way.
    const auto aside = setDamagedFileAside (file, error);
    if (aside != juce::File())
        writePluginStoreLogLine (log, file.getFullPathName() + " could not be read (" + why + "): kept as " + aside.getFileName()
                                          + " beside it; the store starts empty.");
    else
        writePluginStoreLogLine (log, file.getFullPathName() + " could not be read (" + why + ") and could not be kept aside ("
                                          + error + "); the store starts empty.");
}

// Has three outcomes: a root when the file is good, neither root nor damage when it is missing or
// empty, and a damage text otherwise. The file itself is left untouched.
PluginStoreXml inspectPluginStoreXml (const juce::File& file, const juce::String& rootTag, bool tagIgnoresCase)
{
    auto read = readScreenedXmlFile (file);
    using Outcome = ScreenedXmlFile::Outcome;
    PluginStoreXml result;
    if (read.outcome == Outcome::missing || read.outcome == Outcome::empty)
        return result;
    if (read.outcome == Outcome::parsed)
    {
        const auto& tag = read.root->getTagName();
        // An empty rootTag accepts any root element. A well-formed document with another root
        // counts as damaged.
        if (rootTag.isEmpty() || (tagIgnoresCase ? tag.equalsIgnoreCase (rootTag) : tag == rootTag))
        {
            result.root = std::move (read.root);
            return result;
        }
        read.why = "its root is " + tag + ", not " + rootTag;
    }
    // Callers detect damage by a text that is not empty, so a failure without a cause still needs
    // a word here.
    result.damage = read.why.isNotEmpty() ? read.why : juce::String ("damaged");
    return result;
}

// Null stands for a missing, empty or damaged file alike; only the damaged one is logged and set
// aside.
std::unique_ptr<juce::XmlElement> readPluginStoreXml (const juce::File& file, const juce::String& rootTag, const PluginStoreLog& log,
                                                      bool tagIgnoresCase)
{
    auto read = inspectPluginStoreXml (file, rootTag, tagIgnoresCase);
    if (read.damage.isNotEmpty())
        keepDamagedStoreBeside (file, read.damage, log);
    return std::move (read.root);
}

juce::StringArray readListFileLines (const juce::File& file, const PluginStoreLog& log)
{
    juce::StringArray lines;
    juce::MemoryBlock bytes;
    // A missing file, or a folder of that name, gives an empty list without a log line.
    if (! isRegularFile (file))
        return lines;
    if (juce::String why; ! readFileUpTo (file, maximumListFileBytes, bytes, why))
    {
        // Only a file too large for any list is set aside: one that could not
        // be read for now (a passing error) stays for the next start.
        if (file.getSize() > maximumListFileBytes)
            keepDamagedStoreBeside (file, why, log);
        return lines;
    }

    // Split on the bytes: a NUL or a broken character costs only itself,
    // never the lines after it.
    const auto* p = static_cast<const char*> (bytes.getData());
    const auto* const end = p + bytes.getSize();
    // Skips a UTF-8 byte order mark. The length test comes first so that memcmp stays inside the
    // buffer.
    if (end - p >= 3 && std::memcmp (p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    while (p < end)
    {
        const auto* lineEnd = p;
        // Each "\r" or "\n" ends a line by itself. "a\r\nb" therefore gives "a", an empty line and
        // "b", and the empty one is dropped below.
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        // A byte order mark at an entry's start (NUL bytes can keep one from
        // the file's start) is trimmed like white space, all in one pass.
        const auto decoded = decodeTextLine (p, (size_t) (lineEnd - p));
        auto start = decoded.getCharPointer();
        // The terminating zero is neither white space nor a mark, so the loop stops there on a
        // blank line.
        while (start.isWhitespace() || *start == 0xfeff)
            ++start;
        const auto line = juce::String (start).trimEnd();
        if (line.isNotEmpty())
            lines.add (line);
        p = lineEnd + 1;
    }
    return lines;
}

juce::StringArray readUserListEntries (const juce::File& file, const PluginStoreLog& log)
{
    juce::StringArray entries;
    // Lines arrive trimmed, so an indented "#" marks a comment too.
    for (const auto& line : readListFileLines (file, log))
        if (! line.startsWith ("#"))
            entries.add (line);
    return entries;
}

juce::StringArray readUserListEntriesOrAddDefaults (const juce::File& file, const PluginStoreLog& log,
                                                    const std::function<juce::StringArray()>& addDefaults)
{
    if (auto entries = readUserListEntries (file, log); ! entries.isEmpty())
        return entries;
    // The first read needs no lock and serves the usual case. The read is repeated under the lock
    // because another instance may have added the defaults in between, and they would then be
    // added twice. addDefaults runs with the lock still held. A file with nothing but comments
    // counts as empty.
    const ScopedFolderLock folderLock (file.getParentDirectory());
    if (auto entries = readUserListEntries (file, log); ! entries.isEmpty())
        return entries;
    return addDefaults();
}

juce::String formatListFileText (const juce::StringArray& entries)
{
    juce::StringArray kept (entries);
    kept.trim();
    kept.removeEmptyStrings (true);
    // Line breaks go between entries only: " a ", "" and "b" become "a\r\nb", and an empty list
    // gives an empty text.
    return kept.joinIntoString ("\r\n");
}

bool writeListFile (const juce::File& file, const juce::StringArray& entries, const PluginStoreLog& log)
{
    return writePluginStoreText (file, formatListFileText (entries), log);
}

juce::int64 fileModificationMs (const juce::File& file)
{
    struct stat info {};
    // Returns 0 when the file cannot be examined, for instance because it is missing. A symbolic
    // link gives the time of its target.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;
    // The cast makes the multiplication 64-bit. Fractions of a millisecond are cut off: 5 s and
    // 250999999 ns give 5250.
    return (juce::int64) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000;
}
