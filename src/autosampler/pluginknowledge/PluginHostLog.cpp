/*
 * Threads copy log lines into a ring of fixed-size cells, and one writer thread pops them in
 * batches, formats them and gives each log's text to a sink in one call. Pushes claim positions
 * from enqueuePos and pops from dequeuePos, while each cell's sequence says which side may use it.
 * The audio thread's path gives up on a full ring; the path for other threads sleeps and tries
 * again. After a fatal signal the crash hook pops the same ring and formats with the same put
 * templates, but writes through its own stack buffers. The constructor therefore fills the cells
 * and the time offset before it registers the hook and starts the writer, and the destructor joins
 * the writer before removing the hook.
 */
#include "autosampler/pluginknowledge/PluginHostLog.h"

#include "platform/CrashSignalHandler.h"
#include "platform/StateFolder.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <map>
#include <pthread.h>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>

namespace
{
// A reset travels through the queue as a record of its own, which keeps its place among the trace
// lines pushed before and after it.
enum Kind : std::uint8_t
{
    diagnosticsLine,
    liveTraceLine,
    liveTraceReset
};

// Bounds one pass of drain(), so under steady pushing the sink still gets its bytes and flush()
// hears of progress at least every 256 records.
constexpr size_t recordsPerBatch = 256;

// Wall-clock time, so it can step backwards when the system clock is set; records are ordered by
// queue position, not by this value.
std::int64_t nowMs() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_REALTIME, &now);
    return (std::int64_t) now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// The C-style cast works whether pthread_t is a pointer or an integer. The system may give the
// same value to a new thread once the old one has ended.
std::uint64_t thisThread() noexcept
{
    return (std::uint64_t) pthread_self();
}

// Where a text may be cut without splitting a UTF-8 character.
size_t characterBoundary (const char* text, size_t limit) noexcept
{
    // Reads text[limit], so the text must be longer than limit. With limit 1000 and a three-byte
    // character starting at 998, bytes 1000 and 999 are continuation bytes and the cut moves back
    // to 998.
    while (limit > 0 && ((unsigned char) text[limit] & 0xc0) == 0x80)
        --limit;
    return limit;
}

struct Civil
{
    int year, month, day, hour, minute, second;
};

std::int64_t floorDiv (std::int64_t a, std::int64_t b) noexcept
{
    // C++ division truncates towards zero, which would put moments before 1970 in the wrong day.
    // For -1 / 86400 the quotient is 0 with remainder -1, so 1 is taken off and the result is day
    // -1, second 86399.
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// Calendar fields of a count of seconds since 1970 (proleptic Gregorian),
// without the C library, so the crash path can use it.
Civil civilFromSeconds (std::int64_t seconds) noexcept
{
    const auto days = floorDiv (seconds, 86400);
    const auto secondOfDay = seconds - days * 86400;
    // Moves day zero to 1 March of year 0, so that a leap day is the last day of its counted year.
    // 1 March 2026 is day 20513 since 1970: z is 739981, era 5, dayOfEra 9496, yearOfEra 26 and
    // dayOfYear 0.
    const auto z = days + 719468;
    const auto era = floorDiv (z, 146097);
    const auto dayOfEra = z - era * 146097;
    const auto yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const auto dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // mp counts months from March as 0, using the 153 days of each five-month run from March.
    // January and February come out as 10 and 11, so they map to months 1 and 2 and belong to the
    // next calendar year.
    const auto mp = (5 * dayOfYear + 2) / 153;
    const auto day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const auto month = mp < 10 ? mp + 3 : mp - 9;
    const auto year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return { (int) year, (int) month, (int) day, (int) (secondOfDay / 3600), (int) (secondOfDay / 60 % 60),
             (int) (secondOfDay % 60) };
}

// Appends to a fixed buffer; what does not fit is left out.
struct TextBuffer
{
    // Not null-terminated: readers must go by used. The longest text built here, the thread part
    // of a trace line, takes at most 30 bytes.
    char text[64];
    size_t used = 0;

    void put (char c) noexcept
    {
        if (used < sizeof (text))
            text[used++] = c;
    }
    void put (const char* s) noexcept
    {
        while (*s != 0)
            put (*s++);
    }
    void putNumber (std::uint64_t value, int minDigits = 1) noexcept
    {
        // Room for the 20 digits of the largest 64-bit value; minDigits must not exceed 24. Digits
        // are made last first and put out in reverse: 5 with minDigits 2 gives '5', '0' and so
        // "05". The do loop makes 0 print as one digit.
        char digits[24];
        int count = 0;
        do
        {
            digits[count++] = (char) ('0' + value % 10);
            value /= 10;
        } while (value != 0 || count < minDigits);
        while (count > 0)
            put (digits[--count]);
    }
};

// "2026-03-01 14:05:09"
TextBuffer logTime (const Civil& c) noexcept
{
    TextBuffer out;
    out.putNumber ((std::uint64_t) c.year, 4);
    out.put ('-');
    out.putNumber ((std::uint64_t) c.month, 2);
    out.put ('-');
    out.putNumber ((std::uint64_t) c.day, 2);
    out.put (' ');
    out.putNumber ((std::uint64_t) c.hour, 2);
    out.put (':');
    out.putNumber ((std::uint64_t) c.minute, 2);
    out.put (':');
    out.putNumber ((std::uint64_t) c.second, 2);
    return out;
}

// "1 Mar 2026 14:05:09", as juce::Time::toString (true, true, true, true).
TextBuffer resetTime (const Civil& c) noexcept
{
    // Constant data needs no initialisation at run time, so the crash path can use the table too.
    static constexpr const char* months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    TextBuffer out;
    out.putNumber ((std::uint64_t) c.day);
    out.put (' ');
    out.put (months[(c.month - 1) % 12]);
    out.put (' ');
    out.putNumber ((std::uint64_t) c.year);
    out.put (' ');
    out.putNumber ((std::uint64_t) c.hour);
    out.put (':');
    out.putNumber ((std::uint64_t) c.minute, 2);
    out.put (':');
    out.putNumber ((std::uint64_t) c.second, 2);
    return out;
}

// The pieces of the three kinds of line, for any output with
// put (const char*, size_t).
template <typename Out>
void putDiagnosticsHead (Out& out, const TextBuffer& time)
{
    out.put (time.text, time.used);
    out.put (" | ", 3);
}

// Bare LFs become CR LF and CR LF pairs stay, as juce::OutputStream::writeText
// does with a "\r\n" line end.
template <typename Out>
void putDiagnosticsBody (Out& out, const char* text, size_t length)
{
    // "a\nb\r\nc" goes out as "a", CR LF, "b\r\n", "c". Nothing is added after the last piece; the
    // caller ends the line, because a body may be one piece of a longer text.
    size_t start = 0;
    while (const auto* found = std::memchr (text + start, '\n', length - start))
    {
        const auto at = (size_t) (static_cast<const char*> (found) - text);
        if (at > 0 && text[at - 1] == '\r')
        {
            out.put (text + start, at + 1 - start);
        }
        else
        {
            out.put (text + start, at - start);
            out.put ("\r\n", 2);
        }
        start = at + 1;
    }
    out.put (text + start, length - start);
}

// The thread is a parameter because the line is formatted on the writer thread or in the crash
// handler, not on the thread that logged it.
template <typename Out>
void putLiveTraceHead (Out& out, const TextBuffer& time, std::uint64_t thread)
{
    out.put (time.text, time.used);
    TextBuffer tid;
    tid.put (" | tid=");
    tid.putNumber (thread);
    tid.put (" | ");
    out.put (tid.text, tid.used);
}

template <typename Out>
void putResetLine (Out& out, const Civil& time)
{
    const auto t = resetTime (time);
    // The byte counts here and below must match their literals, as put() does not look for a
    // terminator.
    out.put ("--- plugin live trace reset ", 28);
    out.put (t.text, t.used);
    out.put (" ---\n", 5);
}

// Lets the put templates append to a batch string. It may allocate, so it is for the writer thread
// and not for the crash path.
struct StringOut
{
    std::string& s;
    void put (const char* bytes, size_t size) { s.append (bytes, size); }
};

// write(2) may take fewer bytes than asked or be interrupted by a signal, so it is repeated from
// where it stopped. On false, a first part of the bytes may already be in the file.
bool writeAll (int fd, const char* bytes, size_t size) noexcept
{
    while (size > 0)
    {
        const auto n = ::write (fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= (size_t) n;
    }
    return true;
}

// Buffered write(2) output for the crash path: no allocation.
struct FdOut
{
    int fd = -1;
    char buffer[4096];
    size_t used = 0;

    void flush() noexcept
    {
        // Without an open descriptor the bytes are discarded, so the crash path can carry on with
        // the other log when one file cannot be opened.
        if (fd >= 0 && used > 0)
            writeAll (fd, buffer, used);
        used = 0;
    }
    void put (const char* bytes, size_t size) noexcept
    {
        for (size_t i = 0; i < size; ++i)
        {
            if (used == sizeof (buffer))
                flush();
            buffer[used++] = bytes[i];
        }
    }
    // The folder is made when missing (one level: the writer makes the rest);
    // another thread may have made it since the open failed.
    void reopen (const std::string& path, const std::string& folder, int extraFlags) noexcept
    {
        // Closing first writes the buffered bytes to the old descriptor. With O_TRUNC they are
        // then emptied along with the file; left in the buffer, lines from before a reset would
        // show up after it.
        close();
        const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | extraFlags;
        fd = ::open (path.c_str(), flags, 0666);
        if (fd < 0 && errno == ENOENT && (::mkdir (folder.c_str(), 0777) == 0 || errno == EEXIST))
            fd = ::open (path.c_str(), flags, 0666);
    }
    void close() noexcept
    {
        flush();
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }
};

class FileSink final : public PluginHostLogSink
{
public:
    ~FileSink() override { idle(); }

    // A failed open leaves the slot's descriptor at -1, so the next call tries to open the file
    // again.
    bool append (const juce::File& file, const char* bytes, size_t size) override
    {
        auto& open = openFor (file, 0);
        return open.fd >= 0 && writeAll (open.fd, bytes, size);
    }

    bool replace (const juce::File& file, const char* bytes, size_t size) override
    {
        // O_TRUNC makes openFor() open the file anew even when it is already open, since
        // truncation happens at open.
        auto& open = openFor (file, O_TRUNC);
        return open.fd >= 0 && writeAll (open.fd, bytes, size);
    }

    void idle() override
    {
        for (auto& open : files)
            closeFile (open);
    }

private:
    struct OpenFile
    {
        juce::File file;
        int fd = -1;
    };
    // The diagnostics log and the live trace.
    OpenFile files[2];

    static void closeFile (OpenFile& open)
    {
        if (open.fd >= 0)
            ::close (open.fd);
        // Clearing the descriptor marks the slot as free and keeps a closed number from being used
        // or closed again.
        open = {};
    }

    // The file's descriptor, opened for appending when it is not open yet or
    // truncateFlag asks for an empty file.
    OpenFile& openFor (const juce::File& file, int truncateFlag)
    {
        // Slot choice: the one already holding this file, else a free one, else the first, whose
        // file is then closed. The result is never null, but its descriptor is -1 when the open
        // failed.
        OpenFile* slot = nullptr;
        for (auto& open : files)
            if (open.fd >= 0 && open.file == file)
                slot = &open;
        if (slot != nullptr && truncateFlag == 0)
            return *slot;
        for (auto& open : files)
            if (slot == nullptr && open.fd < 0)
                slot = &open;
        if (slot == nullptr)
            slot = &files[0];
        closeFile (*slot);
        const auto path = file.getFullPathName();
        // O_APPEND puts each write at the current end, so the crash handler's own descriptor on
        // the same file does not overwrite these bytes. O_CLOEXEC keeps the descriptor out of
        // programs started by exec.
        const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | truncateFlag;
        slot->fd = ::open (path.toRawUTF8(), flags, 0666);
        if (slot->fd < 0 && errno == ENOENT)
        {
            // Not juce::File::createDirectory: when another thread (the
            // capture job's log, on a first run) makes one of the folders at
            // the same time, it takes that mkdir's EEXIST for a failure and
            // leaves the folders below unmade.
            std::error_code ignored;
            std::filesystem::create_directories (file.getParentDirectory().getFullPathName().toStdString(), ignored);
            slot->fd = ::open (path.toRawUTF8(), flags, 0666);
        }
        slot->file = file;
        return *slot;
    }
};
} // namespace

std::unique_ptr<PluginHostLogSink> makePluginHostLogFileSink()
{
    return std::make_unique<FileSink>();
}

struct PluginHostLog::Cell
{
    // For position p, the value p means free for the push, p + 1 means published, and p + mask + 1
    // means free for the next lap. With four cells, cell 1 goes through 1, 2, 5, 6, 9. The other
    // fields may be touched only by whoever claimed the position.
    std::atomic<std::uint64_t> sequence { 0 };
    std::uint8_t kind = 0;
    bool continuesPrevious = false;
    bool continuesNext = false;
    // Sixteen bits suffice for maxTextBytes. The text has no terminator, so this is its only end
    // mark.
    std::uint16_t length = 0;
    std::int64_t timeMs = 0;
    std::uint64_t thread = 0;
    char text[maxTextBytes];
};

// What only the writer thread touches.
struct PluginHostLog::WriterState
{
    std::string diagnostics, liveTrace;
    size_t diagnosticsLines = 0, liveTraceLines = 0;
    // Set by a reset in the current batch, so that the batch's trace text replaces the file
    // instead of being added to it.
    bool replaceLiveTrace = false;

    // Texts longer than one record, gathered per kind and thread.
    struct Partial
    {
        std::int64_t timeMs = 0;
        std::string text;
    };
    // Pieces from different threads can interleave in the queue, while those of one thread and
    // kind keep their order; hence this key. An entry outlives a batch when a text's last piece
    // has not arrived.
    std::map<std::pair<int, std::uint64_t>, Partial> partials;

    // No real second equals this, so the first call always fills the cache.
    std::int64_t cachedSecond = std::numeric_limits<std::int64_t>::min();
    Civil cachedTime {};
    TextBuffer cachedLogTime {};

    // The local time of a record's second, as fields and as log text; the
    // C library is asked once per second.
    const Civil& localTime (std::int64_t timeMs, std::atomic<long>& offsetForCrashes)
    {
        const auto second = floorDiv (timeMs, 1000);
        if (second != cachedSecond)
        {
            cachedSecond = second;
            const auto t = (time_t) second;
            tm local {};
            localtime_r (&t, &local);
            // Kept for the crash handler, which works out local time from this offset without
            // calling localtime_r. A change of offset, such as daylight saving, is picked up with
            // the next second looked up.
            offsetForCrashes.store (local.tm_gmtoff);
            cachedTime = { local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec };
            cachedLogTime = logTime (cachedTime);
        }
        return cachedTime;
    }

    const TextBuffer& localLogTime (std::int64_t timeMs, std::atomic<long>& offsetForCrashes)
    {
        // Refreshes cachedLogTime as a side effect, so it must run before the return. The
        // reference shows another time once a later second is looked up.
        localTime (timeMs, offsetForCrashes);
        return cachedLogTime;
    }
};

// A capacity of 1000 gives 1024 cells and mask 1023, so position & mask picks the cell. The paths
// are kept as std::string because the crash handler needs them ready-made: converting a juce::File
// there could allocate.
PluginHostLog::PluginHostLog (juce::File diagnosticsFile, juce::File liveTraceFile, size_t capacity,
                              std::unique_ptr<PluginHostLogSink> sinkToUse)
    : pluginHostDiagnosticsFile (std::move (diagnosticsFile)),
      pluginHostLiveTraceFile (std::move (liveTraceFile)),
      diagnosticsPath (pluginHostDiagnosticsFile.getFullPathName().toStdString()),
      liveTracePath (pluginHostLiveTraceFile.getFullPathName().toStdString()),
      diagnosticsFolder (pluginHostDiagnosticsFile.getParentDirectory().getFullPathName().toStdString()),
      liveTraceFolder (pluginHostLiveTraceFile.getParentDirectory().getFullPathName().toStdString()),
      mask (juce::nextPowerOfTwo ((int) juce::jlimit<size_t> (2, 1 << 20, capacity)) - 1),
      cells (new Cell[mask + 1]),
      sink (sinkToUse != nullptr ? std::move (sinkToUse) : makePluginHostLogFileSink()),
      writer (std::make_unique<WriterState>())
{
    // Building the cells wrote each one's header, and a cell is smaller than
    // a page, so every page is backed and the audio thread never touches one
    // for the first time. A text is only read up to the length written with it.
    static_assert (sizeof (Cell) <= 4096);
    // Marks each cell as free for the push of its own index. Relaxed order is enough because
    // starting the writer thread below makes these stores visible to it.
    for (size_t i = 0; i <= mask; ++i)
        cells[i].sequence.store (i, std::memory_order_relaxed);
    // Runs on the constructing thread while no writer exists yet, so that the offset is there even
    // for a crash before the first line is written.
    writer->localTime (nowMs(), utcOffsetSeconds);
    crashHookSlot = crashreport::signals::addCrashFlushHook (&PluginHostLog::crashFlush, this);
    writerThread = std::thread ([this] { writerLoop(); });
}

PluginHostLog::~PluginHostLog()
{
    // The flag must be set before the signal so that the woken writer sees it. The hook stays
    // registered until the join is done, so a crash during the last drain still writes what is
    // queued; it must be gone before the cells are freed.
    stopping.store (true);
    wake.signal();
    writerThread.join();
    crashreport::signals::removeCrashFlushHook (crashHookSlot);
}

juce::File PluginHostLog::defaultDiagnosticsFile()
{
    return brindlexStateFolder().getChildFile ("plugin-host-diagnostics.log");
}

juce::File PluginHostLog::defaultLiveTraceFile()
{
    return brindlexStateFolder().getChildFile ("plugin-host-live-trace.log");
}

bool PluginHostLog::isOn (PluginHostLogTarget target) const noexcept
{
    // Tests a ready-made string, which costs the audio thread no allocation.
    return ! (target == PluginHostLogTarget::diagnostics ? diagnosticsPath : liveTracePath).empty();
}

// A bounded multi-producer queue after Dmitry Vyukov's: each cell's sequence
// says whether it is free for the push of that position or holds the record
// for the pop of it. Producers and consumers claim positions with a
// compare-and-swap, so the writer and the crash handler can both pop.
bool PluginHostLog::tryPush (int kind, bool continuesPrevious, bool continuesNext, std::uint64_t thread,
                             std::int64_t timeMs, const char* text, size_t length) noexcept
{
    auto position = enqueuePos.load (std::memory_order_relaxed);
    Cell* cell = nullptr;
    for (;;)
    {
        cell = &cells[position & mask];
        const auto sequence = cell->sequence.load (std::memory_order_acquire);
        // Negative means the cell still holds last lap's record, so the queue is full: with four
        // cells, position 4 finds sequence 1 in cell 0, a difference of -3. Positive means another
        // producer took this position, so a fresh one is loaded.
        const auto difference = (std::int64_t) (sequence - position);
        if (difference == 0)
        {
            // A failed exchange puts the current value into position, so the loop can go straight
            // on.
            if (enqueuePos.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                break;
        }
        else if (difference < 0)
        {
            return false;
        }
        else
        {
            position = enqueuePos.load (std::memory_order_relaxed);
        }
    }
    // From the claim to the release store the cell is this producer's alone. Consumers stop at it
    // meanwhile, even if later cells are already published. The length is not checked here;
    // callers keep it within maxTextBytes.
    cell->kind = (std::uint8_t) kind;
    cell->continuesPrevious = continuesPrevious;
    cell->continuesNext = continuesNext;
    cell->timeMs = timeMs;
    cell->thread = thread;
    cell->length = (std::uint16_t) length;
    std::memcpy (cell->text, text, length);
    // Publishes the record: the release pairs with the acquire in claimForPop(), so a consumer
    // that sees this value also sees the fields above.
    cell->sequence.store (position + 1, std::memory_order_release);
    return true;
}

// The cell at position when its record is published and this caller wins
// it; position follows the queue while others pop. Null when the next record
// is not there yet.
PluginHostLog::Cell* PluginHostLog::claimForPop (std::uint64_t& position) noexcept
{
    for (;;)
    {
        auto* cell = &cells[position & mask];
        const auto sequence = cell->sequence.load (std::memory_order_acquire);
        const auto difference = (std::int64_t) (sequence - (position + 1));
        if (difference < 0)
            return nullptr;
        // On success position stays at the claimed record; the caller must pass that same value to
        // release() when done reading. If another consumer was faster, the position is loaded
        // anew.
        if (difference == 0 && dequeuePos.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            return cell;
        position = dequeuePos.load (std::memory_order_relaxed);
    }
}

// Frees the cell for the push one lap later.
void PluginHostLog::release (Cell* cell, std::uint64_t position) noexcept
{
    // With four cells, position 1 gives 5, the value the push of position 5 waits for. After this
    // store a producer may overwrite the text.
    cell->sequence.store (position + mask + 1, std::memory_order_release);
}

bool PluginHostLog::appendFromAudioThread (PluginHostLogTarget target, const char* text) noexcept
{
    if (! isOn (target) || text == nullptr)
        return false;
    // Looking one byte past the limit bounds the scan and still tells a text of exactly 1000
    // bytes, kept whole, from a longer one, which is cut.
    auto length = strnlen (text, maxTextBytes + 1);
    if (length > maxTextBytes)
        length = characterBoundary (text, maxTextBytes);
    const int kind = target == PluginHostLogTarget::diagnostics ? diagnosticsLine : liveTraceLine;
    if (tryPush (kind, false, false, thisThread(), nowMs(), text, length))
        return true;
    (kind == diagnosticsLine ? droppedDiagnostics : droppedTrace).fetch_add (1, std::memory_order_relaxed);
    // The per-log counters are emptied by drain() when it writes its note; this one keeps running
    // for droppedLineCount().
    droppedTotal.fetch_add (1, std::memory_order_relaxed);
    return false;
}

// Waits for the writer to make room, so it must not run on the writer thread, for instance from
// within a sink: with a full queue it would wait for itself.
void PluginHostLog::pushWaiting (int kind, const juce::String& text)
{
    // Time and thread are taken once, so all pieces of a text carry the same values and the writer
    // can join them.
    const auto time = nowMs();
    const auto thread = thisThread();
    const char* bytes = text.toRawUTF8();
    size_t left = std::strlen (bytes);
    bool first = true;
    // Runs at least once, because an empty text is still a line, and a reset is a record with no
    // text.
    do
    {
        auto piece = left;
        if (piece > maxTextBytes)
            piece = characterBoundary (bytes, maxTextBytes);
        // 2500 ASCII bytes become pieces of 1000, 1000 and 500: the first has only continuesNext
        // set, the second both flags, the last only continuesPrevious.
        const bool more = piece < left;
        while (! tryPush (kind, ! first, more, thread, time, bytes, piece))
        {
            wake.signal();
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        bytes += piece;
        left -= piece;
        first = false;
    } while (left > 0);

    // Only a writer about to sleep needs waking. Without a fence here a push
    // can miss a writer just going to sleep: it then waits out the writer's
    // poll time, which is cheaper than a fence on every line.
    if (writerWaiting.load (std::memory_order_relaxed))
        wake.signal();
}

// Just a hint for the writer's sleep: it claims nothing, and a position claimed but not yet
// published counts as no record.
bool PluginHostLog::hasPublishedRecord() const noexcept
{
    const auto position = dequeuePos.load (std::memory_order_relaxed);
    return cells[position & mask].sequence.load (std::memory_order_acquire) == position + 1;
}

void PluginHostLog::appendPluginHostDiagnostics (const juce::String& text)
{
    if (isOn (PluginHostLogTarget::diagnostics))
        pushWaiting (diagnosticsLine, text);
}

void PluginHostLog::appendPluginHostLiveTrace (const juce::String& text)
{
    if (isOn (PluginHostLogTarget::liveTrace))
        pushWaiting (liveTraceLine, text);
}

void PluginHostLog::resetPluginLiveTrace()
{
    if (isOn (PluginHostLogTarget::liveTrace))
        pushWaiting (liveTraceReset, {});
}

PluginStoreLog PluginHostLog::storeLog()
{
    // The returned function holds a plain pointer to this log and must not be called after the log
    // is destroyed.
    return [this] (const juce::String& line) { appendPluginHostDiagnostics (line); };
}

void PluginHostLog::flush()
{
    // Taken once, so lines pushed during the wait do not prolong it.
    const auto target = enqueuePos.load();
    std::unique_lock<std::mutex> lock (writtenMutex);
    while (writtenUpTo < target)
    {
        wake.signal();
        // The wait is timed and the signal repeated because the writer may wake while a record
        // below target is claimed but not yet published, and find nothing to take.
        writtenChanged.wait_for (lock, std::chrono::milliseconds (5));
    }
}

void PluginHostLog::writerLoop()
{
    // Audio-thread lines wake nobody: they are picked up within the poll
    // time, short while lines come and longer once the logs are quiet.
    constexpr int busyPollMs = 10, quietPollMs = 100;
    int pollMs = busyPollMs;
    for (;;)
    {
        drain();
        // Compares positions rather than published records, so a push that has claimed its cell
        // but not finished keeps the writer going.
        if (stopping.load() && dequeuePos.load() == enqueuePos.load())
            break;
        // Raised before the check below, so a push that comes after the check can see that the
        // writer needs waking.
        writerWaiting.store (true, std::memory_order_seq_cst);
        if (! hasPublishedRecord())
        {
            // While stopping, the wait is short because what remains may be a record just about to
            // be published.
            const bool woken = wake.wait (stopping.load() ? 1 : pollMs);
            pollMs = busyPollMs;
            // A timeout alone does not mean quiet, as audio-thread lines give no signal. Only when
            // the queue is empty as well are the files closed and the longer poll chosen.
            if (! woken && ! hasPublishedRecord())
            {
                sink->idle();
                pollMs = quietPollMs;
            }
        }
        writerWaiting.store (false, std::memory_order_relaxed);
    }
    sink->idle();
}

void PluginHostLog::drain()
{
    auto& w = *writer;
    for (;;)
    {
        size_t popped = 0;
        auto position = dequeuePos.load (std::memory_order_relaxed);
        while (popped < recordsPerBatch)
        {
            auto* cell = claimForPop (position);
            if (cell == nullptr)
                break;

            // Points into the cell, so everything needed from it must be copied out before
            // release().
            const std::string_view text (cell->text, cell->length);
            if (cell->kind == liveTraceReset)
            {
                // What was gathered for the trace would be emptied anyway.
                w.liveTrace.clear();
                // Lines thrown away by a reset must not be counted as unwritten if the sink call
                // fails later.
                w.liveTraceLines = 0;
                w.replaceLiveTrace = true;
                StringOut out { w.liveTrace };
                putResetLine (out, w.localTime (cell->timeMs, utcOffsetSeconds));
            }
            else
            {
                const bool diagnostics = cell->kind == diagnosticsLine;
                std::int64_t timeMs = cell->timeMs;
                // Declared outside the block below because body may point into it until the line
                // has been formatted.
                std::string joined;
                auto body = text;
                if (cell->continuesPrevious || cell->continuesNext)
                {
                    const auto key = std::make_pair ((int) cell->kind, cell->thread);
                    auto& partial = w.partials[key];
                    // A first piece starts afresh, dropping anything left under the same key.
                    if (! cell->continuesPrevious)
                        partial = { timeMs, {} };
                    partial.text.append (text);
                    if (cell->continuesNext)
                        body = {};
                    else
                    {
                        timeMs = partial.timeMs;
                        // Moved out before the erase, which destroys the entry that partial refers
                        // to.
                        joined = std::move (partial.text);
                        w.partials.erase (key);
                        body = joined;
                    }
                }
                // A split text becomes one line at the place of its last piece, with the time of
                // its first.
                if (! cell->continuesNext)
                {
                    const auto& time = w.localLogTime (timeMs, utcOffsetSeconds);
                    StringOut out { diagnostics ? w.diagnostics : w.liveTrace };
                    if (diagnostics)
                    {
                        putDiagnosticsHead (out, time);
                        putDiagnosticsBody (out, body.data(), body.size());
                        out.put ("\r\n", 2);
                        ++w.diagnosticsLines;
                    }
                    else
                    {
                        putLiveTraceHead (out, time, cell->thread);
                        out.put (body.data(), body.size());
                        out.put ("\n", 1);
                        ++w.liveTraceLines;
                    }
                }
            }
            release (cell, position);
            ++position;
            ++popped;
        }

        const auto now = nowMs();
        // Reading and zeroing in one step means a drop counted meanwhile goes into the next note.
        // The note follows the batch's lines and bears the time of this pass, not of the drops.
        if (const auto dropped = droppedDiagnostics.exchange (0))
        {
            StringOut out { w.diagnostics };
            putDiagnosticsHead (out, w.localLogTime (now, utcOffsetSeconds));
            const auto note = "PluginHostLog: " + std::to_string (dropped) + " lines dropped, the queue was full\r\n";
            out.put (note.data(), note.size());
            ++w.diagnosticsLines;
        }
        if (const auto dropped = droppedTrace.exchange (0))
        {
            StringOut out { w.liveTrace };
            // The dropped lines may come from several threads, so the note carries the writer's
            // own id.
            putLiveTraceHead (out, w.localLogTime (now, utcOffsetSeconds), thisThread());
            const auto note = "PluginHostLog: " + std::to_string (dropped) + " lines dropped, the queue was full\n";
            out.put (note.data(), note.size());
            ++w.liveTraceLines;
        }

        if (! w.diagnostics.empty())
        {
            // On failure all lines of the batch count as unwritten, even if the sink took some of
            // the bytes.
            if (! sink->append (pluginHostDiagnosticsFile, w.diagnostics.data(), w.diagnostics.size()))
                unwrittenTotal.fetch_add (w.diagnosticsLines);
            w.diagnostics.clear();
            w.diagnosticsLines = 0;
        }
        if (! w.liveTrace.empty())
        {
            const bool written = w.replaceLiveTrace ? sink->replace (pluginHostLiveTraceFile, w.liveTrace.data(), w.liveTrace.size())
                                                    : sink->append (pluginHostLiveTraceFile, w.liveTrace.data(), w.liveTrace.size());
            // The reset line is not in liveTraceLines, hence the extra 1.
            if (! written)
                unwrittenTotal.fetch_add (w.liveTraceLines + (w.replaceLiveTrace ? 1 : 0));
            w.liveTrace.clear();
            w.liveTraceLines = 0;
            w.replaceLiveTrace = false;
        }

        {
            std::lock_guard<std::mutex> lock (writtenMutex);
            // Moves on even when the sink failed, so flush() does not hang on a file that cannot
            // be written.
            writtenUpTo = position;
        }
        writtenChanged.notify_all();

        // Only a pass that popped nothing ends the loop, so drops counted during the last full
        // batch are still noted.
        if (popped == 0)
            return;
    }
}

void PluginHostLog::crashFlush (void* context) noexcept
{
    // The hook is a plain function with a context pointer; the constructor passed this log as the
    // context.
    static_cast<PluginHostLog*> (context)->writeQueuedRecordsAfterCrash();
}

// Runs in a fatal signal's handler: only async-signal-safe calls, no
// allocation. Records the writer had already taken and not yet written are
// not here; everything still queued is.
void PluginHostLog::writeQueuedRecordsAfterCrash() noexcept
{
    FdOut diagnostics, liveTrace;
    // One offset serves all the records, as last stored by localTime().
    const auto offset = utcOffsetSeconds.load();
    auto position = dequeuePos.load (std::memory_order_relaxed);
    while (auto* cell = claimForPop (position))
    {

        const auto time = civilFromSeconds (floorDiv (cell->timeMs, 1000) + offset);
        if (cell->kind == liveTraceReset)
        {
            // Also empties trace lines this handler has just written, so the file starts with the
            // latest reset.
            liveTrace.reopen (liveTracePath, liveTraceFolder, O_TRUNC);
            putResetLine (liveTrace, time);
        }
        else if (cell->kind == diagnosticsLine)
        {
            // Opened at the first record for it, so a log with nothing queued is left untouched.
            if (diagnostics.fd < 0)
                diagnostics.reopen (diagnosticsPath, diagnosticsFolder, 0);
            // Pieces are written as they come, since joining them would need memory. Only a first
            // piece gets a head and only a last one a line end, so a text whose start the writer
            // had already taken continues without a head.
            if (! cell->continuesPrevious)
                putDiagnosticsHead (diagnostics, logTime (time));
            putDiagnosticsBody (diagnostics, cell->text, cell->length);
            if (! cell->continuesNext)
                diagnostics.put ("\r\n", 2);
        }
        else
        {
            if (liveTrace.fd < 0)
                liveTrace.reopen (liveTracePath, liveTraceFolder, 0);
            if (! cell->continuesPrevious)
                putLiveTraceHead (liveTrace, logTime (time), cell->thread);
            liveTrace.put (cell->text, cell->length);
            if (! cell->continuesNext)
                liveTrace.put ("\n", 1);
        }
        // Frees the cell for threads that are still running; what they push is picked up by this
        // loop as well.
        release (cell, position);
        ++position;
    }
    // Needed for the last bytes: FdOut has no destructor, and up to 4096 bytes may still be in its
    // buffer.
    diagnostics.close();
    liveTrace.close();
}
