// The supervised child: exec failures come back from start(), endings are read
// without waiting, killed children are reaped, and the child sees none of our
// descriptors and writes its output nowhere it can stall.
#include "platform/SpawnedProcess.h"
#include "support/OutsidePrograms.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace
{
// The outside programs started here are checked as the tests' runner checks its own.
bool startListed (SpawnedProcess& child, const juce::StringArray& arguments)
{
    return testing_support::mayStart (arguments) && child.start (arguments);
}

std::optional<SpawnedProcess::Ending> waitFor (SpawnedProcess& child, double seconds = 30.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (auto ending = child.poll())
            return ending;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return std::nullopt;
}

bool processExists (pid_t pid)
{
    return juce::File ("/proc/" + juce::String (pid)).exists();
}

juce::StringArray openDescriptors (pid_t pid)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (pid) + "/fd"), false, "*",
                                                            juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}
} // namespace

TEST (SpawnedProcess, ProgramsThatCannotRunAreReportedByStart)
{
    const auto folder = testing_support::makeTempFolder ("spawn");
    const auto plain = folder.getChildFile ("not-a-program");
    ASSERT_TRUE (plain.replaceWithText ("#!/bin/sh\nexit 0\n"));
    ASSERT_TRUE (plain.setExecutePermission (false));

    struct Case
    {
        juce::String program;
        juce::String error;
    } const cases[] = {
        { folder.getChildFile ("missing").getFullPathName(), "No such file" },
        { plain.getFullPathName(), "Permission denied" },
        { folder.getFullPathName(), "Permission denied" },
    };
    for (const auto& c : cases)
    {
        SpawnedProcess child;
        EXPECT_FALSE (child.start ({ c.program, "--scan-plugin" })) << c.program;
        EXPECT_TRUE (child.getStartError().contains (c.error)) << child.getStartError();
        EXPECT_EQ (child.getProcessId(), -1);
        EXPECT_FALSE (child.poll().has_value());
    }
}

TEST (SpawnedProcess, EndingsGiveExitStatusOrSignal)
{
    struct Case
    {
        const char* script;
        bool exited;
        int status, exitCode;
    } const cases[] = {
        { "exit 0", true, 0, 0 },
        { "exit 3", true, 3, 3 },
        { "kill -KILL $$", false, SIGKILL, 137 },
        { "kill -SEGV $$", false, SIGSEGV, 139 },
        // A megabyte on each stream would fill an unread pipe many times over.
        { "head -c 1048576 /dev/zero; head -c 1048576 /dev/zero >&2; exit 5", true, 5, 5 },
    };
    for (const auto& c : cases)
    {
        SpawnedProcess child;
        ASSERT_TRUE (startListed (child, { "/bin/sh", "-c", c.script })) << child.getStartError();
        const auto ending = waitFor (child);
        ASSERT_TRUE (ending.has_value()) << c.script;
        EXPECT_EQ (ending->exited, c.exited) << c.script;
        EXPECT_EQ (ending->status, c.status) << c.script;
        EXPECT_EQ (ending->exitCode(), c.exitCode) << c.script;
        // Reaped: no zombie left, and the ending stays the same.
        EXPECT_FALSE (processExists (child.getProcessId())) << c.script;
        EXPECT_EQ (child.poll()->exitCode(), c.exitCode);
        EXPECT_FALSE (child.isRunning());
    }
}

TEST (SpawnedProcess, KillEndsAndReapsARunningChild)
{
    SpawnedProcess child;
    ASSERT_TRUE (startListed (child, { "/bin/sleep", "30" }));
    EXPECT_TRUE (child.isRunning());
    const auto ending = child.kill();
    ASSERT_TRUE (ending.has_value());
    EXPECT_EQ (ending->exitCode(), 137);
    EXPECT_FALSE (processExists (child.getProcessId()));
    // A second kill changes nothing.
    EXPECT_EQ (child.kill()->exitCode(), 137);
}

TEST (SpawnedProcess, DestructorKillsAndReaps)
{
    pid_t pid = -1;
    {
        SpawnedProcess child;
        ASSERT_TRUE (startListed (child, { "/bin/sleep", "30" }));
        pid = child.getProcessId();
        EXPECT_TRUE (processExists (pid));
    }
    EXPECT_FALSE (processExists (pid));
}

TEST (SpawnedProcess, ChildSeesOnlyItsStandardStreamsOnDevNull)
{
    // Opened without close-on-exec, as JUCE opens its files.
    const auto folder = testing_support::makeTempFolder ("spawnfd");
    const auto path = folder.getChildFile ("open").getFullPathName();
    const int leaked = ::open (path.toRawUTF8(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE (leaked, 0);
    int pipeEnds[2];
    ASSERT_EQ (::pipe (pipeEnds), 0);

    SpawnedProcess child;
    ASSERT_TRUE (startListed (child, { "/bin/sleep", "30" }));
    // The program may hold a file of its own open for a moment while it starts
    // (its locale), so look until the list settles; a leaked descriptor never goes.
    const juce::StringArray standardStreams ({ "0", "1", "2" });
    auto seen = openDescriptors (child.getProcessId());
    for (int attempt = 0; attempt < 200 && seen != standardStreams; ++attempt)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        seen = openDescriptors (child.getProcessId());
    }
    EXPECT_EQ (seen, standardStreams);
    for (const auto* stream : { "0", "1", "2" })
        EXPECT_EQ (juce::File ("/proc/" + juce::String (child.getProcessId()) + "/fd/" + stream).getLinkedTarget().getFullPathName(),
                   "/dev/null");
    child.kill();

    ::close (leaked);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
}
