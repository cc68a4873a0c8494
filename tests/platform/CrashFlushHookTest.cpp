// Work that runs in the fatal-signal handler after the report: hooks run
// once each, removed ones not at all, and there are only so many slots.
#include "platform/CrashSignalHandler.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
int hookOutput = -1;

void writeMarker (void* context) noexcept
{
    const auto* marker = static_cast<const char*> (context);
    [[maybe_unused]] const auto written = ::write (hookOutput, marker, 1);
}
} // namespace

TEST (CrashFlushHooks, RunOnceEachAfterTheReport)
{
    const auto reports = testing_support::makeTempFolder ("flush-hooks");
    int fds[2];
    ASSERT_EQ (::pipe (fds), 0);
    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        ::close (fds[0]);
        hookOutput = fds[1];
        if (! crashreport::signals::install (reports.getFullPathName().toStdString(), {}))
            _exit (10);
        static const char a = 'a', b = 'b', c = 'c';
        crashreport::signals::addCrashFlushHook (&writeMarker, (void*) &a);
        const int removed = crashreport::signals::addCrashFlushHook (&writeMarker, (void*) &b);
        crashreport::signals::addCrashFlushHook (&writeMarker, (void*) &c);
        crashreport::signals::removeCrashFlushHook (removed);
        raise (SIGSEGV);
        _exit (11);
    }
    ::close (fds[1]);
    std::string markers;
    char buffer[16];
    for (ssize_t n; (n = ::read (fds[0], buffer, sizeof (buffer))) > 0;)
        markers.append (buffer, (size_t) n);
    ::close (fds[0]);
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFSIGNALED (status)) << "exit " << WEXITSTATUS (status);
    EXPECT_EQ (markers, "ac");
    EXPECT_EQ (reports.findChildFiles (juce::File::findFiles, false, "*.report").size(), 1);
}

TEST (CrashFlushHooks, SlotsRunOutAndComeBack)
{
    std::vector<int> slots;
    for (int slot; (slot = crashreport::signals::addCrashFlushHook (&writeMarker, nullptr)) >= 0;)
        slots.push_back (slot);
    EXPECT_GE (slots.size(), 4u);
    crashreport::signals::removeCrashFlushHook (slots.back());
    EXPECT_EQ (crashreport::signals::addCrashFlushHook (&writeMarker, nullptr), slots.back());
    for (const int slot : slots)
        crashreport::signals::removeCrashFlushHook (slot);
    crashreport::signals::removeCrashFlushHook (-1);
    crashreport::signals::removeCrashFlushHook (1000);
}
