// One window's keyboard preset library on a shared data folder, as a second
// running Brindlex holds it: it loads the library as a start does, then saves
// `count` presets of its own ("<tag>-<i>"), picks each as the call-out does
// (which saves the library too) and removes its own "<tag>-gone-<i>",
// taking the library each save wrote as the window does. Run two at once:
// KeyboardPresetSaver <folder> <tag> <count>.
#include "liveplay/KeyboardPresetLibrary.h"

#include <algorithm>
#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: KeyboardPresetSaver <folder> <tag> <count>\n");
        return 2;
    }
    const juce::File folder { juce::String (juce::CharPointer_UTF8 (argv[1])) };
    const juce::String tag (argv[2]);
    const int count = juce::String (argv[3]).getIntValue();

    auto load = loadKeyboardPresetLibraryFile (folder, {});
    auto presets = std::move (load.presets);
    int selected = load.lastSelected;
    auto backup = KeyboardPresetBackup::none;
    int failures = 0;
    const auto save = [&]
    {
        KeyboardPresetLibrarySave saved;
        if (const auto result = saveKeyboardPresetLibraryFile (folder, presets, selected, backup, &saved); result.failed())
        {
            std::fprintf (stderr, "%s\n", result.getErrorMessage().toRawUTF8());
            ++failures;
            return;
        }
        presets = std::move (saved.presets);
        selected = saved.lastSelected;
    };
    for (int i = 0; i < count; ++i)
    {
        KeyboardPreset preset;
        preset.name = tag + "-" + juce::String (i);
        preset.c0 = 2 + i;
        presets.push_back (preset);
        selected = (int) presets.size() - 1;
        save();
        // Picking a preset saves the library: the other window's newest stays.
        if (! presets.empty())
        {
            selected = i % (int) presets.size();
            save();
        }
        const auto gone = tag + "-gone-" + juce::String (i);
        presets.erase (std::remove_if (presets.begin(), presets.end(), [&gone] (const KeyboardPreset& p) { return p.name == gone; }),
                       presets.end());
        selected = std::min (selected, (int) presets.size() - 1);
        save();
    }
    return failures == 0 ? 0 : 1;
}
