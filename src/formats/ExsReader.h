#pragma once

// Reads a Logic / GarageBand sampler instrument (.exs) into one record per
// usable zone, in file order: zone, group and sample chunks are scanned, each
// zone's sample file name is resolved, its group's name and velocity range are
// folded in and a missing root key is taken from the sample name. Audio is not
// touched. Pure functions of the file; no state between calls.

#include <juce_core/juce_core.h>

#include <vector>

struct ExsZone
{
    juce::String sampleName; // as the file names it (may hold a relative path)
    int rootNote = 0;
    int keyLow = 0, keyHigh = 0;
    int velocityLow = 0, velocityHigh = 127;
    bool velocityRangeOn = false;
    bool loopOn = false;
    int loopStart = 0, loopEnd = 0; // both 0 unless looped with end > start
    juce::int64 sampleStart = 0;    // first frame in the sample file
    juce::int64 sampleEnd = 0;      // bounded by the slice length
    int groupId = 0;
    juce::uint32 fileSampleStart = 0, fileSampleEnd = 0, sliceLength = 0; // as stored
    int fileLoopEnd = 0;
    juce::String groupName; // trimmed; empty without a known group
};

// Instruments are a few hundred kilobytes; a larger file is refused before it
// is read rather than allocated whole.
constexpr juce::int64 maxExsFileBytes = 32 * 1024 * 1024;

// Zones in chunk order. Damaged or cut files keep the zones read before the
// damage. An empty result always comes with an error text ("EXS file not
// found: ", "EXS file unreadable or empty: ", "No usable zones found in EXS
// file: ").
std::vector<ExsZone> readExsInstrument (const juce::File& file, juce::String& error);

// The same from bytes already in memory; `fileName` names the file in errors.
std::vector<ExsZone> readExsInstrumentData (const juce::MemoryBlock& data, const juce::String& fileName,
                                            juce::String& error);
