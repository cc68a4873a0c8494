// One instance of the program's settings store on a shared data folder, as a
// second running Brindlex holds it: it reads the settings as a start does,
// sets `count` keys of its own and removes its own "<tag>-gone-<i>" keys,
// saving after each change as the window does, and closes the store as a
// quit does. Run two at once: SettingsSaver <home> <tag> <count>.
#include "settings/AppSettings.h"

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: SettingsSaver <home> <tag> <count>\n");
        return 2;
    }
    // The store lives in the home folder's .config.
    ::setenv ("HOME", argv[1], 1);
    const juce::String tag (argv[2]);
    const int count = juce::String (argv[3]).getIntValue();

    auto* settings = getUserSettings();
    if (settings == nullptr)
        return 3;
    int failures = 0;
    for (int i = 0; i < count; ++i)
    {
        settings->setValue (tag + "-" + juce::String (i), i);
        failures += saveSettingsNow() ? 0 : 1;
        settings->removeValue (tag + "-gone-" + juce::String (i));
        failures += saveSettingsNow() ? 0 : 1;
    }
    // The quit's save: nothing of the other instance's may go with it.
    settings->setValue (SettingsKeys::mainWindowBounds, "20,20,1600,1000");
    closeSettings();
    return failures == 0 ? 0 : 1;
}
