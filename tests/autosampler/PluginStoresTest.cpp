/*
 * Checks that the plug-in stores agree on one folder and one log function. Built without
 * arguments, they place their files in the app's data folder. Built on a path that is a plain
 * file, every load or save tried fails, and the messages gather in one list that the test counts
 * and searches for each file's path.
 */
#include "autosampler/PluginStores.h"

#include "app/settings/AppSettings.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST (PluginStores, LiveInTheDataFolderAndShareOneLog)
{
    const PluginStores defaults;
    EXPECT_EQ (defaults.folder, getAppDataDirectory());
    EXPECT_EQ (defaults.quarantine.file(), getAppDataDirectory().getChildFile ("plugin-quarantine.txt"));
    EXPECT_EQ (defaults.fxCacheFile, getAppDataDirectory().getChildFile ("plugin-fx-cache.xml"));

    // A folder that cannot be created (a file stands in its way): each store
    // says so through the shared log and keeps its state.
    const auto blocker = testing_support::makeTempFolder ("stores").getChildFile ("Brindlex");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    juce::StringArray lines;
    // The lambda holds lines by reference, so lines is declared first and outlives the stores.
    PluginStores stores (blocker, [&lines] (const juce::String& line) { lines.add (line); });
    stores.quarantine.quarantineEntries.add ("/p/A.vst3");
    EXPECT_FALSE (stores.quarantine.savePluginQuarantineList());
    EXPECT_FALSE (stores.stability.savePluginStabilityStore());
    EXPECT_FALSE (stores.isolatedHosts.loadIsolatedHostList());
    EXPECT_FALSE (savePluginHostFlags (stores.hostFlagsFile, {}, stores.log));
    EXPECT_EQ (stores.isolatedHosts.isolatedHostPlugins, juce::StringArray ("Modular|Softube"));
    // Four failing calls give four lines: none silent, none reported twice.
    ASSERT_EQ (lines.size(), 4) << lines.joinIntoString ("\n");
    for (const auto* name : { "plugin-quarantine.txt", "plugin-stability.xml", "plugin-isolated-host-list.txt", "plugin-host-flags.xml" })
        EXPECT_TRUE (lines.joinIntoString ("\n").contains (blocker.getChildFile (name).getFullPathName())) << name;
    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
}
