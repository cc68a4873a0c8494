/*
 * Looks files up in the compiled-in table and, in one separate function, on disk. Byte and text
 * lookups share a linear search for an exact path.
 */
#include "platform/BundledAssets.h"

#include "platform/BundledAssetTable.h"

namespace
{
const bundled_assets::Entry* entryFor (const juce::String& path)
{
    for (int i = 0; i < bundled_assets::entryCount; ++i)
        if (path == bundled_assets::entries[i].path)
            return &bundled_assets::entries[i];
    return nullptr;
}
} // namespace

juce::MemoryBlock findBundledAsset (const juce::String& path)
{
    // The block copies the bytes, so changing it leaves the table alone.
    if (const auto* entry = entryFor (path))
        return { entry->data, entry->size };
    return {};
}

juce::String findBundledAssetText (const juce::String& path)
{
    const auto* entry = entryFor (path);
    if (entry == nullptr)
        return {};
    auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (entry->data), static_cast<int> (entry->size));
    // Checked after decoding, when the three-byte mark has become a single character.
    if (text.startsWithChar (0xfeff))
        text = text.substring (1);
    return text;
}

juce::StringArray bundledAssetPaths()
{
    juce::StringArray paths;
    for (int i = 0; i < bundled_assets::entryCount; ++i)
        paths.add (bundled_assets::entries[i].path);
    // The sort is case-sensitive: "B" comes before "a".
    paths.sort (false);
    return paths;
}

juce::File findBundledAssetFrom (const juce::File& resources, const juce::File& executable, const juce::String& fileName)
{
    if (resources.isDirectory())
        if (auto f = resources.getChildFile (fileName); f.existsAsFile())
            return f;

    auto folder = executable.getParentDirectory();
    // For an executable in X/MacOS this looks in X/Resources.
    if (auto f = folder.getSiblingFile ("Resources").getChildFile (fileName); f.existsAsFile())
        return f;

    for (int i = 0; i < 6; ++i)
    {
        if (auto f = folder.getChildFile ("assets").getChildFile ("logos").getChildFile (fileName); f.existsAsFile())
            return f;
        // At the root of the file system the parent is the root itself, so any remaining passes
        // repeat the same lookup.
        folder = folder.getParentDirectory();
    }
    return {};
}
