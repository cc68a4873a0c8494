/*
 * Stores two things as XML: the plug-in host's switches and the cache of known plug-ins. The
 * switches go through an XmlElement, while the cache text is built directly as a string and
 * written as bytes, yet it is read back with the ordinary XML reader. Loading the cache replaces
 * the list's contents, and removeKnownPlugins thins out a list in memory without touching a file.
 */
#include "autosampler/PluginHostFlags.h"

#include <string>
#include <string_view>

namespace
{
// Pairs an attribute name with a pointer to the flag it holds, so that writing can loop over the
// table. The order matters for reading as well: readPluginHostFlags takes the first four entries
// by index, so a new entry placed among them would change which switches keep the caller's values.
struct FlagAttribute
{
    const char* name;
    bool PluginHostFlags::*member;
};

// The file's attribute order.
constexpr FlagAttribute flagAttributes[] = {
    { "experimentalVst3LoadGate", &PluginHostFlags::experimentalVst3LoadGate },
    { "experimentalVst3InitWorker", &PluginHostFlags::experimentalVst3InitWorker },
    { "sourceIsHardwareMode", &PluginHostFlags::sourceIsHardwareMode },
    { "minimalAuHostUiForAll", &PluginHostFlags::minimalAuHostUiForAll },
    { "scanPluginFilterVst3", &PluginHostFlags::scanPluginFilterVst3 },
    { "scanPluginFilterAu", &PluginHostFlags::scanPluginFilterAu },
    { "scanPluginFilterClap", &PluginHostFlags::scanPluginFilterClap },
    { "scanPluginFilterVst2", &PluginHostFlags::scanPluginFilterVst2 },
    { "scanIncludeInstruments", &PluginHostFlags::scanIncludeInstruments },
    { "scanIncludeFx", &PluginHostFlags::scanIncludeFx },
    { "pluginScanLastIncludedInstruments", &PluginHostFlags::pluginScanLastIncludedInstruments },
    { "pluginScanLastIncludedFx", &PluginHostFlags::pluginScanLastIncludedFx },
};
} // namespace

std::unique_ptr<juce::XmlElement> createPluginHostFlagsXml (const PluginHostFlags& flags)
{
    auto root = std::make_unique<juce::XmlElement> ("PLUGIN_HOST_FLAGS");
    for (const auto& attribute : flagAttributes)
        root->setAttribute (attribute.name, flags.*attribute.member ? 1 : 0);
    return root;
}

bool savePluginHostFlags (const juce::File& file, const PluginHostFlags& flags, const PluginStoreLog& log)
{
    if (file == juce::File())
        return false;
    return writePluginStoreXml (file, *createPluginHostFlagsXml (flags), log);
}

// The return value tells what to assume about effects in the last scan. It is true with the flags
// untouched when there is no readable file, empty when the file records the last scan itself, and
// otherwise the file's own scanIncludeFx.
std::optional<bool> readPluginHostFlags (const juce::File& file, PluginHostFlags& flags)
{
    const auto xml = readPluginStoreXml (file, "PLUGIN_HOST_FLAGS");
    if (xml == nullptr)
        return true;

    // The first four switches keep the panel's values when the file does not name them.
    for (size_t i = 0; i < 4; ++i)
        if (const auto& attribute = flagAttributes[i]; xml->hasAttribute (attribute.name))
            flags.*attribute.member = xml->getBoolAttribute (attribute.name);

    // Unlike the first four, these fall back to fixed values when the attribute is missing, except
    // the AU filter, which keeps what the caller had.
    flags.scanPluginFilterVst3 = xml->getBoolAttribute ("scanPluginFilterVst3", true);
    flags.scanPluginFilterAu = xml->getBoolAttribute ("scanPluginFilterAu", flags.scanPluginFilterAu);
    flags.scanPluginFilterClap = xml->getBoolAttribute ("scanPluginFilterClap", true);
    flags.scanPluginFilterVst2 = xml->getBoolAttribute ("scanPluginFilterVst2", false);
    flags.scanIncludeInstruments = xml->getBoolAttribute ("scanIncludeInstruments", true);
    flags.scanIncludeFx = xml->getBoolAttribute ("scanIncludeFx", true);
    // With both kinds off a scan would have nothing to include, so both are turned on.
    if (! flags.scanIncludeInstruments && ! flags.scanIncludeFx)
        flags.scanIncludeInstruments = flags.scanIncludeFx = true;

    // One of the two attributes is enough to count as a record, and the one that is missing then
    // reads as false.
    if (xml->hasAttribute ("pluginScanLastIncludedInstruments") || xml->hasAttribute ("pluginScanLastIncludedFx"))
    {
        flags.pluginScanLastIncludedInstruments = xml->getBoolAttribute ("pluginScanLastIncludedInstruments", false);
        flags.pluginScanLastIncludedFx = xml->getBoolAttribute ("pluginScanLastIncludedFx", false);
        return std::nullopt;
    }
    return xml->getBoolAttribute ("scanIncludeFx", true);
}

namespace
{
// XmlElement's attribute text: the characters it leaves as they are; every
// other one becomes an entity.
bool isPlainXmlChar (juce::uint32 c)
{
    // The test for c < 128 must come before the cast. Without it a larger code point could be cut
    // down to a plain character: 302 is 0x12E, whose low byte is the full stop.
    static constexpr std::string_view plain = " .,;:-()_+=?!$#@[]/|*%~{}'\\";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || (c < 128 && plain.find (static_cast<char> (c)) != std::string_view::npos);
}

// The cache document as XmlElement writes it in the store format: each PLUGIN
// element indented by two, a line broken before an attribute once the
// attributes written on it exceed 60 bytes.
class PluginListCacheText
{
public:
    explicit PluginListCacheText (const juce::KnownPluginList& list)
    {
        // Lines end in CR LF throughout, and a blank line follows the declaration.
        text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<KNOWNPLUGINS";
        const auto blacklist = list.getBlacklistedFiles();
        const auto count = list.getNumTypes();
        // A list with neither plug-ins nor blacklisted files becomes a single self-closing
        // element, so the closing tag below must not be added.
        if (count == 0 && blacklist.isEmpty())
        {
            text += "/>\r\n";
            return;
        }
        text += '>';
        // A rough guess of 400 bytes per entry, made to save reallocations. A wrong guess costs
        // only time, as the string still grows when needed.
        text.reserve ((size_t) (count + blacklist.size()) * 400);
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
        for (int i = 0; i < count; ++i)
            addPlugin (*list.getType (i));
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
        for (const auto& id : blacklist)
        {
            startElement ("BLACKLISTED");
            addAttribute ("id", id);
            text += "/>";
        }
        text += "\r\n</KNOWNPLUGINS>\r\n";
    }

    std::string text;

private:
    // What juce::PluginDescription::createXml sets, in its order.
    void addPlugin (const juce::PluginDescription& d)
    {
        startElement ("PLUGIN");
        addAttribute ("name", d.name);
        // Written only when it differs from the name.
        if (d.descriptiveName != d.name)
            addAttribute ("descriptiveName", d.descriptiveName);
        addAttribute ("format", d.pluginFormatName);
        addAttribute ("category", d.category);
        addAttribute ("manufacturer", d.manufacturerName);
        addAttribute ("version", d.version);
        addAttribute ("file", d.fileOrIdentifier);
        addAttribute ("uniqueId", juce::String::toHexString (d.uniqueId));
        addAttribute ("isInstrument", juce::String ((int) d.isInstrument));
        // Times are milliseconds since 1970, in hexadecimal.
        addAttribute ("fileTime", juce::String::toHexString (d.lastFileModTime.toMilliseconds()));
        addAttribute ("infoUpdateTime", juce::String::toHexString (d.lastInfoUpdateTime.toMilliseconds()));
        addAttribute ("numInputs", juce::String (d.numInputChannels));
        addAttribute ("numOutputs", juce::String (d.numOutputChannels));
        addAttribute ("isShell", juce::String ((int) d.hasSharedContainer));
        addAttribute ("hasARAExtension", juce::String ((int) d.hasARAExtension));
        addAttribute ("uid", juce::String::toHexString (d.deprecatedUid));
        text += "/>";
    }

    // Begins an element on a new line and resets the line count. The indent equals the width of
    // what stands before the first attribute: for PLUGIN, 2 spaces + "<" + 6 letters = 9.
    // addAttribute puts its own space after that, so names on continued lines start in the same
    // column as the first one.
    void startElement (std::string_view tag)
    {
        text += "\r\n  <";
        text += tag;
        attributeIndent = 2 + tag.size() + 1;
        lineLength = 0;
    }

    void addAttribute (std::string_view name, const juce::String& value)
    {
        // The test looks at what is already on the line, not at the attribute to come, so lines
        // may run well past 60. After 59 or 60 bytes the next attribute still joins the line;
        // after 61 it moves to a new one.
        if (lineLength > 60)
        {
            text += "\r\n";
            text.append (attributeIndent, ' ');
            lineLength = 0;
        }
        const auto start = text.size();
        text += ' ';
        text += name;
        text += "=\"";
        // Walks whole code points, not bytes, up to the terminating zero. Characters outside the
        // plain set become numeric entities, so a line feed turns into &#10; and é into &#233;,
        // and the output stays pure ASCII.
        for (auto p = value.getCharPointer();;)
        {
            const auto c = static_cast<juce::uint32> (p.getAndAdvance());
            if (c == 0)
                break;
            if (isPlainXmlChar (c))
                text += static_cast<char> (c);
            else if (c == '&')
                text += "&amp;";
            else if (c == '"')
                text += "&quot;";
            else if (c == '>')
                text += "&gt;";
            else if (c == '<')
                text += "&lt;";
            else
                text += "&#" + std::to_string (c) + ";";
        }
        text += '"';
        // Counts the bytes as written, with the leading space, the quotes and the expanded
        // entities: name="abc" adds 11.
        lineLength += text.size() - start;
    }

    size_t attributeIndent = 0, lineLength = 0;
};
} // namespace

std::string formatPluginListCache (const juce::KnownPluginList& list)
{
    return PluginListCacheText (list).text;
}

bool savePluginListCache (const juce::File& file, const juce::KnownPluginList& list, const PluginStoreLog& log)
{
    if (file == juce::File())
        return false;
    // Must stay alive through the write, which is given a pointer into its text.
    const PluginListCacheText cache (list);
    return writePluginStoreBytes (file, cache.text.data(), cache.text.size(), log);
}

bool saveInstrumentPluginListCache (const juce::File& file, const juce::KnownPluginList& list, const PluginStoreLog& log)
{
    return savePluginListCache (file, list, log);
}

void loadPluginListCache (const juce::File& file, juce::KnownPluginList& list)
{
    // Cleared before the file is read, so a missing or unreadable file leaves an empty list and
    // not the old one.
    list.clear();
    list.clearBlacklistedFiles();
    const auto xml = readPluginStoreXml (file, "KNOWNPLUGINS");
    if (xml == nullptr)
        return;

    juce::Array<juce::PluginDescription> descriptions;
    for (const auto* child : xml->getChildIterator())
    {
        juce::PluginDescription description;
        // Blacklisted ids go straight into the list. Elements that are neither these nor a
        // loadable description are skipped.
        if (child->hasTagName ("BLACKLISTED"))
            list.addToBlacklist (child->getStringAttribute ("id"));
        else if (description.loadFromXml (*child))
            descriptions.add (description);
    }
    // addType puts a new entry at the front, so adding from last to first restores the file's
    // order. The loop does not run for an empty array.
    for (int i = descriptions.size(); --i >= 0;)
        list.addType (descriptions.getReference (i));
}

// Removes the entries for which leaves returns true and gives back their number. The others keep
// their order, and leaves is asked once for each entry.
int removeKnownPlugins (juce::KnownPluginList& list, const std::function<bool (const juce::PluginDescription&)>& leaves)
{
    // removeType walks the whole list for each call, and rebuilding through
    // clear() and addType is no better (addType checks every entry against all
    // before it), so either made removing hundreds of entries quadratic. The
    // kept entries move to the front instead, the tail is filled with one
    // removed entry, and a single removeType then finds its matches at the end,
    // where taking them out moves nothing. It matches entries by file and
    // ids, and addType lets no two such into a list, so nothing kept goes.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    const auto total = list.getNumTypes();
    // For A, b, C, d with b and d leaving: A stays, b is remembered, C moves to slot 1 and kept
    // ends at 2. Slots 2 and 3 are then filled with b, removeType takes both out, and the result
    // is 4 - 2 = 2.
    int kept = 0;
    std::optional<juce::PluginDescription> removed;
    for (int i = 0; i < total; ++i)
    {
        // A reference into the list's own storage, which is what lets entries be moved in place.
        // Nothing else may add or remove entries while this runs.
        auto& entry = *list.getType (i);
        if (leaves (entry))
        {
            // A copy, since a later kept entry may be moved over this slot.
            if (! removed)
                removed = entry;
        }
        else
        {
            // Skipped while nothing has been removed yet, which avoids moving an entry onto
            // itself.
            if (kept != i)
                *list.getType (kept) = std::move (entry);
            ++kept;
        }
    }
    // With nothing to remove the list has not been changed, and removeType is not called.
    if (! removed)
        return 0;
    for (int i = kept; i < total; ++i)
        *list.getType (i) = *removed;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    list.removeType (*removed);
    jassert (list.getNumTypes() == kept);
    return total - kept;
}
