#include "autosampler/PluginHostFlags.h"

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

std::optional<bool> readPluginHostFlags (const juce::File& file, PluginHostFlags& flags)
{
    const auto xml = readPluginStoreXml (file, "PLUGIN_HOST_FLAGS");
    if (xml == nullptr)
        return true;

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
        return std::nullopt;
    }
    return xml->getBoolAttribute ("scanIncludeFx", true);
}

bool savePluginListCache (const juce::File& file, const juce::KnownPluginList& list, const PluginStoreLog& log)
{
    if (file == juce::File())
        return false;
    const auto xml = list.createXml();
    return xml != nullptr && writePluginStoreXml (file, *xml, log);
}

bool saveInstrumentPluginListCache (const juce::File& file, const juce::KnownPluginList& list, const PluginStoreLog& log)
{
    return savePluginListCache (file, list, log);
}

void loadPluginListCache (const juce::File& file, juce::KnownPluginList& list)
{
    list.clear();
    list.clearBlacklistedFiles();
    const auto xml = readPluginStoreXml (file, "KNOWNPLUGINS");
    if (xml == nullptr)
        return;

    juce::Array<juce::PluginDescription> descriptions;
    for (const auto* child : xml->getChildIterator())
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
