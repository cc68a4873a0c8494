#pragma once

#include <juce_core/juce_core.h>

// Every JSON file from outside (profiles, sessions, keyboard presets) is
// screened here before juce::JSON::parse sees it, for what that parser cannot
// take: it recurses once per nesting level (a few ten thousand levels overflow
// the stack), it takes time that grows with the square of an object's members
// (each DynamicObject::setProperty searches the members before it) and of the
// distinct member names (each new one is inserted into the sorted Identifier
// pool), and it reads integers into 64 bits and exponents into an int without
// checking for overflow.

// Objects and arrays nested deeper than this are refused; the program's own
// files nest fewer than ten levels.
inline constexpr int maximumJsonDepth = 64;

// Objects and arrays one text may hold: a real session needs about ten per
// sample; tiny crafted ones would cost far more memory than bytes.
inline constexpr int maximumJsonContainers = 2000000;

// Members one object may hold, and distinct member names one text may use. The
// program's own objects hold at most a few dozen members, of some two hundred
// names in all; at these limits the parser stays linear.
inline constexpr int maximumJsonObjectMembers = 1024;
inline constexpr int maximumJsonMemberNames = 8192;

// Significant digits (leading zeros aside) of a number's exponent: beyond
// e±308 a double is infinite or zero anyway, and nine digits cannot overflow.
inline constexpr int maximumJsonExponentDigits = 9;

// True when the UTF-8 text keeps within the limits above and every number in
// it reads without overflow: its integer part (the digits before any fraction
// or exponent) is at most 2^63 - 1, its exponent within
// maximumJsonExponentDigits, and a minus sign is followed by a digit. Only the
// first object or array counts, as only that one is parsed; what is inside
// string literals does not count; the text is not otherwise checked.
bool jsonTextWithinLimits (const char* utf8, size_t size);

// The text parsed as JSON once it passed the screen; false (result untouched)
// when the screen refuses it or it does not parse. The bytes must be strict
// UTF-8 without NUL (platform/XmlScreen.h), and an escaped surrogate pair
// ("\ud83c\udfb9", as Python's json writes any emoji) reads as its one
// character, which JUCE's parser alone garbles; an escaped surrogate without
// its other half is no text. When the screen refused text that may well be
// JSON, refusal (when given) says why in a few words for the user ("too many
// members in one object", "a number beyond 64 bits"); it is left empty when
// the text is no valid JSON.
bool parseScreenedJson (const juce::String& text, juce::var& result, juce::String* refusal = nullptr);

// The same for a file's bytes (a byte-order mark is skipped).
bool parseScreenedJson (const juce::MemoryBlock& bytes, juce::var& result, juce::String* refusal = nullptr);

// A whole file read and parsed by the rules above; false when it cannot be
// read, is larger than maximumBytes (refusal then says so) or is no valid JSON.
bool readScreenedJsonFile (const juce::File& file, juce::int64 maximumBytes, juce::var& result, juce::String* refusal = nullptr);

// "larger than 256 MB": a refusal for size.
juce::String largerThanText (juce::int64 maximumBytes);

// Members read as juce::var converts them, but never wrapping into another
// value: text reads by the number it starts with (after blanks and a sign),
// and text holding a number the screen above would refuse in a file reads as
// no number (0 as an int, NaN as a double, which readers count as absent).

// An int: NaN as 0 and values beyond int's range held to its ends before any
// conversion (a huge double cast straight to an integer is undefined);
// booleans give 0 or 1; text reads as a double does.
int jsonValueToInt (const juce::var& value);

// A 64-bit integer: doubles beyond the range held to its ends, NaN as 0; text
// by its leading integer ("  -42abc" gives -42), held to the range as well.
juce::int64 jsonValueToInt64 (const juce::var& value) noexcept;

// A double; text as juce::String::getDoubleValue reads it.
double jsonValueToDouble (const juce::var& value) noexcept;

// A bool: text is true when its leading integer is not 0 or it says "true" or
// "yes" (juce::var takes the integer's low 32 bits: "4294967296" was false).
bool jsonValueToBool (const juce::var& value);
