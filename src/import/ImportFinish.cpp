/*
 * Turns a finished import into the state the sample set and the status line need. New samples are
 * merged into the set under one order, and the focus is found again by key because sorting moves
 * positions. The indices handed back fit the set only until it is reordered. Naming passes each
 * sample's index to the name builders, so it belongs after the merge. The status texts and the
 * batch decision read the ImportOutcome and change nothing.
 */
#include "import/ImportFinish.h"

#include "model/ExportNames.h"
#include "model/SampleMapping.h"

#include <algorithm>
#include <map>

namespace
{
int rootOrderKey (const SampleModel& s)
{
    // 256 lies above every valid note, so roots of -1 and 200 both sort after 127 and tie with
    // each other, leaving the file name to decide.
    return s.rootNote >= 0 && s.rootNote <= 127 ? s.rootNote : 256;
}

juce::String countedFiles (int count)
{
    return juce::String (count) + (count == 1 ? " file" : " files");
}
} // namespace

juce::String describeImportFailures (const ImportFailures& failures)
{
    if (failures.count < 1)
        return {};
    return " (" + countedFiles (failures.count) + " failed: " + failures.firstReason + ")";
}

juce::String importKey (const SampleModel& sample)
{
    // Existence is tested on each call, so a sample's key changes from path to name once its file
    // is gone.
    const auto& file = sample.audioFile;
    if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
        return file.getFullPathName();
    return "fn|" + sample.fileName;
}

bool sampleOrderLess (const SampleModel& a, const SampleModel& b)
{
    const int ka = rootOrderKey (a), kb = rootOrderKey (b);
    if (ka != kb)
        return ka < kb;
    return a.fileName.compareNatural (b.fileName) < 0;
}

void sortSamplesByRootAndName (std::vector<SampleModel>& samples)
{
    std::stable_sort (samples.begin(), samples.end(), sampleOrderLess);
}

int restoreFocusedIndex (const std::vector<SampleModel>& samples, const juce::String& focusKey, int focusedIndex)
{
    if (focusKey.isNotEmpty())
        for (size_t i = 0; i < samples.size(); ++i)
            if (importKey (samples[i]) == focusKey)
                return (int) i;

    // An empty set gets focusedIndex back unchanged, even when it is out of range; with 5 samples,
    // both -1 and 5 become 0.
    if (! samples.empty() && (focusedIndex < 0 || focusedIndex >= (int) samples.size()))
        return 0;
    return focusedIndex;
}

ImportMergeResult mergeImportedSamples (std::vector<SampleModel>& samples, std::vector<SampleModel> newSamples,
                                        int focusedIndex)
{
    // The key has to be taken before anything is added or sorted, since afterwards the old index
    // may point at another sample. Without a valid focus the key stays empty, which skips the key
    // search.
    const bool focusInside = focusedIndex >= 0 && focusedIndex < (int) samples.size();
    const auto focusKey = focusInside ? importKey (samples[(size_t) focusedIndex]) : juce::String();

    // New samples are told apart by identity: a file imported again has the
    // same key as the copy already in the set.
    std::map<juce::uint64, int> newIdentities;
    // Counted before the samples are moved away. A count rather than a plain set lets two new
    // samples sharing an identity claim two positions.
    for (const auto& s : newSamples)
        ++newIdentities[s.jobIdentity];

    sortSamplesByRootAndName (newSamples);
    samples.reserve (samples.size() + newSamples.size());
    for (auto& s : newSamples)
        samples.push_back (std::move (s));
    // Old samples stand before the appended ones, and the stable sort keeps that for equal root
    // and name, so an existing sample stays ahead of its newly imported twin.
    sortSamplesByRootAndName (samples);

    ImportMergeResult result;
    result.focusedIndex = restoreFocusedIndex (samples, focusKey, focusedIndex);
    if (! samples.empty() && result.focusedIndex < 0)
        result.focusedIndex = 0;

    for (size_t i = 0; i < samples.size(); ++i)
    {
        // Each hit uses up one of the identity's count, so no more positions are reported than
        // samples were added. Walking upwards leaves the indices in ascending order.
        const auto found = newIdentities.find (samples[i].jobIdentity);
        if (found != newIdentities.end() && found->second > 0)
        {
            result.newSampleIndices.push_back ((int) i);
            --found->second;
        }
    }
    return result;
}

juce::String importFinishStatusText (const ImportOutcome& outcome)
{
    const auto count = juce::String (outcome.importedCount);
    juce::String text;
    // Mode 2 is tested first, so a One-Shot import gets this text even when isHelix is set.
    if (outcome.mode == 2)
        text = "Imported " + count + " file(s) as One-Shot.";
    else if (outcome.isHelix)
        text = "Imported " + count + " file(s). Select your loop range, then click Find loop to apply Helix to all samples.";
    else
        text = "Imported " + count + " file(s), " + juce::String (outcome.existingLoopCount)
             + " with existing loop metadata, " + juce::String (outcome.analysedCount) + " auto-looped.";
    return text + describeImportFailures (outcome.failures);
}

juce::String importEmptyStatusText (const ImportOutcome& outcome)
{
    return "No supported files imported." + describeImportFailures (outcome.failures);
}

juce::String exportTargetNameForId (int id)
{
    static const char* const names[] = { "op-xy", "tonverk", "bento", "other", "exs", "wav",
                                         "decent", "tonverk_bx", "sf2", "ableton", "bitwig", "tonverk_wt" };
    // Ids start at 1 and the array at 0: id 5 reads names[4], "exs", while 0 and 13 fall through
    // to "other".
    if (id >= 1 && id <= (int) std::size (names))
        return names[id - 1];
    return "other";
}

juce::String namePrefixAfterImport (const juce::String& currentText, const std::vector<SampleModel>& samples)
{
    // Trimming serves the test only: " Pad " comes back with its spaces, and
    // assignImportExportNames trims it again for itself.
    const auto trimmed = currentText.trim();
    if (trimmed.isNotEmpty() && ! trimmed.equalsIgnoreCase ("record"))
        return currentText;
    if (samples.empty())
        return "preset";
    return cleanSampleBaseName (samples.data(), samples.data() + samples.size());
}

void assignImportExportNames (std::vector<SampleModel>& samples, const juce::String& targetName,
                              const juce::String& namePrefixText)
{
    auto* first = samples.data();
    auto* last = samples.data() + samples.size();

    auto prefix = namePrefixText.trim();
    if (prefix.isEmpty() && ! samples.empty())
        prefix = cleanSampleBaseName (first, last);

    if (prefix.isNotEmpty())
    {
        // Both flags describe the whole set and are worked out once before the loop, so every name
        // is built on the same basis.
        const bool layers = samplesHaveVelocityLayers (first, last);
        const bool roundRobins = samplesHaveRoundRobins (first, last);
        for (size_t i = 0; i < samples.size(); ++i)
        {
            // For targets other than "ableton" the builder may yield no name, and the sample then
            // keeps the exportName it had.
            auto& s = samples[i];
            // A finished import names "ableton" sets in the default style, unlike
            // the export itself.
            if (targetName == "ableton")
                s.exportName = buildSampleExportName (s, (int) i, targetName, prefix, layers, roundRobins);
            else if (auto name = buildExportNameForTarget (s, (int) i, targetName, prefix, layers, roundRobins))
                s.exportName = *name;
        }
    }
    // Comes after the loop because the loop would overwrite exportName; it runs even when no
    // prefix was found.
    assignRoundRobinExportNames (first, last);
}

namespace
{
bool isGrouped (const SampleModel& s) { return s.format.equalsIgnoreCase ("sf2") && s.importSf2PresetGroupId.isNotEmpty(); }
} // namespace

bool importReplacesSet (const std::vector<SampleModel>& newSamples)
{
    // One grouped sample is enough, so a mixed import replaces the set as a whole.
    return std::any_of (newSamples.begin(), newSamples.end(), isGrouped);
}

juce::String mostFrequentSourceName (const std::vector<SampleModel>& samples, int focusedIndex)
{
    // The focused sample decides only when it is grouped itself; otherwise the whole set is
    // counted, and ungrouped samples have no say.
    if (focusedIndex >= 0 && focusedIndex < (int) samples.size() && isGrouped (samples[(size_t) focusedIndex]))
        return samples[(size_t) focusedIndex].importSf2PresetGroupId;

    std::map<juce::String, int> counts; // ordered: among equal counts the first id wins
    for (const auto& s : samples)
        if (isGrouped (s))
            ++counts[s.importSf2PresetGroupId];

    juce::String best;
    int bestCount = 0;
    for (const auto& [id, count] : counts)
        if (count > bestCount)
        {
            best = id;
            bestCount = count;
        }
    return best;
}

bool shouldStartBatchFindLoop (const ImportOutcome& outcome, const std::vector<int>& newSampleIndices,
                               const std::vector<SampleModel>& samples)
{
    // all_of is true for an empty range, hence the separate test for emptiness. Only the format
    // counts here, so an "sf2" sample without a group id, which isGrouped rejects, still counts as
    // SoundFont.
    const bool allSoundFont = ! samples.empty()
                           && std::all_of (samples.begin(), samples.end(), [] (const SampleModel& s)
                                           { return s.format.equalsIgnoreCase ("sf2"); });
    return outcome.mode == 1 && outcome.importedCount > 0 && ! newSampleIndices.empty() && ! allSoundFont;
}
