#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Logic EXS instruments: one zone per playable cell of keys and velocities,
// one group (or one group per round robin), one sample record per zone and
// a fixed parameter block. Everything the file says about the audio comes
// from the region records; the WAVs are never read.

struct ResolvedExsZone
{
    juce::String sampleName;
    juce::String zoneName;
    int rootNote = 60;
    int keyLow = 0;
    int keyHigh = 127;
    int velocityLow = 0;
    int velocityHigh = 127;
    bool loopEnabled = false;
    bool oneShot = true;
    int loopStart = 0;
    int loopEndExclusive = 0;
    int wavBytes = 0;
    int waveDataStart = 44;
    int frameCount = 0;
    int sampleRate = 44100;
    int bitDepth = 16;
    int channels = 1;
    int roundRobin = 0;
};

// The zone of one record, or nothing when the record has no sample name, no
// WAV size or no frame count.
std::optional<ResolvedExsZone> buildResolvedExsZone (const juce::DynamicObject* region, int rootNote, int keyLow,
                                                     int keyHigh, int velocityLow, int velocityHigh);

// Zones in file order: layer by layer without round robins, note by note
// within each round-robin pass with them.
void resolveExsZones (const juce::Array<juce::var>& regions, std::vector<ResolvedExsZone>& zones);

// The whole .exs file; empty when no zone results.
juce::MemoryBlock writeExsInstrument (const juce::Array<juce::var>& regions, const juce::String& instrumentName);

// Exactly `width` bytes: at most width - 1 characters, each printable ASCII
// character as itself and every other one as "_", then zeros.
void writeExsFixedName (juce::OutputStream& out, const juce::String& text, int width);

// The name writeExsFixedName stores for a text of at most width - 1
// characters: what a file must be called for the instrument to find it.
juce::String exsStoredName (const juce::String& text);
