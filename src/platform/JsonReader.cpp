#include "platform/JsonReader.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

bool jsonNestingWithinLimits (const char* utf8, size_t size) noexcept
{
    // Quotes, backslashes and brackets are ASCII and never part of a longer
    // UTF-8 sequence, so the bytes can be screened without decoding them.
    static constexpr auto special = []
    {
        std::array<bool, 256> table {};
        for (const unsigned char c : { '"', '\'', '[', '{', ']', '}' })
            table[c] = true;
        return table;
    }();

    int depth = 0;
    int containers = 0;
    const char* p = utf8;
    const char* const end = utf8 + size;
    while (p < end)
    {
        const char c = *p++;
        if (! special[static_cast<unsigned char> (c)])
            continue;
        if (c == '"' || c == '\'')
        {
            // Jump to the quote that closes the string literal: the same quote
            // (JUCE's parser also takes single-quoted strings) preceded by an
            // even number of backslashes. Most of a document is strings.
            for (;;)
            {
                const auto* quote = static_cast<const char*> (std::memchr (p, c, (size_t) (end - p)));
                if (quote == nullptr)
                {
                    p = end;
                    break;
                }
                const char* run = quote;
                while (run > p && run[-1] == '\\')
                    --run;
                p = quote + 1;
                if (((quote - run) & 1) == 0)
                    break;
            }
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maximumJsonDepth || ++containers > maximumJsonContainers)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }
    return true;
}

bool parseScreenedJson (const juce::String& text, juce::var& result)
{
    if (! jsonNestingWithinLimits (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return false;
    juce::var parsed;
    if (juce::JSON::parse (text, parsed).failed())
        return false;
    result = std::move (parsed);
    return true;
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
    if (size > (size_t) std::numeric_limits<int>::max() || ! juce::CharPointer_UTF8::isValidString (data, (int) size)
        || ! jsonNestingWithinLimits (data, size))
        return false;

    juce::var parsed;
    if (juce::JSON::parse (juce::String::fromUTF8 (data, (int) size), parsed).failed())
        return false;
    result = std::move (parsed);
    return true;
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

int jsonValueToInt (const juce::var& value)
{
    if (value.isInt())
        return (int) value;
    if (value.isInt64())
        return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                                (juce::int64) value);
    if (value.isBool())
        return (bool) value ? 1 : 0;

    // Doubles, and text read as a double: no digit string can overflow here.
    const double d = value.isString() ? value.toString().getDoubleValue() : (double) value;
    if (std::isnan (d))
        return 0;
    if (d <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (d >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return (int) d;
}
