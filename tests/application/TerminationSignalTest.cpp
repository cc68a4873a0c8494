// SIGTERM becomes a quit on the message thread: the handler only raises a
// flag, the watcher's timer asks for the quit once, and the previous action
// comes back when the watcher goes.
#include "application/TerminationSignal.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>

TEST (TerminationSignal, ASigtermAsksForOneQuitOnTheMessageThread)
{
    int quits = 0;
    {
        TerminationSignal signal ([&quits] { ++quits; });
        EXPECT_FALSE (TerminationSignal::requested());
        testing_support::pumpMessagesUntil ([] { return false; }, 0.2);
        EXPECT_EQ (quits, 0);

        ASSERT_EQ (raise (SIGTERM), 0);
        EXPECT_TRUE (TerminationSignal::requested());
        EXPECT_EQ (quits, 0) << "the handler itself asks for nothing";
        EXPECT_TRUE (testing_support::pumpMessagesUntil ([&quits] { return quits == 1; }, 5.0));
        testing_support::pumpMessagesUntil ([] { return false; }, 0.2);
        EXPECT_EQ (quits, 1) << "once";
    }

    // Gone: the previous action is back (here a handler of the test's own).
    static volatile std::sig_atomic_t seen = 0;
    struct sigaction own {}, before {};
    own.sa_handler = [] (int) { seen = 1; };
    sigemptyset (&own.sa_mask);
    ASSERT_EQ (sigaction (SIGTERM, &own, &before), 0);
    {
        TerminationSignal signal ([] {});
    }
    ASSERT_EQ (raise (SIGTERM), 0);
    EXPECT_EQ (seen, 1);
    sigaction (SIGTERM, &before, nullptr);
}

// Runs in a process of its own, which it ends: see the test below.
TEST (TerminationSignal, SecondSigtermInItsOwnProcess)
{
    if (juce::SystemStats::getEnvironmentVariable ("BRINDLEX_TEST_SECOND_SIGTERM", {}) != "1")
        GTEST_SKIP() << "runs only in the process the test below starts";
    bool asked = false;
    // A quit that never ends the process, as a shutdown that hangs.
    TerminationSignal signal ([&asked] { asked = true; });
    ASSERT_EQ (raise (SIGTERM), 0);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&asked] { return asked; }, 5.0));
    raise (SIGTERM);
    testing_support::pumpMessagesUntil ([] { return false; }, 5.0);
    ADD_FAILURE() << "the second SIGTERM left the process running";
}

// A program whose quit hangs after a SIGTERM can still be ended by a second
// one, as before the handler existed.
TEST (TerminationSignal, ASecondSigtermEndsAProcessWhoseQuitDidNot)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto run = testing_support::runChild (
        { self.toStdString(), "--gtest_filter=TerminationSignal.SecondSigtermInItsOwnProcess" },
        { { "BRINDLEX_TEST_SECOND_SIGTERM", "1" } }, 60.0);
    EXPECT_FALSE (run.end.timedOut) << run.output;
    ASSERT_TRUE (run.end.signal.has_value()) << run.output;
    EXPECT_EQ (*run.end.signal, SIGTERM) << run.output;
    EXPECT_TRUE (juce::String (run.output).contains ("[ RUN      ] TerminationSignal.SecondSigtermInItsOwnProcess"))
        << run.output;
}
