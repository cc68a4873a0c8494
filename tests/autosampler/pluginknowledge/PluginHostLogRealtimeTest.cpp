// The audio thread's appends: while a slow sink stalls the writer, a stand-in
// audio thread pushes lines and must never allocate, lock a mutex, open or
// write a file. This executable interposes those calls and counts them on
// the threads that ask for it.
#include "autosampler/pluginknowledge/PluginHostLog.h"

#include "support/Sanitizers.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <charconv>
#include <cstdarg>
#include <new>
#include <regex>
#include <set>
#include <thread>

namespace
{
// Per thread, because the log's writer also allocates, locks and writes while the test runs; one
// shared flag would charge that work to the thread under test.
thread_local bool counting = false;
// Running totals for the whole process that are not set back to zero, so a reader takes the
// difference of two readings.
std::atomic<int> mallocCalls { 0 }, newCalls { 0 }, mutexLocks { 0 }, openCalls { 0 }, writeCalls { 0 };
} // namespace

// AddressSanitizer owns these calls; under it the counters stay at zero and the
// tests that read them skip.
#if ! BRINDLEX_ASAN
namespace
{
void countIf (std::atomic<int>& counter) noexcept
{
    if (counting)
        counter.fetch_add (1, std::memory_order_relaxed);
}

// Looked up on first use; dlsym takes no interposed lock.
template <typename Function>
Function next (std::atomic<Function>& cache, const char* name) noexcept
{
    // Two threads may both find the cache empty and look the name up; they store the same address,
    // so the race needs no lock, and a lock here would call back into the interposed
    // pthread_mutex_lock.
    auto f = cache.load (std::memory_order_acquire);
    if (f == nullptr)
    {
        // RTLD_NEXT skips this executable's own definition. Without it the lookup could return the
        // wrapper itself, which would then call itself forever.
        f = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        cache.store (f, std::memory_order_release);
    }
    return f;
}

using MutexLock = int (*) (pthread_mutex_t*);
using Open = int (*) (const char*, int, ...);
using Openat = int (*) (int, const char*, int, ...);
using Write = ssize_t (*) (int, const void*, size_t);
std::atomic<MutexLock> realMutexLock { nullptr };
std::atomic<Open> realOpen { nullptr };
std::atomic<Openat> realOpenat { nullptr };
std::atomic<Write> realWrite { nullptr };

mode_t modeArgument (int flags, va_list args)
{
    // The caller passes a mode only with these flags, and reading an absent argument is undefined.
    // O_TMPFILE has several bits, among them O_DIRECTORY, so all of them must match: plain
    // O_DIRECTORY gives a nonzero result but no mode.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t) va_arg (args, int) : 0;
}
} // namespace

extern "C"
{
// glibc's own entry points need no dlsym lookup. dlsym can itself allocate, which would lead
// straight back into the malloc below.
void* __libc_malloc (size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    countIf (mallocCalls);
    return __libc_malloc (size);
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    countIf (mutexLocks);
    return next (realMutexLock, "pthread_mutex_lock") (mutex);
}

int open (const char* path, int flags, ...)
{
    countIf (openCalls);
    va_list args;
    va_start (args, flags);
    const auto mode = modeArgument (flags, args);
    va_end (args);
    // The mode is passed on in every case; without a creating flag it is 0 and the real call
    // ignores it.
    return next (realOpen, "open") (path, flags, mode);
}

// The same call in glibc on 64-bit systems.
int open64 (const char* path, int flags, ...) __attribute__ ((alias ("open")));

int openat (int folder, const char* path, int flags, ...)
{
    // Shares the counter with open, so the opens count covers both ways of opening a file.
    countIf (openCalls);
    va_list args;
    va_start (args, flags);
    const auto mode = modeArgument (flags, args);
    va_end (args);
    return next (realOpenat, "openat") (folder, path, flags, mode);
}

ssize_t write (int fd, const void* bytes, size_t size)
{
    countIf (writeCalls);
    return next (realWrite, "write") (fd, bytes, size);
}
}

void* operator new (size_t size)
{
    countIf (newCalls);
    // This reaches the malloc above, so one new on a counting thread adds one to newCalls and one
    // to mallocCalls. A size of 0 becomes 1, so that a null result can only mean failure.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (size_t size)
{
    // Forwards without counting, since the call below counts already; a count here would make each
    // array new two.
    return operator new (size);
}

void operator delete (void* p) noexcept
{
    // The memory came from __libc_malloc by way of the malloc above, so it goes back to the
    // matching free. Null is allowed, and releases are not counted.
    __libc_free (p);
}

void operator delete[] (void* p) noexcept
{
    __libc_free (p);
}

void operator delete (void* p, size_t) noexcept
{
    __libc_free (p);
}

void operator delete[] (void* p, size_t) noexcept
{
    __libc_free (p);
}

#endif

namespace
{
struct Counts
{
    int mallocs, news, locks, opens, writes;
    bool operator== (const Counts&) const = default;
};

Counts countsNow()
{
    return { mallocCalls.load(), newCalls.load(), mutexLocks.load(), openCalls.load(), writeCalls.load() };
}

// Lets GoogleTest print readable counts when a comparison fails; it is found through the namespace
// it shares with Counts.
std::ostream& operator<< (std::ostream& out, const Counts& c)
{
    return out << "malloc " << c.mallocs << ", operator new " << c.news << ", pthread_mutex_lock " << c.locks << ", open "
               << c.opens << ", write " << c.writes;
}

// Runs body on a fresh thread that counts the interposed calls it makes.
Counts countedOnThread (const std::function<void()>& body)
{
    // The totals are shared, so two of these calls must not overlap. If mallocCalls goes from 5 to
    // 7 in between, the result holds 2 mallocs. Creating the thread allocates on the caller, whose
    // own flag is off.
    const auto before = countsNow();
    std::thread thread ([&body]
                        {
                            // Set inside the new thread and cleared before it ends, so that only
                            // the body is counted, not the thread's start or teardown.
                            counting = true;
                            body();
                            counting = false;
                        });
    // The join must come before the second reading: it makes the body's relaxed increments, and
    // whatever else it wrote, visible here.
    thread.join();
    const auto after = countsNow();
    return { after.mallocs - before.mallocs, after.news - before.news, after.locks - before.locks,
             after.opens - before.opens, after.writes - before.writes };
}

// Keeps what it is given; every batch takes a while, as a stalled disk would.
class SlowSink final : public PluginHostLogSink
{
public:
    // Holds only a reference, so the string must outlive the log that owns this sink. Nothing
    // guards it; read it once the log is gone.
    explicit SlowSink (std::string& keepIn) : kept (keepIn) {}
    bool append (const juce::File&, const char* bytes, size_t size) override
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        // The file argument is ignored, so lines for both logs would land in one string. The test
        // below appends to the live trace only.
        kept.append (bytes, size);
        return true;
    }
    bool replace (const juce::File&, const char* bytes, size_t size) override
    {
        kept.assign (bytes, size);
        return true;
    }

private:
    std::string& kept;
};
} // namespace

TEST (PluginHostLogRealtime, TheCountersSeeWhatTheyCount)
{
    BRINDLEX_SKIP_WITHOUT_ALLOCATION_COUNTS();
    // Without this the test below could pass with counters that never count.
    const auto folder = testing_support::makeTempFolder ("counters");
    const auto counts = countedOnThread ([&folder]
                                         {
                                             std::mutex mutex;
                                             mutex.lock();
                                             mutex.unlock();
                                             auto* number = new int (3);
                                             delete number;
                                             std::free (std::malloc (16));
                                             const auto path = folder.getChildFile ("x").getFullPathName().toStdString();
                                             const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT, 0600);
                                             if (fd >= 0 && ::write (fd, "x", 1) == 1)
                                                 ::close (fd);
                                         });
    EXPECT_GE (counts.locks, 1);
    EXPECT_GE (counts.news, 1);
    // One malloc comes from inside operator new and one is the direct call. The path strings may
    // add more, hence lower bounds instead of exact counts.
    EXPECT_GE (counts.mallocs, 2);
    EXPECT_GE (counts.opens, 1);
    EXPECT_GE (counts.writes, 1);

    // And waiting for the writer does lock.
    PluginHostLog log ({}, testing_support::makeTempFolder ("counters").getChildFile ("trace.log"));
    // The log is built outside the counted thread, so the locks seen here come from the append and
    // the flush alone.
    EXPECT_GT (countedOnThread ([&log]
                                {
                                    log.appendPluginHostLiveTrace ("not real-time");
                                    log.flush();
                                })
                   .locks,
               0);
}

TEST (PluginHostLogRealtime, AudioThreadAppendsNeverWaitAllocateOrTouchFiles)
{
    BRINDLEX_SKIP_WITHOUT_ALLOCATION_COUNTS();
    constexpr int lines = 100000;
    // These outlive the inner block on purpose: the sink writes into the string until the log is
    // destroyed, and the checks after the block read all three.
    std::string written;
    int accepted = 0;
    std::uint64_t dropped = 0;
    {
        const auto folder = testing_support::makeTempFolder ("realtime");
        // A queue of 256 against 100000 lines and a sink that sleeps 20 ms a batch makes the queue
        // fill up, which is the case under test.
        PluginHostLog log (folder.getChildFile ("diagnostics.log"), folder.getChildFile ("trace.log"), 256,
                           std::make_unique<SlowSink> (written));
        const auto counts = countedOnThread ([&log, &accepted]
                                             {
                                                 for (int i = 0; i < lines; ++i)
                                                 {
                                                     char text[32] = "[RT] block ";
                                                     // The prefix is 11 characters long, so the digits
                                                     // start at index 11. The largest number, 99999, ends
                                                     // at index 15, and the zeroed rest of the array
                                                     // terminates the text. to_chars does not allocate,
                                                     // so the loop adds nothing to the counts.
                                                     std::to_chars (text + 11, text + sizeof (text) - 1, i);
                                                     if (log.appendFromAudioThread (PluginHostLogTarget::liveTrace, text))
                                                         ++accepted;
                                                 }
                                             });
        EXPECT_EQ (counts, (Counts { 0, 0, 0, 0, 0 }));
        dropped = log.droppedLineCount();
        EXPECT_GT (dropped, 0u) << "the sink did not stall the writer";
        // Each append must end as either accepted or dropped; a line lost silently would make the
        // sum fall short.
        EXPECT_EQ ((std::uint64_t) accepted + dropped, (std::uint64_t) lines);
    }

    // Every line whole, each accepted line once and in order, and the drops
    // counted in the trace itself.
    const std::regex line (R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \| tid=\d+ \| (.*))");
    const std::regex dropNote (R"(PluginHostLog: (\d+) lines dropped, the queue was full)");
    std::uint64_t droppedInNotes = 0;
    // Starting at -1 lets block 0 pass the strictly greater check.
    int seen = 0, last = -1;
    size_t start = 0;
    for (auto end = written.find ('\n'); end != std::string::npos; end = written.find ('\n', start))
    {
        const auto text = written.substr (start, end - start);
        start = end + 1;
        std::smatch match, note;
        ASSERT_TRUE (std::regex_match (text, match, line)) << text;
        const auto message = match[1].str();
        if (std::regex_match (message, note, dropNote))
        {
            // Drops may be reported in several notes, each with its own number, so they are
            // summed: notes of 300 and 45 make 345.
            droppedInNotes += std::stoull (note[1].str());
            continue;
        }
        ASSERT_TRUE (message.starts_with ("[RT] block ")) << message;
        const int index = std::stoi (message.substr (11));
        // Dropped lines leave gaps, so 7 followed by 9 is fine, while a repeated or reordered line
        // such as 9 followed by 9 fails.
        EXPECT_GT (index, last);
        last = index;
        ++seen;
    }
    // start stands just past the last line end, so it equals the size only if no partial line
    // trails behind.
    EXPECT_EQ (start, written.size());
    EXPECT_EQ (seen, accepted);
    EXPECT_EQ (droppedInNotes, dropped);
}
