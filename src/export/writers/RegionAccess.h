#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// Shared reading of export region records (one juce::DynamicObject per WAV,
// held in a juce::Array<juce::var>) and the key-range split of the keyboard
// between neighbouring root notes. Everything here is a pure function.

// The property as juce::var converts it to int, or the default when the
// region lacks it (or holds a method under that name).
int getRegionIntProperty (const juce::DynamicObject& region, const juce::Identifier& name, int defaultValue);
// The property as juce::var converts it to bool; false when absent.
bool getRegionBoolProperty (const juce::DynamicObject& region, const juce::Identifier& name);

// Lowest and highest MIDI note (both inclusive) that a root note plays.
// A layer limit may leave hi below lo.
struct KeyRange
{
    int lo = 0;
    int hi = 127;

    bool operator== (const KeyRange&) const = default;
};

using KeyRangeMap = std::map<int, KeyRange>;

// Layer selector of assignKeyRanges.
enum KeyRangeLayer
{
    keyRangeSingleLayer = 0,
    keyRangeLowerLayer = 1, // notes below the split note
    keyRangeUpperLayer = 2  // the split note and above
};

// Gives each note of one layer the keys halfway to its list neighbours
// (negative neighbours count as absent), limited by the split note for the
// lower and upper layers. Expects an ascending list without duplicates.
void assignKeyRanges (KeyRangeMap& map, const std::vector<int>& notes, int splitNote, int layer);

// Key ranges of a sorted note list; with a split note of 0 or more the notes
// are divided into a lower and an upper layer by their routes (2 upper, other
// positive values lower, 0 or less by the note itself).
KeyRangeMap buildKeyRangeMap (const std::vector<int>& notes, const std::vector<int>& routes, int splitNote);

struct KeyRangeInputs
{
    std::vector<int> notes;
    std::vector<int> routes;
    int splitNote = -1;
};

// The inputs of buildKeyRangeMap from a region list sorted by its note key
// ("pitch", or "rootnote" for Bento).
KeyRangeInputs collectKeyRangeInputs (const juce::Array<juce::var>& sortedRegions, const juce::Identifier& noteKey);

// Escapes the double quote, ampersand, less-than and greater-than signs.
juce::String escapeXml (const juce::String& text);

// An attribute value any XML 1.0 reader reads back as it was: escapeXml, tab,
// line feed and carriage return as character references (readers would turn
// them into spaces), and the other characters XML 1.0 forbids dropped.
juce::String escapeXmlAttribute (const juce::String& text);

// Region orders for std::sort over region lists.
bool regionLessByPitchVelocityRoundRobin (const juce::var& a, const juce::var& b);
bool regionLessByPitchRoundRobinVelocity (const juce::var& a, const juce::var& b);
bool regionLessByRootNoteVelocity (const juce::var& a, const juce::var& b);
bool regionLessByPitch (const juce::var& a, const juce::var& b);
bool regionLessByVelocityDescRoundRobin (const juce::DynamicObject& a, const juce::DynamicObject& b);
bool regionLessByRoundRobin (const juce::DynamicObject& a, const juce::DynamicObject& b);
