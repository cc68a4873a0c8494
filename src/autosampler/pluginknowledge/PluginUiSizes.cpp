/*
 * Keeps editor window bounds in one XML file, looked up by a hash of the window's size key.
 * Loading parses the file and leaves it to the shared reader to set a damaged one aside, while
 * saving inspects it without touching it, changes one element and writes the whole tree back, all
 * under the folder's lock.
 */
#include "autosampler/pluginknowledge/PluginUiSizes.h"

#include "platform/FolderLock.h"

namespace
{
const juce::String rootTag ("PLUGIN_UI_SIZES");

// The root's tag is compared exactly.
std::unique_ptr<juce::XmlElement> readSizes (const juce::File& file, const PluginStoreLog& log)
{
    return readPluginStoreXml (file, rootTag, log, false);
}

// The first child with the id wins; null when there is none. The element belongs to root and dies
// with it.
juce::XmlElement* entryWithId (juce::XmlElement& root, const juce::String& id)
{
    for (auto* entry : root.getChildIterator())
        if (entry->getStringAttribute ("id") == id)
            return entry;
    return nullptr;
}
} // namespace

juce::String pluginUiSizeId (const juce::String& sizeKey)
{
    return juce::String (sizeKey.hashCode());
}

PluginUiSizes::PluginUiSizes (juce::File file, PluginStoreLog logTo)
    : sizesFile (std::move (file)), log (std::move (logTo))
{
}

juce::Rectangle<int> PluginUiSizes::loadPluginUiSizes (bool persistBounds, const juce::String& sizeKey) const
{
    if (! persistBounds || sizeKey.isEmpty())
        return {};
    const auto xml = readSizes (sizesFile, log);
    if (xml == nullptr)
        return {};
    const auto* entry = entryWithId (*xml, pluginUiSizeId (sizeKey));
    if (entry == nullptr)
        return {};
    // A missing or non-numeric attribute reads as 0, so a partly written element still gives a
    // rectangle.
    return { entry->getIntAttribute ("x"), entry->getIntAttribute ("y"), entry->getIntAttribute ("w"), entry->getIntAttribute ("h") };
}

bool PluginUiSizes::savePluginUiSize (bool persistBounds, const juce::String& sizeKey, juce::Rectangle<int> bounds)
{
    // Nothing to store counts as success, since false is kept for a failed write.
    if (! persistBounds || sizeKey.isEmpty())
        return true;

    // Read and written under the folder's lock: another instance's windows keep theirs.
    const ScopedFolderLock folderLock (sizesFile.getParentDirectory());
    // The damage text travels on to the write below, which sets the unreadable file aside only
    // when the new content is ready.
    auto read = inspectPluginStoreXml (sizesFile, rootTag, false);
    auto root = std::move (read.root);
    if (root == nullptr)
        root = std::make_unique<juce::XmlElement> (rootTag);

    const auto id = pluginUiSizeId (sizeKey);
    auto* entry = entryWithId (*root, id);
    if (entry == nullptr)
    {
        entry = root->createNewChildElement ("PLUGIN");
        entry->setAttribute ("id", id);
    }
    // A key "Synth@@2" is named "Synth"; a key without "@@" is stored whole.
    entry->setAttribute ("name", sizeKey.upToFirstOccurrenceOf ("@@", false, false));
    entry->setAttribute ("x", bounds.getX());
    entry->setAttribute ("y", bounds.getY());
    entry->setAttribute ("w", bounds.getWidth());
    entry->setAttribute ("h", bounds.getHeight());
    return writePluginStoreXml (sizesFile, *root, log, read.damage);
}
