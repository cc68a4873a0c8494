#pragma once

// Folds an EXS instrument's Logic groups into articulations: related groups
// (the velocity layers Legato:Forte, Legato:MF, ...) share one label derived
// from the group name. Pure functions of zones.

#include "formats/ExsReader.h"
#include "formats/SfzLabels.h"

#include <vector>

// The articulation label of a trimmed group name ("Legato:Forte" -> "Legato",
// "01 - Spiccato" -> "Spiccato", "Legato V2_ff" -> "Legato ff", "Tremolo 1-40"
// -> "Tremolo"); "(no group)" when nothing is left. Case as written.
juce::String exsArticulationLabel (const juce::String& groupName);

// A zone's group key: its trimmed group name in lower case, "(no group)" when empty.
juce::String exsZoneGroupKey (const ExsZone& zone);

struct ExsArticulation
{
    juce::String key;        // the lower-case label
    juce::StringArray groups; // lower-case group names, in order of first use
    int zoneCount = 0;
};

// One entry per label, in order of first use.
std::vector<ExsArticulation> buildExsArticulations (const std::vector<ExsZone>& zones);

// The articulations by zone count, largest first (equal counts in file order),
// and their option texts: the key, then "  (N velocity layers)" for N >= 2 groups.
std::vector<ExsArticulation> sortExsArticulationsForChoice (std::vector<ExsArticulation> articulations);
SfzOptionList exsArticulationOptions (const std::vector<ExsArticulation>& sorted);
