// The plug-in host's diagnostics log and live trace: line formats, the
// reset, appends from many threads, and that the files stay whole.
#include "autosampler/pluginknowledge/PluginHostLog.h"

#include "platform/CrashSignalHandler.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <iomanip>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
const std::regex diagnosticsLine (R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \| (.*))");
const std::regex liveTraceLine (R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \| tid=(\d+) \| (.*))");
const std::regex resetLine (R"(--- plugin live trace reset \d{1,2} [A-Z][a-z][a-z] \d{4} \d{1,2}:\d\d:\d\d ---)");

std::string bytesOfInPluginHostLog (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.toString().toStdString();
}

// Lines split at the given end; the last piece must be empty (a final end).
std::vector<std::string> linesOf (const std::string& text, const std::string& end)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (auto at = text.find (end); at != std::string::npos; at = text.find (end, start))
    {
        lines.push_back (text.substr (start, at - start));
        start = at + end.size();
    }
    EXPECT_EQ (start, text.size()) << "no line end after the last line";
    return lines;
}

// Stands in for another thread of the program (the capture job's own log)
// making the named folder between the log's failed open and its own mkdir:
// that mkdir then finds the folder there and fails with EEXIST.
std::atomic<const char*> folderMadeMeanwhile { nullptr };
} // namespace

extern "C" int mkdir (const char* path, mode_t mode) noexcept
{
    if (const char* raced = folderMadeMeanwhile.load(); raced != nullptr && std::strcmp (path, raced) == 0)
        mkdirat (AT_FDCWD, path, mode);
    return mkdirat (AT_FDCWD, path, mode);
}

namespace
{
struct Logs
{
    juce::File folder = testing_support::makeTempFolder ("hostlog").getChildFile ("not yet");
    juce::File diagnostics = folder.getChildFile ("plugin-host-diagnostics.log");
    juce::File trace = folder.getChildFile ("plugin-host-live-trace.log");
};
} // namespace

TEST (PluginHostLog, LivesInTheStateFolder)
{
    EXPECT_EQ (PluginHostLog::defaultDiagnosticsFile().getFileName(), "plugin-host-diagnostics.log");
    EXPECT_EQ (PluginHostLog::defaultLiveTraceFile().getParentDirectory().getFullPathName(),
               juce::SystemStats::getEnvironmentVariable ("XDG_STATE_HOME",
                                                          testing_support::testHome().getChildFile (".local/state").getFullPathName())
                   + "/Brindlex");
}

TEST (PluginHostLog, WithoutFilesNothingIsWritten)
{
    const Logs logs;
    {
        PluginHostLog log ({}, {});
        log.appendPluginHostDiagnostics ("a");
        log.appendPluginHostLiveTrace ("b");
        log.resetPluginLiveTrace();
        EXPECT_FALSE (log.appendFromAudioThread (PluginHostLogTarget::liveTrace, "c"));
        log.flush();
    }
    {
        // One log on, the other off.
        PluginHostLog log (logs.diagnostics, {});
        log.appendPluginHostLiveTrace ("b");
        log.resetPluginLiveTrace();
        log.flush();
    }
    EXPECT_FALSE (logs.folder.exists());
}

TEST (PluginHostLog, DiagnosticsLinesEndInCrLfAndOlderLinesStay)
{
    const Logs logs;
    {
        PluginHostLog log (logs.diagnostics, logs.trace);
        log.appendPluginHostDiagnostics (juce::CharPointer_UTF8 ("loadSelectedPlugin: begin \xc3\xa9"));
        log.flush();
        // A missing file and folder are created, with exactly one line.
        const auto lines = linesOf (bytesOfInPluginHostLog (logs.diagnostics), "\r\n");
        ASSERT_EQ (lines.size(), 1u);
        std::smatch match;
        ASSERT_TRUE (std::regex_match (lines[0], match, diagnosticsLine)) << lines[0];
        EXPECT_EQ (match[1].str(), "loadSelectedPlugin: begin \xc3\xa9");
    }

    // An older log with LF lines and no final line end of its own stays
    // byte for byte; new lines follow it.
    ASSERT_TRUE (logs.diagnostics.replaceWithText ("old one\nold two\r\n", false, false, nullptr));
    const auto before = bytesOfInPluginHostLog (logs.diagnostics);
    PluginHostLog log (logs.diagnostics, logs.trace);
    log.appendPluginHostDiagnostics ("first\nsecond\r\nthird\rsame line");
    log.appendPluginHostLiveTrace ("trace\nstays one line");
    log.flush();
    const auto after = bytesOfInPluginHostLog (logs.diagnostics);
    ASSERT_EQ (after.substr (0, before.size()), before);
    const auto added = linesOf (after.substr (before.size()), "\r\n");
    ASSERT_EQ (added.size(), 3u);
    std::smatch match;
    ASSERT_TRUE (std::regex_match (added[0], match, diagnosticsLine));
    EXPECT_EQ (match[1].str(), "first");
    EXPECT_EQ (added[1], "second");
    // A lone CR is no line end (as JUCE's text writer has it).
    EXPECT_EQ (added[2], "third\rsame line");

    const auto trace = bytesOfInPluginHostLog (logs.trace);
    ASSERT_TRUE (std::regex_match (trace, match, std::regex (R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \| tid=(\d+) \| trace\nstays one line\n)")))
        << trace;
    EXPECT_EQ (match[1].str(), std::to_string ((std::uint64_t) pthread_self()));
}

TEST (PluginHostLog, ResetEmptiesTheTraceAndComesBeforeLaterLines)
{
    const Logs logs;
    PluginHostLog log (logs.diagnostics, logs.trace);
    log.appendPluginHostLiveTrace ("before");
    log.flush();
    log.resetPluginLiveTrace();
    log.flush();
    const auto onlyReset = linesOf (bytesOfInPluginHostLog (logs.trace), "\n");
    ASSERT_EQ (onlyReset.size(), 1u);
    EXPECT_TRUE (std::regex_match (onlyReset[0], resetLine)) << onlyReset[0];

    // Without waiting in between: lines pushed before a reset go, lines
    // pushed after it (from any thread) follow its line.
    for (int round = 0; round < 50; ++round)
    {
        log.appendPluginHostLiveTrace ("old " + juce::String (round));
        log.appendFromAudioThread (PluginHostLogTarget::liveTrace, "old from the audio thread");
        log.resetPluginLiveTrace();
        std::thread other ([&log, round] { log.appendFromAudioThread (PluginHostLogTarget::liveTrace, ("new " + std::to_string (round)).c_str()); });
        other.join();
        log.appendPluginHostLiveTrace ("newer");
    }
    log.flush();
    const auto lines = linesOf (bytesOfInPluginHostLog (logs.trace), "\n");
    ASSERT_EQ (lines.size(), 3u);
    EXPECT_TRUE (std::regex_match (lines[0], resetLine)) << lines[0];
    std::smatch match;
    ASSERT_TRUE (std::regex_match (lines[1], match, liveTraceLine));
    EXPECT_EQ (match[2].str(), "new 49");
    ASSERT_TRUE (std::regex_match (lines[2], match, liveTraceLine));
    EXPECT_EQ (match[2].str(), "newer");
}

TEST (PluginHostLog, ManyThreadsLoseNoLine)
{
    const Logs logs;
    constexpr int threads = 8, linesEach = 1000;
    {
        // A small queue, so the appends have to wait for room.
        PluginHostLog log (logs.diagnostics, logs.trace, 64);
        std::vector<std::thread> writers;
        // All alive at once, so no two share a thread number.
        std::atomic<int> started { 0 };
        for (int t = 0; t < threads; ++t)
            writers.emplace_back ([&log, &started, t]
                                  {
                                      started.fetch_add (1);
                                      while (started.load() < threads)
                                          std::this_thread::yield();
                                      for (int i = 0; i < linesEach; ++i)
                                      {
                                          const auto text = "thread " + juce::String (t) + " line " + juce::String (i);
                                          log.appendPluginHostDiagnostics (text);
                                          log.appendPluginHostLiveTrace (text);
                                      }
                                  });
        for (auto& w : writers)
            w.join();
        EXPECT_EQ (log.droppedLineCount(), 0u);
    }
    std::set<std::string> seen;
    for (const auto& line : linesOf (bytesOfInPluginHostLog (logs.diagnostics), "\r\n"))
    {
        std::smatch match;
        ASSERT_TRUE (std::regex_match (line, match, diagnosticsLine)) << line;
        EXPECT_TRUE (seen.insert (match[1].str()).second) << "twice: " << line;
    }
    EXPECT_EQ (seen.size(), (size_t) (threads * linesEach));

    // The trace's lines are whole too, and each carries its own thread's number.
    std::map<std::string, std::string> threadOf;
    std::set<std::string> tids;
    size_t traceLines = 0;
    for (const auto& line : linesOf (bytesOfInPluginHostLog (logs.trace), "\n"))
    {
        std::smatch match;
        ASSERT_TRUE (std::regex_match (line, match, liveTraceLine)) << line;
        const auto writer = match[2].str().substr (0, match[2].str().find (" line"));
        EXPECT_EQ (threadOf.emplace (writer, match[1].str()).first->second, match[1].str()) << line;
        tids.insert (match[1].str());
        ++traceLines;
    }
    EXPECT_EQ (traceLines, (size_t) (threads * linesEach));
    EXPECT_EQ (tids.size(), (size_t) threads);
}

TEST (PluginHostLog, LongTextsStayWhole)
{
    const Logs logs;
    // Longer than a record, with a two-byte character across the first cut.
    const auto text = juce::String::repeatedString ("x", (int) PluginHostLog::maxTextBytes - 1)
                      + juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")) + juce::String::repeatedString ("y", 1500);
    {
        PluginHostLog log (logs.diagnostics, logs.trace);
        std::thread other ([&log] { log.appendPluginHostDiagnostics ("between"); });
        log.appendPluginHostDiagnostics (text);
        log.appendPluginHostLiveTrace (text);
        other.join();
        // The audio thread's copy is cut at a character boundary.
        log.appendFromAudioThread (PluginHostLogTarget::liveTrace, text.toRawUTF8());
    }
    const auto diagnostics = linesOf (bytesOfInPluginHostLog (logs.diagnostics), "\r\n");
    ASSERT_EQ (diagnostics.size(), 2u);
    const auto expected = text.toStdString();
    EXPECT_TRUE (diagnostics[0].ends_with ("| " + expected) || diagnostics[1].ends_with ("| " + expected));
    const auto trace = linesOf (bytesOfInPluginHostLog (logs.trace), "\n");
    ASSERT_EQ (trace.size(), 2u);
    EXPECT_TRUE (trace[0].ends_with ("| " + expected));
    EXPECT_TRUE (trace[1].ends_with ("| " + expected.substr (0, PluginHostLog::maxTextBytes - 1)));
}

namespace
{
// Takes the writer's first batch and never returns, like a hung disk.
class HungSink final : public PluginHostLogSink
{
public:
    explicit HungSink (std::atomic<bool>& enteredFlag) : entered (enteredFlag) {}
    bool append (const juce::File&, const char*, size_t) override { return hang(); }
    bool replace (const juce::File&, const char*, size_t) override { return hang(); }

private:
    bool hang()
    {
        entered.store (true);
        for (;;)
            std::this_thread::sleep_for (std::chrono::seconds (1));
    }
    std::atomic<bool>& entered;
};

// In a child process with the crash handler on, five hours east of UTC (so a
// handler that ignored the zone would show): a log whose writer hangs on its
// first line, then what `queue` pushes stays queued as the child crashes.
void crashWithQueuedLines (const Logs& logs, const juce::File& reports, const std::function<void (PluginHostLog&)>& queue)
{
    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        if (! crashreport::signals::install (reports.getFullPathName().toStdString(), {}))
            _exit (10);
        setenv ("TZ", "BRX-5", 1);
        tzset();
        std::atomic<bool> writerHung { false };
        auto* log = new PluginHostLog (logs.diagnostics, logs.trace, 64, std::make_unique<HungSink> (writerHung));
        log->appendPluginHostLiveTrace ("taken by the writer");
        while (! writerHung.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        queue (*log);
        raise (SIGSEGV);
        _exit (11);
    }
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFSIGNALED (status)) << "exit " << WEXITSTATUS (status);
    EXPECT_EQ (WTERMSIG (status), SIGSEGV);
}
} // namespace

TEST (PluginHostLog, TheCrashHandlerWritesWhatIsStillQueued)
{
    const Logs logs;
    const auto reports = testing_support::makeTempFolder ("crash-reports");
    crashWithQueuedLines (logs, reports,
                          [] (PluginHostLog& log)
                          {
                              log.appendPluginHostLiveTrace ("gone with the reset");
                              log.resetPluginLiveTrace();
                              log.appendPluginHostDiagnostics ("loadSelectedPlugin: begin\nsecond line");
                              for (int i = 0; i < 20; ++i)
                                  log.appendFromAudioThread (PluginHostLogTarget::liveTrace,
                                                             ("[RT] block " + std::to_string (i)).c_str());
                          });

    const auto trace = linesOf (bytesOfInPluginHostLog (logs.trace), "\n");
    ASSERT_EQ (trace.size(), 21u);
    EXPECT_TRUE (std::regex_match (trace[0], resetLine)) << trace[0];
    // The handler works out local time without the C library: it must agree
    // with it.
    std::tm written {};
    std::istringstream (trace[1].substr (0, 19)) >> std::get_time (&written, "%Y-%m-%d %H:%M:%S");
    EXPECT_LT (std::abs (std::difftime (timegm (&written) - 5 * 3600, std::time (nullptr))), 120.0) << trace[1];
    for (int i = 0; i < 20; ++i)
    {
        std::smatch match;
        ASSERT_TRUE (std::regex_match (trace[(size_t) i + 1], match, liveTraceLine)) << trace[(size_t) i + 1];
        EXPECT_EQ (match[2].str(), "[RT] block " + std::to_string (i));
    }
    const auto diagnostics = linesOf (bytesOfInPluginHostLog (logs.diagnostics), "\r\n");
    ASSERT_EQ (diagnostics.size(), 2u);
    EXPECT_TRUE (std::regex_match (diagnostics[0], std::regex (R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \| loadSelectedPlugin: begin)")));
    EXPECT_EQ (diagnostics[1], "second line");
    // The crash report itself is still written first.
    EXPECT_EQ (reports.findChildFiles (juce::File::findFiles, false, "*.report").size(), 1);
}

// On a first run the capture job's own log makes the state folder just as
// the start's trace lines go out; the lines still reach the trace, from the
// writer and from the crash handler.
TEST (PluginHostLog, AFolderMadeMeanwhileByAnotherThreadStillTakesTheLines)
{
    {
        // The folder above the trace's: the one below it must still be made.
        const auto above = testing_support::makeTempFolder ("hostlog-race").getChildFile ("state");
        const auto folder = above.getFullPathName().toStdString();
        const auto trace = above.getChildFile ("Brindlex/plugin-host-live-trace.log");
        folderMadeMeanwhile = folder.c_str();
        PluginHostLog log ({}, trace);
        log.resetPluginLiveTrace();
        log.appendPluginHostLiveTrace ("startOfflineAutosampling: trace reset (worker will start)");
        log.flush();
        folderMadeMeanwhile = nullptr;
        EXPECT_EQ (log.unwrittenLineCount(), 0u);
        const auto lines = linesOf (bytesOfInPluginHostLog (trace), "\n");
        ASSERT_EQ (lines.size(), 2u);
        EXPECT_TRUE (std::regex_match (lines[0], resetLine)) << lines[0];
        std::smatch match;
        ASSERT_TRUE (std::regex_match (lines[1], match, liveTraceLine)) << lines[1];
        EXPECT_EQ (match[2].str(), "startOfflineAutosampling: trace reset (worker will start)");
    }

    // The crash handler makes one folder, the trace's.
    const Logs logs;
    const auto folder = logs.folder.getFullPathName().toStdString();
    crashWithQueuedLines (logs, testing_support::makeTempFolder ("crash-reports-folder-race"),
                          [&folder] (PluginHostLog& log)
                          {
                              folderMadeMeanwhile = folder.c_str();
                              log.appendPluginHostLiveTrace ("still queued");
                          });
    const auto trace = linesOf (bytesOfInPluginHostLog (logs.trace), "\n");
    ASSERT_EQ (trace.size(), 1u);
    std::smatch match;
    ASSERT_TRUE (std::regex_match (trace[0], match, liveTraceLine)) << trace[0];
    EXPECT_EQ (match[2].str(), "still queued");
}
