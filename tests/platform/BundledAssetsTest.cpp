// The files compiled into the program are the source tree's resources folder,
// byte for byte, under their relative paths.
#include "platform/BundledAssets.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST (BundledAssets, EveryResourceShipsByteForByte)
{
    const auto resources = testing_support::sourceDir().getChildFile ("resources");
    juce::StringArray expected;
    for (const auto& entry : juce::RangedDirectoryIterator (resources, true, "*", juce::File::findFiles))
    {
        const auto path = entry.getFile().getRelativePathFrom (resources).replaceCharacter ('\\', '/');
        expected.add (path);
        juce::MemoryBlock onDisk;
        ASSERT_TRUE (entry.getFile().loadFileAsData (onDisk)) << path;
        EXPECT_EQ (findBundledAsset (path), onDisk) << path;
    }
    expected.sort (false);
    EXPECT_EQ (bundledAssetPaths(), expected);
    for (const auto* path : { "ds_background.png", "brindlex_logo_white.svg", "brindlex_logo_dark.svg",
                              "ableton-export/ADV11-Preset-Template.xml", "ableton-export/ADV-Zone-Template.xml",
                              "keyboard-presets/melancholia.brindlex-keyboard-preset.json",
                              "keyboard-presets/a-new-day.brindlex-keyboard-preset.json" })
        EXPECT_TRUE (expected.contains (path)) << path;
}

TEST (BundledAssets, UnknownPathsGiveNothing)
{
    for (const auto* path : { "", "missing.png", "/ds_background.png", "ableton-export", "ABLETON-EXPORT/ADV-Zone-Template.xml",
                              "resources/ds_background.png", "ableton-export/../ds_background.png" })
    {
        EXPECT_TRUE (findBundledAsset (path).isEmpty()) << path;
        EXPECT_TRUE (findBundledAssetText (path).isEmpty()) << path;
    }
    EXPECT_EQ (findBundledAssetText ("ableton-export/ADV-Zone-Template.xml"),
               testing_support::sourceDir().getChildFile ("resources/ableton-export/ADV-Zone-Template.xml").loadFileAsString());
}
