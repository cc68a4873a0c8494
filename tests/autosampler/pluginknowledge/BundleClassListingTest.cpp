// A bundle's classes are listed by a scan child, never in this process: the
// real scan program on the VST3 test bundle, and a stand-in for the ways a
// child can fail. No result file is left behind.
#include "ScanTestFixture.h"
#include "autosampler/pluginknowledge/PluginScanner.h"

#include <chrono>

namespace
{
// Turns each class into one line of name, kind, format and path, so one comparison covers all four
// as well as the number and order of classes, and a failure prints readable text.
juce::StringArray describe (const juce::Array<juce::PluginDescription>& classes)
{
    juce::StringArray lines;
    for (const auto& d : classes)
        lines.add (d.name + (d.isInstrument ? " instrument " : " effect ") + d.pluginFormatName + " " + d.fileOrIdentifier);
    return lines;
}

// Looks in the folder itself, not below it, and goes by the start of the name, so other files of
// the fixture do not count.
int resultFilesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFiles, "plugin-scan-result-*");
}
} // namespace

TEST (BundleClassListing, TheScanProgramListsTheSynthAndTheEffectClassOfTheVst3Bundle)
{
    ScanFixture f;
    const juce::String bundle (BRINDLEX_TEST_VST3);
    // The real scan program on a real bundle. The result file belongs in the fixture's folder,
    // which is where the count below looks for leftovers.
    const auto classes = listBundleClassesInScanChild (bundle, juce::File (BRINDLEX_PLUGIN_SCAN), f.folder);
    juce::StringArray expected;
    expected.add ("Brindlex Test VST3 Synth instrument VST3 " + bundle);
    expected.add ("Brindlex Test VST3 Effect effect VST3 " + bundle);
    EXPECT_EQ (describe (classes), expected);
    EXPECT_EQ (resultFilesIn (f.folder), 0);
}

TEST (BundleClassListing, AChildThatFailsListsNothing)
{
    ScanFixture f;
    struct Case
    {
        const char* what;
        juce::String commands;
        juce::StringArray listed;
    };
    const Case cases[] = {
        { "an effect bundle",
          "write status=ok\nwrite instrument=false\nwrite effectCount=2\nwrite effect[0].name=Echo\nwrite effect[0].format=VST3\n"
          "write effect[1].name=Verb\nwrite effect[1].format=VST3\n",
          { "Echo effect VST3", "Verb effect VST3" } },
        { "an instrument result without class entries", "write status=ok\nwrite instrument=true\nwrite name=Solo\nwrite format=VST3\n",
          { "Solo instrument VST3" } },
        { "a failed scan", "write status=fail\nwrite reason=no-types-found\n", {} },
        { "a result, then exit 3", "write status=ok\nwrite effect[0].name=Echo\ncommit\nexit 3", {} },
        { "a crash", "crash", {} },
        { "no result", "exit 0", {} },
    };
    for (const auto& c : cases)
    {
        const auto bundle = f.bundle ("Case.vst3", false);
        // The bundle is a plain file that holds the commands, so the path given to the scan also
        // picks the behaviour.
        bundle.replaceWithText (c.commands);
        juce::StringArray expected;
        // The path is known only at run time, so it is joined to each expected line here.
        for (const auto& line : c.listed)
            expected.add (line + " " + bundle.getFullPathName());
        EXPECT_EQ (describe (listBundleClassesInScanChild (bundle.getFullPathName(), juce::File (BRINDLEX_FAKE_PLUGIN_SCAN), f.folder)),
                   expected)
            << c.what;
        EXPECT_EQ (resultFilesIn (f.folder), 0) << c.what;
    }

    // A child past the time-out is killed at once, its result dropped.
    const auto stuck = f.bundle ("Stuck.vst3", false);
    // The result is committed before the sleep, so an empty list shows that the time-out drops
    // even a finished result.
    stuck.replaceWithText ("write status=ok\nwrite effect[0].name=Echo\ncommit\nsleep 60000");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE (listBundleClassesInScanChild (stuck.getFullPathName(), juce::File (BRINDLEX_FAKE_PLUGIN_SCAN), f.folder, 300).isEmpty());
    // Far more than the time-out of 300 needs, to allow for a busy machine, but far less than the
    // child's sleep. The steady clock is not moved by changes to the system time.
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (5));
    EXPECT_EQ (resultFilesIn (f.folder), 0);

    // No program, or no folder for the result.
    EXPECT_TRUE (listBundleClassesInScanChild (stuck.getFullPathName(), f.folder.getChildFile ("missing"), f.folder).isEmpty());
    // The bundle and program are the ones that list two classes in the first test, so the missing
    // folder is the sole cause of the empty list.
    EXPECT_TRUE (listBundleClassesInScanChild (juce::String (BRINDLEX_TEST_VST3), juce::File (BRINDLEX_PLUGIN_SCAN),
                                               f.folder.getChildFile ("missing"))
                     .isEmpty());
}
