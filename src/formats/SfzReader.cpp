#include "formats/SfzReader.h"

#include "formats/SfzFiles.h"
#include "model/SampleNaming.h"

#include <limits>

namespace
{
juce::StringArray splitSfzLines (const juce::String& text)
{
    juce::StringArray lines;
    auto p = text.getCharPointer();
    auto lineStart = p;
    int length = 0;
    for (;;)
    {
        const auto c = *p;
        if (c == 0 || c == '\n' || c == '\r')
        {
            lines.add (juce::String (lineStart, (size_t) length));
            if (c == 0)
                break;
            ++p;
            if (c == '\r' && *p == '\n')
                ++p;
            lineStart = p;
            length = 0;
            continue;
        }
        ++p;
        ++length;
    }
    return lines;
}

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
    static constexpr int pitchClasses[] = { 9, 11, 0, 2, 4, 5, 7 }; // a..g
    const auto letter = juce::CharacterFunctions::toLowerCase (t[0]);
    if (letter < 'a' || letter > 'g')
        return std::nullopt;
    int position = 1, accidental = 0;
    if (t[1] == '#')
        accidental = 1;
    else if (t[1] == 'b' || t[1] == 'B')
        accidental = -1;
    position += accidental != 0 ? 1 : 0;
    const auto octaveText = t.substring (position);
    if (octaveText.isEmpty() || ! octaveText.trimCharactersAtStart ("-").containsOnly ("0123456789")
        || octaveText.lastIndexOfChar ('-') > 0 || octaveText.length() > 3)
        return std::nullopt;
    const int note = (octaveText.getIntValue() + 1) * 12 + pitchClasses[letter - 'a'] + accidental;
    if (note < 0 || note > 127)
        return std::nullopt;
    return note;
}

bool startsWithZeroOrSign (const juce::String& t)
{
    return t.startsWithChar ('0') || t.startsWithChar ('+') || t.startsWithChar ('-');
}

const juce::String* find (const SfzOpcodeMap& map, const char* name)
{
    const auto it = map.find (name);
    return it != map.end() ? &it->second : nullptr;
}

template <typename Parse>
auto opcode (const SfzOpcodeMap& map, const char* name, Parse parse) -> decltype (parse (juce::String()))
{
    if (const auto* value = find (map, name))
        return parse (*value);
    return std::nullopt;
}

std::optional<int> clamped (std::optional<int> v, int lo, int hi)
{
    if (v)
        return juce::jlimit (lo, hi, *v);
    return v;
}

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

struct IncludeBudget
{
    int includesRead = 0;
};

juce::String expand (const juce::File& file, const juce::String& text, juce::String& error, int depth,
                     IncludeBudget& budget)
{
    if (depth > maxSfzIncludeDepth)
    {
        error = "SFZ #include nesting too deep (max " + juce::String (maxSfzIncludeDepth) + ").";
        return {};
    }

    juce::StringArray kept;
    juce::int64 keptChars = 0;
    for (const auto& line : splitSfzLines (text))
    {
        const auto bare = stripSfzLineComments (line).trim();
        if (! bare.startsWithIgnoreCase ("#include"))
        {
            kept.add (line);
            keptChars += line.length() + 1;
            continue;
        }

        auto target = bare.substring (8).trim();
        if (target.length() > 1 && (target[0] == '"' || target[0] == '\'') && target.getLastCharacter() == target[0])
            target = target.substring (1, target.length() - 1);
        if (target.isEmpty())
        {
            kept.add (line);
            continue;
        }

        const auto path = normalizeSfzPath (target);
        const auto from = " (from " + file.getFileName() + ")";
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
        if (error.isNotEmpty())
            return {};
        kept.add (expanded);
        keptChars += expanded.length() + 1;
        if (keptChars > maxSfzExpandedChars)
        {
            error = "SFZ text too large after #include expansion" + from;
            return {};
        }
    }
    return kept.joinIntoString ("\n");
}
} // namespace

juce::String expandSfzIncludes (const juce::File& file, const juce::String& text, juce::String& error, int depth)
{
    error = {};
    IncludeBudget budget;
    auto result = expand (file, text, error, depth, budget);
    if (error.isNotEmpty())
        return {};
    return result;
}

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

void parseSfzOpcodes (const juce::String& segment, SfzOpcodeMap& opcodes)
{
    std::vector<juce::juce_wchar> s;
    for (auto p = segment.getCharPointer(); ! p.isEmpty();)
        s.push_back (p.getAndAdvance());
    s.push_back (0);
    const size_t n = s.size() - 1;

    // A name (non-empty) followed by "=" starting at q, after optional space.
    auto nameWithEqualsAt = [&] (size_t q)
    {
        while (q < n && isSpace (s[q]))
            ++q;
        const size_t start = q;
        while (q < n && isNameChar (s[q]))
            ++q;
        return q > start && q < n && s[q] == '=';
    };

    size_t i = 0;
    while (i < n)
    {
        while (i < n && isSpace (s[i]))
            ++i;
        const size_t nameStart = i;
        while (i < n && isNameChar (s[i]))
            ++i;

        if (i > nameStart && i < n && s[i] == '=')
        {
            const size_t valueStart = i + 1;
            size_t p = n;
            for (size_t q = valueStart; q < n; ++q)
                if (q > 0 && isSpace (s[q - 1]) && nameWithEqualsAt (q))
                {
                    p = q;
                    break;
                }

            const auto name = juce::String (juce::CharPointer_UTF32 (s.data() + nameStart),
                                            juce::CharPointer_UTF32 (s.data() + i))
                                  .trim()
                                  .toLowerCase();
            const auto value = juce::String (juce::CharPointer_UTF32 (s.data() + valueStart),
                                             juce::CharPointer_UTF32 (s.data() + p))
                                   .trim();
            if (name.isNotEmpty())
                opcodes[name.toStdString()] = value;
            i = p;
            continue;
        }

        while (i < n && ! isSpace (s[i]))
            ++i;
    }
}

void buildSfzRegion (bool inRegion, const SfzOpcodeMap& region, const SfzOpcodeMap& group, const SfzOpcodeMap& global,
                     std::vector<SfzRegion>& regions)
{
    if (! inRegion)
        return;
    const auto* sample = find (region, "sample");
    if (sample == nullptr || sample->trim().isEmpty())
        return;

    SfzRegion r;
    r.sample = sample->trim();
    if (const auto* label = find (region, "sw_label"))
        r.label = label->trim();
    else if (const auto* groupLabel = find (region, "group_label"))
        r.label = groupLabel->trim();

    r.swLokey = opcode (region, "sw_lokey", parseSfzNoteValue);
    r.swHikey = opcode (region, "sw_hikey", parseSfzNoteValue);
    r.swLast = opcode (region, "sw_last", parseSfzNoteValue);
    r.swDown = opcode (region, "sw_down", parseSfzNoteValue);
    r.swUp = opcode (region, "sw_up", parseSfzNoteValue);
    r.key = opcode (region, "key", parseSfzNoteValue);
    r.pitchKeycenter = opcode (region, "pitch_keycenter", parseSfzNoteValue);
    r.lokey = opcode (region, "lokey", parseSfzNoteValue);
    r.hikey = opcode (region, "hikey", parseSfzNoteValue);
    r.lovel = clamped (opcode (region, "lovel", parseSfzIntValue), 0, 127);
    r.hivel = clamped (opcode (region, "hivel", parseSfzIntValue), 0, 127);
    r.loopStart = opcode (region, "loop_start", parseSfzFrameValue);
    r.loopEnd = opcode (region, "loop_end", parseSfzFrameValue);
    r.offset = opcode (region, "offset", parseSfzFrameValue);
    r.end = opcode (region, "end", parseSfzFrameValue);
    if (const auto* mode = find (region, "loop_mode"))
        r.loopMode = mode->trim().toLowerCase();
    r.seqPosition = opcode (region, "seq_position", parseSfzIntValue);
    r.seqLength = opcode (region, "seq_length", parseSfzIntValue);
    r.transpose = clamped (opcode (region, "transpose", parseSfzIntValue), -127, 127);
    r.tune = clamped (opcode (region, "tune", parseSfzIntValue), -2400, 2400);

    for (const auto* map : { &region, &group, &global })
        if (const auto* path = find (*map, "default_path"); path != nullptr && path->trim().isNotEmpty())
        {
            r.defaultPath = normalizeSfzPath (*path);
            break;
        }

    regions.push_back (std::move (r));
}

std::vector<SfzRegion> readSfzRegions (const juce::String& expandedText)
{
    SfzOpcodeMap global, group, region;
    bool inRegion = false;
    std::vector<SfzRegion> regions;

    for (const auto& line : splitSfzLines (expandedText))
    {
        auto rest = stripSfzLineComments (line).trim();
        auto lastSegment = rest;
        while (rest.isNotEmpty())
        {
            auto& target = inRegion ? region : group;
            const int lt = rest.indexOfChar ('<');
            if (lt < 0)
            {
                parseSfzOpcodes (rest, target);
                break;
            }
            if (const auto before = rest.substring (0, lt).trim(); before.isNotEmpty())
                parseSfzOpcodes (before, target);

            const int gt = rest.indexOfChar (lt + 1, '>');
            if (gt < 0)
            {
                parseSfzOpcodes (rest.substring (lt), target);
                break;
            }

            auto header = stripSfzLineComments (rest.substring (lt + 1, gt)).trim().toLowerCase();
            const int space = header.indexOfAnyOf (" \t");
            if (space >= 0)
                header = header.substring (0, space);
            rest = rest.substring (gt + 1).trim();
            lastSegment = rest;

            if (header == "global")
            {
                buildSfzRegion (inRegion, region, group, global, regions);
                const auto defaultPath = global.count ("default_path") > 0 ? global["default_path"] : juce::String();
                global.clear();
                group.clear();
                region.clear();
                inRegion = false;
                if (defaultPath.trim().isNotEmpty())
                    global["default_path"] = defaultPath;
            }
            else if (header == "group")
            {
                buildSfzRegion (inRegion, region, group, global, regions);
                group = global;
                region.clear();
                inRegion = false;
            }
            else if (header == "region")
            {
                buildSfzRegion (inRegion, region, group, global, regions);
                region = group;
                inRegion = true;
            }
        }

        // What is written outside regions becomes the default of later groups.
        if (! inRegion && lastSegment.containsChar ('='))
            for (const auto& [name, value] : group)
                global.emplace (name, value);
    }

    buildSfzRegion (inRegion, region, group, global, regions);
    return regions;
}

std::optional<int> parseSfzNoteValue (const juce::String& value)
{
    const auto t = unquoted (value);
    if (t.isEmpty())
        return std::nullopt;
    const auto number = leadingInteger (t);
    if (number != 0)
        return (int) juce::jlimit<juce::int64> (0, 127, number);
    if (startsWithZeroOrSign (t))
        return 0;
    // SFZ's own convention: c4 is middle C (60), c-1 is note 0.
    if (const auto note = sfzNoteName (t))
        return note;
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

std::optional<juce::int64> parseSfzFrameValue (const juce::String& value)
{
    const auto t = unquoted (value);
    if (t.isEmpty())
        return std::nullopt;
    const auto number = leadingInteger (t);
    if (number != 0)
        return juce::jmax<juce::int64> (0, number);
    if (t.startsWithChar ('0'))
        return 0;
    return std::nullopt;
}

juce::String normalizeSfzPath (const juce::String& path)
{
    auto t = unquoted (path).replaceCharacter ('\\', '/');
    while (t.contains ("//"))
        t = t.replace ("//", "/");
    return t;
}
