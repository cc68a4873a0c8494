#include "autosampler/pluginknowledge/PluginHostFlags.h"

#include "autosampler/pluginknowledge/PluginStoreSync.h"

#include <string>
#include <string_view>

namespace
{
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
// Each switch is an entry of its own for the merge with another instance's
// saves: a switch this instance did not touch keeps the other's value.
StoreEntries hostFlagEntriesOf (const PluginHostFlags& flags)
{
    StoreEntries entries;
    for (const auto& attribute : flagAttributes)
        entries.push_back ({ attribute.name, attribute.name, flags.*attribute.member ? "1" : "0" });
    return entries;
}

StoreEntries hostFlagEntriesOf (const juce::XmlElement* root)
{
    StoreEntries entries;
    if (root != nullptr)
        for (const auto& attribute : flagAttributes)
            if (root->hasAttribute (attribute.name))
                entries.push_back ({ attribute.name, attribute.name, root->getBoolAttribute (attribute.name) ? "1" : "0" });
    return entries;
}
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
    return saveMergedStore (
        file, hostFlagEntriesOf (flags),
        [&file] (juce::String& damage)
        {
            auto read = inspectPluginStoreXml (file, "PLUGIN_HOST_FLAGS");
            damage = read.damage;
            return hostFlagEntriesOf (read.root.get());
        },
        [&] (const StoreEntries& entries, const juce::String& damage)
        {
            auto merged = flags;
            for (const auto& entry : entries)
                for (const auto& attribute : flagAttributes)
                    if (entry.name == attribute.name)
                        merged.*attribute.member = entry.text == "1";
            return writePluginStoreXml (file, *createPluginHostFlagsXml (merged), log, damage);
        });
}

std::optional<bool> readPluginHostFlags (const juce::File& file, PluginHostFlags& flags, const PluginStoreLog& log)
{
    const auto xml = readPluginStoreXml (file, "PLUGIN_HOST_FLAGS", log);
    // The switches as this instance goes on from them: the base of its saves.
    const auto noteRead = [&file, &flags] { noteStoreEntriesRead (file, hostFlagEntriesOf (flags)); };
    if (xml == nullptr)
    {
        // The construction values: what this instance has not changed.
        noteRead();
        return true;
    }

    // The first four switches keep the panel's values when the file does not name them.
    for (size_t i = 0; i < 4; ++i)
        if (const auto& attribute = flagAttributes[i]; xml->hasAttribute (attribute.name))
            flags.*attribute.member = xml->getBoolAttribute (attribute.name);

    flags.scanPluginFilterVst3 = xml->getBoolAttribute ("scanPluginFilterVst3", true);
    flags.scanPluginFilterAu = xml->getBoolAttribute ("scanPluginFilterAu", flags.scanPluginFilterAu);
    flags.scanPluginFilterClap = xml->getBoolAttribute ("scanPluginFilterClap", true);
    flags.scanPluginFilterVst2 = xml->getBoolAttribute ("scanPluginFilterVst2", false);
    flags.scanIncludeInstruments = xml->getBoolAttribute ("scanIncludeInstruments", true);
    flags.scanIncludeFx = xml->getBoolAttribute ("scanIncludeFx", true);
    if (! flags.scanIncludeInstruments && ! flags.scanIncludeFx)
        flags.scanIncludeInstruments = flags.scanIncludeFx = true;

    if (xml->hasAttribute ("pluginScanLastIncludedInstruments") || xml->hasAttribute ("pluginScanLastIncludedFx"))
    {
        flags.pluginScanLastIncludedInstruments = xml->getBoolAttribute ("pluginScanLastIncludedInstruments", false);
        flags.pluginScanLastIncludedFx = xml->getBoolAttribute ("pluginScanLastIncludedFx", false);
        noteRead();
        return std::nullopt;
    }
    noteRead();
    return xml->getBoolAttribute ("scanIncludeFx", true);
}

namespace
{
// XmlElement's attribute text: the characters it leaves as they are; every
// other one becomes an entity.
bool isPlainXmlChar (juce::uint32 c)
{
    static constexpr std::string_view plain = " .,;:-()_+=?!$#@[]/|*%~{}'\\";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || (c < 128 && plain.find (static_cast<char> (c)) != std::string_view::npos);
}

// The cache document as XmlElement writes it in the store format: each PLUGIN
// element indented by two, a line broken before an attribute once the
// attributes written on it exceed 60 bytes. Each element's text stands alone,
// so the document is its elements' texts between a head and a tail.
class PluginListCacheText
{
public:
    explicit PluginListCacheText (const juce::KnownPluginList& list)
    {
        const auto blacklist = list.getBlacklistedFiles();
        const auto count = list.getNumTypes();
        text.reserve ((size_t) (count + blacklist.size()) * 400 + 100);
        text = head;
        if (count == 0 && blacklist.isEmpty())
        {
            text += emptyTail;
            return;
        }
        text += '>';
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
        for (int i = 0; i < count; ++i)
            addPlugin (*list.getType (i));
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
        for (const auto& id : blacklist)
            addBlacklisted (id);
        text += tail;
    }

    PluginListCacheText() = default;

    static constexpr const char* head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<KNOWNPLUGINS";
    static constexpr const char* emptyTail = "/>\r\n";
    static constexpr const char* tail = "\r\n</KNOWNPLUGINS>\r\n";

    std::string text;

    // What juce::PluginDescription::createXml sets, in its order.
    void addPlugin (const juce::PluginDescription& d)
    {
        startElement ("PLUGIN");
        addAttribute ("name", d.name);
        if (d.descriptiveName != d.name)
            addAttribute ("descriptiveName", d.descriptiveName);
        addAttribute ("format", d.pluginFormatName);
        addAttribute ("category", d.category);
        addAttribute ("manufacturer", d.manufacturerName);
        addAttribute ("version", d.version);
        addAttribute ("file", d.fileOrIdentifier);
        addAttribute ("uniqueId", juce::String::toHexString (d.uniqueId));
        addAttribute ("isInstrument", juce::String ((int) d.isInstrument));
        addAttribute ("fileTime", juce::String::toHexString (d.lastFileModTime.toMilliseconds()));
        addAttribute ("infoUpdateTime", juce::String::toHexString (d.lastInfoUpdateTime.toMilliseconds()));
        addAttribute ("numInputs", juce::String (d.numInputChannels));
        addAttribute ("numOutputs", juce::String (d.numOutputChannels));
        addAttribute ("isShell", juce::String ((int) d.hasSharedContainer));
        addAttribute ("hasARAExtension", juce::String ((int) d.hasARAExtension));
        addAttribute ("uid", juce::String::toHexString (d.deprecatedUid));
        text += "/>";
    }

    void addBlacklisted (const juce::String& id)
    {
        startElement ("BLACKLISTED");
        addAttribute ("id", id);
        text += "/>";
    }

private:

    void startElement (std::string_view tag)
    {
        text += "\r\n  <";
        text += tag;
        attributeIndent = 2 + tag.size() + 1;
        lineLength = 0;
    }

    void addAttribute (std::string_view name, const juce::String& value)
    {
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
        lineLength += text.size() - start;
    }

    size_t attributeIndent = 0, lineLength = 0;
};
} // namespace

std::string formatPluginListCache (const juce::KnownPluginList& list)
{
    return PluginListCacheText (list).text;
}

namespace
{
// The cache's entries for the merge with another instance's saves: a
// plug-in is the same one when KnownPluginList would take it for a duplicate
// (file and ids), a blacklisted file by its id. Each carries its text.
StoreEntry pluginListCacheEntry (const juce::PluginDescription& d)
{
    PluginListCacheText element;
    element.addPlugin (d);
    return { d.fileOrIdentifier + "|" + juce::String::toHexString (d.uniqueId) + "|" + juce::String::toHexString (d.deprecatedUid),
             {}, juce::String::fromUTF8 (element.text.data(), (int) element.text.size()) };
}

StoreEntry blacklistedCacheEntry (const juce::String& id)
{
    PluginListCacheText element;
    element.addBlacklisted (id);
    return { "\x01" + id, {}, juce::String::fromUTF8 (element.text.data(), (int) element.text.size()) };
}

StoreEntries pluginListCacheEntries (const juce::KnownPluginList& list)
{
    StoreEntries entries;
    entries.reserve ((size_t) list.getNumTypes());
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    for (int i = 0; i < list.getNumTypes(); ++i)
        entries.push_back (pluginListCacheEntry (*list.getType (i)));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    for (const auto& id : list.getBlacklistedFiles())
        entries.push_back (blacklistedCacheEntry (id));
    return entries;
}

// The cache's elements into the list, as loading reads them: the file's order
// is kept (JUCE's addType puts each description first, so they are added from
// the last one up).
void fillPluginListFromCache (const juce::XmlElement& root, juce::KnownPluginList& list)
{
    juce::Array<juce::PluginDescription> descriptions;
    for (const auto* child : root.getChildIterator())
    {
        juce::PluginDescription description;
        if (child->hasTagName ("BLACKLISTED"))
            list.addToBlacklist (child->getStringAttribute ("id"));
        else if (description.loadFromXml (*child))
            descriptions.add (description);
    }
    for (int i = descriptions.size(); --i >= 0;)
        list.addType (descriptions.getReference (i));
}
} // namespace

bool savePluginListCache (const juce::File& file, const juce::KnownPluginList& list, const PluginStoreLog& log)
{
    if (file == juce::File())
        return false;
    return saveMergedStore (
        file, pluginListCacheEntries (list),
        [&file] (juce::String& damage)
        {
            auto read = inspectPluginStoreXml (file, "KNOWNPLUGINS");
            damage = read.damage;
            juce::KnownPluginList onDisk;
            if (read.root != nullptr)
                fillPluginListFromCache (*read.root, onDisk);
            return pluginListCacheEntries (onDisk);
        },
        [&file, &log] (const StoreEntries& entries, const juce::String& damage)
        {
            std::string text (PluginListCacheText::head);
            if (entries.empty())
            {
                text += PluginListCacheText::emptyTail;
            }
            else
            {
                size_t size = text.size() + 32;
                for (const auto& entry : entries)
                    size += entry.text.getNumBytesAsUTF8();
                text.reserve (size);
                text += '>';
                for (const auto& entry : entries)
                    text.append (entry.text.toRawUTF8(), entry.text.getNumBytesAsUTF8());
                text += PluginListCacheText::tail;
            }
            return writePluginStoreBytes (file, text.data(), text.size(), log, damage);
        });
}

bool saveInstrumentPluginListCache (const juce::File& file, const juce::KnownPluginList& list, const PluginStoreLog& log)
{
    return savePluginListCache (file, list, log);
}

void loadPluginListCache (const juce::File& file, juce::KnownPluginList& list, const PluginStoreLog& log)
{
    list.clear();
    list.clearBlacklistedFiles();
    const auto xml = readPluginStoreXml (file, "KNOWNPLUGINS", log);
    if (xml == nullptr)
    {
        noteStoreEntriesRead (file, {});
        return;
    }

    fillPluginListFromCache (*xml, list);
    noteStoreEntriesRead (file, pluginListCacheEntries (list));
}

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
    int kept = 0;
    std::optional<juce::PluginDescription> removed;
    for (int i = 0; i < total; ++i)
    {
        auto& entry = *list.getType (i);
        if (leaves (entry))
        {
            if (! removed)
                removed = entry;
        }
        else
        {
            if (kept != i)
                *list.getType (kept) = std::move (entry);
            ++kept;
        }
    }
    if (! removed)
        return 0;
    for (int i = kept; i < total; ++i)
        *list.getType (i) = *removed;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    list.removeType (*removed);
    jassert (list.getNumTypes() == kept);
    return total - kept;
}
