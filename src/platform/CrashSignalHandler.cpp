/*
 * Catches fatal signals and writes a text report with a backtrace, which parseReport can read,
 * into a folder chosen beforehand. install fills the shared state first (folder path, header text,
 * alternate stack) and registers the handlers last, because the handler must not allocate or lock.
 * On a crash handleFatalSignal has writeReport create the file, runs the flush hooks, and then
 * hands the signal to its default action. Data shared with the handler sits in fixed buffers or
 * behind atomics; the mutex guards only the list that owns the header strings. uninstall takes
 * things down in the reverse order.
 */
#include "platform/CrashSignalHandler.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace crashreport::signals
{
namespace
{
constexpr int fatalSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS };
constexpr int signalCount = (int) (sizeof (fatalSignals) / sizeof (fatalSignals[0]));
// Deeper stacks are cut at this depth. backtrace lists the innermost calls first, so the outermost
// ones are lost.
constexpr int maxFrames = 48;
// Has to hold the locals of writeReport and findModules: three PATH_MAX buffers, the frame and
// module arrays, the writer's buffer and the read buffers, besides what backtrace itself uses.
constexpr size_t altStackSize = 128 * 1024;

// Entry i belongs to fatalSignals[i]; install fills it and uninstall puts it back.
struct sigaction previousActions[signalCount];
char folderPath[PATH_MAX];
std::atomic<bool> installed { false };
// Counts handler entries and is never decremented; only install resets it. Whoever finds 0 writes
// the report, so there is at most one per install.
std::atomic<int> reportsInProgress { 0 };
// Swapped as a whole, so the handler reads either the old or the new header text and never a
// mixture.
std::atomic<const std::string*> currentHeader { nullptr };
std::atomic<unsigned> reportCounter { 0 };

// Old headers stay alive until uninstall: a handler may still be reading one.
std::mutex headerMutex;
// Owns each header text since install, so every updateHeader adds one. The unique_ptr keeps a
// string at its address when the vector grows, which currentHeader relies on.
std::vector<std::unique_ptr<std::string>> headers;

struct FlushSlot
{
    std::atomic<bool> taken { false };
    std::atomic<CrashFlushHook> hook { nullptr };
    std::atomic<void*> context { nullptr };
};
FlushSlot flushSlots[8];

// Runs the hooks in slot order; a slot without a hook is skipped.
void runFlushHooks()
{
    for (auto& slot : flushSlots)
    {
        auto* context = slot.context.load (std::memory_order_acquire);
        if (auto hook = slot.hook.load (std::memory_order_acquire))
            hook (context);
    }
}

void* altStackMemory = nullptr;
stack_t previousAltStack {};

const char* nameOfSignal (int sig)
{
    switch (sig)
    {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        case SIGTRAP: return "SIGTRAP";
        case SIGSYS: return "SIGSYS";
        default: return "UNKNOWN";
    }
}

// Buffered writes to a file descriptor without allocation.
struct Writer
{
    int fd;
    char buffer[1024];
    size_t used = 0;

    // Continues after a partial write and retries when a signal interrupts it. On any other error
    // the rest of the buffer is dropped, so put can carry on without checking for failure.
    void flush()
    {
        size_t done = 0;
        while (done < used)
        {
            const auto n = ::write (fd, buffer + done, used - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += (size_t) n;
        }
        used = 0;
    }

    void put (const char* text, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
        {
            if (used == sizeof (buffer))
                flush();
            buffer[used++] = text[i];
        }
    }

    void put (const char* text) { put (text, std::strlen (text)); }

    // Digits come out lowest first and are then written backwards: 31 in base 16 yields 'f', then
    // '1', and prints "1f". The do loop makes 0 print as "0". The base may be at most 16, the
    // length of the digit table.
    void putNumber (std::uint64_t value, unsigned base)
    {
        char digits[32];
        int count = 0;
        do
        {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0 && count < (int) sizeof (digits));
        while (count > 0)
            put (&digits[--count], 1);
    }
};

// Appends text to a fixed buffer, always NUL-terminated.
void appendText (char* out, size_t capacity, const char* text)
{
    // The buffer must already hold a terminated string, which is why callers zero it or set its
    // first byte. Text that does not fit is cut off, leaving room for the terminator.
    size_t length = std::strlen (out);
    while (*text != 0 && length + 1 < capacity)
        out[length++] = *text++;
    out[length] = 0;
}

void appendNumber (char* out, size_t capacity, std::uint64_t value)
{
    // A 64-bit value has at most 20 decimal digits, so 24 bytes are enough with the terminator.
    char digits[24];
    int count = 0;
    do
    {
        digits[count++] = (char) ('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char text[24];
    for (int i = 0; i < count; ++i)
        text[i] = digits[count - 1 - i];
    text[count] = 0;
    appendText (out, capacity, text);
}

// Moves p to the first character that is not a lowercase hex digit and returns false when there
// was none to read. From "7f00-" it gives 0x7f00 and leaves p on the "-".
bool parseHex (const char*& p, std::uint64_t& value)
{
    value = 0;
    const char* start = p;
    for (;; ++p)
    {
        const char c = *p;
        if (c >= '0' && c <= '9') value = value * 16 + (std::uint64_t) (c - '0');
        else if (c >= 'a' && c <= 'f') value = value * 16 + (std::uint64_t) (c - 'a' + 10);
        else break;
    }
    return p != start;
}

struct FrameModule
{
    char name[96];
    std::uint64_t offset;
    bool found;
};

// "start-end perms offset dev inode   path": only executable mappings count.
void matchMapsLine (const char* line, void* const* frames, int count, FrameModule* modules)
{
    const char* p = line;
    std::uint64_t start, end, fileOffset;
    // The tests run left to right and each moves p on, so their order follows the fields of the
    // line. The first mismatch abandons the line.
    if (! parseHex (p, start) || *p++ != '-' || ! parseHex (p, end) || *p++ != ' ')
        return;
    // The permissions look like "r-xp", so the third character tells whether code can run there.
    // The first two are tested first so that a short line is not read past its end.
    const bool executable = p[0] != 0 && p[1] != 0 && p[2] == 'x';
    while (*p != 0 && *p != ' ') ++p;
    if (*p++ != ' ' || ! parseHex (p, fileOffset) || ! executable)
        return;

    // Skip the device and inode fields, then the padding before the path.
    for (int field = 0; field < 2; ++field)
    {
        while (*p == ' ') ++p;
        while (*p != 0 && *p != ' ') ++p;
    }
    while (*p == ' ') ++p;

    // Only the file name: a folder could name the user.
    const char* name = p;
    for (const char* q = p; *q != 0; ++q)
        if (*q == '/')
            name = q + 1;

    for (int i = 0; i < count; ++i)
    {
        const auto address = (std::uint64_t) (std::uintptr_t) frames[i];
        if (modules[i].found || address < start || address >= end)
            continue;
        modules[i].found = true;
        // Gives the position in the module's file, which does not depend on where the module was
        // loaded. With start 0x5000, file offset 0x1000 and address 0x5234 the result is 0x1234.
        modules[i].offset = address - start + fileOffset;
        modules[i].name[0] = 0;
        appendText (modules[i].name, sizeof (modules[i].name), *name != 0 ? name : "[anonymous]");
    }
}

// Reads the memory map with plain system calls and a fixed buffer. If it cannot be opened, all
// frames stay unmatched and are reported by raw address.
void findModules (void* const* frames, int count, FrameModule* modules)
{
    const int fd = ::open ("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;

    char chunk[2048];
    char line[512];
    // Kept outside the read loop, because a line may begin in one chunk and end in the next.
    size_t lineLength = 0;

    for (;;)
    {
        const auto n = ::read (fd, chunk, sizeof (chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
        {
            if (chunk[i] == '\n')
            {
                line[lineLength] = 0;
                matchMapsLine (line, frames, count, modules);
                lineLength = 0;
            }
            else if (lineLength + 1 < sizeof (line))
            {
                // Characters beyond 511 are dropped. The address fields come first in a line, so
                // they are still intact for matching.
                line[lineLength++] = chunk[i];
            }
        }
    }
    ::close (fd);
}

void writeReport (int sig)
{
    struct timespec now {};
    clock_gettime (CLOCK_REALTIME, &now);

    // The name is built from process id, time and counter, for example "crash-812-1700000000-0",
    // so two reports in the same second still differ.
    char base[PATH_MAX] = {};
    appendText (base, sizeof (base), folderPath);
    appendText (base, sizeof (base), "/crash-");
    appendNumber (base, sizeof (base), (std::uint64_t) getpid());
    appendText (base, sizeof (base), "-");
    appendNumber (base, sizeof (base), (std::uint64_t) now.tv_sec);
    appendText (base, sizeof (base), "-");
    appendNumber (base, sizeof (base), reportCounter.fetch_add (1));

    char temporary[PATH_MAX] = {};
    char finished[PATH_MAX] = {};
    appendText (temporary, sizeof (temporary), base);
    appendText (temporary, sizeof (temporary), ".tmp");
    appendText (finished, sizeof (finished), base);
    appendText (finished, sizeof (finished), ".report");

    // O_EXCL refuses to write over an existing file, in which case no report is made. Mode 0600
    // lets only the user read it.
    const int fd = ::open (temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;

    Writer out { fd, {}, 0 };
    // The first line must equal reportMagic, and parseReport also rejects a report without a kind.
    out.put ("brindlex-crash-report 1\nkind=crash\nlevel=fatal\ntime=");
    out.putNumber ((std::uint64_t) now.tv_sec, 10);
    out.put ("\nsignal=");
    out.putNumber ((std::uint64_t) sig, 10);
    out.put ("\nsignal_name=");
    out.put (nameOfSignal (sig));
    out.put ("\n");

    if (const auto* header = currentHeader.load())
        out.put (header->data(), header->size());

    void* frames[maxFrames];
    const int count = backtrace (frames, maxFrames);
    FrameModule modules[maxFrames];
    for (auto& module : modules)
        module.found = false;
    findModules (frames, count, modules);

    for (int i = 0; i < count; ++i)
    {
        out.put ("frame=");
        if (modules[i].found)
        {
            out.put (modules[i].name);
            out.put ("+0x");
            out.putNumber (modules[i].offset, 16);
        }
        else
        {
            // No mapping matched, so this is the absolute address in the process and not an offset
            // into a file.
            out.put ("?+0x");
            out.putNumber ((std::uint64_t) (std::uintptr_t) frames[i], 16);
        }
        out.put ("\n");
    }

    // The rename comes last, so the ".report" name does not appear while the contents are still
    // being written and synced.
    out.flush();
    ::fsync (fd);
    ::close (fd);
    ::rename (temporary, finished);
}

void handleFatalSignal (int sig, siginfo_t*, void*)
{
    // One report per crash, even when a second thread faults meanwhile.
    if (reportsInProgress.fetch_add (1) == 0)
    {
        writeReport (sig);
        runFlushHooks();
    }

    // Let the default action end the process once this handler returns.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset (&defaultAction.sa_mask);
    sigaction (sig, &defaultAction, nullptr);
    // The signal is blocked while its own handler runs, so this one stays pending and takes effect
    // on return, by then with the default action.
    raise (sig);
}

const std::string* keepHeader (const std::string& headerLines)
{
    std::lock_guard<std::mutex> lock (headerMutex);
    headers.push_back (std::make_unique<std::string> (headerLines));
    return headers.back().get();
}
} // namespace

bool install (const std::string& folder, const std::string& headerLines)
{
    // Without this, the handlers saved below would be this code's own, and uninstall would restore
    // them instead of the earlier ones. It also means that a call refused by the next check leaves
    // nothing installed.
    if (installed.load())
        uninstall();

    // The 64 spare bytes hold what writeReport appends: "/crash-", three numbers with two dashes,
    // and ".report", about 46 characters with ten digits for each number.
    if (folder.empty() || folder.size() + 64 >= sizeof (folderPath))
        return false;
    std::memcpy (folderPath, folder.c_str(), folder.size() + 1);
    currentHeader.store (keepHeader (headerLines));
    reportsInProgress.store (0);

    // The first backtrace() loads the unwinder, which allocates: not in a handler.
    void* warmUp[2];
    backtrace (warmUp, 2);

    // A stack of its own, so a stack overflow can still be reported.
    altStackMemory = std::malloc (altStackSize);
    // Without this memory the handlers are still installed and run on the normal stack.
    if (altStackMemory != nullptr)
    {
        stack_t stack {};
        stack.ss_sp = altStackMemory;
        stack.ss_size = altStackSize;
        sigaltstack (&stack, &previousAltStack);
    }

    struct sigaction action {};
    action.sa_sigaction = handleFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset (&action.sa_mask);

    // Registered only now, since a signal may arrive right after the first call and needs
    // everything above.
    for (int i = 0; i < signalCount; ++i)
        sigaction (fatalSignals[i], &action, &previousActions[i]);

    installed.store (true);
    return true;
}

void updateHeader (const std::string& headerLines)
{
    currentHeader.store (keepHeader (headerLines));
}

void uninstall()
{
    // The exchange makes a second call, or one without install, do nothing.
    if (! installed.exchange (false))
        return;

    // The handlers go first, so that no new signal starts one on the stack that is freed below.
    for (int i = 0; i < signalCount; ++i)
        sigaction (fatalSignals[i], &previousActions[i], nullptr);

    if (altStackMemory != nullptr)
    {
        sigaltstack (&previousAltStack, nullptr);
        std::free (altStackMemory);
        altStackMemory = nullptr;
    }

    // Cleared before the strings are destroyed, so the pointer never refers to a deleted header.
    currentHeader.store (nullptr);
    std::lock_guard<std::mutex> lock (headerMutex);
    headers.clear();
}

bool isInstalled()
{
    return installed.load();
}

int addCrashFlushHook (CrashFlushHook hook, void* context)
{
    for (int i = 0; i < (int) (sizeof (flushSlots) / sizeof (flushSlots[0])); ++i)
    {
        // Set anew for each slot, because a failed exchange overwrites it with the slot's current
        // value, true.
        bool free = false;
        if (! flushSlots[i].taken.compare_exchange_strong (free, true))
            continue;
        flushSlots[i].context.store (context, std::memory_order_release);
        flushSlots[i].hook.store (hook, std::memory_order_release);
        return i;
    }
    return -1;
}

void removeCrashFlushHook (int slot)
{
    // Accepts the -1 that a failed add returns, so callers need not check it first.
    if (slot < 0 || slot >= (int) (sizeof (flushSlots) / sizeof (flushSlots[0])))
        return;
    flushSlots[slot].hook.store (nullptr, std::memory_order_release);
    flushSlots[slot].context.store (nullptr, std::memory_order_release);
    // Released last; otherwise a new owner could take the slot and have its hook wiped by the two
    // stores above.
    flushSlots[slot].taken.store (false);
}
} // namespace crashreport::signals
