/*
 * Cleans report data of personal details and converts it between its forms: the key=value text
 * kept on disk, the JSON event, and the envelope and address needed to send it. A stored report
 * goes through parseReport into a CrashEvent, and makeEnvelope then wraps the JSON built by
 * makeEventJson. scrubEvent works in place and neither formatReport nor makeEnvelope calls it, so
 * it has to run before them. parseDsn splits and checks the destination text, and the Dsn methods
 * build the URL and the authentication header from the checked parts. Nothing here touches the
 * network or the file system, apart from looking up the account's names.
 */
#include "platform/CrashReport.h"
#include "platform/JsonWriter.h"

#include <pwd.h>
#include <unistd.h>

namespace crashreport
{
namespace
{
// First line of each report. The signal handler writes the same text as a literal of its own, so
// both must change together or parseReport rejects crash reports.
constexpr const char* reportMagic = "brindlex-crash-report 1";

bool isSeparator (juce::juce_wchar c)
{
    return c == '/' || c == '\\';
}

// Characters that end an unquoted path. They are mostly punctuation that surrounds a path in a
// message, so in "(/tmp/a.wav)" the closing bracket survives the replacement.
bool endsPathToken (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isWhitespace (c) || c == '"' || c == '\'' || c == '<' || c == '>' || c == '|'
           || c == ',' || c == ';' || c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}'
           || c == '`';
}

// A path may only start at the beginning of the text or after one of these characters. That keeps
// "and/or" intact, since its slash follows a letter, while "file=/tmp/x" is still recognised.
bool isBoundaryBefore (const juce::String& s, int i)
{
    if (i == 0)
        return true;
    const auto prev = s[i - 1];
    return juce::CharacterFunctions::isWhitespace (prev) || prev == '"' || prev == '\'' || prev == '(' || prev == '['
           || prev == '=' || prev == ':' || prev == ',' || prev == ';' || prev == '<' || prev == '`' || prev == '{';
}

// Length of the path-like token starting at i, or 0.
int pathStartLength (const juce::String& s, int i)
{
    const int n = s.length();
    if (! isBoundaryBefore (s, i))
        return 0;

    const auto c = s[i];
    // Reads past the end give 0, so the tests below can look one or two characters ahead near the
    // end of the text.
    auto at = [&] (int k) { return k < n ? s[k] : (juce::juce_wchar) 0; };

    // A slash standing alone, as in "left / right", is not a path because a space follows it. In a
    // web address the first slash follows a colon and does count, so everything after "https:" is
    // replaced.
    if (c == '/' && at (i + 1) != 0 && ! endsPathToken (at (i + 1)))
        return 1;
    if (c == '~' && isSeparator (at (i + 1)))
        return 2;
    if (c == '\\' && at (i + 1) == '\\')
        return 2;
    // Drive letter form such as "C:\" or "C:/". The boundary test above keeps the last letter of a
    // longer word before a colon from being taken for a drive.
    if (juce::CharacterFunctions::isLetter (c) && at (i + 1) == ':' && isSeparator (at (i + 2)))
        return 3;
    return 0;
}

// True when the word starting at i reads as the continuation of a path that
// contained a space: it holds a separator ("My Music/take.wav") or ends in a
// file extension ("violin C3.wav"). Scrubbing a word too many is the safe side.
bool continuesPath (const juce::String& s, int i)
{
    int end = i;
    while (end < s.length() && ! endsPathToken (s[end]))
    {
        if (isSeparator (s[end]))
            return true;
        ++end;
    }

    const auto word = s.substring (i, end);
    const int dot = word.lastIndexOfChar ('.');
    const auto extension = word.substring (dot + 1);
    // Without a dot, dot is -1 and the whole word lands in extension, so the dot > 0 test rejects
    // it. It also rejects ".wav" alone, while "failed." fails on its empty extension. "3.5" does
    // pass and is swallowed with the path.
    return dot > 0 && extension.length() >= 1 && extension.length() <= 5
           && extension.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

juce::String replacePaths (const juce::String& s)
{
    juce::String out;
    const int n = s.length();
    int i = 0;

    while (i < n)
    {
        const int start = pathStartLength (s, i);
        if (start == 0)
        {
            out << juce::String::charToString (s[i]);
            ++i;
            continue;
        }

        // The character before the path was already copied to the output, so it is only looked at
        // here to learn whether the path is quoted. The closing quote is not consumed either and
        // is copied on the next round.
        const auto opening = i > 0 ? s[i - 1] : (juce::juce_wchar) 0;
        int end = i + start;

        if (opening == '"' || opening == '\'')
        {
            // A quoted path runs to its closing quote, spaces included.
            while (end < n && s[end] != opening && s[end] != '\n')
                ++end;
        }
        else
        {
            for (;;)
            {
                while (end < n && ! endsPathToken (s[end]))
                    ++end;
                // Only a plain space can join two words into one path; a tab, a line break or
                // punctuation ends it.
                if (end + 1 < n && s[end] == ' ' && continuesPath (s, end + 1))
                {
                    ++end;
                    continue;
                }
                break;
            }
        }

        out << "<path>";
        // pathStartLength returned at least 1, so end lies beyond i and the loop always moves
        // forward.
        i = end;
    }
    return out;
}

// Collects the names from the environment and from the account database, since either source may
// lack some of them or differ.
juce::StringArray userNames()
{
    juce::StringArray names;
    auto add = [&names] (const juce::String& name)
    {
        const auto trimmed = name.trim();
        // A single letter would match initials and one-letter words all over the text, so it is
        // not treated as a name.
        if (trimmed.length() >= 2)
            names.addIfNotAlreadyThere (trimmed);
    };

    add (juce::SystemStats::getEnvironmentVariable ("USER", {}));
    add (juce::SystemStats::getEnvironmentVariable ("LOGNAME", {}));
    add (juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getFileName());

    struct passwd entry {};
    struct passwd* result = nullptr;
    // getpwuid_r stores the strings that entry points to in this buffer, so they are copied into
    // juce strings while it is in scope.
    char buffer[4096];
    if (getpwuid_r (getuid(), &entry, buffer, sizeof (buffer), &result) == 0 && result != nullptr)
    {
        add (juce::String::fromUTF8 (entry.pw_name));
        if (entry.pw_gecos != nullptr)
        {
            // The field may carry comma-separated extras after the real name: "Ann Lee,Room 4"
            // gives "Ann Lee", and then "Ann" and "Lee" are added on their own as well.
            const auto realName = juce::String::fromUTF8 (entry.pw_gecos).upToFirstOccurrenceOf (",", false, false);
            add (realName);
            for (const auto& part : juce::StringArray::fromTokens (realName, " ", {}))
                add (part);
        }
    }

    // Longest first, so a full name goes before its parts.
    std::sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
               { return a.length() > b.length(); });
    return names;
}

bool isWordChar (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_';
}

// Replaces whole words only, ignoring case. With the name "ann", "Ann's channel" becomes "<user>'s
// channel", because the match inside "channel" has letters around it. The word must not be empty,
// which the length check in userNames ensures.
juce::String replaceWord (const juce::String& s, const juce::String& word, const juce::String& replacement)
{
    juce::String out;
    int from = 0;
    for (;;)
    {
        const int at = s.indexOfIgnoreCase (from, word);
        if (at < 0)
            break;
        const int end = at + word.length();
        const bool whole = (at == 0 || ! isWordChar (s[at - 1])) && (end >= s.length() || ! isWordChar (s[end]));
        // A match inside a longer word is copied from the source text rather than from word, which
        // keeps its original upper and lower case.
        out << s.substring (from, at) << (whole ? replacement : s.substring (at, end));
        from = end;
    }
    return out + s.substring (from);
}

// Keeps a value on one line, as the report format needs. Backslashes must be doubled first; done
// last, that step would also double the ones just added for line breaks.
juce::String escapeValue (const juce::String& value)
{
    return value.replace ("\\", "\\\\").replace ("\n", "\\n").replace ("\r", "\\r");
}

// Decodes in a single pass from left to right, so an escaped backslash followed by the letter n
// comes back as those two characters and not as a line break. A lone backslash at the end is kept.
juce::String unescapeValue (const juce::String& value)
{
    juce::String out;
    for (int i = 0; i < value.length(); ++i)
    {
        const auto c = value[i];
        if (c == '\\' && i + 1 < value.length())
        {
            const auto next = value[++i];
            out << (next == 'n' ? juce::String ("\n") : next == 'r' ? juce::String ("\r")
                                                                     : juce::String::charToString (next));
        }
        else
        {
            out << juce::String::charToString (c);
        }
    }
    return out;
}

juce::String makeEventJson (const CrashEvent& event)
{
    juce::StringArray fields;
    fields.add ("\"event_id\":" + writeJsonString (event.eventId));
    fields.add ("\"timestamp\":" + juce::String (event.timestamp));
    fields.add ("\"platform\":\"native\"");
    // A report whose level line is absent still gets a valid level.
    fields.add ("\"level\":" + writeJsonString (event.level.isEmpty() ? juce::String ("error") : event.level));
    if (event.logger.isNotEmpty())
        fields.add ("\"logger\":" + writeJsonString (event.logger));
    fields.add ("\"release\":" + writeJsonString (event.release));
    fields.add ("\"environment\":" + writeJsonString (event.environment));

    juce::StringArray tags;
    for (int i = 0; i < event.tags.size(); ++i)
        tags.add (writeJsonString (event.tags.getAllKeys()[i]) + ":" + writeJsonString (event.tags.getAllValues()[i]));
    fields.add ("\"tags\":{" + tags.joinIntoString (",") + "}");

    if (event.message.isNotEmpty())
        fields.add ("\"message\":{\"formatted\":" + writeJsonString (event.message) + "}");

    if (event.kind == "crash")
    {
        juce::StringArray frames;
        // The event holds the innermost frame first, but Sentry expects the oldest call first, so
        // the list is walked backwards.
        for (int i = event.frames.size(); --i >= 0;)
        {
            const auto& frame = event.frames[i];
            // Splitting at the last plus sign keeps module names that contain one:
            // "libstdc++.so.6+0x10" gives the package "libstdc++.so.6" and the address "0x10".
            frames.add ("{\"package\":" + writeJsonString (frame.upToLastOccurrenceOf ("+", false, false))
                        + ",\"instruction_addr\":" + writeJsonString (frame.fromLastOccurrenceOf ("+", false, false))
                        + "}");
        }

        fields.add ("\"exception\":{\"values\":[{\"type\":" + writeJsonString (event.signalName)
                    + ",\"value\":" + writeJsonString ("Fatal signal " + juce::String (event.signal))
                    + ",\"mechanism\":{\"type\":\"signalhandler\",\"handled\":false,\"meta\":{\"signal\":{\"number\":"
                    + juce::String (event.signal) + ",\"name\":" + writeJsonString (event.signalName) + "}}}"
                    + ",\"stacktrace\":{\"frames\":[" + frames.joinIntoString (",") + "]}}]}");
    }

    return "{" + fields.joinIntoString (",") + "}";
}
} // namespace

juce::String scrubPersonalData (const juce::String& text)
{
    // Paths must go before names. Were the name replaced first, "/home/ann/x.wav" would become
    // "/home/<user>/x.wav", the path would end at the "<", and "/x.wav" would be left in the text.
    auto result = replacePaths (text);
    for (const auto& name : userNames())
        result = replaceWord (result, name, "<user>");
    return result;
}

// Covers message, logger, tag values and frames. Tag keys, release and environment pass through
// unchanged.
void scrubEvent (CrashEvent& event)
{
    event.message = scrubPersonalData (event.message);
    event.logger = scrubPersonalData (event.logger);

    juce::StringPairArray tags;
    for (int i = 0; i < event.tags.size(); ++i)
        tags.set (event.tags.getAllKeys()[i], scrubPersonalData (event.tags.getAllValues()[i]));
    event.tags = tags;

    for (auto& frame : event.frames)
        frame = scrubPersonalData (frame);
}

juce::String formatReport (const CrashEvent& e)
{
    juce::StringArray lines;
    lines.add (reportMagic);
    lines.add ("id=" + escapeValue (e.eventId));
    lines.add ("time=" + juce::String (e.timestamp));
    lines.add ("kind=" + escapeValue (e.kind));
    lines.add ("level=" + escapeValue (e.level));
    // Zero means no signal, so both lines are left out for message events, and parseReport then
    // leaves the fields at their defaults.
    if (e.signal != 0)
    {
        lines.add ("signal=" + juce::String (e.signal));
        lines.add ("signal_name=" + escapeValue (e.signalName));
    }
    lines.add ("logger=" + escapeValue (e.logger));
    lines.add ("message=" + escapeValue (e.message));
    lines.add ("release=" + escapeValue (e.release));
    lines.add ("environment=" + escapeValue (e.environment));
    for (int i = 0; i < e.tags.size(); ++i)
        lines.add ("tag." + escapeValue (e.tags.getAllKeys()[i]) + "=" + escapeValue (e.tags.getAllValues()[i]));
    for (const auto& frame : e.frames)
        lines.add ("frame=" + escapeValue (frame));
    return lines.joinIntoString ("\n") + "\n";
}

// Lines without "=" and unknown keys are skipped, so a newer report with extra fields still loads.
// A repeated plain key keeps its last value, while frames add up in file order.
std::optional<CrashEvent> parseReport (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);
    if (lines.isEmpty() || lines[0].trim() != reportMagic)
        return std::nullopt;

    CrashEvent e;
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        if (! line.containsChar ('='))
            continue;
        const auto key = line.upToFirstOccurrenceOf ("=", false, false);
        // Only the first "=" separates, so a value may contain more of them.
        const auto value = unescapeValue (line.fromFirstOccurrenceOf ("=", false, false));

        if (key == "id") e.eventId = value;
        else if (key == "time") e.timestamp = value.getLargeIntValue();
        else if (key == "kind") e.kind = value;
        else if (key == "level") e.level = value;
        else if (key == "signal") e.signal = value.getIntValue();
        else if (key == "signal_name") e.signalName = value;
        else if (key == "logger") e.logger = value;
        else if (key == "message") e.message = value;
        else if (key == "release") e.release = value;
        else if (key == "environment") e.environment = value;
        else if (key.startsWith ("tag.")) e.tags.set (unescapeValue (key.substring (4)), value);
        else if (key == "frame") e.frames.add (value);
    }

    if (e.kind.isEmpty())
        return std::nullopt;
    // The signal handler writes no id line of its own, so a crash normally gets its id here. It is
    // a new one at each parse, so it stays stable only if the parsed event is kept or written
    // back.
    if (e.eventId.length() != 32 || ! e.eventId.containsOnly ("0123456789abcdef"))
        e.eventId = juce::Uuid().toString();
    return e;
}

std::optional<Dsn> parseDsn (const juce::String& textIn)
{
    const auto text = textIn.trim();
    const auto scheme = text.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    // upToFirstOccurrenceOf returns the whole text when the separator is absent, so without the
    // contains test the bare word "https" would pass as a scheme.
    if (! text.contains ("://") || (scheme != "https" && scheme != "http"))
        return std::nullopt;

    const auto rest = text.fromFirstOccurrenceOf ("://", false, false);
    const auto authority = rest.upToFirstOccurrenceOf ("/", false, false);
    const auto path = rest.fromFirstOccurrenceOf ("/", false, false);
    if (! authority.containsChar ('@'))
        return std::nullopt;

    Dsn dsn;
    dsn.scheme = scheme;
    // Text between a colon and the "@" belongs to an older DSN form and is dropped: the part
    // "key:old@" gives the public key "key".
    dsn.publicKey = authority.upToLastOccurrenceOf ("@", false, false).upToFirstOccurrenceOf (":", false, false);
    auto hostPort = authority.fromLastOccurrenceOf ("@", false, false);

    // A bracketed IPv6 address has colons of its own, so it is not split and stays whole in host.
    if (hostPort.containsChar (':') && ! hostPort.startsWithChar ('['))
    {
        const auto portText = hostPort.fromLastOccurrenceOf (":", false, false);
        if (! portText.containsOnly ("0123456789") || portText.isEmpty())
            return std::nullopt;
        dsn.port = portText.getIntValue();
        hostPort = hostPort.upToLastOccurrenceOf (":", false, false);
    }
    dsn.host = hostPort;

    auto segments = juce::StringArray::fromTokens (path, "/", {});
    segments.removeEmptyStrings();
    if (segments.isEmpty())
        return std::nullopt;
    // The last path segment is the project and the ones before it form the prefix: "/sub/42" gives
    // the prefix "sub" and the project "42".
    dsn.projectId = segments[segments.size() - 1];
    segments.remove (segments.size() - 1);
    dsn.pathPrefix = segments.joinIntoString ("/");

    // These parts are pasted unescaped into a URL and a header line, so spaces, line breaks,
    // quotes and query characters must be refused here.
    const auto safeChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._";
    if (dsn.publicKey.isEmpty() || ! dsn.publicKey.containsOnly (safeChars) || dsn.host.isEmpty()
        || ! dsn.host.containsOnly (juce::String (safeChars) + "[]:") || ! dsn.projectId.containsOnly (safeChars)
        || ! dsn.pathPrefix.containsOnly (juce::String (safeChars) + "/") || dsn.port < 0 || dsn.port > 65535)
        return std::nullopt;

    const bool loopback = dsn.host == "localhost" || dsn.host == "127.0.0.1" || dsn.host == "[::1]";
    if (dsn.scheme == "http" && ! loopback)
        return std::nullopt;

    return dsn;
}

juce::String Dsn::envelopeUrl() const
{
    juce::String url = scheme + "://" + host;
    // Port 0 stands for none given and leaves the scheme's default in force. With port 9000,
    // prefix "sub" and project "42" the URL ends in ":9000/sub/api/42/envelope/".
    if (port != 0)
        url << ":" << port;
    url << "/";
    if (pathPrefix.isNotEmpty())
        url << pathPrefix << "/";
    return url + "api/" + projectId + "/envelope/";
}

juce::String Dsn::authHeader (const juce::String& client) const
{
    return "X-Sentry-Auth: Sentry sentry_version=7, sentry_client=" + client + ", sentry_key=" + publicKey;
}

juce::String makeEnvelope (const CrashEvent& event, const juce::String& dsnText)
{
    const auto payload = makeEventJson (event);
    // The item header must state the length in UTF-8 bytes, which exceeds the character count as
    // soon as the payload holds non-ASCII text. It excludes the line break added after the
    // payload.
    const auto payloadBytes = (int) payload.getNumBytesAsUTF8();
    return "{\"event_id\":" + writeJsonString (event.eventId) + ",\"dsn\":" + writeJsonString (dsnText.trim()) + "}\n"
           + "{\"type\":\"event\",\"length\":" + juce::String (payloadBytes) + "}\n" + payload + "\n";
}

juce::File pendingFolder (const juce::File& databaseFolder)
{
    return databaseFolder.getChildFile ("pending");
}
} // namespace crashreport
