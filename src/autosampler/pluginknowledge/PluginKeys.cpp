/*
 * Turns plug-ins and quarantine entries into comparable keys, and reads the tags of a stability
 * reason. listContainsPluginKey compares entry by entry, while QuarantineKeyIndex folds the
 * entries once into sets when it is built, then tries name, file key and identifier key in that
 * order. The two are meant to give the same answers, so a change to how an entry is read belongs
 * in both. The reason tests split at ";" and showsWarnTag combines them.
 */
#include "autosampler/pluginknowledge/PluginKeys.h"

#include <optional>

juce::String pluginIdentifierKey (const juce::PluginDescription& description)
{
    return description.createIdentifierString().trim();
}

juce::String pluginFileKey (const juce::PluginDescription& description)
{
    return description.fileOrIdentifier.trim();
}

juce::String quarantineEntryKey (const juce::String& entry)
{
    // The first separator ends the key: "/P/Synth.vst3 | crash | twice" gives "/P/Synth.vst3". An
    // entry that begins with " | " gives an empty key, which both lookups skip.
    const auto bar = entry.indexOf (" | ");
    return (bar >= 0 ? entry.substring (0, bar) : entry).trim();
}

bool listContainsPluginKey (const juce::StringArray& quarantineEntries, const juce::PluginDescription& description)
{
    static const juce::String namePrefix ("__BX_QNAME__:");
    const auto name = description.name.trim();
    const auto file = pluginFileKey (description);
    const auto identifier = pluginIdentifierKey (description);

    for (const auto& entry : quarantineEntries)
    {
        const auto key = quarantineEntryKey (entry);
        if (key.isEmpty())
            continue;
        // The prefix is matched with its case, and only the name test sees the text without it;
        // the file and identifier tests compare the whole key.
        const auto named = key.startsWith (namePrefix) ? key.substring (namePrefix.length()).trim() : key;
        if ((name.isNotEmpty() && named.equalsIgnoreCase (name))
            || (file.isNotEmpty() && key.equalsIgnoreCase (file))
            || (identifier.isNotEmpty() && key.equalsIgnoreCase (identifier)))
            return true;
    }
    return false;
}

std::string foldPluginKeyCase (const juce::String& text)
{
    auto folded = text.toStdString();
    for (auto& c : folded)
    {
        // One byte outside ASCII hands the whole text to JUCE, dropping what was folded so far,
        // because the case of such characters cannot be changed byte by byte.
        if ((unsigned char)c >= 128)
            return text.toUpperCase().toStdString();
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    }
    return folded;
}

namespace
{
// FNV-1a over the UTF-8 bytes with ASCII letters upper-cased: a folded text
// hashes to what the text itself does. Empty for text with other bytes, whose
// case JUCE folds (a few of them fold into ASCII letters).
std::optional<size_t> asciiFoldedHash (const char* utf8)
{
    size_t hash = 1469598103934665603ull;
    for (auto* p = reinterpret_cast<const unsigned char*> (utf8); *p != 0; ++p)
    {
        auto c = *p;
        if (c >= 128)
            return std::nullopt;
        if (c >= 'a' && c <= 'z')
            c = (unsigned char)(c - 'a' + 'A');
        hash = (hash ^ c) * 1099511628211ull;
    }
    return hash;
}

size_t foldedHash (const std::string& folded)
{
    // Takes folded text, so an entry whose letters fold into ASCII is hashed like its ASCII
    // spelling and an ASCII lookup finds it. The std::hash value serves no lookup: containsKey
    // skips the hash filter for text with other bytes.
    if (const auto hash = asciiFoldedHash (folded.c_str()))
        return *hash;
    return std::hash<std::string>() (folded);
}
} // namespace

QuarantineKeyIndex::QuarantineKeyIndex (const juce::StringArray& quarantineEntries)
{
    static const juce::String namePrefix ("__BX_QNAME__:");
    // A list of tens of thousands of entries would rehash each set many times.
    const auto count = (size_t) quarantineEntries.size();
    names.reserve (count);
    keys.reserve (count);
    keyHashes.reserve (count);
    for (const auto& entry : quarantineEntries)
    {
        const auto key = quarantineEntryKey (entry);
        if (key.isEmpty())
            continue;
        // Folded once: folding keeps every "-" and makes no other, so the
        // folded text before the first "-" is the folded prefix.
        auto folded = foldPluginKeyCase (key);
        // The prefix is looked for in the unfolded key since its case counts. Every entry with a
        // key adds to names, even a bare prefix as an empty text, so an empty names set means an
        // empty index.
        names.insert (key.startsWith (namePrefix) ? foldPluginKeyCase (key.substring (namePrefix.length()).trim()) : folded);
        keyHashes.insert (foldedHash (folded));
        keyPrefixes.insert (folded.substr (0, folded.find ('-')));
        keys.insert (std::move (folded));
    }
}

bool QuarantineKeyIndex::contains (const juce::PluginDescription& description) const
{
    return ! names.empty() && contains (description, foldPluginKeyCase (description.name.trim()));
}

bool QuarantineKeyIndex::contains (const juce::PluginDescription& description, const std::string& foldedTrimmedName) const
{
    if (names.empty())
        return false;
    if (! foldedTrimmedName.empty() && names.count (foldedTrimmedName) > 0)
        return true;
    if (containsKey (pluginFileKey (description)))
        return true;
    // The identifier key is trimmed, so its text before the first "-" is the
    // format's without leading spaces.
    if (keyPrefixes.count (foldPluginKeyCase (description.pluginFormatName.trimStart().upToFirstOccurrenceOf ("-", false, false))) == 0)
        return false;
    return containsKey (pluginIdentifierKey (description));
}

bool QuarantineKeyIndex::containsKey (const juce::String& trimmedKey) const
{
    if (trimmedKey.isEmpty())
        return false;
    // A missing hash proves the key absent; a present one may be a collision, so the full text is
    // still looked up below.
    if (const auto hash = asciiFoldedHash (trimmedKey.toRawUTF8()); hash.has_value() && keyHashes.count (*hash) == 0)
        return false;
    return keys.count (foldPluginKeyCase (trimmedKey)) > 0;
}

bool pluginEntryFormMatches (const juce::String& rawEntry, const juce::PluginDescription& description)
{
    const auto entry = rawEntry.trim();
    if (entry.isEmpty() || entry.startsWith ("#"))
        return false;
    if (! entry.contains ("|"))
        return entry.equalsIgnoreCase (description.createIdentifierString());

    juce::StringArray parts;
    // The sides keep their inner spaces, and pieces after the second are ignored. "|Maker" splits
    // into "" and "Maker", so it matches by maker alone, and a lone "|" matches every plug-in.
    parts.addTokens (entry, "|", {});
    return description.name.toLowerCase().contains (parts[0].toLowerCase())
           && description.manufacturerName.toLowerCase().contains (parts[1].toLowerCase());
}

juce::StringArray splitReasonTags (const juce::String& reason)
{
    juce::StringArray tags;
    // The reason a; "b;c"; ; becomes the two tags a and "b;c", with the quotes kept.
    tags.addTokens (reason, ";", "\"'");
    tags.trim();
    tags.removeEmptyStrings (true);
    return tags;
}

bool isOnlyKnownScanReasonTags (const juce::String& reason)
{
    static const juce::StringArray known { "history-crash", "no-types-found", "no-scan-output", "sandbox-timeout",
                                           "sandbox-start-failed", "no-matching-format", "not-an-instrument",
                                           "license-prompt", "license", "preflight-timeout", "preflight-no-output",
                                           "preflight-warn", "runtime-probe-timeout", "runtime-probe-no-output",
                                           "effect-or-non-instrument", "recovered-after-previous-host-crash",
                                           "recovered-after-reprepare-crash", "manually-skipped" };
    if (reason.trim().isEmpty())
        return false;

    // Quotes do not protect a ";" here, unlike in splitReasonTags. Blank tags are passed over, so
    // a reason of just ";" ends up true although an empty one is false.
    juce::StringArray tags;
    tags.addTokens (reason, ";", {});
    for (auto tag : tags)
    {
        tag = tag.trim().toLowerCase();
        if (tag.isEmpty() || known.contains (tag))
            continue;
        // "preflight-ok" passes, "preflight-failed-load" does not.
        if (tag.startsWith ("preflight-") && ! tag.startsWith ("preflight-failed"))
            continue;
        return false;
    }
    return true;
}

namespace
{
// Whether any tag of the reason, trimmed and lower-cased, passes the test.
template <typename Test>
bool anyReasonTag (const juce::String& reason, Test&& test)
{
    juce::StringArray tags;
    tags.addTokens (reason, ";", {});
    for (const auto& tag : tags)
        if (test (tag.trim().toLowerCase()))
            return true;
    return false;
}
} // namespace

bool reasonNamesBrokenScan (const juce::String& reason)
{
    return anyReasonTag (reason, [] (const juce::String& tag)
    {
        return tag == "no-scan-output" || tag == "sandbox-timeout" || tag == "no-types-found"
               || tag.startsWith ("plugin-crash-signal");
    });
}

bool reasonNamesRecoveredCrash (const juce::String& reason)
{
    return anyReasonTag (reason, [] (const juce::String& tag)
    {
        return tag == "recovered-after-previous-host-crash" || tag == "recovered-after-reprepare-crash";
    });
}

bool showsWarnTag (const juce::String& state, const juce::String& reason)
{
    // Tags such as "sandbox-timeout" are in the known list too, so broken scans and recovered
    // crashes need their own tests: "warn" with "sandbox-timeout" gives true, "warn" with
    // "license" gives false. An empty reason does not count as only known tags, so it gives true.
    return state == "warn"
           && (! isOnlyKnownScanReasonTags (reason) || reasonNamesBrokenScan (reason) || reasonNamesRecoveredCrash (reason));
}
