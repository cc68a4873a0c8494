// The plug-in host's diagnostics log and live trace: line formats, the
// reset, appends from many threads, and that the files stay whole.
#include "autosampler/PluginHostLog.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

namespace
{
// regex_match has to consume the whole line, so a torn or glued line fails. Group 1 is the text
// after the time stamp.
const std::regex diagnosticsLine (R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \| (.*))");
const std::regex liveTraceLine (R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \| tid=(\d+) \| (.*))");
const std::regex resetLine (R"(--- plugin live trace reset \d{1,2} [A-Z][a-z][a-z] \d{4} \d{1,2}:\d\d:\d\d ---)");

// Loads the raw bytes, so CR LF and LF stay distinguishable to the tests. A missing file gives an
// empty string.
std::string bytesOf (const juce::File& file)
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
    // For "a\nb\n" and "\n" this yields "a" and "b" and leaves start at 4, the text's size. Empty
    // text yields no lines and passes the check below.
    for (auto at = text.find (end); at != std::string::npos; at = text.find (end, start))
    {
        lines.push_back (text.substr (start, at - start));
        start = at + end.size();
    }
    // A tail without a line end is not added to the result, so this check is what reports it.
    EXPECT_EQ (start, text.size()) << "no line end after the last line";
    return lines;
}

struct Logs
{
    // Only the parent is made here, so a test can tell whether the log created the folder. The two
    // files below are built from this member, so it has to stay declared first.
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
        // With no file for its target the append reports false instead of queueing the line.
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
    // Checked after both logs are destroyed, so their destructors are covered too. The second log
    // had a diagnostics file but got no diagnostics line, and even its folder must not appear.
    EXPECT_FALSE (logs.folder.exists());
}

TEST (PluginHostLog, DiagnosticsLinesEndInCrLfAndOlderLinesStay)
{
    const Logs logs;
    {
        PluginHostLog log (logs.diagnostics, logs.trace);
        log.appendPluginHostDiagnostics (juce::CharPointer_UTF8 ("loadSelectedPlugin: begin \xc3\xa9"));
        // Appends are only queued; the file may be read once flush has returned.
        log.flush();
        // A missing file and folder are created, with exactly one line.
        const auto lines = linesOf (bytesOf (logs.diagnostics), "\r\n");
        ASSERT_EQ (lines.size(), 1u);
        std::smatch match;
        ASSERT_TRUE (std::regex_match (lines[0], match, diagnosticsLine)) << lines[0];
        EXPECT_EQ (match[1].str(), "loadSelectedPlugin: begin \xc3\xa9");
    }

    // An older log with LF lines and no final line end of its own stays
    // byte for byte; new lines follow it.
    ASSERT_TRUE (logs.diagnostics.replaceWithText ("old one\nold two\r\n", false, false, nullptr));
    const auto before = bytesOf (logs.diagnostics);
    PluginHostLog log (logs.diagnostics, logs.trace);
    // One append becomes three lines: LF and CR LF both come out as CR LF, and only the first line
    // carries a time stamp.
    log.appendPluginHostDiagnostics ("first\nsecond\r\nthird\rsame line");
    log.appendPluginHostLiveTrace ("trace\nstays one line");
    log.flush();
    const auto after = bytesOf (logs.diagnostics);
    // Fatal on purpose: if the old bytes were gone, the substr below could start past the end and
    // throw.
    ASSERT_EQ (after.substr (0, before.size()), before);
    const auto added = linesOf (after.substr (before.size()), "\r\n");
    ASSERT_EQ (added.size(), 3u);
    std::smatch match;
    ASSERT_TRUE (std::regex_match (added[0], match, diagnosticsLine));
    EXPECT_EQ (match[1].str(), "first");
    EXPECT_EQ (added[1], "second");
    // A lone CR is no line end (as JUCE's text writer has it).
    EXPECT_EQ (added[2], "third\rsame line");

    const auto trace = bytesOf (logs.trace);
    // Matched as a whole file rather than through linesOf, because the live trace keeps the LF
    // inside the text and would split into two pieces.
    ASSERT_TRUE (std::regex_match (trace, match, std::regex (R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \| tid=(\d+) \| trace\nstays one line\n)")))
        << trace;
    // The id must be that of the thread that appended, here the test's own, and not that of
    // whichever thread writes the file.
    EXPECT_EQ (match[1].str(), std::to_string ((std::uint64_t) pthread_self()));
}

TEST (PluginHostLog, ResetEmptiesTheTraceAndComesBeforeLaterLines)
{
    const Logs logs;
    PluginHostLog log (logs.diagnostics, logs.trace);
    log.appendPluginHostLiveTrace ("before");
    // Puts "before" into the file first, so the reset has to empty the file and not just drop
    // queued lines.
    log.flush();
    log.resetPluginLiveTrace();
    log.flush();
    const auto onlyReset = linesOf (bytesOf (logs.trace), "\n");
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
        // Joining here fixes the order of the two lines after the reset: the other thread's "new"
        // line comes before "newer".
        other.join();
        log.appendPluginHostLiveTrace ("newer");
    }
    log.flush();
    const auto lines = linesOf (bytesOf (logs.trace), "\n");
    // Each round's reset wipes the round before, so after 50 rounds only the last reset line, "new
    // 49" and "newer" remain.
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
        for (int t = 0; t < threads; ++t)
            writers.emplace_back ([&log, t]
                                  {
                                      // Thread number and index make all 8000 texts distinct,
                                      // which the duplicate check below relies on.
                                      for (int i = 0; i < linesEach; ++i)
                                          log.appendPluginHostDiagnostics ("thread " + juce::String (t) + " line " + juce::String (i));
                                  });
        for (auto& w : writers)
            w.join();
        // Read after the joins, when no append can change the count any more. Waiting for room
        // must not turn into dropping.
        EXPECT_EQ (log.droppedLineCount(), 0u);
    }
    // Nothing called flush, so the log's destructor at the end of the block above must have
    // written out what was still queued.
    std::set<std::string> seen;
    for (const auto& line : linesOf (bytesOf (logs.diagnostics), "\r\n"))
    {
        std::smatch match;
        ASSERT_TRUE (std::regex_match (line, match, diagnosticsLine)) << line;
        EXPECT_TRUE (seen.insert (match[1].str()).second) << "twice: " << line;
    }
    // With duplicates and malformed lines ruled out in the loop, a size of 8 * 1000 means that no
    // line was lost.
    EXPECT_EQ (seen.size(), (size_t) (threads * linesEach));
}

TEST (PluginHostLog, LongTextsStayWhole)
{
    const Logs logs;
    // Longer than a record, with a two-byte character across the first cut.
    const auto text = juce::String::repeatedString ("x", (int) PluginHostLog::maxTextBytes - 1)
                      + juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")) + juce::String::repeatedString ("y", 1500);
    {
        PluginHostLog log (logs.diagnostics, logs.trace);
        // This append races with the long one. It may land before or after it, but never between
        // the pieces of the long text.
        std::thread other ([&log] { log.appendPluginHostDiagnostics ("between"); });
        log.appendPluginHostDiagnostics (text);
        log.appendPluginHostLiveTrace (text);
        other.join();
        // The audio thread's copy is cut at a character boundary.
        log.appendFromAudioThread (PluginHostLogTarget::liveTrace, text.toRawUTF8());
    }
    const auto diagnostics = linesOf (bytesOf (logs.diagnostics), "\r\n");
    ASSERT_EQ (diagnostics.size(), 2u);
    const auto expected = text.toStdString();
    // Either order is right, so the long text may be in either line; the count of two above
    // already excludes a split.
    EXPECT_TRUE (diagnostics[0].ends_with ("| " + expected) || diagnostics[1].ends_with ("| " + expected));
    const auto trace = linesOf (bytesOf (logs.trace), "\n");
    ASSERT_EQ (trace.size(), 2u);
    EXPECT_TRUE (trace[0].ends_with ("| " + expected));
    // The two-byte character starts on the last byte that fits, at index maxTextBytes - 1. Keeping
    // half of it would be invalid UTF-8, so it goes whole and only the x's remain.
    EXPECT_TRUE (trace[1].ends_with ("| " + expected.substr (0, PluginHostLog::maxTextBytes - 1)));
}
