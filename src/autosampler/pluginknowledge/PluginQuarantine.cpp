/*
 * Holds the quarantine entries in memory, keeps their file in step and filters out entries that
 * did not come from the user. Loading notes the lines as read before it drops old scan failures,
 * so that a merging save sees those drops as this instance's removals. Refreshing drops effect
 * classifications, rebuilds the view text and then tells the listener. Both filters save only when
 * they removed something.
 */
#include "autosampler/pluginknowledge/PluginQuarantine.h"

#include "autosampler/pluginknowledge/PluginStoreSync.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

juce::String normaliseQuarantineReason (const juce::String& reason)
{
    const auto trimmed = reason.trim();
    if (trimmed.isEmpty())
        return "unknown";
    if (trimmed == "license" || trimmed == "license-prompt")
        return "license-prompt";
    if (trimmed == "effect-or-non-instrument")
        return "not-an-instrument";
    return trimmed;
}

PluginQuarantine::PluginQuarantine (juce::File file, PluginStoreLog logTo)
    : quarantineFile (std::move (file)), log (std::move (logTo))
{
}

namespace
{
// The entry lower-cased for searches of lower-case ASCII markers: ASCII
// letters lower-cased, any other character as JUCE lower-cases it (towlower)
// when that gives ASCII, else one byte no marker holds. In one pass, without
// building a lower-cased string.
std::string lowerCasedForSearch (const juce::String& entry)
{
    std::string text;
    // Each character yields exactly one byte, so the UTF-8 length is an upper bound and the text
    // never has to grow.
    text.reserve ((size_t) entry.getNumBytesAsUTF8());
    for (auto p = entry.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto lower = c < 0x80 ? (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) : juce::CharacterFunctions::toLowerCase (c);
        text += lower < 0x80 ? (char) lower : '\x80';
    }
    return text;
}

// The markers themselves must be lower-case ASCII, since only the entry is lower-cased.
template <size_t count>
bool containsAnyMarker (const juce::String& entry, const std::string_view (&markers)[count])
{
    const auto text = lowerCasedForSearch (entry);
    return std::any_of (std::begin (markers), std::end (markers),
                        [&text] (std::string_view marker) { return text.find (marker) != std::string::npos; });
}

// Scan failures that earlier versions put into the quarantine, in any case;
// the quarantine now holds only what the user put there.
bool isLegacyScanFailure (const juce::String& entry)
{
    // The bracket after "failed" is left open so that any exit code matches, as in "Sandbox scan
    // failed (exit 9)".
    static constexpr std::string_view markers[] = { "no-types-found", "sandbox scan failed (exit",
                                                    "recovered after previous scan crash", "failed to start sandbox scan process",
                                                    "sandbox scan timeout", "license prompt during sandbox scan",
                                                    "manually skipped by user during sandbox scan" };
    return containsAnyMarker (entry, markers);
}
} // namespace

namespace
{
// The list's entries for the merge with another instance's saves; the same
// text twice is two entries.
StoreEntries quarantineStoreEntries (const juce::StringArray& lines)
{
    StoreEntries entries;
    entries.reserve ((size_t) lines.size());
    std::unordered_map<juce::String, int> seen;
    for (const auto& line : lines)
    {
        const auto entry = line.trim();
        if (entry.isEmpty())
            continue;
        const auto occurrence = seen[entry]++;
        // Lines "A", "B", "A" get the keys "A", "B" and "A\n1". A line of the file holds no line
        // end, so a numbered key cannot equal a real entry.
        entries.push_back ({ occurrence == 0 ? entry : entry + "\n" + juce::String (occurrence), entry, {} });
    }
    return entries;
}
} // namespace

bool PluginQuarantine::loadPluginQuarantineList()
{
    quarantineEntries = readListFileLines (quarantineFile, log);
    // The legacy entries dropped below count as this instance's change.
    noteStoreEntriesRead (quarantineFile, quarantineStoreEntries (quarantineEntries));
    const auto before = quarantineEntries.size();
    // Runs backwards, so a removal does not shift the entries still to be checked.
    for (int i = quarantineEntries.size(); --i >= 0;)
        if (isLegacyScanFailure (quarantineEntries[i]))
            quarantineEntries.remove (i);
    return quarantineEntries.size() == before || savePluginQuarantineList();
}

bool PluginQuarantine::savePluginQuarantineList()
{
    if (quarantineFile == juce::File())
        return false;
    // The file is read again at save time for the merge. The merged entries go to the file only;
    // the list in memory is not updated from them.
    return saveMergedStore (
        quarantineFile, quarantineStoreEntries (quarantineEntries),
        [this] (juce::String&) { return quarantineStoreEntries (readListFileLines (quarantineFile, log)); },
        [this] (const StoreEntries& entries, const juce::String&)
        {
            juce::StringArray lines;
            // Writes the text and not the key, so the occurrence number never reaches the file.
            for (const auto& entry : entries)
                lines.add (entry.name);
            return writeListFile (quarantineFile, lines, log);
        });
}

namespace
{
bool classifiesAnEffect (const juce::String& entry)
{
    static constexpr std::string_view markers[] = { "effect-or-non-instrument", "not-an-instrument" };
    return containsAnyMarker (entry, markers);
}
} // namespace

bool PluginQuarantine::refreshQuarantineView()
{
    juce::StringArray kept;
    kept.ensureStorageAllocated (quarantineEntries.size());
    for (const auto& entry : quarantineEntries)
        if (! classifiesAnEffect (entry))
            kept.add (entry);

    bool saved = true;
    // The filter can only remove, so equal sizes mean an unchanged list and no write.
    if (kept.size() != quarantineEntries.size())
    {
        quarantineEntries = kept;
        saved = savePluginQuarantineList();
    }
    quarantineViewText = quarantineEntries.isEmpty() ? juce::String ("No quarantined plugins.")
                                                     : quarantineEntries.joinIntoString ("\n");
    // Called after the text is rebuilt, so the listener reads the new one. This happens even when
    // the save failed, and the shortened list stays in memory.
    if (onViewRefreshed)
        onViewRefreshed();
    return saved;
}
