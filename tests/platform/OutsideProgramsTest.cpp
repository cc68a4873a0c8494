// The tests' program runner starts only the outside programs of
// tests/outside-programs.txt (those the install script installs) and programs
// of our own: a test that starts any other fails, naming it.
#include "support/ChildProcess.h"
#include "support/OutsidePrograms.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace
{
const std::string unlisted = "brindlex-unlisted-tool";
} // namespace

TEST (OutsidePrograms, OnlyListedOutsideProgramsMayStart)
{
    const struct
    {
        std::vector<std::string> argv;
        std::string refused; // the program the refusal names, or empty
    } cases[] = {
        { { "xmllint", "--noout", "a.xml" }, "" },
        { { "/usr/bin/sox", "-n", "out.wav" }, "" },
        { { unlisted, "--help" }, unlisted },
        { { "/usr/bin/" + unlisted }, "/usr/bin/" + unlisted },
        { { "/bin/" + unlisted }, "/bin/" + unlisted },
        // Ours: built here, or a copy of one in a temporary folder.
        { { BRINDLEX_BINARY_DIR "/bin/Brindlex", "--stress-playback-engine" }, "" },
        { { "/tmp/brindlex-copy-x/bin/test_app" }, "" },
        { { "env", "-i", "A=1", "-u", "B", "polyphone", "-3" }, "" },
        { { "env", "QT_QPA_PLATFORM=offscreen", unlisted }, unlisted },
        { { "/usr/bin/env", "-i", "PATH=/bin", BRINDLEX_BINARY_DIR "/tests/test_app" }, "" },
        { { "sh", "-c", "zcat 'a b.adv' | xmllint --noout - 2>&1" }, "" },
        { { "/bin/sh", "-c", "'/tmp/x/host' --state 's' >/dev/null & echo $! > 'pid'; exec sleep 30" }, "" },
        { { "sh", "-c", "python3 -m base64 -d < 'in' > 'in.bin' && gzip -t x || true" }, "" },
        { { "sh", "-c", "zcat x | grep -c '<Part | " + unlisted + "'" }, "" },
        { { "sh", "-c", "gzip -t x; LANG=C " + unlisted + " --noout x 2>&1" }, unlisted },
        { { "sh", "-c", "xmllint x | " + unlisted }, unlisted },
        { { "sh", "-c", "head -c 4 /dev/zero >&2 && exec " + unlisted }, unlisted },
        { { "sh", "-c", "env A=1 sh -c '" + unlisted + " x'" }, unlisted },
        { { "bash", "-c", "xmllint \"$(" + unlisted + ")\"" }, "cannot read" },
        { { "sh", "-c", "for f in a; do xmllint $f; done" }, "cannot read" },
        { { "sh", "-c", "(" + unlisted + ")" }, "cannot read" },
        { { "sh", "-c", "xmllint 'unclosed" }, "cannot read" },
    };
    for (const auto& c : cases)
    {
        std::string line;
        for (const auto& word : c.argv)
            line += word + " ";
        SCOPED_TRACE (line);
        const auto refusal = testing_support::refusalToStart (c.argv);
        if (c.refused.empty())
            EXPECT_EQ (refusal, "");
        else
            EXPECT_NE (refusal.find (c.refused), std::string::npos) << refusal;
    }
    EXPECT_NE (testing_support::refusalToStart ({ unlisted }).find ("tests/outside-programs.txt"), std::string::npos);
}

TEST (OutsidePrograms, EveryWayOfStartingRefusesAnUnlistedProgramAsATestFailure)
{
    const std::string message = "\"" + unlisted + "\", an outside program that tests/outside-programs.txt does not list";

    juce::ChildProcess process;
    bool started = true;
    EXPECT_NONFATAL_FAILURE (started = testing_support::startProgram (process, { juce::String (unlisted) }), message);
    EXPECT_FALSE (started);
    EXPECT_FALSE (process.isRunning());

    // The runner's own child ends at once, as a program that cannot start.
    testing_support::ChildRun run;
    EXPECT_NONFATAL_FAILURE (run = testing_support::runChild ({ unlisted, "x" }), message);
    EXPECT_FALSE (run.end.timedOut);
    EXPECT_EQ (run.end.exitStatus, 127);
    EXPECT_EQ (run.output, "");

    // A listed one runs.
    const auto listed = testing_support::runChild ({ "/bin/sh", "-c", "echo listed" });
    EXPECT_EQ (listed.end.exitStatus, 0);
    EXPECT_EQ (listed.output, "listed\n");
}
