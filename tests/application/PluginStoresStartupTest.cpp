// The real program loads its plug-in stores at start from a prepared data
// folder: legacy quarantine lines go, scan "unstable" states become "warn", a
// crash marker marks its plug-in "warn", the stability store keeps its
// entries when the host-flags file is missing, and an empty folder gains the
// two user lists' default files.
#include "LaunchSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Both tests use this path twice over: to prepare files before the launch or to read what the
// program left there afterwards.
juce::File dataFolderOf (const juce::File& home)
{
    return home.getChildFile (".config/Brindlex");
}

// The first entry whose key matches, ignoring case, wins. `reason` is written only on a match, so
// after "<missing>" it still holds the previous lookup's text.
juce::String stateOf (const juce::XmlElement& root, const juce::String& key, juce::String& reason)
{
    for (const auto* e : root.getChildIterator())
        if (e->getStringAttribute ("key").equalsIgnoreCase (key))
        {
            reason = e->getStringAttribute ("reason");
            return e->getStringAttribute ("state");
        }
    return "<missing>";
}
} // namespace

TEST (PluginStoresStartup, ThePreparedFolderIsLoadedAndRepaired)
{
    const auto home = testing_support::makeTempFolder ("stores-home");
    const auto data = dataFolderOf (home);
    ASSERT_TRUE (data.createDirectory());
    const auto synth = home.getChildFile ("plugins/Synth.vst3");
    const auto crashed = home.getChildFile ("plugins/Crashed.clap");
    ASSERT_TRUE (synth.createDirectory() && crashed.createDirectory());

    // One line is expected to go and the other to stay, so emptying the whole file would fail the
    // test as surely as leaving it untouched.
    ASSERT_TRUE (data.getChildFile ("plugin-quarantine.txt")
                     .replaceWithText ("/p/A.vst3 | sandbox scan TIMEOUT\r\n/p/Chosen.vst3 | chosen by user\r\n"));
    // Neither the synth nor the crashed plug-in is listed here, so any state found for them later
    // was added by the run. No host-flags file is written beside this one, yet both entries must
    // survive.
    ASSERT_TRUE (data.getChildFile ("plugin-stability.xml")
                     .replaceWithText ("<PLUGIN_STABILITY>\n"
                                       "<ENTRY key=\"/p/Old.vst3\" state=\"warn\" reason=\"history-crash\"/>\n"
                                       "<ENTRY key=\"/p/Flaky.vst3\" state=\"unstable\" reason=\"sandbox-timeout\"/>\n"
                                       "</PLUGIN_STABILITY>\n"));
    ASSERT_TRUE (data.getChildFile ("plugin-cache.xml")
                     .replaceWithText ("<KNOWNPLUGINS>\n<PLUGIN name=\"Synth\" format=\"VST3\" category=\"Instrument\" manufacturer=\"M\" "
                                       "version=\"1\" file=\"" + synth.getFullPathName() + "\" uniqueId=\"1\" isInstrument=\"1\" "
                                       "fileTime=\"0\" infoUpdateTime=\"0\" numInputs=\"0\" numOutputs=\"2\" isShell=\"0\" "
                                       "hasARAExtension=\"0\" uid=\"1\"/>\n</KNOWNPLUGINS>\n"));
    // The marker's whole content is the plug-in's path, the same string later looked up as a key
    // in the stability file.
    ASSERT_TRUE (data.getChildFile ("plugin-runtime-state.txt").replaceWithText (crashed.getFullPathName()));
    ASSERT_TRUE (data.getChildFile ("plugin-scan-state.txt").replaceWithText ("/p/Half.vst3"));

    // The run has to end before the files are read back. Only the presence of a result is
    // asserted, not its value.
    ASSERT_TRUE (launch_support::runAndClose (home).has_value());

    const auto quarantine = data.getChildFile ("plugin-quarantine.txt").loadFileAsString();
    EXPECT_FALSE (quarantine.contains ("TIMEOUT")) << quarantine;
    EXPECT_TRUE (quarantine.contains ("/p/Chosen.vst3 | chosen by user")) << quarantine;
    EXPECT_FALSE (data.getChildFile ("plugin-runtime-state.txt").exists());
    EXPECT_FALSE (data.getChildFile ("plugin-scan-state.txt").exists());
    EXPECT_TRUE (data.getChildFile ("plugin-host-flags.xml").existsAsFile());

    const auto stability = juce::parseXML (data.getChildFile ("plugin-stability.xml"));
    // parseXML gives null for a missing or malformed file, so the test stops here rather than
    // dereference it below.
    ASSERT_NE (stability, nullptr);
    juce::String reason;
    // Each lookup overwrites `reason`, so a check of it must directly follow the lookup it belongs
    // to.
    EXPECT_EQ (stateOf (*stability, "/p/Old.vst3", reason), "warn");
    EXPECT_EQ (reason, "history-crash");
    EXPECT_EQ (stateOf (*stability, "/p/Flaky.vst3", reason), "warn");
    EXPECT_EQ (stateOf (*stability, crashed.getFullPathName(), reason), "warn");
    EXPECT_EQ (reason, "recovered-after-previous-host-crash");
    // The known synth's bundle time was seeded.
    EXPECT_EQ (stateOf (*stability, synth.getFullPathName(), reason), "ok");
}

TEST (PluginStoresStartup, AnEmptyDataFolderGainsBothListsDefaultFiles)
{
    // The data folder is not created here, unlike in the first test, so the program has to make
    // it.
    const auto home = testing_support::makeTempFolder ("stores-empty-home");
    ASSERT_TRUE (launch_support::runAndClose (home).has_value());
    const auto data = dataFolderOf (home);
    // A missing file loads as an empty string, so this also fails when the list was never written.
    EXPECT_TRUE (data.getChildFile ("plugin-isolated-host-list.txt").loadFileAsString().contains ("Modular|Softube"));
    const auto allow = data.getChildFile ("plugin-native-ui-allow-list.txt").loadFileAsString();
    EXPECT_TRUE (allow.contains ("MiniFreak|Arturia") && allow.contains ("Vital|")) << allow;
}
