/*
 * Turns free-form sample names into notes, velocities, dynamics marks, layer tags and round-robin
 * indices, and writes the results into sample records. The public functions convert their
 * juce::String to Text and hand it to hand-written scanners, which keep no state between calls.
 * The round-robin scanner underlies much of the rest: velocity reading, dynamics, layer tags and
 * group keys all look for its token first or strip it. The apply functions try a sample's source
 * names in order and keep the first hit; applyDynamicsFromSampleName has to run before
 * applyVelocityOrDynamicsFromSampleName, which reads the mark it stores.
 */
#include "model/SampleNaming.h"

#include "model/NamePatterns.h"
#include "model/NameText.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace nametext;

namespace
{
struct RoundRobinToken
{
    size_t start = 0; // the first "r"
    size_t end = 0;   // after the digits and the blanks that follow them
    int value = 0;
};

// Round-robin tokens of a lower-cased text, searched from the right: "rr" at
// the start or after a separator, blanks, 1-3 digits, blanks, then the end or
// one of "-", "." and "_".
std::optional<RoundRobinToken> findRoundRobinToken (const Text& s, int minValue, int maxValue)
{
    // Without this, an empty text would make the unsigned size() - 1 below wrap around.
    if (s.size() < 2)
        return std::nullopt;

    // The test decrements pos before the body runs, so the scan visits size() - 2 down to 0 and
    // pos + 1 is always a valid index.
    for (size_t pos = s.size() - 1; pos-- > 0;)
    {
        if (s[pos] != U'r' || s[pos + 1] != U'r' || (pos > 0 && ! isSeparator (s[pos - 1])))
            continue;

        auto i = pos + 2;

        while (i < s.size() && isBlank (s[i]))
            ++i;

        const auto digits = digitRunLength (s, i);

        // A run of four or more digits disqualifies the token instead of being cut to three.
        if (digits < 1 || digits > 3)
            continue;

        const auto value = digitValue (s, i, digits);
        i += digits;

        while (i < s.size() && isBlank (s[i]))
            ++i;

        if (i < s.size() && s[i] != U'-' && s[i] != U'.' && s[i] != U'_')
            continue;

        // An out-of-range value does not end the search; a token further left may still qualify.
        // The range a caller passes can therefore change which token is found.
        if (value < minValue || value > maxValue)
            continue;

        return RoundRobinToken { pos, i, value };
    }

    return std::nullopt;
}

// The offsets were found in a lower-cased copy but cut the original, so they fit only while
// lowerCased keeps the length. Just one separator before the token goes, so "Piano_RR1_C3" becomes
// "Piano_C3" and keeps the one after it.
Text withoutRoundRobinToken (const Text& name, const RoundRobinToken& token)
{
    auto cut = token.start;

    if (cut > 0 && isSeparator (name[cut - 1]))
        --cut;

    return collapseSpaces (trimmedEnd (name.substr (0, cut)) + trimmedStart (name.substr (token.end)));
}

// The ending shared by both layer-number tests: 1-3 trailing digits after a
// V. Gives the index of the V and the value.
std::optional<std::pair<size_t, int>> trailingVNumber (const Text& t)
{
    size_t digits = 0;

    while (digits < t.size() && isAsciiDigit (t[t.size() - 1 - digits]))
        ++digits;

    // The size test comes before the V lookup because a text made only of digits has no character
    // before them, and the index would wrap.
    if (digits < 1 || digits > 3 || t.size() < digits + 1 || ! isV (t[t.size() - digits - 1]))
        return std::nullopt;

    return std::make_pair (t.size() - digits - 1, digitValue (t, t.size() - digits, digits));
}

// Tells a layer count from a velocity: a word of at least three letters, at least one blank, then
// V1 to V24. "Strings V3" has seven letters and one blank and qualifies; "C3 V2" does not, because
// the character before the blank is a digit; "Strings V64" is above 24 and stays readable as a
// velocity.
bool wordLayerNumber (const Text& name)
{
    const auto t = trimmed (name);
    const auto tail = trailingVNumber (t);

    if (! tail || tail->second < 1 || tail->second > 24)
        return false;

    auto i = tail->first;
    size_t blanks = 0;

    while (i > 0 && isBlank (t[i - 1]))
    {
        --i;
        ++blanks;
    }

    size_t letters = 0;

    while (i > 0 && isAsciiLetter (t[i - 1]))
    {
        --i;
        ++letters;
    }

    return blanks >= 1 && letters >= 3;
}

// Declared ahead of its definition because noteLayerNumber needs it to recognise the note before
// the V.
std::optional<int> noteFromName (const Text& name, bool middleCIs3);

// Accepts V1 to V32 after a single separator when the text before it contains a note. In "Piano C3
// V2" the V is at index 9, the separator at 8, and "Piano C3" yields a note.
bool noteLayerNumber (const Text& name)
{
    const auto t = trimmed (name);
    const auto tail = trailingVNumber (t);

    // The test for index 0 must stay ahead of the lookup of the character before the V.
    if (! tail || tail->second < 1 || tail->second > 32 || tail->first == 0)
        return false;

    const auto separator = t[tail->first - 1];

    if (! isSeparator (separator) || separator == U'\t')
        return false;

    const auto before = trimmed (t.substr (0, tail->first - 1));
    // Only the presence of a note counts here, but the flag still sets which octaves are in range:
    // with true, G8 is 7 + 12 * 10 = 127, the highest note accepted.
    return ! before.empty() && noteFromName (before, true).has_value();
}

// Tokens come out trimmed and never empty, so repeated delimiters add nothing: "a__b" split at "_"
// gives two tokens. Callers may index a token's first character without a check.
std::vector<Text> splitTokens (const Text& t, const Text& delimiters)
{
    std::vector<Text> tokens;
    Text current;

    auto flush = [&]
    {
        auto token = trimmed (current);

        if (! token.empty())
            tokens.push_back (std::move (token));

        current.clear();
    };

    for (auto c : t)
    {
        if (delimiters.find (c) != Text::npos)
            flush();
        else
            current.push_back (c);
    }

    // The loop flushes only at a delimiter, so the last token needs its own flush.
    flush();
    return tokens;
}

// Tries three readings in order: a number followed by a 0 to 127 velocity range, a note name, then
// a name that is nothing but digits. Without the flag "Piano_C#4" gives 1 + 12 * 5 = 61; with it
// the same name gives 73.
std::optional<int> noteFromName (const Text& name, bool middleCIs3)
{
    const auto t = trimmed (name);

    if (t.empty())
        return std::nullopt;

    // Velocity-range tail: "<note>_0_127".
    const auto underscoreTokens = splitTokens (t, U"_");

    // "Pad_60_0_127" gives 60: the last three tokens must read as a MIDI note, 0 and 127,
    // otherwise the note-name search goes on.
    if (underscoreTokens.size() >= 3)
    {
        const auto n = underscoreTokens.size();
        const auto a = leadingInteger (underscoreTokens[n - 3]);
        const auto b = leadingInteger (underscoreTokens[n - 2]);
        const auto c = leadingInteger (underscoreTokens[n - 1]);

        if (a && b && c && *b == 0 && *c == 127 && *a >= 0 && *a <= 127)
            return *a;
    }

    const auto tokens = splitTokens (t, U" _-");

    // The rightmost token that forms a note in range wins, so "C2 Pad D3" reads D3. Words such as
    // "Grand" start with a note letter but have no octave and are passed over.
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it)
    {
        const auto token = upperCased (*it);

        // Also guards the lookups below: token[1] must exist and the letter must index the
        // seven-entry table.
        if (token.size() < 2 || token[0] < U'A' || token[0] > U'G')
            continue;

        static constexpr int pitchClasses[] = { 9, 11, 0, 2, 4, 5, 7 }; // A..G
        const int pitchClass = pitchClasses[token[0] - U'A'];
        int accidental = 0;
        size_t restStart = 1;

        if (token[1] == U'#')
        {
            accidental = 1;
            restStart = 2;
        }
        else if (token[1] == U'B')
        {
            // The token is upper-cased, so a flat sign arrives as "B": "Bb3" is pitch class 11 - 1
            // = 10.
            accidental = -1;
            restStart = 2;
        }

        const auto octave = leadingInteger (token.substr (restStart));

        if (! octave)
            continue;

        // Computed in 64 bits because an octave can be any int, and multiplying it by 12 could
        // overflow before the range check rejects it.
        const auto note = (juce::int64) ((pitchClass + accidental + 12) % 12)
                        + 12 * ((juce::int64) *octave + 1 + (middleCIs3 ? 1 : 0));

        if (note >= 0 && note <= 127)
            return (int) note;
    }

    const bool allDigits = std::all_of (t.begin(), t.end(), isAsciiDigit);

    if (allDigits)
        if (const auto value = leadingInteger (t); value && *value >= 0 && *value <= 127)
            return *value;

    return std::nullopt;
}

// Reads a token of 1-3 digits at pos that no fourth digit follows.
std::optional<int> shortNumberAt (const Text& t, size_t pos)
{
    // The whole digit run is measured, so "1234" is refused and not read as 123.
    const auto digits = digitRunLength (t, pos);

    if (digits < 1 || digits > 3)
        return std::nullopt;

    return digitValue (t, pos, digits);
}

// Zero is excluded, so "V0" never counts as a velocity.
bool isMidiVelocity (int v) noexcept { return v >= 1 && v <= 127; }

// Each of the following emulates one regular expression of the velocity
// reader over non-overlapping matches from the left; they return the end of
// the match and the digit value. Hand-written so that names of any length
// parse without recursion.
struct PatternMatch
{
    // Index just past the match, where the search for the next one resumes.
    size_t end = 0;
    int value = 0;
};

// "(?:^|[boundary])<body>" searched at i: the body at the very start, or a
// boundary character at i and the body after it.
template <typename Boundary, typename Body>
std::optional<PatternMatch> atStartOrAfter (const Text& t, size_t i, Boundary isBoundary, Body body)
{
    // When the body fails at the very start, the first character may still be the boundary: "-v64"
    // fails at 0 and matches through the "-" with the body at 1.
    if (i == 0)
        if (auto m = body (0))
            return m;

    if (i < t.size() && isBoundary (t[i]))
        return body (i + 1);

    return std::nullopt;
}

// "(?:^|[^A-Za-z0-9])([Vv])([0-9]{1,3})(?![0-9])"
std::optional<PatternMatch> matchVAfterNonAlnum (const Text& t, size_t i)
{
    auto tryV = [&] (size_t v) -> std::optional<PatternMatch>
    {
        if (v < t.size() && isV (t[v]))
            if (auto value = shortNumberAt (t, v + 1))
                return PatternMatch { v + 1 + digitRunLength (t, v + 1), *value };

        return std::nullopt;
    };

    return atStartOrAfter (t, i, [] (char32_t c) { return ! isAsciiAlnum (c); }, tryV);
}

// "([0-9])([Vv])([0-9]{1,3})(?![0-9])"
std::optional<PatternMatch> matchVAfterDigit (const Text& t, size_t i)
{
    // The digit before the V belongs to the match, so it cannot also end an earlier one. "60v100"
    // matches at index 1 and gives 100.
    if (i + 1 < t.size() && isAsciiDigit (t[i]) && isV (t[i + 1]))
        if (auto value = shortNumberAt (t, i + 2))
            return PatternMatch { i + 2 + digitRunLength (t, i + 2), *value };

    return std::nullopt;
}

bool isVel (const Text& t, size_t i)
{
    return i + 2 < t.size() && isV (t[i]) && (t[i + 1] == U'e' || t[i + 1] == U'E') && (t[i + 2] == U'l' || t[i + 2] == U'L');
}

// "(?:^|[^A-Za-z])([Vv][Ee][Ll])(?:[.\s_-]+)?([0-9]{1,3})(?![0-9])"
std::optional<PatternMatch> matchVel (const Text& t, size_t i)
{
    auto tryVel = [&] (size_t v) -> std::optional<PatternMatch>
    {
        if (! isVel (t, v))
            return std::nullopt;

        auto d = v + 3;

        // Separators and digits do not overlap, so taking every separator greedily needs no
        // backtracking. The gap may be empty: "vel100" and "vel. 100" both match.
        while (d < t.size() && (t[d] == U'.' || t[d] == U'_' || t[d] == U'-' || isRegexSpace (t[d])))
            ++d;

        if (auto value = shortNumberAt (t, d))
            return PatternMatch { d + digitRunLength (t, d), *value };

        return std::nullopt;
    };

    return atStartOrAfter (t, i, [] (char32_t c) { return ! isAsciiLetter (c); }, tryVel);
}

// Keeps the last match whose value is a velocity. An invalid match is still consumed but leaves
// the result alone, so "_v90_v200" gives 90. The result is passed in by reference so that a
// pattern without a valid match keeps what an earlier pattern found.
template <typename Matcher>
void lastValidMatch (const Text& t, Matcher match, std::optional<int>& result)
{
    for (size_t pos = 0; pos < t.size();)
    {
        std::optional<PatternMatch> found;
        auto start = pos;

        for (; start < t.size() && ! found; ++start)
            found = match (t, start);

        if (! found)
            break;

        if (isMidiVelocity (found->value))
            result = found->value;

        // Each match holds at least a V and a digit, so this moves forward and the loop ends.
        pos = found->end;
    }
}

// The order of the calls is a priority, not a position: a later pattern overrides an earlier one
// wherever it stands. "vel90 x_v20" first yields 20, then the vel pattern replaces it with 90.
std::optional<int> patternVelocity (const Text& t)
{
    std::optional<int> result;
    lastValidMatch (t, matchVAfterNonAlnum, result);
    lastValidMatch (t, matchVAfterDigit, result);
    lastValidMatch (t, matchVel, result);
    return result;
}

// Rules out layer numbers first, then tries ever looser readings and returns at the first stage
// that finds a value. Within a scanning stage the last valid value wins. Moving a stage changes
// which number is taken from a name that holds several.
std::optional<int> velocityFromName (const Text& name)
{
    const auto t = trimmed (name);

    if (t.empty())
        return std::nullopt;

    // Names that number their layers ("Strings V3", "Piano C3 V2") carry no velocity.
    if (wordLayerNumber (t) || noteLayerNumber (t))
        return std::nullopt;

    const auto lower = lowerCased (t);

    // Repeats the layer test with the round robin taken off: "Strings V3 RR2" does not end in a V
    // number, but "Strings V3" does, so it has no velocity.
    if (findRoundRobinToken (lower, 1, 999))
    {
        if (auto any = findRoundRobinToken (lower, 0, 999))
        {
            const auto without = withoutRoundRobinToken (t, *any);

            if (without != t && (wordLayerNumber (without) || noteLayerNumber (without)))
                return std::nullopt;
        }
    }

    if (auto tail = trailingVNumber (t))
    {
        const auto v = tail->first;

        // A V that ends a word does not count: "Rev12" is refused for the "e" before it, while
        // "Piano_V100" gives 100.
        if (isMidiVelocity (tail->second) && (v == 0 || ! isAsciiLetter (t[v - 1])))
            return tail->second;
    }

    std::optional<int> result;

    for (size_t i = 0; i + 1 < t.size(); ++i)
        if ((t[i] == U'-' || t[i] == U'.' || t[i] == U'_') && isV (t[i + 1]))
            if (auto value = shortNumberAt (t, i + 2); value && isMidiVelocity (*value))
                result = value;

    if (result)
        return result;

    result = patternVelocity (t);

    if (result)
        return result;

    // Catches a V whose preceding digit was consumed by the previous pattern match. In "1v200v90
    // x" the pattern pass takes "1v200", rejects 200 and cannot start again at "v90"; this loop
    // finds 90.
    for (size_t i = 0; i < t.size(); ++i)
        if (isV (t[i]) && (i == 0 || ! isAsciiLetter (t[i - 1])))
            if (auto value = shortNumberAt (t, i + 1); value && isMidiVelocity (*value))
                result = value;

    // The same second chance for "vel": in "vel200vel90 x" only this loop reaches the 90.
    for (size_t i = 0; i < t.size(); ++i)
    {
        if (! isVel (t, i) || (i > 0 && isAsciiLetter (t[i - 1])))
            continue;

        auto d = i + 3;

        while (d < t.size() && (t[d] == U' ' || t[d] == U'-' || t[d] == U'_'))
            ++d;

        if (auto value = shortNumberAt (t, d); value && isMidiVelocity (*value))
            result = value;
    }

    return result;
}

// "(?:^|[\s_-])v([1-4])" followed by "[\s_-]+rr\d", on a lower-cased text.
// Gives the index of every such "v".
std::vector<size_t> layerTokensBeforeRoundRobin (const Text& s)
{
    auto isSep = [] (char32_t c) { return isRegexSpace (c) || c == U'_' || c == U'-'; };
    std::vector<size_t> found;

    for (size_t i = 0; i + 1 < s.size(); ++i)
    {
        if (s[i] != U'v' || s[i + 1] < U'1' || s[i + 1] > U'4' || (i > 0 && ! isSep (s[i - 1])))
            continue;

        auto j = i + 2;

        while (j < s.size() && isSep (s[j]))
            ++j;

        // At least one separator must follow the digit, which also keeps out "v10 rr1". In
        // "pad_v2_rr1" the index found is 4.
        if (j > i + 2 && j + 2 < s.size() && s[j] == U'r' && s[j + 1] == U'r' && isAsciiDigit (s[j + 2]))
            found.push_back (i);
    }

    return found;
}

bool isDynamicsText (const Text& lower)
{
    return lower == U"pp" || lower == U"p" || lower == U"mp" || lower == U"mf" || lower == U"f" || lower == U"ff";
}

// Velocity tokens removed by the group key: "v" + 1-3 digits or "vel", a run of
// spaces, "-" and "_", and 1-3 digits; at the start or after a non-letter.
std::optional<std::pair<size_t, size_t>> leftmostVelocityToken (const Text& s)
{
    // Needs lower-cased text, and returns a begin and end pair with the end exclusive. The value
    // is not checked, so "v0" and "v999" are tokens here although they are no velocities.
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] != U'v' || (i > 0 && isAsciiLetter (s[i - 1])))
            continue;

        if (shortNumberAt (s, i + 1))
            return std::make_pair (i, i + 1 + digitRunLength (s, i + 1));

        if (isVel (s, i))
        {
            auto d = i + 3;

            while (d < s.size() && (s[d] == U' ' || s[d] == U'-' || s[d] == U'_'))
                ++d;

            if (shortNumberAt (s, d))
                return std::make_pair (i, d + digitRunLength (s, d));
        }
    }

    return std::nullopt;
}

Text stripEdgeSeparators (const Text& t)
{
    auto isEdge = [] (char32_t c) { return c == U'_' || c == U'-' || c == U' '; };
    size_t start = 0, end = t.size();

    while (start < end && isEdge (t[start]))
        ++start;

    while (end > start && isEdge (t[end - 1]))
        --end;

    return t.substr (start, end - start);
}

bool isSessionFile (const juce::File& file)
{
    return file.getFileExtension().toLowerCase() == ".brindlex";
}

// The source names of a sample: its audio file's name (not for samples
// restored from a session), then its fileName without the last extension.
std::vector<juce::String> sourceNames (const SampleModel& sample)
{
    // The order matters: most callers stop at the first name that gives a result, so the audio
    // file's name outranks fileName.
    std::vector<juce::String> names;

    if (! isSessionFile (sample.audioFile))
        if (auto a = sample.audioFile.getFileNameWithoutExtension().trim(); a.isNotEmpty())
            names.push_back (a);

    if (auto b = fileNameWithoutLastExtension (sample.fileName).trim(); b.isNotEmpty())
        names.push_back (b);

    return names;
}

// Split-stereo side markers in the order they are tested (0 left, 1 right).
const std::pair<const char*, int> stereoSides[] = {
    { "-left", 0 }, { "-right", 1 }, { "_left", 0 }, { "_right", 1 }, { ".left", 0 }, { ".right", 1 },
    { " left", 0 }, { " right", 1 }, { " (l)", 0 }, { " (r)", 1 }, { " l", 0 }, { " r", 1 },
    { "_l", 0 }, { "_r", 1 }, { ".l", 0 }, { ".r", 1 }, { "-l", 0 }, { "-r", 1 },
};

juce::String noteName (int note, bool middleCIs3, const char* const* names)
{
    if (note < 0 || note > 127)
        return {};

    // The octave arithmetic mirrors noteFromName: 60 / 12 - 1 = 4, or 3 with the flag. The table
    // must hold twelve names starting at C.
    return juce::String (names[note % 12]) + juce::String (note / 12 - 1 - (middleCIs3 ? 1 : 0));
}
} // namespace

std::optional<int> parseLeadingInteger (const juce::String& text)
{
    return leadingInteger (toText (text));
}

std::optional<int> parseNoteFromSampleName (const juce::String& name, bool middleCIs3)
{
    return noteFromName (toText (name), middleCIs3);
}

std::optional<int> parseRoundRobinFromSampleName (const juce::String& name)
{
    const auto s = lowerCased (trimmed (toText (name)));

    if (s.size() < 3)
        return std::nullopt;

    if (auto token = findRoundRobinToken (s, 1, 999))
        return token->value;

    return std::nullopt;
}

bool endsWithWordLayerNumber (const juce::String& name) { return wordLayerNumber (toText (name)); }
bool endsWithNoteLayerNumber (const juce::String& name) { return noteLayerNumber (toText (name)); }

std::optional<int> parseVelocityFromSampleName (const juce::String& name)
{
    return velocityFromName (toText (name));
}

// Both tests are needed. In "v2 rr1234" the layer scan is satisfied by the first digit after "rr",
// but the round-robin reader refuses four digits, so the answer is false.
bool parseLayerBeforeRoundRobin (const juce::String& name)
{
    const auto t = trimmed (toText (name));

    if (t.empty() || ! parseRoundRobinFromSampleName (name))
        return false;

    return hasLayerTokenBeforeRoundRobin (toString (lowerCased (t)));
}

// Runs the patterns alone, without the layer-number exclusions: "Strings V3" gives 3 here and
// nothing from parseVelocityFromSampleName.
std::optional<int> velocityFromNamePatterns (const juce::String& name)
{
    return patternVelocity (toText (name));
}

bool hasLayerTokenBeforeRoundRobin (const juce::String& lowerName)
{
    return ! layerTokensBeforeRoundRobin (toText (lowerName)).empty();
}

juce::String removeLayerTokensBeforeRoundRobin (const juce::String& lowerName)
{
    // The "$1" replacement keeps the separator before each token.
    const auto s = toText (lowerName);
    const auto tokens = layerTokensBeforeRoundRobin (s);
    Text out;
    out.reserve (s.size());
    size_t next = 0;

    // The indices are in ascending order, so one cursor is enough. The separators on both sides
    // stay: "pad_v2_rr1" becomes "pad__rr1".
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (next < tokens.size() && tokens[next] == i)
        {
            ++next;
            ++i; // drop "v" and its digit
            continue;
        }

        out.push_back (s[i]);
    }

    return toString (out);
}

// A mark counts as the first word of the name ("mf_Piano"), or directly before a closing
// round-robin token ("Piano_mf_rr2").
std::optional<juce::String> parseDynamicsFromSampleName (const juce::String& name)
{
    const auto t = trimmed (toText (name));

    if (t.empty())
        return std::nullopt;

    auto spaced = t;

    for (auto& c : spaced)
        if (c == U'_' || c == U'-')
            c = U' ';

    spaced = collapseSpaces (spaced);
    const auto firstWord = lowerCased (trimmed (spaced.substr (0, spaced.find (U' '))));

    if (isDynamicsText (firstWord))
        return toString (firstWord);

    if (! parseRoundRobinFromSampleName (name))
        return std::nullopt;

    const auto tokens = splitTokens (t, U"_");

    if (tokens.size() < 2)
        return std::nullopt;

    const auto last = lowerCased (tokens.back());
    const auto digits = last.size() >= 3 && last.compare (0, 2, U"rr") == 0 ? digitRunLength (last, 2) : 0;

    // The last token must be "rr" and its digits with nothing after them; "rr2x" fails.
    if (digits < 1 || digits > 3 || 2 + digits != last.size())
        return std::nullopt;

    const auto before = lowerCased (tokens[tokens.size() - 2]);

    // This position accepts fewer marks than the first word does: "Pad_pp_rr1" gives none.
    if (before == U"p" || before == U"mf" || before == U"f")
        return toString (before);

    return std::nullopt;
}

// The values rise with loudness and all lie within 1 to 127, so they pass the velocity range check
// when read back.
std::optional<int> dynamicsToVelocity (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();

    if (t == "pp") return 26;
    if (t == "p")  return 42;
    if (t == "mp") return 62;
    if (t == "mf") return 82;
    if (t == "f")  return 112;
    if (t == "ff") return 124;
    return std::nullopt;
}

bool isDynamicsMark (const juce::String& text)
{
    return isDynamicsText (lowerCased (trimmed (toText (text))));
}

juce::String removeLastRoundRobinToken (const juce::String& name)
{
    const auto t = toText (name);

    if (auto token = findRoundRobinToken (lowerCased (t), 0, 999))
        return toString (withoutRoundRobinToken (t, *token));

    return name;
}

// Round-robin tokens go first, because they often hide the velocity behind them, then the text is
// lower-cased for the velocity scan. "Piano_C3_V100_RR2" and "Piano_C3_V40_RR1" both end as
// "piano_c3". Each loop stops after 32 passes, so tokens beyond that stay in the key.
juce::String makeSampleGroupKey (const juce::String& name)
{
    auto t = trimmed (toText (name));

    for (int pass = 0; pass < 32; ++pass)
    {
        const auto token = findRoundRobinToken (lowerCased (t), 0, 999);

        if (! token)
            break;

        auto next = withoutRoundRobinToken (t, *token);

        if (next == t)
            break;

        t = std::move (next);
    }

    t = lowerCased (trimmed (t));

    for (int pass = 0; pass < 32 && ! t.empty(); ++pass)
    {
        const auto token = leftmostVelocityToken (t);

        if (! token)
            break;

        t = collapseSpaces (stripEdgeSeparators (t.substr (0, token->first) + t.substr (token->second)));
    }

    return toString (trimmed (t));
}

juce::String midiNoteToName (int note, bool middleCIs3)
{
    static const char* const names[] = { "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b" };
    return noteName (note, middleCIs3, names);
}

juce::String formatNoteName (int note, bool middleCIs3)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return noteName (note, middleCIs3, names);
}

juce::String fileNameWithoutLastExtension (const juce::String& fileName)
{
    const auto dot = fileName.lastIndexOfChar ('.');
    // Covers both a missing dot (-1) and a leading one (0), so ".wav" is returned whole.
    return dot <= 0 ? fileName : fileName.substring (0, dot);
}

// Leaves autosampleVelocity as it was when no name carries a velocity, unlike the round-robin and
// dynamics versions, which reset their field first.
void applyVelocityFromSampleName (SampleModel& sample)
{
    for (const auto& name : sourceNames (sample))
    {
        if (auto velocity = parseVelocityFromSampleName (name))
        {
            sample.autosampleVelocity = *velocity;
            return;
        }
    }
}

void applyRoundRobinFromSampleName (SampleModel& sample)
{
    // Cleared up front so that an index from an earlier call cannot outlive a changed name; -1
    // means none.
    sample.importRoundRobinIndex = -1;

    for (const auto& name : sourceNames (sample))
    {
        if (auto rr = parseRoundRobinFromSampleName (name))
        {
            sample.importRoundRobinIndex = *rr;
            return;
        }
    }
}

void applyDynamicsFromSampleName (SampleModel& sample)
{
    sample.importDynamicsLayer = {};

    for (const auto& name : sourceNames (sample))
    {
        if (auto mark = parseDynamicsFromSampleName (name))
        {
            sample.importDynamicsLayer = *mark;
            return;
        }
    }
}

void applyVelocityOrDynamicsFromSampleName (SampleModel& sample)
{
    // Relies on importDynamicsLayer being set already; with no mark there is nothing to convert.
    if (sample.importDynamicsLayer.isEmpty())
        return;

    // A numeric velocity in either name outranks the mark. The function then leaves
    // autosampleVelocity alone and does not store that number itself.
    for (const auto& name : sourceNames (sample))
        if (parseVelocityFromSampleName (name))
            return;

    if (auto velocity = dynamicsToVelocity (sample.importDynamicsLayer.toLowerCase()))
        sample.autosampleVelocity = *velocity;
}

// Names come before the stored value: the audio file, fileName, then exportName unless round-robin
// layers were used on import. autosampleVelocity is the last resort.
std::optional<int> readSampleNameVelocity (const SampleModel& sample)
{
    const auto a = sample.audioFile.getFileNameWithoutExtension().trim();

    if (a.isNotEmpty())
        if (auto v = parseVelocityFromSampleName (a))
            return v;

    const auto b = fileNameWithoutLastExtension (sample.fileName).trim();

    if (b.isNotEmpty() && b != a)
        if (auto v = parseVelocityFromSampleName (b))
            return v;

    const auto c = sample.exportName.trim();

    if (c.isNotEmpty() && ! sample.importUsedRoundRobinLayers)
        if (auto v = parseVelocityFromSampleName (c))
            return v;

    // For a name such as "pad v2 rr1" the V is a layer tag, so the stored velocity is withheld
    // unless the sample is flagged as using velocity layers.
    if (! sample.autosampleUsedVelocityLayers)
    {
        if (parseLayerBeforeRoundRobin (a))
            return std::nullopt;

        if (b.isNotEmpty() && b != a && parseLayerBeforeRoundRobin (b))
            return std::nullopt;
    }

    if (isMidiVelocity (sample.autosampleVelocity))
        return sample.autosampleVelocity;

    return std::nullopt;
}

bool sampleNameHasVelocityAndRoundRobin (const SampleModel& sample)
{
    // Both values must come from the same name; a round robin in one and a velocity in the other
    // do not count.
    for (const auto& name : sourceNames (sample))
        if (parseRoundRobinFromSampleName (name) && parseVelocityFromSampleName (name))
            return true;

    return false;
}

int detectStereoSideFromName (const juce::String& name)
{
    const auto t = name.trim();

    if (t.isEmpty())
        return -1;

    // Every marker includes the character before the side word or letter, so "vocal" is not taken
    // for a left channel.
    for (const auto& [suffix, side] : stereoSides)
        if (t.endsWith (suffix))
            return side;

    return -1;
}

juce::String stripStereoSideFromName (const juce::String& name, int side)
{
    const auto t = name.trim();
    const auto lower = t.toLowerCase();

    // Matches on the lower-cased copy but cuts the original, so case is kept: "Cello-Left" with
    // side 0 gives "Cello". The markers are plain ASCII, so strlen equals their character count. A
    // marker of the other side is left in place.
    for (const auto& [suffix, entrySide] : stereoSides)
        if (entrySide == side && lower.endsWith (suffix))
            return t.dropLastCharacters ((int) std::strlen (suffix)).trimEnd();

    return t;
}
