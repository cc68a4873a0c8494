#pragma once

#include "autosampler/pluginknowledge/PluginStoreFiles.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Where the log's writer thread puts its bytes: the two files, unless a test
// hands in another sink (a slow one, say). Called on the writer thread only.
class PluginHostLogSink
{
public:
    virtual ~PluginHostLogSink() = default;
    // Adds the bytes at the end of the file, creating it and its folder;
    // false when not all of them were written.
    virtual bool append (const juce::File& file, const char* bytes, size_t size) = 0;
    // Empties the file (creating it and its folder), then writes the bytes.
    virtual bool replace (const juce::File& file, const char* bytes, size_t size) = 0;
    // The writer has had nothing to do for a while: a good time to close files.
    virtual void idle() {}
};

// The files, kept open while lines keep coming and closed when the writer
// idles, so a log that is moved or deleted is made afresh.
std::unique_ptr<PluginHostLogSink> makePluginHostLogFileSink();

enum class PluginHostLogTarget
{
    diagnostics,
    liveTrace
};

// The plug-in host's two logs: the diagnostics log, a permanent history
// ("<time> | <text>", CR LF line ends, appended in place so older lines stay
// as they are, LF ones included), and the live trace of the latest load or
// capture run ("<time> | tid=<thread> | <text>", LF), emptied by each reset.
// An empty file switches its log off.
//
// One writer thread owns both files. Every append and the reset go to it
// through a preallocated lock-free queue of fixed-size records, in the order
// they were pushed; the writer drains the queue at destruction, and a fatal
// signal's handler (platform/CrashSignalHandler) writes whatever is still
// queued, so the trace keeps what led to a crash.
//
// On the audio thread call appendFromAudioThread only, with a text that is
// already made (a literal, or a char buffer filled on the stack): it copies
// at most maxTextBytes of it, the time and pthread_self() into a free record
// and returns; no allocation, lock or file call. When the queue is full the
// line is dropped and counted, and the writer logs the count. Such lines
// wake nobody; the writer picks them up within 100 ms.
//
//     log.appendFromAudioThread (PluginHostLogTarget::liveTrace, "[RT] bypass: non-finite output");
//
// The other appends are for every other thread: they never drop a line and
// wait for room when the queue is full. The log must outlive every thread
// that appends to it.
class PluginHostLog
{
public:
    // Longer texts are split into several records (other threads) or cut at
    // a character boundary (the audio thread).
    static constexpr size_t maxTextBytes = 1000;
    static constexpr size_t defaultCapacity = 2048;

    // capacity is rounded up to a power of two. Without a sink the files are
    // written.
    PluginHostLog (juce::File diagnosticsFile, juce::File liveTraceFile, size_t capacity = defaultCapacity,
                   std::unique_ptr<PluginHostLogSink> sink = nullptr);
    // Writes everything still queued, then ends the writer.
    ~PluginHostLog();

    PluginHostLog (const PluginHostLog&) = delete;
    PluginHostLog& operator= (const PluginHostLog&) = delete;

    // "plugin-host-diagnostics.log" and "plugin-host-live-trace.log" in the
    // program's state folder (platform/StateFolder.h).
    static juce::File defaultDiagnosticsFile();
    static juce::File defaultLiveTraceFile();

    const juce::File pluginHostDiagnosticsFile;
    const juce::File pluginHostLiveTraceFile;

    // Any thread but the audio thread. A line break in the text becomes a
    // line end of the diagnostics log; the live trace keeps it as it is.
    void appendPluginHostDiagnostics (const juce::String& text);
    void appendPluginHostLiveTrace (const juce::String& text);
    // Empties the live trace and starts it with
    // "--- plugin live trace reset <time> ---"; lines pushed after the call
    // follow it, lines pushed before it are gone.
    void resetPluginLiveTrace();

    // The audio thread (or any caller that must never wait). False when the
    // line was dropped because the queue was full, or its log is off.
    bool appendFromAudioThread (PluginHostLogTarget target, const char* text) noexcept;

    // Waits until everything pushed before the call has been handed to the
    // files (no sync to disk).
    void flush();

    // The stores' failure reports as diagnostics lines.
    PluginStoreLog storeLog();

    // Lines dropped for want of room since the start, and lines the files
    // would not take.
    std::uint64_t droppedLineCount() const noexcept { return droppedTotal.load(); }
    std::uint64_t unwrittenLineCount() const noexcept { return unwrittenTotal.load(); }

private:
    struct Cell;

    bool isOn (PluginHostLogTarget target) const noexcept;
    bool tryPush (int kind, bool continuesPrevious, bool continuesNext, std::uint64_t thread, std::int64_t timeMs,
                  const char* text, size_t length) noexcept;
    Cell* claimForPop (std::uint64_t& position) noexcept;
    void release (Cell* cell, std::uint64_t position) noexcept;
    void pushWaiting (int kind, const juce::String& text);
    bool hasPublishedRecord() const noexcept;
    void writerLoop();
    void drain();
    void writeQueuedRecordsAfterCrash() noexcept;
    static void crashFlush (void* context) noexcept;

    const std::string diagnosticsPath, liveTracePath, diagnosticsFolder, liveTraceFolder;
    const size_t mask;
    std::unique_ptr<Cell[]> cells;
    alignas (64) std::atomic<std::uint64_t> enqueuePos { 0 };
    alignas (64) std::atomic<std::uint64_t> dequeuePos { 0 };
    alignas (64) std::atomic<std::uint64_t> droppedDiagnostics { 0 }, droppedTrace { 0 }, droppedTotal { 0 };
    std::atomic<std::uint64_t> unwrittenTotal { 0 };
    std::atomic<long> utcOffsetSeconds { 0 };

    std::unique_ptr<PluginHostLogSink> sink;
    juce::WaitableEvent wake;
    std::atomic<bool> stopping { false };
    alignas (64) std::atomic<bool> writerWaiting { false };
    alignas (64) std::mutex writtenMutex;
    std::condition_variable writtenChanged;
    std::uint64_t writtenUpTo = 0; // guarded by writtenMutex
    struct WriterState;
    std::unique_ptr<WriterState> writer;
    int crashHookSlot = -1;
    std::thread writerThread;
};
