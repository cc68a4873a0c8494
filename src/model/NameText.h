#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

// Code-point text helpers for the name parsers. Names are converted once to
// UTF-32 so that every scan is linear: indexing a juce::String is O(n) per
// character, which turns long names (from presets or sessions) quadratic.
namespace nametext
{
using Text = std::u32string;

Text toText (const juce::String& s);
juce::String toString (const Text& t);
juce::String toString (const Text& t, size_t start, size_t end);

inline bool isAsciiLetter (char32_t c) noexcept { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }
inline bool isAsciiDigit (char32_t c) noexcept  { return c >= U'0' && c <= U'9'; }
inline bool isAsciiAlnum (char32_t c) noexcept  { return isAsciiLetter (c) || isAsciiDigit (c); }
inline bool isBlank (char32_t c) noexcept       { return c == U' ' || c == U'\t'; }
inline bool isSeparator (char32_t c) noexcept   { return isBlank (c) || c == U'-' || c == U'.' || c == U'_'; }
inline bool isV (char32_t c) noexcept           { return c == U'V' || c == U'v'; }
// The white space that ECMAScript's \s means for single bytes.
inline bool isRegexSpace (char32_t c) noexcept  { return c == U' ' || (c >= U'\t' && c <= U'\r'); }
inline bool isRegexWordChar (char32_t c) noexcept { return isAsciiAlnum (c) || c == U'_'; }
inline bool isWhitespace (char32_t c) noexcept  { return juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) c); }

Text trimmed (const Text& t);
Text trimmedStart (const Text& t);
Text trimmedEnd (const Text& t);
Text lowerCased (Text t);
Text upperCased (Text t);
// Replaces every run of spaces by one space.
Text collapseSpaces (const Text& t);
bool endsWith (const Text& t, const Text& suffix);

// Length of the run of ASCII digits starting at pos.
size_t digitRunLength (const Text& t, size_t pos);
// Value of up to nine digits at pos (callers bound the count first).
int digitValue (const Text& t, size_t pos, size_t count);

// The decimal integer at the start of the trimmed text. Values from 2^31 to
// 2^32 - 1 wrap to negative (unsigned 32-bit fields stored in files); anything
// wider has no value rather than overflowing.
std::optional<int> leadingInteger (const Text& text);
} // namespace nametext
