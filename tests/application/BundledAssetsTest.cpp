// The files that ship with the program are found by a copy of the program
// placed where neither the source tree nor the build folder is near.
#include "support/OutsidePrograms.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST (BundledAssets, ACopyOfTheProgramFarFromItsBuildFindsThem)
{
    // The checks below are a precondition: if the temp folder lay inside the source or build tree,
    // the copy could find the files there and the test would prove nothing.
    const auto copy = testing_support::makeTempFolder ("program-copy");
    ASSERT_FALSE (copy.isAChildOf (testing_support::sourceDir()));
    ASSERT_FALSE (copy.isAChildOf (testing_support::binaryDir()));
    const auto helper = copy.getChildFile ("bin/bundled_assets_helper");
    ASSERT_TRUE (helper.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File (BRINDLEX_BUNDLED_ASSETS_HELPER).copyFileTo (helper));
    // The copy can only be started with its execute bit set, so the bit is set here explicitly;
    // chmod returns 0 on success.
    ASSERT_EQ (::chmod (helper.getFullPathName().toRawUTF8(), 0755), 0);
    const auto work = copy.getChildFile ("work");
    ASSERT_TRUE (work.createDirectory());

    juce::ChildProcess process;
    ASSERT_TRUE (testing_support::startProgram (process, juce::StringArray { helper.getFullPathName(), work.getFullPathName() }));
    // The output is read to its end before the wait, because a helper that fills the pipe would
    // block and never exit.
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (60000));
    EXPECT_EQ (process.getExitCode(), 0u) << output;

    const auto resources = testing_support::sourceDir().getChildFile ("resources");
    // Sizes come from the source tree, so the expected lines follow an edited asset.
    const auto size = [&] (const char* path) { return juce::String (resources.getChildFile (path).getSize()); };
    juce::StringArray expected { "ableton: done", "factory presets: melancholia a-new-day" };
    for (const auto* path : { "brindlex_logo_white.svg", "brindlex_logo_dark.svg", "ds_background.png" })
        expected.add (juce::String (path) + ": " + size (path));
    // Without trimEnd the final line break would add an empty last string and the lists would
    // differ.
    EXPECT_EQ (juce::StringArray::fromLines (output.trimEnd()), expected);
    EXPECT_TRUE (work.getChildFile ("Pad.adv").existsAsFile());
}
