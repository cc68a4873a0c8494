/*
 * Turns SFZ text into region records in two passes that the caller runs in order: include
 * expansion first, then the walk over headers and opcodes. The first pass works on UTF-8 bytes and
 * recurses into included files, with one budget shared by the whole recursion and a non-empty
 * error text as its failure signal. The second pass copies the text into an array of code points
 * and notes each opcode value as a pair of indices into it, one table per open scope. A region
 * becomes strings and numbers only when the next header or the end of the text closes it, because
 * its opcodes follow its header. The value parsers then return an empty optional for text they
 * cannot read, so a bad value looks the same as an absent one.
 */
#include "formats/SfzReader.h"

#include "formats/SfzFiles.h"
#include "model/SampleNaming.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace
{
// A closing quote is removed only after an opening one, and the two need not be of the same kind.
// A lone quote becomes the empty string, which the value parsers report as no value. Blanks inside
// the quotes stay.
juce::String unquoted (const juce::String& value)
{
    auto t = value.trim();
    if (t.startsWithChar ('"') || t.startsWithChar ('\''))
    {
        t = t.substring (1);
        if (t.endsWithChar ('"') || t.endsWithChar ('\''))
            t = t.dropLastCharacters (1);
    }
    return t;
}

// The C-style leading integer: optional sign, digits; saturates; 0 when none.
juce::int64 leadingInteger (const juce::String& t)
{
    auto p = t.getCharPointer();
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    juce::int64 value = 0;
    // Growth stops while one more digit still fits: a value below the limit, times ten plus nine,
    // stays under the int64 maximum. Further digits are consumed but not added, so an endless row
    // of digits cannot overflow.
    constexpr auto limit = std::numeric_limits<juce::int64>::max() / 10 - 10;
    while (*p >= '0' && *p <= '9')
    {
        if (value < limit)
            value = value * 10 + (*p - '0');
        ++p;
    }
    return negative ? -value : value;
}

// "c#4", "Eb-1": a letter, an optional "#" or "b" and a signed octave, with
// c4 = 60; none outside 0..127.
std::optional<int> sfzNoteName (const juce::String& t)
{
    // Indexed by letter, so the row begins at a = 9 and c is the third entry with 0.
    static constexpr int pitchClasses[] = { 9, 11, 0, 2, 4, 5, 7 }; // a..g
    const auto letter = juce::CharacterFunctions::toLowerCase (t[0]);
    if (letter < 'a' || letter > 'g')
        return std::nullopt;
    int position = 1, accidental = 0;
    if (t[1] == '#')
        accidental = 1;
    else if (t[1] == 'b' || t[1] == 'B')
        accidental = -1;
    // The octave starts after the accidental when there is one. In "b4" the b is the letter
    // itself, since only the second character is tested for an accidental.
    position += accidental != 0 ? 1 : 0;
    const auto octaveText = t.substring (position);
    // The octave may carry one leading "-" and no more than three characters in all. The length
    // limit also keeps getIntValue far from overflow.
    if (octaveText.isEmpty() || ! octaveText.trimCharactersAtStart ("-").containsOnly ("0123456789")
        || octaveText.lastIndexOfChar ('-') > 0 || octaveText.length() > 3)
        return std::nullopt;
    // "c4" gives (4 + 1) * 12 + 0 = 60, and "eb-1" gives 0 * 12 + 4 - 1 = 3. The range test comes
    // after the accidental: "g9" is 127 and passes, "g#9" is 128 and is refused.
    const int note = (octaveText.getIntValue() + 1) * 12 + pitchClasses[letter - 'a'] + accidental;
    if (note < 0 || note > 127)
        return std::nullopt;
    return note;
}

// leadingInteger returns 0 both for a written zero and for text without a number. This test
// separates them: "0" and "+0" are real zeros, "abc" is not a number. A lone sign also counts as
// zero.
bool startsWithZeroOrSign (const juce::String& t)
{
    return t.startsWithChar ('0') || t.startsWithChar ('+') || t.startsWithChar ('-');
}

// An absent value stays absent instead of becoming a bound, so later code can still tell that the
// opcode was not set.
std::optional<int> clamped (std::optional<int> v, int lo, int hi)
{
    if (v)
        return juce::jlimit (lo, hi, *v);
    return v;
}

// Unicode blanks such as the no-break space are listed by code, so they separate opcodes whatever
// the platform's classification says. isNameChar relies on this list: a blank left out of it would
// become part of a name.
bool isSpace (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isWhitespace (c) || c == 0x85 || c == 0xa0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// The C library's classification depends on the locale; beyond ASCII every
// character that is not a space counts as a letter, so names in any script work.
bool isNameChar (juce::juce_wchar c)
{
    if (c < 0x80)
        return juce::CharacterFunctions::isLetterOrDigit ((char) c) || c == '_' || c == '-';
    return ! isSpace (c);
}

using CodePoints = std::vector<juce::juce_wchar>;

// An array gives constant-time access by index, whereas indexing a UTF-8 juce::String walks from
// its start. The byte count is an upper bound for the number of code points, so the vector does
// not reallocate.
CodePoints codePointsOf (const juce::String& text)
{
    CodePoints s;
    s.reserve (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        s.push_back (p.getAndAdvance());
    return s;
}

juce::String textOf (const CodePoints& s, size_t begin, size_t end)
{
    // JUCE reads the first character before it compares the ends: an empty
    // value at the end of the text would read past it.
    if (begin >= end || end > s.size())
        return {};
    return juce::String (juce::CharPointer_UTF32 (s.data() + begin), juce::CharPointer_UTF32 (s.data() + end));
}

// Where the value that starts at `begin` ends: at the first position after a
// blank from which optional blanks, a name and "=" follow; else at `end`.
// One pass: every position that reaches the same name is settled by one look.
size_t valueEnd (const juce::juce_wchar* s, size_t begin, size_t end)
{
    // For "Grand Piano.wav key=60" the look after the first blank finds "Piano" followed by "."
    // and goes on; the look after the second finds "key=" and ends the value there. File names
    // with spaces therefore need no quotes.
    for (size_t q = begin + 1; q < end;)
    {
        if (! isSpace (s[q - 1]))
        {
            ++q;
            continue;
        }
        size_t nameBegin = q;
        while (nameBegin < end && isSpace (s[nameBegin]))
            ++nameBegin;
        size_t nameEnd = nameBegin;
        while (nameEnd < end && isNameChar (s[nameEnd]))
            ++nameEnd;
        if (nameEnd > nameBegin && nameEnd < end && s[nameEnd] == '=')
            return q;
        // Resumes just behind the character that ended the look, which the next round tests as the
        // possible blank. Starting again at q + 1 would read long names or runs of blanks many
        // times and lose the linear time.
        q = (nameEnd > nameBegin ? nameEnd : nameBegin) + 1;
    }
    return end;
}

// Calls store (nameBegin, nameEnd, valueBegin, valueEnd) for every name=value
// of s[begin, end), in order. Linear in the length of the segment.
template <typename Store>
void scanOpcodes (const juce::juce_wchar* s, size_t begin, size_t end, Store&& store)
{
    size_t i = begin;
    while (i < end)
    {
        while (i < end && isSpace (s[i]))
            ++i;
        const size_t nameBegin = i;
        while (i < end && isNameChar (s[i]))
            ++i;

        // The "=" must touch the name. In "key =60" neither "key" nor "=60" is taken as an opcode.
        if (i > nameBegin && i < end && s[i] == '=')
        {
            const auto valueBegin = i + 1;
            const auto valueStop = valueEnd (s, valueBegin, end);
            store (nameBegin, i, valueBegin, valueStop);
            // valueEnd stops at or before the next name, so scanning on from there misses no
            // opcode.
            i = valueStop;
            continue;
        }

        // Drops the rest of a word that is not an opcode, so "foo.bar=3" does not yield "bar". It
        // also guarantees progress when the word starts with a character that no name may hold.
        while (i < end && ! isSpace (s[i]))
            ++i;
    }
}

// The line's text before its first ";" or "//".
size_t commentStart (const juce::juce_wchar* s, size_t begin, size_t end)
{
    // A single slash is part of a path and stays; a double slash cuts the line even inside a
    // value.
    for (size_t i = begin; i < end; ++i)
        if (s[i] == ';' || (s[i] == '/' && i + 1 < end && s[i + 1] == '/'))
            return i;
    return end;
}

// Scopes from the widest to the narrowest; a region sees all of them.
enum class Level
{
    control,
    global,
    master,
    group,
    region,
    ignored // opcodes under a header the reader does not know
};
// Counts the levels that own a scope. Level::ignored lies just past them and must stay last, since
// its number is no valid index into the scopes.
constexpr size_t levelCount = 5;

// The first word decides, in any letter case, so "< Region x" reads as region.
Level headerLevel (const juce::juce_wchar* s, size_t begin, size_t end)
{
    while (begin < end && isSpace (s[begin]))
        ++begin;
    size_t stop = begin;
    while (stop < end && s[stop] != ' ' && s[stop] != '\t')
        ++stop;
    while (stop > begin && isSpace (s[stop - 1]))
        --stop;

    std::string name;
    // Copies at most nine characters. That is longer than any known header, so an overlong name
    // cannot match by its beginning, and non-ASCII characters become "?" for the same reason.
    for (size_t i = begin; i < stop && name.size() <= 8; ++i)
        name += s[i] < 0x80 ? (char) juce::CharacterFunctions::toLowerCase ((char) s[i]) : '?';

    if (name == "region")
        return Level::region;
    if (name == "group")
        return Level::group;
    if (name == "master")
        return Level::master;
    if (name == "global")
        return Level::global;
    if (name == "control")
        return Level::control;
    return Level::ignored;
}

// The opcodes a region record is made of; no other name is kept.
enum class Op
{
    sample, swLabel, groupLabel, swLokey, swHikey, swLast, swDown, swUp, key, pitchKeycenter, lokey, hikey, lovel,
    hivel, loopStart, loopEnd, offset, end, loopMode, seqPosition, seqLength, transpose, tune, defaultPath, count
};

// Paired with Op by position: knownOpcode casts the index found here to an Op. The assertion below
// compares only the counts, so two names swapped here would still compile and fill the wrong
// fields.
constexpr const char* opNames[] = { "sample",    "sw_label",     "group_label", "sw_lokey",     "sw_hikey",
                                    "sw_last",   "sw_down",      "sw_up",       "key",          "pitch_keycenter",
                                    "lokey",     "hikey",        "lovel",       "hivel",        "loop_start",
                                    "loop_end",  "offset",       "end",         "loop_mode",    "seq_position",
                                    "seq_length", "transpose",   "tune",        "default_path" };
static_assert (std::size (opNames) == (size_t) Op::count);

std::optional<Op> knownOpcode (const juce::juce_wchar* s, size_t begin, size_t end)
{
    // Must be at least the length of the longest entry in opNames, or that opcode would be
    // rejected before the comparison. The buffer has one zeroed byte more, which terminates the
    // name for strcmp.
    constexpr size_t longest = 15; // pitch_keycenter
    if (end - begin > longest)
        return std::nullopt;
    char name[longest + 1] {};
    for (size_t i = begin; i < end; ++i)
    {
        if (s[i] >= 0x80)
            return std::nullopt;
        name[i - begin] = (char) juce::CharacterFunctions::toLowerCase ((char) s[i]);
    }
    for (size_t i = 0; i < std::size (opNames); ++i)
        if (std::strcmp (name, opNames[i]) == 0)
            return (Op) i;
    return std::nullopt;
}

// Holds ranges into the code point array instead of strings, so clearing or overwriting a scope
// frees nothing. The ranges mean something only together with that same unchanged text.
struct Scope
{
    struct Value
    {
        size_t begin = 0, end = 0;
        // Separates an opcode written with an empty value from one not written at all.
        bool present = false;
    };
    std::array<Value, (size_t) Op::count> values {};

    void clear() { values = {}; }
};

// The region's value of an opcode: its own, else the nearest scope's.
std::optional<juce::String> lookUp (const CodePoints& text, const std::array<Scope, levelCount>& scopes, Op op)
{
    // Presence decides, not content: with key=60 in the group and an empty key= in the region, the
    // region's empty text wins and the key ends up unset.
    for (int level = (int) Level::region; level >= 0; --level)
        if (const auto& v = scopes[(size_t) level].values[(size_t) op]; v.present)
            return textOf (text, v.begin, v.end).trim();
    return std::nullopt;
}

// Carries absence through to the result, so the parsers themselves see only opcodes that were
// written.
template <typename Parse>
auto parsed (const std::optional<juce::String>& value, Parse parse) -> decltype (parse (juce::String()))
{
    if (value)
        return parse (*value);
    return std::nullopt;
}

// The open region as a record, when it has a sample.
std::optional<SfzRegion> regionFromScopes (const CodePoints& text, const std::array<Scope, levelCount>& scopes)
{
    const auto get = [&] (Op op) { return lookUp (text, scopes, op); };
    const auto sample = get (Op::sample);
    if (! sample || sample->isEmpty())
        return std::nullopt;

    SfzRegion r;
    r.sample = *sample;
    // An sw_label in any scope comes before a group_label in any scope. Even one set under
    // <global> hides a group_label written in the region itself, and an empty sw_label hides it
    // too.
    if (const auto label = get (Op::swLabel))
        r.label = *label;
    else if (const auto groupLabel = get (Op::groupLabel))
        r.label = *groupLabel;

    r.swLokey = parsed (get (Op::swLokey), parseSfzNoteValue);
    r.swHikey = parsed (get (Op::swHikey), parseSfzNoteValue);
    r.swLast = parsed (get (Op::swLast), parseSfzNoteValue);
    r.swDown = parsed (get (Op::swDown), parseSfzNoteValue);
    r.swUp = parsed (get (Op::swUp), parseSfzNoteValue);
    r.key = parsed (get (Op::key), parseSfzNoteValue);
    r.pitchKeycenter = parsed (get (Op::pitchKeycenter), parseSfzNoteValue);
    r.lokey = parsed (get (Op::lokey), parseSfzNoteValue);
    r.hikey = parsed (get (Op::hikey), parseSfzNoteValue);
    // parseSfzIntValue has a much wider range than a velocity, so these fields get their own
    // limits here: hivel=200 is stored as 127.
    r.lovel = clamped (parsed (get (Op::lovel), parseSfzIntValue), 0, 127);
    r.hivel = clamped (parsed (get (Op::hivel), parseSfzIntValue), 0, 127);
    r.loopStart = parsed (get (Op::loopStart), parseSfzFrameValue);
    r.loopEnd = parsed (get (Op::loopEnd), parseSfzFrameValue);
    r.offset = parsed (get (Op::offset), parseSfzFrameValue);
    r.end = parsed (get (Op::end), parseSfzFrameValue);
    if (const auto mode = get (Op::loopMode))
        r.loopMode = mode->toLowerCase();
    r.seqPosition = parsed (get (Op::seqPosition), parseSfzIntValue);
    r.seqLength = parsed (get (Op::seqLength), parseSfzIntValue);
    r.transpose = clamped (parsed (get (Op::transpose), parseSfzIntValue), -127, 127);
    r.tune = clamped (parsed (get (Op::tune), parseSfzIntValue), -2400, 2400);

    // The nearest non-empty default_path, from the region out to <control>.
    for (int level = (int) Level::region; level >= 0 && r.defaultPath.isEmpty(); --level)
        if (const auto& v = scopes[(size_t) level].values[(size_t) Op::defaultPath]; v.present)
            if (const auto path = textOf (text, v.begin, v.end).trim(); path.isNotEmpty())
                r.defaultPath = normalizeSfzPath (path);
    return r;
}

// Passed by reference through the recursion, so includes count over the whole tree. Depth alone
// would not bound files that each include several others.
struct IncludeBudget
{
    int includesRead = 0;
};

// A line that cannot be an #include: its first character that is not a blank
// is neither "#" nor the start of a character beyond ASCII (which may be a blank).
bool cannotInclude (const char* line, const char* end)
{
    // Works on raw bytes to spare most lines the conversion to a string. A byte of 0x80 or more
    // may begin a Unicode blank in front of "#include", so such a line takes the slow path.
    while (line < end && (*line == ' ' || *line == '\t' || *line == '\v' || *line == '\f'))
        ++line;
    return line == end || (*line != '#' && (unsigned char) *line < 0x80);
}

// Returns the text with its includes expanded, or sets error and returns an empty string. An empty
// result alone is no failure, since an included file may be empty.
juce::String expand (const juce::File& file, const juce::String& text, juce::String& error, int depth,
                     IncludeBudget& budget)
{
    // The first text has depth 0, so twelve levels of includes pass and the thirteenth fails. This
    // also ends a file that includes itself.
    if (depth > maxSfzIncludeDepth)
    {
        error = "SFZ #include nesting too deep (max " + juce::String (maxSfzIncludeDepth) + ").";
        return {};
    }

    // Lines are copied as bytes; only lines that may hold an #include are looked at.
    juce::MemoryOutputStream kept;
    const char* p = text.toRawUTF8();
    const char* const end = p + text.getNumBytesAsUTF8();
    for (bool first = true;; first = false)
    {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r')
            ++lineEnd;
        // Writes the break in front of each line but the first, so CR, LF and CRLF all become one
        // LF and no break is added at the end: "a\r\nb" becomes "a\nb".
        if (! first)
            kept.writeByte ('\n');

        if (cannotInclude (p, lineEnd))
        {
            kept.write (p, (size_t) (lineEnd - p));
        }
        else
        {
            const auto line = juce::String::fromUTF8 (p, (int) (lineEnd - p));
            const auto bare = stripSfzLineComments (line).trim();
            // Eight is the length of "#include". On a shorter line the substring is empty, so
            // cutting before the directive is checked does no harm.
            auto target = bare.substring (8).trim();
            if (target.length() > 1 && (target[0] == '"' || target[0] == '\'') && target.getLastCharacter() == target[0])
                target = target.substring (1, target.length() - 1);

            // A directive without a target is kept as ordinary text and is not an error.
            if (! bare.startsWithIgnoreCase ("#include") || target.isEmpty())
            {
                kept.write (p, (size_t) (lineEnd - p));
            }
            else
            {
                const auto path = normalizeSfzPath (target);
                const auto from = " (from " + file.getFileName() + ")";
                // Counted before the file is looked up: include number 1000 passes and number 1001
                // fails, and repeated includes of one file each count.
                if (++budget.includesRead > maxSfzIncludeCount)
                {
                    error = "SFZ #include limit reached (more than " + juce::String (maxSfzIncludeCount) + " includes)" + from;
                    return {};
                }

                const auto included = resolveSfzPath (file.getParentDirectory(), path);
                if (! included.exists() || included.isDirectory())
                {
                    error = "SFZ #include not found: " + path + from;
                    return {};
                }

                juce::String includedText;
                switch (readRegularTextFile (included, maxSfzFileBytes, includedText))
                {
                    case TextReadResult::ok: break;
                    case TextReadResult::notRegular: error = "SFZ #include is not a regular file: " + path + from; return {};
                    case TextReadResult::tooLarge: error = "SFZ #include is too large: " + path + from; return {};
                    case TextReadResult::unreadable: error = "SFZ #include could not be read: " + path + from; return {};
                }

                const auto expanded = expand (included, includedText, error, depth + 1, budget);
                // The callee's message is kept as it is, so the error names the file in which the
                // failing include stands.
                if (error.isNotEmpty())
                    return {};
                kept << expanded;
                // Measured in UTF-8 bytes after each include is added. Every level checks its own
                // output, so a growing expansion stops before it is copied into its parent.
                if ((juce::int64) kept.getDataSize() > maxSfzExpandedChars)
                {
                    error = "SFZ text too large after #include expansion" + from;
                    return {};
                }
            }
        }

        // Tested after the line is written, so a last line without a break is kept and an empty
        // text still makes one round.
        if (lineEnd == end)
            break;
        p = lineEnd + (*lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n' ? 2 : 1);
    }
    return kept.toUTF8();
}
} // namespace

juce::String expandSfzIncludes (const juce::File& file, const juce::String& text, juce::String& error, int depth)
{
    error = {};
    // A fresh budget for each outer call keeps one instrument's includes from counting against the
    // next.
    IncludeBudget budget;
    auto result = expand (file, text, error, depth, budget);
    if (error.isNotEmpty())
        return {};
    return result;
}

// The two cuts together end the line at whichever mark comes first: "key=60 // a; b" loses "; b"
// first and then the rest from "//". The result matches commentStart, which readSfzRegions uses on
// code points.
juce::String stripSfzLineComments (const juce::String& line)
{
    auto rest = line;
    const int semicolon = rest.indexOfChar (';');
    if (semicolon >= 0)
        rest = rest.substring (0, semicolon);
    const int slashes = rest.indexOf ("//");
    if (slashes >= 0)
        rest = rest.substring (0, slashes);
    return rest;
}

// Unlike readSfzRegions it keeps unknown names too. Entries already in the map stay unless the
// segment sets the same name, and the last of several equal names wins.
void parseSfzOpcodes (const juce::String& segment, SfzOpcodeMap& opcodes)
{
    const auto s = codePointsOf (segment);
    scanOpcodes (s.data(), 0, s.size(), [&] (size_t nameBegin, size_t nameEnd, size_t valueBegin, size_t valueEnd)
    {
        const auto name = textOf (s, nameBegin, nameEnd).trim().toLowerCase();
        if (name.isNotEmpty())
            opcodes[name.toStdString()] = textOf (s, valueBegin, valueEnd).trim();
    });
}

std::vector<SfzRegion> readSfzRegions (const juce::String& expandedText)
{
    // Must stay alive and unchanged until the last region is complete, since the scopes hold
    // indices into it and s points into its storage.
    const auto text = codePointsOf (expandedText);
    const auto* s = text.data();
    const size_t n = text.size();

    std::array<Scope, levelCount> scopes;
    auto target = Level::global; // opcodes before any header
    bool inRegion = false;
    std::vector<SfzRegion> regions;

    auto complete = [&]
    {
        if (inRegion)
            if (auto region = regionFromScopes (text, scopes))
                regions.push_back (std::move (*region));
        inRegion = false;
    };

    // A header opens its own scope afresh and empties the ones below it.
    auto open = [&] (Level level)
    {
        // The open region has to be built before any scope is cleared, because it still reads its
        // inherited values from them.
        complete();
        // Clearing runs from the opened level to region, so a new <group> keeps <control>,
        // <global> and <master>. For an unknown header the loop does not run: the scopes survive,
        // and a later <region> still sees its group.
        for (int i = (int) level; i <= (int) Level::region; ++i)
            scopes[(size_t) i].clear();
        target = level;
        inRegion = level == Level::region;
    };

    auto parse = [&] (size_t begin, size_t end)
    {
        // Also guards the array access below, for which Level::ignored would be out of range.
        if (target == Level::ignored)
            return;
        auto& scope = scopes[(size_t) target];
        scanOpcodes (s, begin, end, [&] (size_t nameBegin, size_t nameEnd, size_t valueBegin, size_t valueEnd)
        {
            // A repeated opcode in one scope overwrites the earlier range, so the last one counts.
            if (const auto op = knownOpcode (s, nameBegin, nameEnd))
                scope.values[(size_t) *op] = { valueBegin, valueEnd, true };
        });
    };

    // Runs up to and including n, so a last line that is empty is visited too; nextLine then
    // becomes n + 1 and ends the loop. Segments are parsed line by line, so a value never
    // continues on the next line.
    for (size_t lineStart = 0; lineStart <= n;)
    {
        size_t lineEnd = lineStart;
        while (lineEnd < n && s[lineEnd] != '\n' && s[lineEnd] != '\r')
            ++lineEnd;
        const size_t nextLine = lineEnd == n ? n + 1 : lineEnd + (s[lineEnd] == '\r' && lineEnd + 1 < n && s[lineEnd + 1] == '\n' ? 2 : 1);

        size_t b = lineStart;
        size_t e = commentStart (s, lineStart, lineEnd);
        while (e > b && isSpace (s[e - 1]))
            --e;

        while (b < e)
        {
            while (b < e && isSpace (s[b]))
                ++b;
            if (b == e)
                break;
            const auto lt = std::find (s + b, s + e, (juce::juce_wchar) '<') - s;
            if ((size_t) lt == e)
            {
                parse (b, e);
                break;
            }
            // Text in front of a header still belongs to the scope that was open before it. In
            // "key=60 <region> sample=a.wav" the key goes to the previous scope and the sample to
            // the region.
            parse (b, (size_t) lt);

            const auto gt = std::find (s + lt + 1, s + e, (juce::juce_wchar) '>') - s;
            if ((size_t) gt == e)
            {
                // Without a closing ">" no scope opens. "<" is no name character, so scanOpcodes
                // drops that word, and opcodes after it on the line go to the current scope.
                parse ((size_t) lt, e);
                break;
            }
            b = (size_t) gt + 1;
            open (headerLevel (s, (size_t) lt + 1, (size_t) gt));
        }
        lineStart = nextLine;
    }

    // No header follows the last region, so it has to be closed here or it would be lost.
    complete();
    return regions;
}

std::optional<int> parseSfzNoteValue (const juce::String& value)
{
    const auto t = unquoted (value);
    if (t.isEmpty())
        return std::nullopt;
    const auto number = leadingInteger (t);
    // A number wins over a note name and what follows its digits is ignored: "60.5" gives 60,
    // "200" gives 127 and "-5" gives 0.
    if (number != 0)
        return (int) juce::jlimit<juce::int64> (0, 127, number);
    if (startsWithZeroOrSign (t))
        return 0;
    // SFZ's own convention: c4 is middle C (60), c-1 is note 0.
    if (const auto note = sfzNoteName (t))
        return note;
    // Reached only by text that is neither a number nor a name sfzNoteName accepts. Trying it
    // earlier could let another octave convention decide what "c4" means.
    return parseNoteFromSampleName (t, false);
}

std::optional<int> parseSfzIntValue (const juce::String& value)
{
    const auto t = unquoted (value);
    if (t.isEmpty())
        return std::nullopt;
    const auto number = leadingInteger (t);
    if (number != 0)
        return (int) juce::jlimit<juce::int64> (-1000000, 1000000, number);
    if (startsWithZeroOrSign (t))
        return 0;
    return std::nullopt;
}

// Has no upper clamp besides the saturation in leadingInteger, since frame positions may exceed
// the int range.
std::optional<juce::int64> parseSfzFrameValue (const juce::String& value)
{
    const auto t = unquoted (value);
    if (t.isEmpty())
        return std::nullopt;
    const auto number = leadingInteger (t);
    if (number != 0)
        return juce::jmax<juce::int64> (0, number);
    // Narrower than the other two parsers: a lone sign is no position and gives no value, where
    // they would return 0.
    if (t.startsWithChar ('0'))
        return 0;
    return std::nullopt;
}

juce::String normalizeSfzPath (const juce::String& path)
{
    auto t = unquoted (path).replaceCharacter ('\\', '/');
    // One replacement pass is not enough for longer runs: "a////b" becomes "a//b" and only then
    // "a/b". Backslashes are converted first, so mixed pairs collapse as well.
    while (t.contains ("//"))
        t = t.replace ("//", "/");
    return t;
}
