#pragma once

#include <juce_core/juce_core.h>

// The files that ship with the program: the logos, the factory keyboard
// presets, the Ableton export templates and the Decent Sampler background
// picture. They are compiled into the program, so every build folder and every
// copy of the program's folder finds the same files; none is looked up on disk.
//
// A file is named by its path inside the source tree's "resources" folder,
// '/'-separated: "ds_background.png", "ableton-export/ADV-Zone-Template.xml".

// The file's bytes; empty when no bundled file has that path.
juce::MemoryBlock findBundledAsset (const juce::String& path);

// The file read as UTF-8 text without a leading byte-order mark; empty when
// no bundled file has that path.
juce::String findBundledAssetText (const juce::String& path);

// Every bundled file's path, sorted.
juce::StringArray bundledAssetPaths();
