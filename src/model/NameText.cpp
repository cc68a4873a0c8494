/*
 * Converts names between juce::String and a UTF-32 string and does the trimming, case mapping,
 * suffix tests and number reading on the latter. A caller converts once with toText, scans by
 * index at constant cost, and turns the wanted range back with toString. The functions share no
 * state and leave the caller's text unchanged, so they can be combined freely.
 */
#include "model/NameText.h"

namespace nametext
{
Text toText (const juce::String& s)
{
    Text t;
    t.reserve ((size_t) s.length());

    for (auto p = s.getCharPointer(); ! p.isEmpty();)
        t.push_back ((char32_t) p.getAndAdvance());

    return t;
}

juce::String toString (const Text& t, size_t start, size_t end)
{
    // The end is exclusive and clamped to the text, so npos or any larger value means "to the
    // end"; an empty or reversed range gives an empty string.
    end = std::min (end, t.size());

    if (start >= end)
        return {};

    static_assert (sizeof (juce::juce_wchar) == sizeof (char32_t));
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (t.data() + start)),
                         end - start);
}

juce::String toString (const Text& t)
{
    return toString (t, 0, t.size());
}

Text trimmedStart (const Text& t)
{
    size_t start = 0;

    while (start < t.size() && isWhitespace (t[start]))
        ++start;

    return t.substr (start);
}

Text trimmedEnd (const Text& t)
{
    auto end = t.size();

    while (end > 0 && isWhitespace (t[end - 1]))
        --end;

    return t.substr (0, end);
}

Text trimmed (const Text& t)
{
    return trimmedStart (trimmedEnd (t));
}

Text lowerCased (Text t)
{
    for (auto& c : t)
        c = (char32_t) juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) c);

    return t;
}

Text upperCased (Text t)
{
    for (auto& c : t)
        c = (char32_t) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) c);

    return t;
}

Text collapseSpaces (const Text& t)
{
    Text out;
    out.reserve (t.size());

    // Drops a space only when the last character kept is also a space, so tabs and other white
    // space pass through as they are.
    for (auto c : t)
        if (! (c == U' ' && ! out.empty() && out.back() == U' '))
            out.push_back (c);

    return out;
}

bool endsWith (const Text& t, const Text& suffix)
{
    // The size test comes first because the subtraction is unsigned and would wrap for a suffix
    // longer than the text.
    return t.size() >= suffix.size() && t.compare (t.size() - suffix.size(), suffix.size(), suffix) == 0;
}

size_t digitRunLength (const Text& t, size_t pos)
{
    auto end = pos;

    while (end < t.size() && isAsciiDigit (t[end]))
        ++end;

    return end - pos;
}

int digitValue (const Text& t, size_t pos, size_t count)
{
    int value = 0;

    for (size_t i = 0; i < count; ++i)
        value = value * 10 + (int) (t[pos + i] - U'0');

    return value;
}

std::optional<int> leadingInteger (const Text& text)
{
    const auto t = trimmed (text);

    if (t.empty())
        return std::nullopt;

    size_t pos = 0;
    bool negative = false;

    if (t[0] == U'+' || t[0] == U'-')
    {
        negative = t[0] == U'-';
        ++pos;
    }
    else if (! isAsciiDigit (t[0]))
    {
        return std::nullopt;
    }

    constexpr juce::int64 widest = 0xffffffffLL;
    juce::int64 magnitude = 0;

    for (; pos < t.size() && isAsciiDigit (t[pos]); ++pos)
    {
        magnitude = magnitude * 10 + (juce::int64) (t[pos] - U'0');

        // Checked after each digit, so magnitude stays far below the 64-bit limit however many
        // digits follow.
        if (magnitude > widest)
            return std::nullopt;
    }

    // A zero only counts when it was written as a digit zero ("+" and "-0" do not).
    if (magnitude == 0 && t[0] != U'0')
        return std::nullopt;

    if (negative)
    {
        // Admits -2147483648, the lowest int, and refuses -2147483649.
        if (magnitude > 0x80000000LL)
            return std::nullopt;

        return (int) -magnitude;
    }

    // Going through uint32 gives the wrap: 4294967295 becomes -1.
    return (int) (juce::uint32) magnitude;
}
} // namespace nametext
