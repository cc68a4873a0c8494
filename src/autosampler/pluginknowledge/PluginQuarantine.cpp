#include "autosampler/pluginknowledge/PluginQuarantine.h"

#include "autosampler/pluginknowledge/PluginStoreSync.h"

#include <algorithm>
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
// Scan failures that earlier versions put into the quarantine; the quarantine
// now holds only what the user put there.
bool isLegacyScanFailure (const juce::String& entry)
{
    static const char* const anyCase[] = { "no-types-found", "Sandbox scan failed (exit",
                                           "Recovered after previous scan crash", "Failed to start sandbox scan process",
                                           "Sandbox scan timeout", "License prompt during sandbox scan",
                                           "Manually skipped by user during sandbox scan" };
    if (entry.contains ("Sandbox scan failed (exit 0)"))
        return true;
    for (const auto* text : anyCase)
        if (entry.containsIgnoreCase (text))
            return true;
    return false;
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
        entries.push_back ({ occurrence == 0 ? entry : entry + "\n" + juce::String (occurrence), entry, {} });
    }
    return entries;
}
} // namespace

bool PluginQuarantine::loadPluginQuarantineList()
{
    quarantineEntries = readListFileLines (quarantineFile);
    // The legacy entries dropped below count as this instance's change.
    noteStoreEntriesRead (quarantineFile, quarantineStoreEntries (quarantineEntries));
    const auto before = quarantineEntries.size();
    for (int i = quarantineEntries.size(); --i >= 0;)
        if (isLegacyScanFailure (quarantineEntries[i]))
            quarantineEntries.remove (i);
    return quarantineEntries.size() == before || savePluginQuarantineList();
}

bool PluginQuarantine::savePluginQuarantineList()
{
    if (quarantineFile == juce::File())
        return false;
    return saveMergedStore (
        quarantineFile, quarantineStoreEntries (quarantineEntries),
        [this] (juce::String&) { return quarantineStoreEntries (readListFileLines (quarantineFile)); },
        [this] (const StoreEntries& entries, const juce::String&)
        {
            juce::StringArray lines;
            for (const auto& entry : entries)
                lines.add (entry.name);
            return writeListFile (quarantineFile, lines, log);
        });
}

namespace
{
// Whether the lower-cased entry contains either text. An ASCII entry (nearly
// every one) is searched as it is, ASCII letters compared lower-cased, which
// gives the same answer without making a lower-cased copy.
bool classifiesAnEffect (const juce::String& entry)
{
    static constexpr std::string_view markers[] = { "effect-or-non-instrument", "not-an-instrument" };
    const std::string_view text (entry.toRawUTF8(), entry.getNumBytesAsUTF8());
    if (std::any_of (text.begin(), text.end(), [] (char c) { return static_cast<unsigned char> (c) >= 0x80; }))
    {
        const auto lower = entry.toLowerCase();
        return lower.contains (markers[0].data()) || lower.contains (markers[1].data());
    }
    const auto sameLowerCased = [] (char c, char marker) { return (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) == marker; };
    return std::any_of (std::begin (markers), std::end (markers), [&] (std::string_view marker)
                        { return std::search (text.begin(), text.end(), marker.begin(), marker.end(), sameLowerCased) != text.end(); });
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
    if (kept.size() != quarantineEntries.size())
    {
        quarantineEntries = kept;
        saved = savePluginQuarantineList();
    }
    quarantineViewText = quarantineEntries.isEmpty() ? juce::String ("No quarantined plugins.")
                                                     : quarantineEntries.joinIntoString ("\n");
    if (onViewRefreshed)
        onViewRefreshed();
    return saved;
}
