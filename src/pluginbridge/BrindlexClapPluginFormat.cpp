/*
 * Turns the plug-ins in a .clap bundle into JUCE descriptions, and a description back into a
 * running instance. A scan walks the bundle's indices and gives each plug-in it finds an id hashed
 * from the path, the index and the plug-in's own id. Creation scans the bundle again, recomputes
 * those ids to find the index the description came from, loads that plug-in and wraps it with its
 * timer started. Both directions share uniqueIdFor, so a change to its formula leaves stored
 * descriptions without a match, and creation then falls back to index 0.
 */
#include "pluginbridge/BrindlexClapPluginFormat.h"

#include "pluginbridge/BrindlexPhClapAudioPluginInstance.h"
#include "pluginhost/ClapPlugin.h"

namespace
{
juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int)text.size());
}

bool endsWithClap (const juce::String& path)
{
    return path.endsWithIgnoreCase (".clap");
}

// The usual text hash of JUCE strings: 31 × hash + code point, wrapping.
uint32_t textHash (const juce::String& text)
{
    // Unsigned arithmetic keeps the wrap well defined; "ab" gives 31 × 97 + 98 = 3105.
    uint32_t hash = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        hash = 31u * hash + (uint32_t)p.getAndAdvance();
    return hash;
}
} // namespace

// XORs three parts, with the index scaled by 7919: index 2 mixes in 15838, index 0 nothing. Spaces
// around the path don't count but letter case does, and the same plug-in at another index gets
// another id.
int BrindlexClapPluginFormat::uniqueIdFor (const juce::String& bundlePath, int index, const juce::String& pluginId)
{
    const auto mixed = textHash (bundlePath.trim()) ^ ((uint32_t)index * 7919u) ^ textHash (pluginId);
    return (int)mixed;
}

void BrindlexClapPluginFormat::findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results,
                                                    const juce::String& fileOrIdentifier)
{
    if (! endsWithClap (fileOrIdentifier))
        return;
    const auto path = fileOrIdentifier.toStdString();
    ph::PluginHost host;
    auto count = host.count_plugins (path);
    // A count of zero still tries index 0, so the scan itself decides whether the bundle holds
    // anything.
    if (count == 0)
        count = 1;

    const juce::File file (fileOrIdentifier);
    for (uint32_t i = 0; i < count; ++i)
    {
        ph::ClapBundleScanResult scan;
        // An index that fails is skipped without renumbering the rest: the id is built from i, not
        // from the place in results.
        if (! ph::scan_clap_bundle (path, i, scan) || ! scan.found)
            continue;
        auto* description = results.add (new juce::PluginDescription());
        description->name = fromUtf8 (scan.name);
        description->descriptiveName = fromUtf8 (scan.name);
        description->pluginFormatName = "CLAP";
        description->category = "CLAP";
        description->manufacturerName = fromUtf8 (scan.vendor);
        description->version = fromUtf8 (scan.version);
        description->fileOrIdentifier = fileOrIdentifier;
        description->lastFileModTime = file.exists() ? file.getLastModificationTime() : juce::Time (0);
        description->lastInfoUpdateTime = juce::Time::getCurrentTime();
        description->deprecatedUid = 0;
        description->uniqueId = uniqueIdFor (fileOrIdentifier, (int)i, fromUtf8 (scan.id));
        description->isInstrument = scan.isInstrument;
        description->numInputChannels = 0;
        description->numOutputChannels = 2;
        description->hasSharedContainer = false;
        description->hasARAExtension = false;
    }
}

bool BrindlexClapPluginFormat::fileMightContainThisPluginType (const juce::String& fileOrIdentifier)
{
    return endsWithClap (fileOrIdentifier);
}

juce::String BrindlexClapPluginFormat::getNameOfPluginFromIdentifier (const juce::String& fileOrIdentifier)
{
    return juce::File (fileOrIdentifier).getFileNameWithoutExtension();
}

bool BrindlexClapPluginFormat::doesPluginStillExist (const juce::PluginDescription& description)
{
    return juce::File (description.fileOrIdentifier).existsAsFile();
}

void BrindlexClapPluginFormat::createPluginInstance (const juce::PluginDescription& description, double, int,
                                                     PluginCreationCallback callback)
{
    try
    {
        const auto path = description.fileOrIdentifier.toStdString();
        ph::PluginHost host;
        // The plug-in the description was made for: the index whose id matches, else the first.
        uint32_t index = 0;
        const auto count = host.count_plugins (path);
        for (uint32_t i = 0; i < count; ++i)
        {
            ph::ClapBundleScanResult scan;
            if (ph::scan_clap_bundle (path, i, scan) && scan.found &&
                uniqueIdFor (description.fileOrIdentifier, (int)i, fromUtf8 (scan.id)) == description.uniqueId)
            {
                index = i;
                break;
            }
        }
        auto plugin = host.load (path, index);
        if (plugin == nullptr)
        {
            callback (nullptr, fromUtf8 (host.last_error()));
            return;
        }
        auto instance = std::make_unique<BrindlexPhClapAudioPluginInstance> (description, std::move (plugin));
        // Started before the move below empties the pointer; the instance's destructor stops it.
        instance->startTimer (16);
        callback (std::move (instance), {});
    }
    catch (...)
    {
        callback (nullptr, "CLAP: exception during instance creation");
    }
}
