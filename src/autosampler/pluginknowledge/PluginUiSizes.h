#pragma once

#include "autosampler/pluginknowledge/PluginStoreFiles.h"

#include <juce_graphics/juce_graphics.h>

// Where the instrument's editor window was and how big, per plug-in, in
// "plugin-ui-sizes.xml": PLUGIN elements under PLUGIN_UI_SIZES, found by the
// decimal hash of the window's size key ("id"), with the key up to its first
// "@@" as "name" for people reading the file. Every save reads and rewrites
// the whole file; nothing is cached.
class PluginUiSizes
{
public:
    PluginUiSizes (juce::File file, PluginStoreLog log);

    // The stored bounds of the key's window; all 0 when the window keeps no
    // bounds, the key is empty or nothing (readable) is stored.
    juce::Rectangle<int> loadPluginUiSizes (bool persistBounds, const juce::String& sizeKey) const;

    // Stores the window's bounds under its key, updating its element in place
    // or appending one. A file that does not parse or has another root is
    // replaced. False only when the write failed (the next save tries again).
    bool savePluginUiSize (bool persistBounds, const juce::String& sizeKey, juce::Rectangle<int> bounds);

    const juce::File& file() const noexcept { return sizesFile; }

private:
    juce::File sizesFile;
    PluginStoreLog log;
};

// The id of a size key: juce::String::hashCode, 31-based over the code points
// with 32-bit wrap-around ("abc" is 96354), as signed decimal text.
juce::String pluginUiSizeId (const juce::String& sizeKey);
