#pragma once

// Groups SFZ regions into articulations, variants within an articulation and
// sub-articulations within a variant, from their sw_label / group_label, their
// loop_mode, their keyswitch opcodes and, when nothing is named, words in the
// sample's file name; builds the option lists of the import's choices. Pure
// functions of regions.

#include "formats/SfzReader.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// One of "sus", "stc", "piz", "trm", "hrm", "mar", "leg", "spc" named by a
// whole word of the sample's file name (the token, a stem or the full form:
// "Harmonics", "pizz", "Sustain"), or "".
juce::String sfzPathArticulationToken (const SfzRegion& region);

// "sus" -> "Sustain" ...; other texts title-cased ("last_36" -> "Last 36");
// empty -> "Other".
juce::String classifySfzArticulation (const juce::String& label);

// The label in lower case with "_", "-" and runs of blanks turned into one
// blank; the path token when there is no label.
juce::String sfzArticulationKey (const SfzRegion& region);

struct SfzKeyParts
{
    juce::String articulation, variant, rest; // lower case
};

// "Legato (short) slow" -> legato / short / slow. A key without a variant in
// brackets takes it from loop_mode: "short" (one_shot), "looped" (any loop),
// else "long".
SfzKeyParts splitSfzArticulationKey (const juce::String& key, const SfzRegion& region);

// "" -> "Default", "short" -> "Short (one-shot)", "long" -> "Long", others
// title-cased.
juce::String sfzLengthVariantLabel (const juce::String& variantKey);

// The key's rest, else the keyswitch opcodes ("last_36|range_24_35"), else the
// path token; lower case.
juce::String sfzKeyswitchLabel (const SfzRegion& region);

// Whether the region belongs to the chosen sub-articulation ("" takes all,
// "default" the unlabelled ones; display names match too).
bool sfzRegionMatchesLabel (const SfzRegion& region, const juce::String& chosenLabel);

// Articulation -> variant -> regions, keys in byte order.
using SfzArticulationTable = std::map<std::string, std::map<std::string, int>>;
// Sub-articulation label -> regions.
using SfzSubArticulationTable = std::map<std::string, int>;
// Text and region count.
using SfzOptionList = std::vector<std::pair<juce::String, int>>;

// Unlabelled regions join (sustain, "") when anything else is labelled.
SfzArticulationTable buildSfzArticulationTable (const std::vector<SfzRegion>& regions);
// Unlabelled regions count under "" when anything else is labelled.
SfzSubArticulationTable buildSfzSubArticulationTable (const std::vector<SfzRegion>& regions);

// Option lists, most regions first; equal counts keep the byte order of keys.
SfzOptionList sfzArticulationOptions (const SfzArticulationTable& table);
SfzOptionList sfzVariantOptions (const SfzArticulationTable& table, const juce::String& articulation);
SfzOptionList sfzSubArticulationOptions (const SfzSubArticulationTable& table);
