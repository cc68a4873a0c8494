#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One velocity entry of a Bento sample-asset cell.
struct BentoVelocityEntry
{
    int velroot = 0;
    int bottom = 0;
    int top = 127;

    bool operator== (const BentoVelocityEntry&) const = default;
};

// The entries of one note's velocities, sorted ascending: each reaches
// halfway to its neighbours, the lowest from 0 and the highest to 127.
std::vector<BentoVelocityEntry> bentoVelocityEntries (std::vector<int> velocities);

// The text of a Bento "patch.xml": one multisample track with an instrument
// cell, one sample-asset cell per record and a note-sequence cell. Never
// fails; an empty list gives a patch without sample-asset cells.
juce::String writeBentoPatchXml (const juce::Array<juce::var>& regions, const juce::String& patchName);
