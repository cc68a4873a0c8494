#pragma once

#include <juce_core/juce_core.h>

// juce::JSON::parse recurses once per nesting level, so text from outside
// (profiles, sessions, keyboard presets) nested a few ten thousand levels deep
// overflows the stack. Every JSON file is screened here before it is parsed.

// Objects and arrays nested deeper than this are refused; the program's own
// files nest fewer than ten levels.
inline constexpr int maximumJsonDepth = 64;

// Objects and arrays one text may hold: a real session needs about ten per
// sample; tiny crafted ones would cost far more memory than bytes.
inline constexpr int maximumJsonContainers = 2000000;

// True when the UTF-8 text nests objects and arrays at most maximumJsonDepth
// deep and holds at most maximumJsonContainers of them. Brackets inside string
// literals do not count; the text is not otherwise checked.
bool jsonNestingWithinLimits (const char* utf8, size_t size) noexcept;

// The text parsed as JSON once it passed the screen; false (result untouched)
// when it nests too deeply or does not parse.
bool parseScreenedJson (const juce::String& text, juce::var& result);

// The same for a file's bytes: they must be valid UTF-8 (a byte-order mark is
// skipped), since juce::String walks past the end of broken sequences.
bool parseScreenedJson (const juce::MemoryBlock& bytes, juce::var& result);

// A whole file read and parsed by the rules above; false when it cannot be
// read, is larger than maximumBytes or is no valid JSON.
bool readScreenedJsonFile (const juce::File& file, juce::int64 maximumBytes, juce::var& result);

// A member read as an int: a number, or a number written as text, with NaN as
// 0 and values beyond int's range held to its ends before any conversion (a
// huge double cast straight to an integer is undefined); booleans give 0 or 1.
int jsonValueToInt (const juce::var& value);
