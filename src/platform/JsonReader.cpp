#include "platform/JsonReader.h"

#include "platform/XmlScreen.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>

namespace
{
bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

// The digits from p on; p is left at the first that is not one.
std::string_view digitRun (const char*& p, const char* end) noexcept
{
    const char* const start = p;
    while (p < end && isDigit (*p))
        ++p;
    return { start, (size_t) (p - start) };
}

std::string_view withoutLeadingZeros (std::string_view digits) noexcept
{
    while (! digits.empty() && digits.front() == '0')
        digits.remove_prefix (1);
    return digits;
}

enum class NumberScan
{
    tame,
    integerBeyond64Bits,
    exponentTooLong
};

// Scans the number at p (a digit or a decimal point) as JUCE reads one:
// digits, a fraction, an exponent with its sign. p is left after it. Not
// tame when the integer part exceeds 2^63 - 1 (JUCE accumulates it in an int64
// before it looks for a fraction) or the exponent has more significant digits
// than an int can take with JUCE's adjustment for long mantissas.
NumberScan scanNumberParts (const char*& p, const char* end) noexcept
{
    static constexpr std::string_view int64Maximum = "9223372036854775807";
    const auto integer = withoutLeadingZeros (digitRun (p, end));
    auto scan = integer.size() < int64Maximum.size() || (integer.size() == int64Maximum.size() && integer <= int64Maximum)
                  ? NumberScan::tame
                  : NumberScan::integerBeyond64Bits;
    if (p < end && *p == '.')
    {
        ++p;
        digitRun (p, end);
    }
    if (p < end && (*p == 'e' || *p == 'E'))
    {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        if (withoutLeadingZeros (digitRun (p, end)).size() > (size_t) maximumJsonExponentDigits && scan == NumberScan::tame)
            scan = NumberScan::exponentTooLong;
    }
    return scan;
}

bool scanTameNumber (const char*& p, const char* end) noexcept
{
    return scanNumberParts (p, end) == NumberScan::tame;
}

bool isJsonWhitespace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

enum class Byte : unsigned char { plain, quote, open, close, colon, digit, minus };

constexpr std::array<Byte, 256> byteKinds = []
{
    std::array<Byte, 256> table {};
    table['"'] = table['\''] = Byte::quote;
    table['['] = table['{'] = Byte::open;
    table[']'] = table['}'] = Byte::close;
    table[':'] = Byte::colon;
    table['-'] = Byte::minus;
    for (char c = '0'; c <= '9'; ++c)
        table[(unsigned char) c] = Byte::digit;
    return table;
}();

bool parseInto (const juce::String& text, juce::var& result)
{
    juce::var parsed;
    if (juce::JSON::parse (text, parsed).failed())
        return false;
    result = std::move (parsed);
    return true;
}

// What the screen found: the text passed, or why it was refused.
enum class Screened
{
    passed,
    notJson, // the parser would read it leniently, but it is no JSON
    tooDeep,
    tooManyContainers,
    tooManyMembers,
    tooManyNames,
    integerBeyond64Bits,
    exponentTooLong
};

juce::String reasonFor (Screened screened)
{
    switch (screened)
    {
        case Screened::tooDeep: return "nested more than " + juce::String (maximumJsonDepth) + " levels deep";
        case Screened::tooManyContainers: return "too many objects and arrays";
        case Screened::tooManyMembers: return "too many members in one object";
        case Screened::tooManyNames: return "too many different member names";
        case Screened::integerBeyond64Bits: return "a number beyond 64 bits";
        case Screened::exponentTooLong:
            return "a number whose exponent has more than " + juce::String (maximumJsonExponentDigits) + " digits";
        case Screened::passed:
        case Screened::notJson: break;
    }
    return {};
}

Screened scanNumber (const char*& p, const char* end) noexcept
{
    switch (scanNumberParts (p, end))
    {
        case NumberScan::integerBeyond64Bits: return Screened::integerBeyond64Bits;
        case NumberScan::exponentTooLong: return Screened::exponentTooLong;
        case NumberScan::tame: break;
    }
    return Screened::passed;
}

Screened screenJson (const char* utf8, size_t size);
} // namespace

bool jsonTextWithinLimits (const char* utf8, size_t size)
{
    return screenJson (utf8, size) == Screened::passed;
}

namespace
{
Screened screenJson (const char* utf8, size_t size)
{
    // Quotes, backslashes, brackets, colons, signs and digits are ASCII and
    // never part of a longer UTF-8 sequence, so the bytes can be screened
    // without decoding them.
    int depth = 0;
    int containers = 0;
    std::array<bool, maximumJsonDepth + 1> inObject {};
    std::array<int, maximumJsonDepth + 1> members {};
    std::unordered_set<std::string_view> names;
    // The same few names come object after object: those found here again
    // need no look-up in the set.
    std::array<std::string_view, 256> recentNames {};
    std::string_view lastString;

    const char* p = utf8;
    const char* const end = utf8 + size;
    while (p < end)
    {
        const char c = *p;
        switch (byteKinds[static_cast<unsigned char> (c)])
        {
            case Byte::plain:
                ++p;
                while (p < end && byteKinds[static_cast<unsigned char> (*p)] == Byte::plain)
                    ++p;
                break;

            case Byte::quote:
            {
                // Jump to the quote that closes the string literal: the same quote
                // (JUCE's parser also takes single-quoted strings) preceded by an
                // even number of backslashes. Most of a document is strings.
                const char* const start = ++p;
                for (;;)
                {
                    const auto* quote = static_cast<const char*> (std::memchr (p, c, (size_t) (end - p)));
                    if (quote == nullptr)
                        return Screened::passed; // unclosed: the parser fails here
                    const char* run = quote;
                    while (run > p && run[-1] == '\\')
                        --run;
                    p = quote + 1;
                    if (((quote - run) & 1) == 0)
                        break;
                }
                lastString = { start, (size_t) (p - 1 - start) };
                break;
            }

            case Byte::open:
                if (++depth > maximumJsonDepth)
                    return Screened::tooDeep;
                if (++containers > maximumJsonContainers)
                    return Screened::tooManyContainers;
                inObject[(size_t) depth] = c == '{';
                members[(size_t) depth] = 0;
                ++p;
                break;

            case Byte::close:
                // The parser reads one object or array and ignores what follows.
                if (--depth <= 0)
                    return Screened::passed;
                ++p;
                break;

            case Byte::colon:
                // A member's name is the string just before its colon.
                if (depth > 0 && inObject[(size_t) depth])
                {
                    if (++members[(size_t) depth] > maximumJsonObjectMembers)
                        return Screened::tooManyMembers;
                    const auto slot = lastString.size() < 2 ? lastString.size()
                                                            : (lastString.size() * 131 + (unsigned char) lastString[1] * 31
                                                               + (unsigned char) lastString.back()) % recentNames.size();
                    if (recentNames[slot] != lastString)
                    {
                        if (names.insert (lastString).second && (int) names.size() > maximumJsonMemberNames)
                            return Screened::tooManyNames;
                        recentNames[slot] = lastString;
                    }
                }
                ++p;
                break;

            case Byte::minus:
                // The parser skips blanks after a minus and reads whatever comes
                // next as the number's first digit, even a letter.
                ++p;
                while (p < end && isJsonWhitespace (*p))
                    ++p;
                if (p == end || ! isDigit (*p))
                    return Screened::notJson;
                break;

            case Byte::digit:
                if (const auto number = scanNumber (p, end); number != Screened::passed)
                    return number;
                break;
        }
    }
    return Screened::passed;
}

int hexValue (char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of a "\uXXXX" escape at p, or -1.
int escapedUnitAt (const char* p, const char* end) noexcept
{
    if (end - p < 6 || p[0] != '\\' || p[1] != 'u')
        return -1;
    int unit = 0;
    for (int i = 2; i < 6; ++i)
    {
        const auto digit = hexValue (p[i]);
        if (digit < 0)
            return -1;
        unit = (unit << 4) | digit;
    }
    return unit;
}

bool isHighSurrogate (int unit) noexcept { return unit >= 0xd800 && unit <= 0xdbff; }
bool isLowSurrogate (int unit) noexcept { return unit >= 0xdc00 && unit <= 0xdfff; }

// Whether the text holds a "\u" escape of a surrogate at all: nearly no file does.
bool mayHoldSurrogateEscape (const char* p, const char* end) noexcept
{
    while (p < end && (p = static_cast<const char*> (std::memchr (p, '\\', (size_t) (end - p)))) != nullptr)
    {
        if (end - p >= 3 && p[1] == 'u' && (p[2] == 'd' || p[2] == 'D'))
            return true;
        p += 2; // what an escape's backslash escapes is never another escape
        if (p >= end)
            break;
    }
    return false;
}

// JUCE's parser encodes each half of an escaped surrogate pair ("\ud83c\udfb9",
// as Python's json writes every character beyond U+FFFF) on its own, which is
// no UTF-8. Each pair inside a string, key or value, becomes its character's
// UTF-8 bytes, as RFC 8259 reads it; false when an escaped surrogate has no
// other half. Strings are found as the parser finds them: between quotes of
// either kind, a backslash escaping the next character.
bool joinEscapedSurrogatePairs (const char* p, const char* end, std::string& out)
{
    out.clear();
    out.reserve ((size_t) (end - p));
    char quote = 0;
    while (p < end)
    {
        const char c = *p;
        if (quote == 0)
        {
            if (c == '"' || c == '\'')
                quote = c;
            out += c;
            ++p;
            continue;
        }
        if (c == quote)
        {
            quote = 0;
            out += c;
            ++p;
            continue;
        }
        if (c != '\\' || end - p < 2)
        {
            out += c;
            ++p;
            continue;
        }
        const auto unit = escapedUnitAt (p, end);
        if (isLowSurrogate (unit))
            return false;
        if (! isHighSurrogate (unit))
        {
            // Any other escape, kept as it is with what it escapes.
            out.append (p, 2);
            p += 2;
            continue;
        }
        const auto low = escapedUnitAt (p + 6, end);
        if (! isLowSurrogate (low))
            return false;
        const auto code = 0x10000u + ((juce::uint32) (unit - 0xd800) << 10) + (juce::uint32) (low - 0xdc00);
        out += (char) (0xf0 | (code >> 18));
        out += (char) (0x80 | ((code >> 12) & 0x3f));
        out += (char) (0x80 | ((code >> 6) & 0x3f));
        out += (char) (0x80 | (code & 0x3f));
        p += 12;
    }
    return true;
}

bool parseScreenedBytes (const char* data, size_t size, juce::var& result, juce::String* refusal)
{
    if (refusal != nullptr)
        refusal->clear();
    // juce::String walks past the end of broken sequences, and JUCE's own
    // check lets encoded surrogates through.
    if (size > (size_t) std::numeric_limits<int>::max() || ! isUtf8TextWithoutNul (data, size))
        return false;
    if (const auto screened = screenJson (data, size); screened != Screened::passed)
    {
        if (refusal != nullptr)
            *refusal = reasonFor (screened);
        return false;
    }
    if (! mayHoldSurrogateEscape (data, data + size))
        return parseInto (juce::String::fromUTF8 (data, (int) size), result);
    std::string joined;
    return joinEscapedSurrogatePairs (data, data + size, joined)
        && parseInto (juce::String::fromUTF8 (joined.data(), (int) joined.size()), result);
}
} // namespace

bool parseScreenedJson (const juce::String& text, juce::var& result, juce::String* refusal)
{
    return parseScreenedBytes (text.toRawUTF8(), text.getNumBytesAsUTF8(), result, refusal);
}

bool parseScreenedJson (const juce::MemoryBlock& bytes, juce::var& result, juce::String* refusal)
{
    auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();
    if (size >= 3 && std::memcmp (data, "\xEF\xBB\xBF", 3) == 0)
    {
        data += 3;
        size -= 3;
    }
    return parseScreenedBytes (data, size, result, refusal);
}

bool readScreenedJsonFile (const juce::File& file, juce::int64 maximumBytes, juce::var& result, juce::String* refusal)
{
    if (refusal != nullptr)
        refusal->clear();
    if (! file.existsAsFile())
        return false;
    juce::MemoryBlock bytes;
    if (file.getSize() <= maximumBytes && file.loadFileAsData (bytes) && bytes.getSize() <= (size_t) maximumBytes)
        return parseScreenedJson (bytes, result, refusal);
    if (refusal != nullptr && (file.getSize() > maximumBytes || bytes.getSize() > (size_t) maximumBytes))
        *refusal = largerThanText (maximumBytes);
    return false;
}

juce::String largerThanText (juce::int64 maximumBytes)
{
    return "larger than " + juce::String (maximumBytes >> 20) + " MB";
}

namespace
{
// Saturating reading of a leading integer, as juce::String::getLargeIntValue
// reads it without its wrap.
juce::int64 parseLeadingInteger (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    constexpr auto limit = std::numeric_limits<juce::int64>::max();
    juce::uint64 value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const auto digit = (juce::uint64) (*p - '0');
        if (value > ((juce::uint64) limit - digit) / 10)
            return negative ? std::numeric_limits<juce::int64>::min() : limit;
        value = value * 10 + digit;
    }
    return negative ? -(juce::int64) value : (juce::int64) value;
}
} // namespace

int jsonValueToInt (const juce::var& value)
{
    if (value.isInt())
        return (int) value;
    if (value.isInt64())
        return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                                (juce::int64) value);
    if (value.isBool())
        return (bool) value ? 1 : 0;

    const double d = jsonValueToDouble (value);
    if (std::isnan (d))
        return 0;
    if (d <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (d >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return (int) d;
}

juce::int64 jsonValueToInt64 (const juce::var& value) noexcept
{
    if (value.isDouble())
    {
        const auto d = static_cast<double> (value);
        if (std::isnan (d))
            return 0;
        // 2^63 is exactly representable; anything at or beyond it saturates.
        if (d >= 9223372036854775808.0)
            return std::numeric_limits<juce::int64>::max();
        if (d <= -9223372036854775808.0)
            return std::numeric_limits<juce::int64>::min();
        return (juce::int64) d;
    }
    if (value.isString())
        return parseLeadingInteger (value.toString());
    return static_cast<juce::int64> (value);
}

double jsonValueToDouble (const juce::var& value) noexcept
{
    if (! value.isString())
        return static_cast<double> (value);

    // juce::String reads the number after blanks and a sign, with the
    // exponent in an int that a long mantissa or exponent overflows.
    const auto text = value.toString();
    auto start = text.getCharPointer().findEndOfWhitespace();
    if (*start == '-' || *start == '+')
        ++start;
    const char* p = start.getAddress();
    const char* const end = p + std::strlen (p);
    if (p < end && (isDigit (*p) || *p == '.') && ! scanTameNumber (p, end))
        return std::numeric_limits<double>::quiet_NaN();
    return text.getDoubleValue();
}

bool jsonValueToBool (const juce::var& value)
{
    if (! value.isString())
        return static_cast<bool> (value);
    const auto text = value.toString().trim();
    return parseLeadingInteger (text) != 0 || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes");
}
