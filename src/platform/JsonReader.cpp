#include "platform/JsonReader.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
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

// Scans the number at p (a digit or a decimal point) as JUCE reads one:
// digits, a fraction, an exponent with its sign. p is left after it. False
// when the integer part exceeds 2^63 - 1 (JUCE accumulates it in an int64
// before it looks for a fraction) or the exponent has more significant digits
// than an int can take with JUCE's adjustment for long mantissas.
bool scanTameNumber (const char*& p, const char* end) noexcept
{
    static constexpr std::string_view int64Maximum = "9223372036854775807";
    const auto integer = withoutLeadingZeros (digitRun (p, end));
    bool tame = integer.size() < int64Maximum.size()
             || (integer.size() == int64Maximum.size() && integer <= int64Maximum);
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
        tame = tame && withoutLeadingZeros (digitRun (p, end)).size() <= (size_t) maximumJsonExponentDigits;
    }
    return tame;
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
} // namespace

bool jsonTextWithinLimits (const char* utf8, size_t size)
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
                        return true; // unclosed: the parser fails here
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
                if (++depth > maximumJsonDepth || ++containers > maximumJsonContainers)
                    return false;
                inObject[(size_t) depth] = c == '{';
                members[(size_t) depth] = 0;
                ++p;
                break;

            case Byte::close:
                // The parser reads one object or array and ignores what follows.
                if (--depth <= 0)
                    return true;
                ++p;
                break;

            case Byte::colon:
                // A member's name is the string just before its colon.
                if (depth > 0 && inObject[(size_t) depth])
                {
                    if (++members[(size_t) depth] > maximumJsonObjectMembers)
                        return false;
                    const auto slot = lastString.size() < 2 ? lastString.size()
                                                            : (lastString.size() * 131 + (unsigned char) lastString[1] * 31
                                                               + (unsigned char) lastString.back()) % recentNames.size();
                    if (recentNames[slot] != lastString)
                    {
                        if (names.insert (lastString).second && (int) names.size() > maximumJsonMemberNames)
                            return false;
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
                    return false;
                break;

            case Byte::digit:
                if (! scanTameNumber (p, end))
                    return false;
                break;
        }
    }
    return true;
}

bool parseScreenedJson (const juce::String& text, juce::var& result)
{
    return jsonTextWithinLimits (text.toRawUTF8(), text.getNumBytesAsUTF8()) && parseInto (text, result);
}

bool parseScreenedJson (const juce::MemoryBlock& bytes, juce::var& result)
{
    auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();
    if (size >= 3 && std::memcmp (data, "\xEF\xBB\xBF", 3) == 0)
    {
        data += 3;
        size -= 3;
    }
    return size <= (size_t) std::numeric_limits<int>::max() && juce::CharPointer_UTF8::isValidString (data, (int) size)
        && jsonTextWithinLimits (data, size) && parseInto (juce::String::fromUTF8 (data, (int) size), result);
}

bool readScreenedJsonFile (const juce::File& file, juce::int64 maximumBytes, juce::var& result)
{
    if (! file.existsAsFile() || file.getSize() > maximumBytes)
        return false;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() > (size_t) maximumBytes)
        return false;
    return parseScreenedJson (bytes, result);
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
