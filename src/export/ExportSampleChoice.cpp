/*
 * Narrows a set of samples to the ones an export renders, working on indices so that the samples
 * stay untouched. One pass collects those with includeInExport set; the layer and round-robin
 * flags come from that full selection, and then at most one of two thinning helpers runs, picked
 * by the target id. What a helper removed is found afterwards by comparing the two index lists,
 * which relies on both being ascending.
 */
#include "export/ExportSampleChoice.h"

#include "model/SampleMapping.h"
#include "model/SampleNaming.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace
{
int exportNote (const SampleModel& s) noexcept
{
    return s.rootNote < 0 ? 60 : std::min (s.rootNote, 127);
}

std::vector<size_t> keepOnePerNote (const std::vector<SampleModel>& samples, const std::vector<size_t>& chosen, int& skipped)
{
    std::map<int, size_t> taken; // note -> sample index
    for (const auto i : chosen)
    {
        const int note = exportNote (samples[i]);
        const auto found = taken.find (note);
        if (found == taken.end())
        {
            taken[note] = i;
            continue;
        }
        ++skipped;
        const int velocity = std::min (samples[i].autosampleVelocity, 127);
        // Both sides are capped at 127 and the kept one is raised to at least 0, so 127 and 200
        // tie, and a later 0 does not displace a kept -1. On a tie the earlier sample stays.
        const int takenVelocity = std::max (std::min (samples[found->second].autosampleVelocity, 127), 0);
        if (velocity > takenVelocity)
            found->second = i;
    }

    // The map is ordered by note, so the set restores list order: note 60 at index 5 and note 64
    // at index 2 give 2, 5.
    std::set<size_t> kept;
    for (const auto& entry : taken)
        kept.insert (entry.second);
    return { kept.begin(), kept.end() };
}

std::vector<size_t> dropRepeatedRoundRobins (const std::vector<SampleModel>& samples, const std::vector<size_t>& chosen, int& skipped)
{
    std::set<juce::String> seen;
    std::vector<size_t> kept;
    for (const auto i : chosen)
    {
        const auto& s = samples[i];
        // Without a readable velocity a sample counts as 110 and collides with one that states
        // 110.
        const int velocity = juce::jlimit (0, 127, readSampleNameVelocity (s).value_or (110));
        const auto key = juce::String (exportNote (s)) + "|" + juce::String (velocity) + "|"
                         + s.importDynamicsLayer.trim().toLowerCase() + "|" + s.importSfzArticulationSlug.trim().toLowerCase();
        if (seen.insert (key).second)
            kept.push_back (i);
        else
            ++skipped;
    }
    return kept;
}
} // namespace

ExportSampleChoice chooseExportSamples (const std::vector<SampleModel>& samples, const juce::String& targetId)
{
    ExportSampleChoice choice;
    std::vector<const SampleModel*> chosen;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        if (samples[i].includeInExport)
        {
            choice.indices.push_back (i);
            chosen.push_back (&samples[i]);
        }
    }
    if (chosen.empty())
        return choice;

    choice.hasVelocityLayers = hasVelocityLayers (chosen);
    choice.hasRoundRobins = hasRoundRobins (chosen);

    // A copy, because thinning replaces choice.indices and the difference below needs the full
    // list.
    const auto withExportOn = choice.indices;
    if (targetId == "op-xy")
        choice.indices = keepOnePerNote (samples, choice.indices, choice.opXySkipped);
    else if (targetId == "bento" && choice.hasRoundRobins)
        choice.indices = dropRepeatedRoundRobins (samples, choice.indices, choice.bentoSkipped);

    std::set_difference (withExportOn.begin(), withExportOn.end(), choice.indices.begin(), choice.indices.end(),
                         std::back_inserter (choice.thinnedOut));
    return choice;
}
