#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Where a store reports what went wrong (a failed write, say). The panel hands
// its diagnostics log in; an empty one writes to juce::Logger.
using PluginStoreLog = std::function<void (const juce::String&)>;

// Sends a line to the log, or to juce::Logger when there is none.
void writePluginStoreLogLine (const PluginStoreLog& log, const juce::String& line);

// Every plug-in store is replaced whole through a part file (SafeFileReplace),
// so a failed write leaves the earlier file as it was. The failure is logged
// with the file's path and false comes back: the caller keeps its state and
// writes again next time. With `damage` set (why the file there could not be
// read), that file is kept beside as "<name>.bak" (keepDamagedStoreBeside)
// once the new content is whole on the disk, just before it takes its place.
bool writePluginStoreBytes (const juce::File& file, const juce::MemoryBlock& bytes, const PluginStoreLog& log);
bool writePluginStoreBytes (const juce::File& file, const void* data, size_t numBytes, const PluginStoreLog& log,
                            const juce::String& damage = {});
bool writePluginStoreText (const juce::File& file, const juce::String& text, const PluginStoreLog& log);

// Appends text to a user-editable file, leaving its bytes as they are: a
// line end goes first when the file does not end with one. The whole file is
// still replaced safely.
bool appendToPluginStoreFile (const juce::File& file, const juce::String& text, const PluginStoreLog& log);

// XML stores: the default header, lines wrapped at 60 characters, CR LF.
juce::String formatPluginStoreXml (const juce::XmlElement& root);
bool writePluginStoreXml (const juce::File& file, const juce::XmlElement& root, const PluginStoreLog& log,
                          const juce::String& damage = {});

// A store's XML root when the file exists, passes the XML screen
// (platform/XmlScreen.h), parses and its root has the tag (ignoring case
// unless told otherwise; an empty tag takes any root); null otherwise. A file
// that holds something but cannot be read so is kept beside as "<name>.bak"
// (keepDamagedStoreBeside) before anything can replace it.
std::unique_ptr<juce::XmlElement> readPluginStoreXml (const juce::File& file, const juce::String& rootTag,
                                                      const PluginStoreLog& log = {}, bool tagIgnoresCase = true);

// What a store's file holds, read without changing anything: its root, or
// why a file that holds something cannot be read as the store (damage stays
// empty for a missing or empty file). For reads that a write follows.
struct PluginStoreXml
{
    std::unique_ptr<juce::XmlElement> root;
    juce::String damage;
};

PluginStoreXml inspectPluginStoreXml (const juce::File& file, const juce::String& rootTag, bool tagIgnoresCase = true);

// Renames a store that could not be read to "<name>.bak" (numbered when that
// is taken) and logs what happened and why; the caller starts empty.
void keepDamagedStoreBeside (const juce::File& file, const juce::String& why, const PluginStoreLog& log);

// A file's modification time in ms since 1970 (seconds × 1000 + ns ÷ 10^6),
// 0 when it cannot be read. JUCE's own time drops the milliseconds on Linux,
// so every stored and compared bundle time comes from here.
juce::int64 fileModificationMs (const juce::File& file);

// The largest list file read: real lists are well under a megabyte (10,000
// quarantined bundles take about one), and every line read costs the start
// its share of the window's wait.
inline constexpr juce::int64 maximumListFileBytes = 4 << 20;

// Plain-text list files (the quarantine, the scan failures): split at CR, LF
// or both, every line trimmed, blank lines dropped, in time that grows with the
// file's size alone. A missing file or a folder reads as no lines; so does a
// file larger than maximumListFileBytes, which is kept beside as "<name>.bak"
// (keepDamagedStoreBeside).
juce::StringArray readListFileLines (const juce::File& file, const PluginStoreLog& log = {});

// User-editable lists (the isolated-host list, the native-UI allow list): the
// trimmed lines that are neither blank nor comments ("#"), duplicates kept.
juce::StringArray readUserListEntries (const juce::File& file, const PluginStoreLog& log = {});

// Such a list's entries; with none, `addDefaults` writes the defaults and
// returns them. Two first starts at once would both find none: the file is
// read again under the folder's lock, and the defaults are written only when
// it still holds none.
juce::StringArray readUserListEntriesOrAddDefaults (const juce::File& file, const PluginStoreLog& log,
                                                    const std::function<juce::StringArray()>& addDefaults);

// The write form of those files: entries trimmed, blanks dropped, CR LF
// between entries and none after the last; no byte order mark.
juce::String formatListFileText (const juce::StringArray& entries);
bool writeListFile (const juce::File& file, const juce::StringArray& entries, const PluginStoreLog& log);
