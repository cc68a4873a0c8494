/*
 * Collects crash and message reports as files in a pending folder and posts them from a background
 * thread. sentry_init() installs the signal handler with prepared header lines and starts the
 * sender if the DSN can be parsed. Crashes found on disk pass the before-send hook in the sender,
 * whereas captured events pass it before they are written, and the file suffix tells the two
 * apart. stateMutex guards the options, DSN and tags; the sender has a mutex of its own. Neither
 * is recursive, so hooks and joins are kept outside stateMutex.
 */
#include "platform/CrashReport.h"

#include "platform/CrashSignalHandler.h"
#include "platform/SafeFileReplace.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <sys/stat.h>
#include <thread>

// The setters only fill this in; the values take effect when sentry_init() takes the object over.
struct sentry_options_s
{
    juce::String dsn, release, environment, databasePath, handlerPath;
    bool debug = false;
    sentry_event_function_t beforeSend = nullptr;
    void* beforeSendClosure = nullptr;
};

namespace
{
constexpr const char* clientName = "brindlex-crash/1.0";

// Reports that still need the before-send hook (crashes found on disk) and
// events that already passed it (captured in-process).
constexpr const char* crashSuffix = ".report";
constexpr const char* eventSuffix = ".event";

// Guards activeOptions, tags and activeDsn. A non-null activeOptions is what counts as running.
std::mutex stateMutex;
std::unique_ptr<sentry_options_s> activeOptions;
juce::StringPairArray tags;
std::optional<crashreport::Dsn> activeDsn;

std::mutex transportMutex;
crashreport::Transport testTransport;

// Reads activeOptions without locking, so the caller must hold stateMutex.
void debugLog (const juce::String& text)
{
    if (activeOptions != nullptr && activeOptions->debug)
        std::cerr << "[crash-report] " << text << std::endl;
}

// The lines every crash report starts with. Scrubbed here already, because a
// crash report is written to disk before any hook can see it.
std::string makeHeaderLines()
{
    // Needs stateMutex held and activeOptions set. Each entry must stay on one line, so line
    // breaks are escaped. Backslashes are doubled first; done last, that step would also double
    // the backslash of a freshly made \n.
    juce::String lines;
    auto escape = [] (const juce::String& text)
    {
        return crashreport::scrubPersonalData (text).replace ("\\", "\\\\").replace ("\n", "\\n").replace ("\r", "\\r");
    };
    lines << "release=" << escape (activeOptions->release) << "\n";
    lines << "environment=" << escape (activeOptions->environment) << "\n";
    for (int i = 0; i < tags.size(); ++i)
        lines << "tag." << escape (tags.getAllKeys()[i]) << "=" << escape (tags.getAllValues()[i]) << "\n";
    return lines.toStdString();
}

int sendThroughTransport (const juce::String& url, const juce::StringArray& headers, const juce::String& body,
                          const std::function<bool()>& shouldAbort)
{
    crashreport::Transport transport;
    {
        // Copied under the lock and called after it is released, so a slow transfer does not block
        // setTransportForTesting().
        std::lock_guard<std::mutex> lock (transportMutex);
        transport = testTransport;
    }
    return transport ? transport (url, headers, body, shouldAbort)
                     : crashreport::sendWithCurl (url, headers, body, shouldAbort);
}

// Sends waiting reports on a thread of its own, so start-up never waits for the
// network. Each round tries every report once; a report that could not be
// delivered stays for the next start.
class Sender
{
public:
    ~Sender() { stop(); }

    void start (const juce::File& folder, const crashreport::Dsn& dsn, const juce::String& dsnText,
                sentry_event_function_t hook, void* closure)
    {
        // Joins an earlier worker before the fields below change, since the worker reads them
        // without a lock.
        stop();
        pending = folder;
        target = dsn;
        targetText = dsnText;
        beforeSend = hook;
        beforeSendClosure = closure;
        stopRequested = false;
        abortTransfer = false;
        // Makes the first round scan the folder at once, which picks up reports left from earlier
        // runs. idle is cleared before the thread exists, so waitUntilIdle() cannot return before
        // that round.
        wakeRequested = true;
        idle = false;
        worker = std::thread ([this] { run(); });
    }

    void wake()
    {
        std::lock_guard<std::mutex> lock (mutex);
        wakeRequested = true;
        idle = false;
        condition.notify_all();
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            stopRequested = true;
            // Atomic because the running transfer polls it without the mutex; this lets stop() cut
            // a transfer short instead of waiting for its timeout.
            abortTransfer = true;
            condition.notify_all();
        }
        // Joined with the mutex released, because run() needs it to see stopRequested.
        if (worker.joinable())
            worker.join();

        std::lock_guard<std::mutex> lock (mutex);
        idle = true;
        condition.notify_all();
    }

    bool waitUntilIdle (int timeoutMs)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return condition.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return idle; });
    }

private:
    void run()
    {
        for (;;)
        {
            {
                std::unique_lock<std::mutex> lock (mutex);
                // A wake() that came during sendAll() has left wakeRequested set, so the thread
                // does not report itself idle and goes straight into another round.
                idle = ! wakeRequested;
                condition.notify_all();
                condition.wait (lock, [this] { return stopRequested || wakeRequested; });
                if (stopRequested)
                    return;
                wakeRequested = false;
            }
            // Runs without the mutex, so wake() and stop() do not wait for the network.
            sendAll();
        }
    }

    void sendAll()
    {
        // Listed afresh each round, crashes ahead of events. A report that was kept is therefore
        // tried again at the next wake as well as at the next start.
        auto files = pending.findChildFiles (juce::File::findFiles, false, juce::String ("*") + crashSuffix);
        files.addArray (pending.findChildFiles (juce::File::findFiles, false, juce::String ("*") + eventSuffix));

        for (const auto& file : files)
        {
            if (abortTransfer)
                return;

            auto parsed = crashreport::parseReport (file.loadFileAsString());
            if (! parsed)
            {
                // Text that does not parse now would not parse later either, so keeping the file
                // would only repeat the failure.
                file.deleteFile();
                continue;
            }

            sentry_value_t event { std::make_shared<CrashEvent> (*parsed) };
            // Only crash files go through the hook here; event files had it in
            // sentry_capture_event() and must not pass it twice. A null result drops the report.
            if (file.hasFileExtension (crashSuffix) && beforeSend != nullptr)
                event = beforeSend (event, nullptr, beforeSendClosure);
            if (sentry_value_is_null (event))
            {
                file.deleteFile();
                continue;
            }

            const auto body = crashreport::makeEnvelope (*event.event, targetText);
            const juce::StringArray headers { "Content-Type: application/x-sentry-envelope",
                                              target.authHeader (clientName) };
            const int status = sendThroughTransport (target.envelopeUrl(), headers, body,
                                                     [this] { return abortTransfer.load(); });

            // Delivered, or refused for good: either way it is done. Anything
            // else (no answer, rate limit, server trouble) waits for a later start.
            const bool done = (status >= 200 && status < 300) || (status >= 400 && status < 500 && status != 429);
            // A 200 or a 404 removes the file. A 429, a 503, a 301 (redirects are not followed by
            // the curl transport) or -1 for no answer keeps it and ends the round, leaving the
            // remaining files untried.
            if (done)
                file.deleteFile();
            else
                return;
        }
    }

    std::thread worker;
    std::mutex mutex;
    std::condition_variable condition;
    bool stopRequested = false;
    bool wakeRequested = false;
    bool idle = true;
    std::atomic<bool> abortTransfer { false };

    juce::File pending;
    crashreport::Dsn target;
    juce::String targetText;
    sentry_event_function_t beforeSend = nullptr;
    void* beforeSendClosure = nullptr;
};

Sender& sender()
{
    // Built on first use. Its destructor stops the worker at exit, as destroying a joinable
    // std::thread would end the program.
    static Sender instance;
    return instance;
}

juce::String levelName (sentry_level_t level)
{
    switch (level)
    {
        case SENTRY_LEVEL_DEBUG: return "debug";
        case SENTRY_LEVEL_INFO: return "info";
        case SENTRY_LEVEL_WARNING: return "warning";
        case SENTRY_LEVEL_ERROR: return "error";
        case SENTRY_LEVEL_FATAL: return "fatal";
    }
    return "error";
}
} // namespace

sentry_options_t* sentry_options_new()
{
    return new sentry_options_s();
}

void sentry_options_set_dsn (sentry_options_t* o, const char* dsn) { o->dsn = juce::String::fromUTF8 (dsn); }
void sentry_options_set_release (sentry_options_t* o, const char* r) { o->release = juce::String::fromUTF8 (r); }
void sentry_options_set_environment (sentry_options_t* o, const char* e) { o->environment = juce::String::fromUTF8 (e); }
void sentry_options_set_debug (sentry_options_t* o, int debug) { o->debug = debug != 0; }
void sentry_options_set_database_path (sentry_options_t* o, const char* p) { o->databasePath = juce::String::fromUTF8 (p); }
void sentry_options_set_handler_path (sentry_options_t* o, const char* p) { o->handlerPath = juce::String::fromUTF8 (p); }

// The hook runs on the capturing thread for events and on the sender's thread for crashes found on
// disk, so it and its closure must cope with both. The closure has to stay valid until
// sentry_close() returns.
void sentry_options_set_before_send (sentry_options_t* o, sentry_event_function_t hook, void* closure)
{
    o->beforeSend = hook;
    o->beforeSendClosure = closure;
}

int sentry_init (sentry_options_t* options)
{
    // Takes ownership at once, so the options are freed on every failing path too and the caller
    // must not touch them again.
    std::unique_ptr<sentry_options_s> owned (options);
    if (owned == nullptr)
        return 1;

    // Done before locking, since both calls take stateMutex themselves. The old session is closed
    // before the new options are checked, so a refused path leaves nothing running.
    if (crashreport::isRunning())
        sentry_close();

    std::lock_guard<std::mutex> lock (stateMutex);

    if (owned->databasePath.isEmpty() || ! juce::File::isAbsolutePath (owned->databasePath))
        return 1;

    const juce::File database (owned->databasePath);
    const auto pending = crashreport::pendingFolder (database);
    if (! pending.createDirectory())
        return 1;
    // Reports describe this user's program: keep them private.
    ::chmod (database.getFullPathName().toRawUTF8(), 0700);
    ::chmod (pending.getFullPathName().toRawUTF8(), 0700);

    // Must come before install(), because makeHeaderLines() reads activeOptions.
    activeOptions = std::move (owned);
    // A DSN that cannot be parsed is no failure: the signal handler is still installed and crash
    // reports gather in the folder, but no sender starts.
    activeDsn = crashreport::parseDsn (activeOptions->dsn);
    if (activeOptions->dsn.isNotEmpty() && ! activeDsn)
        debugLog ("the DSN is not usable; reports stay on this computer");

    if (! crashreport::signals::install (pending.getFullPathName().toStdString(), makeHeaderLines()))
    {
        activeOptions.reset();
        activeDsn.reset();
        return 1;
    }

    if (activeDsn)
        sender().start (pending, *activeDsn, activeOptions->dsn, activeOptions->beforeSend,
                        activeOptions->beforeSendClosure);
    return 0;
}

int sentry_close()
{
    // Stopped before stateMutex is taken: the worker may be inside a hook that calls
    // sentry_set_tag(), and joining it with the mutex held would then deadlock.
    sender().stop();

    std::lock_guard<std::mutex> lock (stateMutex);
    crashreport::signals::uninstall();
    activeOptions.reset();
    activeDsn.reset();
    tags.clear();
    return 0;
}

void sentry_set_tag (const char* key, const char* value)
{
    const auto k = juce::String::fromUTF8 (key);
    // The key is written as tag.key=value on one line, so an equals sign or line break in it would
    // split the entry in the wrong place. Line breaks in values are escaped later.
    if (k.isEmpty() || k.containsAnyOf ("=\r\n"))
        return;

    std::lock_guard<std::mutex> lock (stateMutex);
    tags.set (k, juce::String::fromUTF8 (value));
    // The signal handler works from text prepared in advance, so a new tag must be handed to it
    // now. Tags set before sentry_init() are kept and enter the first header.
    if (activeOptions != nullptr)
        crashreport::signals::updateHeader (makeHeaderLines());
}

sentry_value_t sentry_value_new_null()
{
    return {};
}

int sentry_value_is_null (sentry_value_t value)
{
    return value.event == nullptr ? 1 : 0;
}

sentry_value_t sentry_value_new_message_event (sentry_level_t level, const char* logger, const char* text)
{
    auto event = std::make_shared<CrashEvent>();
    event->kind = "message";
    event->level = levelName (level);
    event->logger = juce::String::fromUTF8 (logger != nullptr ? logger : "");
    event->message = juce::String::fromUTF8 (text != nullptr ? text : "");
    return { event };
}

// Returns the event id, or an empty string when nothing was queued: a null event, no running
// session, no usable DSN, a hook that dropped it, or a failed write.
juce::String sentry_capture_event (sentry_value_t value)
{
    if (value.event == nullptr)
        return {};

    sentry_event_function_t hook = nullptr;
    void* closure = nullptr;
    juce::File pending;
    {
        std::lock_guard<std::mutex> lock (stateMutex);
        if (activeOptions == nullptr)
            return {};

        // The event is shared with the caller's value, so the fields filled in here show there as
        // well. Values the event already carries win over the session's release, environment and
        // tags.
        auto& e = *value.event;
        if (e.eventId.isEmpty())
            e.eventId = juce::Uuid().toString();
        if (e.timestamp == 0)
            e.timestamp = juce::Time::currentTimeMillis() / 1000;
        if (e.release.isEmpty())
            e.release = activeOptions->release;
        if (e.environment.isEmpty())
            e.environment = activeOptions->environment;
        for (int i = 0; i < tags.size(); ++i)
            if (! e.tags.containsKey (tags.getAllKeys()[i]))
                e.tags.set (tags.getAllKeys()[i], tags.getAllValues()[i]);

        hook = activeOptions->beforeSend;
        closure = activeOptions->beforeSendClosure;
        pending = crashreport::pendingFolder (juce::File (activeOptions->databasePath));
        if (! activeDsn)
            return {};
    }

    // Called with stateMutex released, so a hook may set tags without deadlocking. The hook and
    // its closure were copied above for this.
    if (hook != nullptr)
        value = hook (value, nullptr, closure);
    if (sentry_value_is_null (value))
        return {};

    // The sender may be scanning the folder right now: the report only takes
    // its sendable name once it is complete, or it could be sent twice.
    // (The part file's name is not one the sender takes; JUCE's own replace
    // would rename a cut report into place on a full disk.)
    const auto file = pending.getChildFile (value.event->eventId + eventSuffix);
    // CR LF line ends, as JUCE's replace wrote them.
    const auto text = crashreport::formatReport (*value.event).replace ("\r\n", "\n").replace ("\n", "\r\n");
    if (! pending.createDirectory() || replaceFileWithData (file, text.toRawUTF8(), text.getNumBytesAsUTF8()).failed())
        return {};
    // Only after the file is complete, so the round this triggers can find it.
    sender().wake();
    return value.event->eventId;
}

namespace crashreport
{
namespace
{
size_t discardBody (char*, size_t size, size_t count, void*)
{
    // curl takes any other count as a write error and fails the transfer. Without this callback it
    // would print the response to standard output.
    return size * count;
}

int onProgress (void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto& shouldAbort = *static_cast<const std::function<bool()>*> (userData);
    // A nonzero result makes curl abort. curl_easy_perform() then fails and the status stays -1,
    // which the sender treats as undelivered.
    return shouldAbort && shouldAbort() ? 1 : 0;
}
} // namespace

// Returns the HTTP status, or -1 when no complete answer came. The call blocks, for up to 30
// seconds by the timeout set below.
int sendWithCurl (const juce::String& url, const juce::StringArray& headers, const juce::String& body,
                  const std::function<bool()>& shouldAbort)
{
    static std::once_flag globalInit;
    std::call_once (globalInit, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });

    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return -1;

    struct curl_slist* headerList = nullptr;
    for (const auto& header : headers)
        headerList = curl_slist_append (headerList, header.toRawUTF8());

    // curl does not copy the POSTFIELDS data, so bodyText must live until the transfer is over.
    // Its size is passed explicitly and does not depend on a terminator.
    const std::string urlText = url.toStdString();
    const std::string bodyText = body.toStdString();
    curl_easy_setopt (curl, CURLOPT_URL, urlText.c_str());
    curl_easy_setopt (curl, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt (curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt (curl, CURLOPT_POST, 1L);
    curl_easy_setopt (curl, CURLOPT_POSTFIELDS, bodyText.data());
    curl_easy_setopt (curl, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) bodyText.size());
    curl_easy_setopt (curl, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt (curl, CURLOPT_USERAGENT, clientName);
    // Keeps curl from using signals for its timeouts, which is needed when transfers run outside
    // the main thread.
    curl_easy_setopt (curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt (curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, discardBody);
    // Progress reporting is off by default, and without this line onProgress would not be called
    // and stop() could not interrupt a transfer.
    curl_easy_setopt (curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt (curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt (curl, CURLOPT_XFERINFODATA, &shouldAbort);

    long status = -1;
    if (curl_easy_perform (curl) == CURLE_OK)
        curl_easy_getinfo (curl, CURLINFO_RESPONSE_CODE, &status);

    curl_slist_free_all (headerList);
    curl_easy_cleanup (curl);
    return (int) status;
}

// An empty transport brings back the curl one. The change applies from the next send, as a running
// one works on its own copy.
void setTransportForTesting (Transport transport)
{
    std::lock_guard<std::mutex> lock (transportMutex);
    testTransport = std::move (transport);
}

bool isRunning()
{
    std::lock_guard<std::mutex> lock (stateMutex);
    return activeOptions != nullptr;
}

// Returns false on timeout. Idle means the sender has no round running or requested, not that
// every report was delivered.
bool waitUntilIdle (int timeoutMs)
{
    return sender().waitUntilIdle (timeoutMs);
}
} // namespace crashreport
