#include "pluginscan/ScanCrashHandler.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int crashSignals[] = { SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE, SIGPIPE };

// Paths prepared at arming; the handler reads them through one atomic pointer.
struct PreparedPaths
{
    char target[4096] = {};
    char temporary[4096 + 32] = {};
};

PreparedPaths preparedPaths;
std::atomic<PreparedPaths*> armedPaths { nullptr };

void copyText (char* destination, size_t capacity, const char* source)
{
    std::strncpy (destination, source, capacity - 1);
    destination[capacity - 1] = '\0';
}

void writeAll (int fd, const char* text, size_t length)
{
    while (length > 0)
    {
        const auto written = ::write (fd, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= (size_t)written;
    }
}

void installHandlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = onScanCrashSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    for (const int signal : crashSignals)
        sigaction (signal, &action, nullptr);
}

// Per thread: the scan runs on one worker thread, which arms once.
void giveThreadAlternateStack()
{
    static thread_local std::vector<char> stack;
    if (! stack.empty())
        return;
    stack.resize (256 * 1024);
    stack_t alternate {};
    alternate.ss_sp = stack.data();
    alternate.ss_size = stack.size();
    sigaltstack (&alternate, nullptr);
}
} // namespace

void armScanCrashHandler (const juce::File& resultFile)
{
    const auto path = resultFile.getFullPathName();
    if (path.isEmpty() || path.getNumBytesAsUTF8() >= sizeof (PreparedPaths::target))
        return;
    copyText (preparedPaths.target, sizeof (preparedPaths.target), path.toRawUTF8());
    const auto temporary = path + ".crash-" + juce::String (getpid()) + ".tmp";
    copyText (preparedPaths.temporary, sizeof (preparedPaths.temporary), temporary.toRawUTF8());
    giveThreadAlternateStack();
    armedPaths.exchange (&preparedPaths);
    installHandlers();
}

void disarmScanCrashHandler()
{
    armedPaths.exchange (nullptr);
}

void writeScanFailure (const char* reason)
{
    const auto* paths = armedPaths.load();
    if (paths == nullptr || paths->target[0] == '\0')
        return;
    const int fd = ::open (paths->temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    static const char head[] = "status=fail\r\nreason=";
    writeAll (fd, head, sizeof (head) - 1);
    writeAll (fd, reason, std::strlen (reason));
    const bool closed = ::close (fd) == 0;
    if (closed)
        ::rename (paths->temporary, paths->target);
    else
        ::unlink (paths->temporary);
}

void onScanCrashSignal (int signal)
{
    char reason[48] = "plugin-crash-signal-";
    char digits[12];
    int count = 0;
    for (unsigned value = (unsigned)signal; count == 0 || value > 0; value /= 10)
        digits[count++] = (char)('0' + value % 10);
    size_t at = std::strlen (reason);
    while (count > 0)
        reason[at++] = digits[--count];
    reason[at] = '\0';
    writeScanFailure (reason);
    _exit (128 + signal);
}
