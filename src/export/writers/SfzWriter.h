#pragma once

#include "export/writers/RegionAccess.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// One planned region of a velocity-layer plan, one per record object.
struct RegionSlot
{
    int index = 0; // position of the record in the plan's sorted copy
    int pitch = 60;
    int velocity = 110;
    int rrIndex = -1;
    bool loopEnabled = false;
    int loopStart = 0;
    int loopEndExclusive = 0;
};

// Velocity layers, notes and round robins of a region list, shared by the SFZ
// and Decent Sampler writers.
struct VelocityLayerPlan
{
    juce::Array<juce::var> regions; // sorted copy (same record objects)
    std::vector<int> pitches;       // distinct, ascending
    KeyRangeMap keyRanges;
    std::vector<RegionSlot> slots;
    std::map<int, std::vector<int>> velocitiesByPitch; // in order of first occurrence
    bool multiVelocity = false;
    int roundRobinLength = 0;
    int layerCount = 1;
    std::vector<std::pair<int, int>> layerRanges; // (lovel, hivel), only when multiVelocity
};

VelocityLayerPlan planVelocityLayers (const juce::Array<juce::var>& regions);

// The slot to write for a layer, a pitch and a round-robin position (0 when
// the pass has no round robins, else 1..roundRobinLength).
std::optional<RegionSlot> selectLayerSlot (const VelocityLayerPlan& plan, int layer, int pitch, int roundRobinPosition);

// Appends one <region> block.
void writeSfzRegion (const VelocityLayerPlan& plan, juce::String& out, const RegionSlot& slot, int seqLength, int seqPosition);

// The SFZ text of a region list; empty text when the list is empty or when a
// record's sample name cannot be written so that SFZ readers read it back
// (see isSfzSafeSampleValue): a preset that points at the wrong files is a
// failure, not a result.
juce::String writeSfzText (const juce::Array<juce::var>& regions);

// A sample value the writer accepts: one file name beside the preset (no "/"
// or "\\", not "." or ".."), which SFZ readers read back whole. SFZ has no
// quoting: a value runs to the end of the line, and readers cut it at a
// comment ("//", "/*"), at a header ("<"), at a following opcode (" name=")
// and at a #define or #include, expand "$" variables, read "\\" as a path
// separator and trim white space at both ends.
bool isSfzSafeSampleValue (const juce::String& value);

// A name that isSfzSafeSampleValue accepts (unless it is only dots): "=",
// "$", "<", ">", "/", "\\" and control characters become "_", as does the "#"
// of "#define"/"#include"; white space at the ends is trimmed.
juce::String makeSfzSafeFileName (const juce::String& name);
