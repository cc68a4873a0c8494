// The loop diagnostic log: where it lives, what a block looks like, and that
// lines end in CR LF even when a sample's name holds line breaks.
#include "jobs/AutoloopDiagnosticLog.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST (AutoloopDiagnosticLog, LivesInTheStateFolder)
{
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_STATE_HOME", {});
    setenv ("XDG_STATE_HOME", "/tmp/some-state", 1);
    EXPECT_EQ (autoloopDiagnosticLogFile().getFullPathName(), "/tmp/some-state/Brindlex/Brindlex-autoloop-diag.log");
    // A relative value is ignored, as the base directory rules say.
    setenv ("XDG_STATE_HOME", "relative/state", 1);
    EXPECT_EQ (autoloopDiagnosticLogFile(),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                   .getChildFile (".local/state/Brindlex/Brindlex-autoloop-diag.log"));
    setenv ("XDG_STATE_HOME", previous.toRawUTF8(), 1);
}

TEST (AutoloopDiagnosticLog, HeaderAndSampleLines)
{
    const juce::Time time (2025, 2, 7, 15, 4, 5, 0, true);
    EXPECT_EQ (autoloopDiagnosticHeader (time, 24), "7 Mar 2025 3:04:05pm === Autosample-Import (24 samples) ===");

    SampleModel s;
    s.fileName = "Bad\r\nName\n.wav";
    s.autosampleLockedOutputSamples = -3;
    s.loopBoundsAuthority = 1;
    s.hasExistingLoop = true;
    s.length = 1;
    EXPECT_EQ (autoloopLoopPercentText (250, 1000, 2000), "12.5%-50.0%");
    EXPECT_EQ (autoloopDiagnosticLine (s, false, "1.0%-2.0%", "1.0%-2.0%"),
               "  Bad  Name .wav | lockedOut=-3 | auth=manual | hasLoop=1 | len=2 | eligible=0 | before=1.0%-2.0% | after=1.0%-2.0%");
    s.fileName = {};
    s.loopBoundsAuthority = 0;
    s.hasExistingLoop = false;
    EXPECT_TRUE (autoloopDiagnosticLine (s, true, "a", "b").startsWith ("  (unnamed) | lockedOut=-3 | auth=algo | hasLoop=0"));
}

TEST (AutoloopDiagnosticLog, AppendsBlocksWithCrLfAndCreatesTheFolder)
{
    const auto log = testing_support::makeTempFolder ("diag-log").getChildFile ("deep/Brindlex/Brindlex-autoloop-diag.log");
    ASSERT_TRUE (appendAutoloopDiagnosticLog ("head\n  one\n  two", log));
    ASSERT_TRUE (appendAutoloopDiagnosticLog ("head 2", log));
    EXPECT_EQ (log.loadFileAsString(), "head\r\n  one\r\n  two\r\nhead 2\r\n");

    // A log that cannot be written is reported, not pretended.
    const auto blocker = testing_support::makeTempFolder ("diag-blocked").getChildFile ("file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    EXPECT_FALSE (appendAutoloopDiagnosticLog ("head", blocker.getChildFile ("Brindlex-autoloop-diag.log")));
}
