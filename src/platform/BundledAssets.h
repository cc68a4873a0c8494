#pragma once

#include <juce_core/juce_core.h>

// The files that ship with the program: the logos, the factory keyboard
// presets, the Ableton export templates and the Decent Sampler background
// picture. They are compiled into the program, so every build folder and every
// copy of the program's folder finds the same files; only findBundledAssetFrom
// looks on disk, for a file placed beside the program that takes precedence.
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

// A file that ships with the program, looked for on disk: in `resources`
// first (when it is a folder), then in "Resources" beside the executable's
// folder, then in "assets/logos" of the executable's folder or one of its five
// nearest parents. Folders never count; an empty File when it is nowhere.
juce::File findBundledAssetFrom (const juce::File& resources, const juce::File& executable, const juce::String& fileName);
