/*
 * Compares the pitch read from a sample's name with the root it carries. Detection looks at a
 * whole batch and changes nothing; applying works sample by sample, picked by jobIdentity, and can
 * run dry to count first. Both read names through pitchFromSampleBaseName, but detection fixes C3
 * = 60 while applying uses each sample's own convention.
 */
#include "import/RootNoteHint.h"

#include "model/SampleMapping.h"
#include "model/SampleNaming.h"

std::optional<int> pitchFromSampleBaseName (const SampleModel& sample, bool middleCIs3)
{
    auto base = sample.audioFile.getFullPathName().isNotEmpty() ? sample.audioFile.getFileNameWithoutExtension().trim()
                                                                : juce::String();
    if (base.isEmpty())
        base = fileNameWithoutLastExtension (sample.fileName).trim();
    if (base.isEmpty())
        return std::nullopt;
    return parseNoteFromSampleName (base, middleCIs3);
}

bool detectFileNamePitchConflict (const std::vector<SampleModel>& newSamples)
{
    if (newSamples.size() < 2)
        return false;
    const int root = newSamples.front().rootNote;
    if (root < 0 || root > 127)
        return false;
    for (const auto& s : newSamples)
        if (s.rootNote != root)
            return false;

    const auto* first = newSamples.data();
    const auto* last = first + newSamples.size();
    if (samplesHaveVelocityLayers (first, last) || samplesHaveRoundRobins (first, last))
        return false;

    std::set<int> pitches;
    int named = 0;
    for (const auto& s : newSamples)
        if (const auto pitch = pitchFromSampleBaseName (s, true))
        {
            ++named;
            pitches.insert (*pitch);
        }
    // Past this check `pitches` holds at least one entry, which the dereference of begin() below
    // relies on.
    if (named < 2)
        return false;
    // With root 60, names giving 60 and 62 conflict, and so do two names both giving 62; two names
    // both giving 60 do not.
    return pitches.size() >= 2 || *pitches.begin() != root;
}

int applyRootNotesFromFileNames (std::vector<SampleModel>& samples, const std::set<juce::uint64>& identities,
                                 bool dryRun)
{
    int changed = 0;
    for (auto& s : samples)
    {
        if (identities.count (s.jobIdentity) == 0)
            continue;
        const auto pitch = pitchFromSampleBaseName (s, s.noteNameMiddleCIs3);
        if (! pitch)
            continue;
        // Clamped before the comparison, so a dry run counts the same changes as a real one.
        const int root = juce::jlimit (0, 127, *pitch);
        if (root != s.rootNote)
        {
            ++changed;
            if (! dryRun)
                s.rootNote = root;
        }
        if (! dryRun && s.audioFile.existsAsFile())
            s.fileName = s.audioFile.getFileName();
    }
    return changed;
}
