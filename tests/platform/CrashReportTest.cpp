#include "platform/CrashReport.h"

#include "support/OutsidePrograms.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <thread>

namespace
{
juce::String homePath()
{
    return juce::SystemStats::getEnvironmentVariable ("HOME", {});
}

juce::String userName()
{
    return juce::SystemStats::getEnvironmentVariable ("USER", juce::File (homePath()).getFileName());
}

// Runs the crashing helper; returns how it ended (a signal number, or 1000 + exit code).
int runHelper (const juce::File& database, const char* mode)
{
    if (! testing_support::mayStart (std::vector<std::string> { BRINDLEX_CRASH_REPORT_HELPER }))
        return -1;
    const pid_t pid = fork();
    if (pid == 0)
    {
        execl (BRINDLEX_CRASH_REPORT_HELPER, BRINDLEX_CRASH_REPORT_HELPER,
               database.getFullPathName().toRawUTF8(), mode, (char*) nullptr);
        _exit (127);
    }
    int status = 0;
    waitpid (pid, &status, 0);
    return WIFSIGNALED (status) ? WTERMSIG (status) : 1000 + WEXITSTATUS (status);
}

juce::Array<juce::File> reportsIn (const juce::File& database)
{
    return crashreport::pendingFolder (database).findChildFiles (juce::File::findFiles, false, "*");
}

bool fatalHandlerInstalled()
{
    struct sigaction current {};
    sigaction (SIGSEGV, nullptr, &current);
    return (current.sa_flags & SA_SIGINFO) != 0 || (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN);
}

sentry_options_t* optionsFor (const juce::File& database, const juce::String& dsn)
{
    auto* options = sentry_options_new();
    sentry_options_set_dsn (options, dsn.toRawUTF8());
    sentry_options_set_release (options, "brindlex@2.1.0");
    sentry_options_set_environment (options, "production");
    sentry_options_set_database_path (options, database.getFullPathName().toRawUTF8());
    return options;
}

// One HTTP exchange on 127.0.0.1: records the request, answers with a status.
class OneShotHttpServer
{
public:
    explicit OneShotHttpServer (int statusToSend) : status (statusToSend)
    {
        listening = socket.createListener (0, "127.0.0.1");
        worker = std::thread ([this] { serve(); });
    }

    ~OneShotHttpServer()
    {
        socket.close();
        if (worker.joinable())
            worker.join();
    }

    int port() const { return socket.getBoundPort(); }
    bool isListening() const { return listening; }
    juce::String request;

private:
    void serve()
    {
        std::unique_ptr<juce::StreamingSocket> client (socket.waitForNextConnection());
        if (client == nullptr)
            return;

        juce::MemoryBlock received;
        char buffer[4096];
        for (;;)
        {
            if (client->waitUntilReady (true, 5000) != 1)
                break;
            const int n = client->read (buffer, (int) sizeof (buffer), false);
            if (n <= 0)
                break;
            received.append (buffer, (size_t) n);
            const auto text = received.toString();
            const auto headerEnd = text.indexOf ("\r\n\r\n");
            if (headerEnd >= 0)
            {
                const auto lengthLine = text.substring (0, headerEnd).fromFirstOccurrenceOf ("Content-Length:", false, true);
                const int length = lengthLine.upToFirstOccurrenceOf ("\r\n", false, false).trim().getIntValue();
                if ((int) received.getSize() >= headerEnd + 4 + length)
                    break;
            }
        }
        request = received.toString();
        const auto reply = "HTTP/1.1 " + juce::String (status) + " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        client->write (reply.toRawUTF8(), (int) reply.getNumBytesAsUTF8());
    }

    juce::StreamingSocket socket;
    bool listening = false;
    int status;
    std::thread worker;
};
} // namespace

TEST (CrashReportScrubbing, RemovesPathsAndUserNames)
{
    const auto home = homePath();
    const auto user = userName();
    ASSERT_TRUE (home.isNotEmpty());

    const struct
    {
        juce::String input;
        juce::String expected;
    } cases[] = {
        { "open failed: " + home + "/Music/take.wav", "open failed: <path>" },
        { "loaded \"" + home + "/My Music/violin C3.wav\" ok", "loaded \"<path>\" ok" },
        { "file " + home + "/My Music/take 2/a.wav missing", "file <path> missing" },
        { "file " + home + "/Takes/violin C3.wav gone", "file <path> gone" },
        { "see ~/Documents/set.brindlex", "see <path>" },
        { "path=/Users/alice/Desktop/x.aif", "path=<path>" },
        { "C:\\Users\\alice\\Music\\x.wav", "<path>" },
        { "user " + user + " crashed", "user <user> crashed" },
        { "libc.so.6+0x29d90", "libc.so.6+0x29d90" },
        { "ratio 50/50 and 3 / 4", "ratio 50/50 and 3 / 4" },
        { "brindlex@2.1.0", "brindlex@2.1.0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (crashreport::scrubPersonalData (c.input), c.expected) << c.input;
}

TEST (CrashReportScrubbing, EventFieldsAreScrubbed)
{
    CrashEvent event;
    event.kind = "message";
    event.message = "failed to read " + homePath() + "/a.wav";
    event.tags.set ("file", homePath() + "/b.wav");
    event.frames.add ("libfoo.so+0x10");
    crashreport::scrubEvent (event);

    EXPECT_EQ (event.message, "failed to read <path>");
    EXPECT_EQ (event.tags["file"], "<path>");
    EXPECT_EQ (event.frames[0], "libfoo.so+0x10");
}

TEST (CrashReportFormat, ReportsSurviveARoundTrip)
{
    CrashEvent event;
    event.eventId = "0123456789abcdef0123456789abcdef";
    event.timestamp = 1700000000;
    event.kind = "crash";
    event.level = "fatal";
    event.signal = SIGBUS;
    event.signalName = "SIGBUS";
    event.message = "two\nlines with a \\ backslash";
    event.release = "brindlex@2.1.0";
    event.environment = "production";
    event.tags.set ("os.family", "linux");
    event.tags.set ("odd=key", "x");
    event.frames.add ("Brindlex+0x1234");

    const auto parsed = crashreport::parseReport (crashreport::formatReport (event));
    ASSERT_TRUE (parsed.has_value());
    EXPECT_EQ (parsed->eventId, event.eventId);
    EXPECT_EQ (parsed->timestamp, event.timestamp);
    EXPECT_EQ (parsed->signal, SIGBUS);
    EXPECT_EQ (parsed->signalName, "SIGBUS");
    EXPECT_EQ (parsed->message, event.message);
    EXPECT_EQ (parsed->tags["os.family"], "linux");
    EXPECT_EQ (parsed->frames, event.frames);

    EXPECT_FALSE (crashreport::parseReport ("not a report\nkind=crash\n").has_value());
    EXPECT_FALSE (crashreport::parseReport ("").has_value());
}

TEST (CrashReportFormat, EnvelopeIsThreeJsonLinesWithTheRightLength)
{
    CrashEvent event;
    event.eventId = "0123456789abcdef0123456789abcdef";
    event.kind = "crash";
    event.level = "fatal";
    event.signal = SIGSEGV;
    event.signalName = "SIGSEGV";
    event.message = juce::String::fromUTF8 ("caf\xc3\xa9 \"quoted\"\x01");
    event.tags.set ("os.family", "linux");
    event.frames.add ("a.so+0x1");
    event.frames.add ("b.so+0x2");

    const auto envelope = crashreport::makeEnvelope (event, "https://key@example.invalid/42");
    juce::StringArray lines;
    lines.addTokens (envelope, "\n", {});
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 3);

    for (const auto& line : lines)
    {
        juce::var parsed;
        EXPECT_TRUE (juce::JSON::parse (line, parsed).wasOk()) << line;
    }

    EXPECT_EQ (juce::JSON::parse (lines[1])["length"], juce::var ((int) lines[2].getNumBytesAsUTF8()));
    const auto payload = juce::JSON::parse (lines[2]);
    EXPECT_EQ (payload["event_id"].toString(), event.eventId);
    EXPECT_EQ (payload["message"]["formatted"].toString(), event.message);
    EXPECT_EQ (payload["tags"]["os.family"].toString(), "linux");
    const auto frames = payload["exception"]["values"][0]["stacktrace"]["frames"];
    ASSERT_EQ (frames.size(), 2);
    EXPECT_EQ (frames[0]["package"].toString(), "b.so"); // outermost first
}

TEST (CrashReportDsn, ParsesAndRefusesUnsafeAddresses)
{
    const struct
    {
        const char* dsn;
        const char* envelopeUrl; // nullptr: refused
    } cases[] = {
        { "https://abc123@o1.ingest.example.com/42", "https://o1.ingest.example.com/api/42/envelope/" },
        { "https://abc:secret@example.com:8443/relay/7", "https://example.com:8443/relay/api/7/envelope/" },
        { "http://abc@127.0.0.1:9000/5", "http://127.0.0.1:9000/api/5/envelope/" },
        { "http://abc@example.com/5", nullptr },   // no clear text across a network
        { "ftp://abc@example.com/5", nullptr },
        { "https://example.com/5", nullptr },      // no key
        { "https://abc@example.com/", nullptr },   // no project
        { "https://a b@example.com/5", nullptr },
        { "https://abc@exa mple.com/5", nullptr },
        { "", nullptr },
    };

    for (const auto& c : cases)
    {
        const auto dsn = crashreport::parseDsn (c.dsn);
        if (c.envelopeUrl == nullptr)
            EXPECT_FALSE (dsn.has_value()) << c.dsn;
        else
            EXPECT_EQ (dsn.has_value() ? dsn->envelopeUrl() : juce::String ("refused"), c.envelopeUrl) << c.dsn;
    }

    EXPECT_EQ (crashreport::parseDsn ("https://abc123@example.com/42")->authHeader ("c/1"),
               "X-Sentry-Auth: Sentry sentry_version=7, sentry_client=c/1, sentry_key=abc123");
}

TEST (CrashReportLifecycle, InitNeedsADatabaseFolderAndCloseRestoresTheSignalHandlers)
{
    ASSERT_FALSE (fatalHandlerInstalled());

    EXPECT_NE (sentry_init (sentry_options_new()), 0);
    EXPECT_FALSE (crashreport::isRunning());

    const auto database = testing_support::makeTempFolder ("db").getChildFile ("sentry-db");
    ASSERT_EQ (sentry_init (optionsFor (database, {})), 0);
    EXPECT_TRUE (crashreport::isRunning());
    EXPECT_TRUE (fatalHandlerInstalled());
    EXPECT_TRUE (crashreport::pendingFolder (database).isDirectory());

    // Without a DSN nothing is kept or sent.
    EXPECT_TRUE (sentry_capture_event (sentry_value_new_message_event (SENTRY_LEVEL_INFO, "t", "m")).isEmpty());
    EXPECT_TRUE (reportsIn (database).isEmpty());

    EXPECT_EQ (sentry_close(), 0);
    EXPECT_FALSE (crashreport::isRunning());
    EXPECT_FALSE (fatalHandlerInstalled());
}

TEST (CrashReportChild, ACrashWithReportingOnLeavesOneScrubbedReport)
{
    const auto database = testing_support::makeTempFolder ("child").getChildFile ("sentry-db");

    EXPECT_EQ (runHelper (database, "crash"), SIGSEGV);

    const auto reports = reportsIn (database);
    ASSERT_EQ (reports.size(), 1);
    EXPECT_TRUE (reports[0].hasFileExtension (".report"));

    const auto text = reports[0].loadFileAsString();
    const auto report = crashreport::parseReport (text);
    ASSERT_TRUE (report.has_value()) << text;
    EXPECT_EQ (report->kind, "crash");
    EXPECT_EQ (report->signal, SIGSEGV);
    EXPECT_EQ (report->signalName, "SIGSEGV");
    EXPECT_EQ (report->release, "brindlex@2.1.0");
    EXPECT_EQ (report->tags["os.family"], "linux");
    EXPECT_EQ (report->tags["build_kind"], "release");
    EXPECT_EQ (report->tags["last_file"], "<path>");

    // The backtrace names the helper's own module by file name only.
    EXPECT_FALSE (report->frames.isEmpty());
    EXPECT_TRUE (text.contains ("crash_report_helper+0x")) << text;
    for (const auto& frame : report->frames)
        EXPECT_FALSE (frame.containsChar ('/')) << frame;
    EXPECT_FALSE (text.contains (homePath()));
    EXPECT_FALSE (text.contains ("violin"));
    EXPECT_FALSE (text.contains (juce::File (BRINDLEX_CRASH_REPORT_HELPER).getParentDirectory().getFullPathName()));
}

TEST (CrashReportChild, AfterCloseACrashLeavesNoReport)
{
    const auto database = testing_support::makeTempFolder ("child-revoked").getChildFile ("sentry-db");
    EXPECT_EQ (runHelper (database, "revoked"), SIGSEGV);
    EXPECT_TRUE (reportsIn (database).isEmpty());
}

TEST (CrashReportSending, PendingCrashReportIsScrubbedSentWithCurlAndRemoved)
{
    OneShotHttpServer server (200);
    ASSERT_TRUE (server.isListening());

    const auto database = testing_support::makeTempFolder ("send").getChildFile ("sentry-db");
    CrashEvent crash;
    crash.kind = "crash";
    crash.level = "fatal";
    crash.signal = SIGSEGV;
    crash.signalName = "SIGSEGV";
    crash.message = "while reading " + homePath() + "/take.wav";
    crash.release = "brindlex@2.1.0";
    const auto pending = crashreport::pendingFolder (database);
    ASSERT_TRUE (pending.createDirectory());
    ASSERT_TRUE (pending.getChildFile ("crash-1.report").replaceWithText (crashreport::formatReport (crash)));

    auto* options = optionsFor (database, "http://pubkey@127.0.0.1:" + juce::String (server.port()) + "/9");
    sentry_options_set_before_send (options, [] (sentry_value_t e, void*, void*)
    {
        crashreport::scrubEvent (*e.event);
        return e;
    }, nullptr);
    ASSERT_EQ (sentry_init (options), 0);
    EXPECT_TRUE (crashreport::waitUntilIdle (20000));
    sentry_close();

    EXPECT_TRUE (server.request.startsWith ("POST /api/9/envelope/ HTTP/1.1")) << server.request;
    EXPECT_TRUE (server.request.contains ("sentry_key=pubkey"));
    EXPECT_TRUE (server.request.contains ("application/x-sentry-envelope"));
    EXPECT_TRUE (server.request.contains ("while reading <path>"));
    EXPECT_FALSE (server.request.contains (homePath()));
    EXPECT_TRUE (reportsIn (database).isEmpty());
}

TEST (CrashReportSending, UndeliveredReportsWaitForTheNextStart)
{
    const auto database = testing_support::makeTempFolder ("retry").getChildFile ("sentry-db");
    CrashEvent crash;
    crash.kind = "crash";
    const auto pending = crashreport::pendingFolder (database);
    ASSERT_TRUE (pending.createDirectory());
    ASSERT_TRUE (pending.getChildFile ("crash-1.report").replaceWithText (crashreport::formatReport (crash)));

    const struct { int status; bool kept; } cases[] = { { -1, true }, { 500, true }, { 429, true }, { 400, false } };
    for (const auto& c : cases)
    {
        int calls = 0;
        crashreport::setTransportForTesting ([&] (const juce::String&, const juce::StringArray&, const juce::String&,
                                                  const std::function<bool()>&) { ++calls; return c.status; });
        ASSERT_EQ (sentry_init (optionsFor (database, "https://k@example.invalid/1")), 0);
        EXPECT_TRUE (crashreport::waitUntilIdle (20000));
        sentry_close();
        crashreport::setTransportForTesting (nullptr);

        EXPECT_EQ (calls, 1) << c.status;
        EXPECT_EQ (reportsIn (database).size(), c.kept ? 1 : 0) << c.status;
    }
}
