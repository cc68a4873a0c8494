#pragma once

// Crash and error reports: the part of sentry-native's C interface that the
// program calls, implemented here because sentry-native is not available on
// this platform.
//
// Nothing happens before sentry_init. After it, a fatal signal writes a small
// report (signal, release, tags, a backtrace of module names and offsets) into
// "<database>/pending"; reports waiting there, and captured events, are passed
// through the before-send hook and sent to the DSN over HTTPS on a background
// thread. Without a DSN nothing is ever sent.

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

// One report: a captured message or a crash found in the database folder.
struct CrashEvent
{
    juce::String eventId;     // 32 hex digits
    juce::int64 timestamp = 0; // seconds since 1970 (UTC)
    juce::String kind;        // "crash" or "message"
    juce::String level;       // "debug", "info", "warning", "error", "fatal"
    juce::String logger;
    juce::String message;
    juce::String release;
    juce::String environment;
    juce::StringPairArray tags;
    int signal = 0;
    juce::String signalName;
    juce::StringArray frames; // "module+0xoffset", innermost first
};

typedef enum sentry_level_e
{
    SENTRY_LEVEL_DEBUG = -1,
    SENTRY_LEVEL_INFO = 0,
    SENTRY_LEVEL_WARNING = 1,
    SENTRY_LEVEL_ERROR = 2,
    SENTRY_LEVEL_FATAL = 3,
} sentry_level_t;

// An event handle; null when it holds no event (a before-send hook returns a
// null value to drop the event).
struct sentry_value_t
{
    std::shared_ptr<CrashEvent> event;
};

struct sentry_options_s;
typedef struct sentry_options_s sentry_options_t;

typedef sentry_value_t (*sentry_event_function_t) (sentry_value_t event, void* hint, void* closure);

sentry_options_t* sentry_options_new();
void sentry_options_set_dsn (sentry_options_t*, const char* dsn);
void sentry_options_set_release (sentry_options_t*, const char* release);
void sentry_options_set_environment (sentry_options_t*, const char* environment);
void sentry_options_set_debug (sentry_options_t*, int debug);
void sentry_options_set_database_path (sentry_options_t*, const char* path);
// Kept for the interface; reports are written in-process, no handler program runs.
void sentry_options_set_handler_path (sentry_options_t*, const char* path);
void sentry_options_set_before_send (sentry_options_t*, sentry_event_function_t hook, void* closure);

// 0 when started. Takes over the options in every case. A second call while
// running closes the running instance first.
int sentry_init (sentry_options_t*);

// Removes the signal handlers and stops sending; 0 on success.
int sentry_close();

// Tags go into every later report; the value of an existing key is replaced.
void sentry_set_tag (const char* key, const char* value);

sentry_value_t sentry_value_new_null();
int sentry_value_is_null (sentry_value_t);
sentry_value_t sentry_value_new_message_event (sentry_level_t level, const char* logger, const char* text);

// Passes the event through the before-send hook and queues it for sending;
// returns its id, or an empty string when it was dropped or nothing runs.
juce::String sentry_capture_event (sentry_value_t event);

namespace crashreport
{
// Replaces absolute paths, home-relative paths and the user's login and real
// names in text. Module names without a folder are kept.
juce::String scrubPersonalData (const juce::String& text);
void scrubEvent (CrashEvent&);

// The text form of reports in the database folder.
juce::String formatReport (const CrashEvent&);
std::optional<CrashEvent> parseReport (const juce::String& text);

// The parts of a DSN "scheme://publicKey@host[:port]/[path/]projectId".
struct Dsn
{
    juce::String scheme, publicKey, host, pathPrefix, projectId;
    int port = 0;

    juce::String envelopeUrl() const;
    juce::String authHeader (const juce::String& client) const;
};

// Empty when the text is no usable DSN. Plain http is accepted for loopback
// hosts only, so a report never crosses a network unencrypted.
std::optional<Dsn> parseDsn (const juce::String& text);

// The envelope that carries one event to the envelope endpoint.
juce::String makeEnvelope (const CrashEvent&, const juce::String& dsnText);

// Sends one envelope; returns the HTTP status, or -1 when there was no answer.
// shouldAbort is polled while the transfer runs.
using Transport = std::function<int (const juce::String& url, const juce::StringArray& headers,
                                     const juce::String& body, const std::function<bool()>& shouldAbort)>;

int sendWithCurl (const juce::String& url, const juce::StringArray& headers, const juce::String& body,
                  const std::function<bool()>& shouldAbort);

// Replaces the network transport (tests); nullptr restores libcurl.
void setTransportForTesting (Transport);

// True between a successful sentry_init and sentry_close.
bool isRunning();

// Waits until every report that was waiting has been tried once (tests).
bool waitUntilIdle (int timeoutMs);

// The folder where crash reports wait to be sent.
juce::File pendingFolder (const juce::File& databaseFolder);
} // namespace crashreport
