#pragma once

// Reads the text of an .sfz instrument into one record per usable <region>,
// in file order: #include lines expanded, comments stripped, the headers
// walked as nested scopes, and a fixed set of opcodes read by their own value
// rules. Audio is not touched. Pure functions of strings and files; no state
// between calls. Reading takes time linear in the size of the text.

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// Opcode name (lower case, byte order) -> value as written, trimmed.
using SfzOpcodeMap = std::map<std::string, juce::String>;

struct SfzRegion
{
    juce::String sample;      // as written, trimmed
    juce::String label;       // sw_label, else group_label
    std::optional<int> swLokey, swHikey, swLast, swDown, swUp;
    std::optional<int> key, pitchKeycenter, lokey, hikey;
    std::optional<int> lovel, hivel;                // 0..127
    std::optional<juce::int64> loopStart, loopEnd;  // loop_end as written: the last frame played
    std::optional<juce::int64> offset, end;         // the slice of the file; end inclusive
    juce::String loopMode;                          // lower case
    std::optional<int> seqPosition, seqLength;
    std::optional<int> transpose; // -127..127
    std::optional<int> tune;      // cents, -2400..2400
    juce::String defaultPath;     // normalised; the nearest scope that sets one
};

// Limits of one expansion. A chain may nest 12 deep; a file may hold a large
// fan-out of includes that repeat each other, so the number of includes read
// and the size of the result are bounded too.
constexpr int maxSfzIncludeDepth = 12;
constexpr int maxSfzIncludeCount = 1000;
constexpr juce::int64 maxSfzFileBytes = 16 * 1024 * 1024;
constexpr juce::int64 maxSfzExpandedChars = 64 * 1024 * 1024;

// The text with every #include line replaced by the expanded lines of the
// included file, resolved against the folder of the including file. On failure
// the result is empty and `error` holds why; `error` is cleared on entry.
juce::String expandSfzIncludes (const juce::File& file, const juce::String& text, juce::String& error, int depth = 0);

// The line cut before its first ";", then before its first "//".
juce::String stripSfzLineComments (const juce::String& line);

// Stores every name=value of a segment (no header in it) in the map; values
// may hold spaces and run to where the next name= begins.
void parseSfzOpcodes (const juce::String& segment, SfzOpcodeMap& opcodes);

// The regions of an expanded text that have a sample. Scopes nest as
// <control> < <global> < <master> < <group> < <region>: a region sees the
// opcodes of the scopes open around it, the nearest first, and each header
// starts its own scope afresh and empties the narrower ones (a <group> forgets
// the previous group, a <master> the previous master and its groups).
// Opcodes before the first header count as <global>; opcodes under a header
// the reader does not know are ignored, and that header ends the open region.
std::vector<SfzRegion> readSfzRegions (const juce::String& expandedText);

// A MIDI note 0..127: numbers (clamped) or note names with c4 = 60.
std::optional<int> parseSfzNoteValue (const juce::String& value);
// An integer clamped to -1000000..1000000.
std::optional<int> parseSfzIntValue (const juce::String& value);
// A frame position; negative numbers read as 0.
std::optional<juce::int64> parseSfzFrameValue (const juce::String& value);

// Trimmed, unquoted, "\" -> "/", no "//".
juce::String normalizeSfzPath (const juce::String& path);
