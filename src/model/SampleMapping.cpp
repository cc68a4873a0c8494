/*
 * Decides which samples of a set are velocity layers and which are round robins, and records the
 * answer in the samples themselves. assignSampleMapping first reads each name, then groups sample
 * indices by note, name key, articulation or source file, and lets each grouping fill in or
 * correct what the earlier ones left. The order of these passes matters, since later ones read the
 * numbers and flags that earlier ones set. The detection functions at the end change nothing: they
 * trust the stored flags first and fall back on counting names and numbers.
 */
#include "model/SampleMapping.h"

#include "model/ExportNames.h"
#include "model/SampleNaming.h"

#include <algorithm>
#include <map>
#include <set>

namespace
{
using Group = std::vector<size_t>;

bool isMidiNote (int note) { return note >= 0 && note <= 127; }
// Velocity 0 and the default -1 both count as "no velocity".
bool validVelocity (int velocity) { return velocity >= 1 && velocity <= 127; }
bool isSf2 (const SampleModel& s) { return s.format.equalsIgnoreCase ("sf2"); }

juce::String fileBasedName (const SampleModel& s)
{
    const auto name = s.audioFile.getFileNameWithoutExtension().trim();
    return name.isNotEmpty() ? name : fileNameWithoutLastExtension (s.fileName).trim();
}

juce::String displayBasedName (const SampleModel& s)
{
    const auto name = s.exportName.trim();
    return name.isNotEmpty() ? name : fileBasedName (s);
}

// importRoundRobinIndex when set, else the autosampler's index; 0 for none.
int roundRobinNumber (const SampleModel& s)
{
    if (s.importRoundRobinIndex > 0)
        return s.importRoundRobinIndex;

    return s.autosampleRoundRobinIndex > 0 ? s.autosampleRoundRobinIndex : 0;
}

// Copies the index lists out in key order. The indices stay valid through all passes because the
// sample vector is never resized or reordered.
template <typename Key>
std::vector<Group> groupsOf (const std::map<Key, Group>& map)
{
    std::vector<Group> groups;

    for (const auto& entry : map)
        groups.push_back (entry.second);

    return groups;
}

// Unset indices (0 or -1) are ignored and repeats count once, so 1, 1, 2, -1 gives 2. A result of
// 2 or more is what the callers take as proof that the group is already numbered.
int distinctPositiveImportRoundRobins (const Group& group, const std::vector<SampleModel>& samples)
{
    std::set<int> values;

    for (auto i : group)
        if (samples[i].importRoundRobinIndex > 0)
            values.insert (samples[i].importRoundRobinIndex);

    return (int) values.size();
}

// Round robins by source file: members of different files are numbered in
// the plain code-point order of their paths.
void giveFileOrderRoundRobins (const Group& group, std::vector<SampleModel>& samples)
{
    // Two different numbers already present are kept as they are. A single one is not enough and
    // may be overwritten below.
    if (distinctPositiveImportRoundRobins (group, samples) >= 2)
        return;

    std::vector<juce::String> paths;

    for (auto i : group)
    {
        const auto path = samples[i].audioFile.getFullPathName();

        if (std::find (paths.begin(), paths.end(), path) == paths.end())
            paths.push_back (path);
    }

    // Samples that all come from one file can't be told apart by path; the slice pass of
    // assignSampleMapping deals with some of those.
    if (paths.size() < 2)
        return;

    std::sort (paths.begin(), paths.end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });

    for (auto i : group)
    {
        const auto path = samples[i].audioFile.getFullPathName();
        // The number is the path's 1-based place in the sorted list, so a.wav and b.wav give 1 and
        // 2, and samples sharing a file share its number.
        samples[i].importRoundRobinIndex = (int) (std::find (paths.begin(), paths.end(), path) - paths.begin()) + 1;
        samples[i].importUsedRoundRobinLayers = true;
    }
}

bool everyNameEndsInLayerNumber (const Group& group, const std::vector<SampleModel>& samples)
{
    for (auto i : group)
    {
        const auto name = fileBasedName (samples[i]);

        if (name.isEmpty() || ! (endsWithWordLayerNumber (name) || endsWithNoteLayerNumber (name)))
            return false;
    }

    return true;
}

void examineNameGroup (const Group& group, std::vector<SampleModel>& samples)
{
    if (group.size() < 2 || distinctPositiveImportRoundRobins (group, samples) >= 2)
        return;

    // Both start values lie outside 1..127, so highest still being 0 below means that no member
    // has a velocity.
    int lowest = 128, highest = 0;

    for (auto i : group)
    {
        if (validVelocity (samples[i].autosampleVelocity))
        {
            lowest = std::min (lowest, samples[i].autosampleVelocity);
            highest = std::max (highest, samples[i].autosampleVelocity);
        }
    }

    // A wide velocity spread means layers, unless the names number their layers.
    if (highest > 0 && highest - lowest > 40 && ! everyNameEndsInLayerNumber (group, samples))
        return;

    giveFileOrderRoundRobins (group, samples);
}

bool countsShowLayers (const std::map<juce::String, std::pair<int, int>>& counts)
{
    // Needs two samples in one group that both carry a name velocity: {3, 1}, three samples of
    // which one names a velocity, shows no layers.
    for (const auto& entry : counts)
        if (entry.second.first > 1 && entry.second.second > 1)
            return true;

    return false;
}
} // namespace

// Flags the members that have a velocity once the group holds at least two different values. It
// only ever sets the flag, so running it on overlapping note and key groups adds up, and members
// without a velocity are left alone.
void markVelocityLayerGroup (const std::vector<size_t>& group, std::vector<SampleModel>& samples)
{
    std::vector<size_t> withVelocity;
    std::set<int> values;

    for (auto i : group)
    {
        if (validVelocity (samples[i].autosampleVelocity))
        {
            withVelocity.push_back (i);
            values.insert (samples[i].autosampleVelocity);
        }
    }

    if (withVelocity.size() >= 2 && values.size() >= 2)
        for (auto i : withVelocity)
            samples[i].autosampleUsedVelocityLayers = true;
}

// Takes back velocities that were really small layer numbers in a group of round robins, such as
// 1, 2, 3 read from names. It depends on the flags set by markVelocityLayerGroup and by the round
// robin passes, so it has to run after them.
void demoteLayerNumbersInRoundRobinGroup (const std::vector<size_t>& group, std::vector<SampleModel>& samples)
{
    if (group.size() < 2)
        return;

    // One name that carries both a velocity and a round robin shows that the two are kept apart
    // here, so the whole group is left as it is.
    for (auto i : group)
        if (sampleNameHasVelocityAndRoundRobin (samples[i]))
            return;

    std::set<int> roundRobins;
    bool anyUsesRoundRobins = false;

    for (auto i : group)
    {
        if (auto n = roundRobinNumber (samples[i]); n > 0)
            roundRobins.insert (n);

        anyUsesRoundRobins = anyUsesRoundRobins || samples[i].importUsedRoundRobinLayers;
    }

    // Without a round robin flag or two different numbers there is no sign of round robins, and
    // low velocities stand.
    if (! anyUsesRoundRobins && roundRobins.size() < 2)
        return;

    // Collected up to 24 although only 1..16 can be demoted: a layer at 17..24 then stops the
    // demotion, while one above 24 has no say. Velocities 1, 2, 20 stay, but in 1, 2, 100 the
    // first two become 100.
    std::set<int> velocities;

    for (auto i : group)
        if (samples[i].autosampleUsedVelocityLayers && samples[i].autosampleVelocity >= 1 && samples[i].autosampleVelocity <= 24)
            velocities.insert (samples[i].autosampleVelocity);

    if (velocities.size() < 2 || *velocities.rbegin() > 16)
        return;

    // Only a run of consecutive numbers (3, 4, 5) reads as layer numbers.
    if (*velocities.rbegin() - *velocities.begin() + 1 != (int) velocities.size())
        return;

    for (auto i : group)
    {
        auto& s = samples[i];

        if (s.autosampleUsedVelocityLayers && s.autosampleVelocity >= 1 && s.autosampleVelocity <= 16)
        {
            // Demoted samples get one common velocity and lose the flag, so a later call on
            // another group holding them no longer counts them.
            s.autosampleVelocity = 100;
            s.autosampleUsedVelocityLayers = false;
        }
    }
}

void assignSampleMapping (std::vector<SampleModel>& samples)
{
    for (auto& s : samples)
    {
        applyVelocityFromSampleName (s);
        applyRoundRobinFromSampleName (s);

        // The autosampler's index fills in only where neither an importer nor the name step left a
        // number.
        if (s.importRoundRobinIndex < 1 && s.autosampleRoundRobinIndex > 0)
            s.importRoundRobinIndex = s.autosampleRoundRobinIndex;

        applyDynamicsFromSampleName (s);
        applyVelocityOrDynamicsFromSampleName (s);
        // Cleared after the name steps, so that the flag reflects the passes below and nothing
        // left from an earlier run.
        s.importUsedRoundRobinLayers = false;
    }

    std::map<juce::String, Group> zoneGroups;

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& s = samples[i];

        if (! isMidiNote (s.rootNote))
            continue;

        // Samples that agree on note, articulation, dynamics and velocity compete for the same
        // zone. Velocities below -1 are treated as -1, so all unset ones meet in one group.
        const auto key = juce::String (s.rootNote) + "|" + s.importSfzArticulationSlug + "|"
                         + s.importDynamicsLayer.toLowerCase().trim() + "|" + juce::String (std::max (s.autosampleVelocity, -1));
        zoneGroups[key].push_back (i);
    }

    for (const auto& group : groupsOf (zoneGroups))
    {
        // The articulation is part of the key, so one member having it means that all do. Groups
        // without one are left to the name pass.
        const bool articulated = std::any_of (group.begin(), group.end(),
                                              [&] (size_t i) { return samples[i].importSfzArticulationSlug.isNotEmpty(); });

        if (group.size() >= 2 && articulated)
            giveFileOrderRoundRobins (group, samples);
    }

    // Groups by note and file name key, to find takes of one sound. Groups numbered by the zone
    // pass come out of examineNameGroup unchanged.
    std::map<std::pair<int, std::string>, Group> nameGroups;

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& s = samples[i];

        if (! isMidiNote (s.rootNote) || s.audioFile.getFileExtension().toLowerCase() == ".brindlex")
            continue;

        const auto name = fileBasedName (s);
        const auto key = name.isNotEmpty() ? makeSampleGroupKey (name) : juce::String();

        if (key.isNotEmpty())
            nameGroups[{ s.rootNote, key.toStdString() }].push_back (i);
    }

    for (const auto& group : groupsOf (nameGroups))
        examineNameGroup (group, samples);

    // From here on a sample can be in two groups, one by note and one by display name. The second
    // also catches samples without a valid root note.
    std::map<int, Group> noteGroups;
    std::map<juce::String, Group> keyGroups;

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& s = samples[i];

        if (isSf2 (s))
            continue;

        if (isMidiNote (s.rootNote))
            noteGroups[s.rootNote].push_back (i);

        if (auto key = makeSampleGroupKey (displayBasedName (s)); key.isNotEmpty())
            keyGroups[key].push_back (i);
    }

    const auto notes = groupsOf (noteGroups);
    const auto keys = groupsOf (keyGroups);

    for (const auto& group : notes)
        markVelocityLayerGroup (group, samples);

    // Numbers that came from importers or names, not from file order, get their flag here. Members
    // without a number stay unflagged.
    for (const auto& group : keys)
    {
        markVelocityLayerGroup (group, samples);

        if (group.size() >= 2 && distinctPositiveImportRoundRobins (group, samples) >= 2)
            for (auto i : group)
                if (samples[i].importRoundRobinIndex > 0)
                    samples[i].importUsedRoundRobinLayers = true;
    }

    // Starts only after all groups are marked, since demotion reads both the velocity and the
    // round robin flags.
    for (const auto& group : notes)
        demoteLayerNumbersInRoundRobinGroup (group, samples);

    for (const auto& group : keys)
        demoteLayerNumbersInRoundRobinGroup (group, samples);

    std::map<juce::String, Group> sliceGroups;

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& s = samples[i];

        // The control character keeps path and note apart: without it, "take1" with note 60 and
        // "take16" with note 0 would both give "take160".
        if (s.importExsSource && isMidiNote (s.rootNote) && s.audioFile.existsAsFile())
            sliceGroups[s.audioFile.getFullPathName() + juce::String::charToString ((juce::juce_wchar) 0x1e) + juce::String (s.rootNote)].push_back (i);
    }

    for (const auto& group : groupsOf (sliceGroups))
    {
        if (group.size() < 2)
            continue;

        // A single number from any earlier step leaves the whole group as it is.
        if (std::any_of (group.begin(), group.end(), [&] (size_t i) { return samples[i].importRoundRobinIndex > 0; }))
            continue;

        std::set<int> velocities;

        // A velocity counts only when the zone's range is switched on; otherwise it doesn't
        // separate the zones.
        for (auto i : group)
            if (samples[i].importExsZoneVelocityRangeOn && validVelocity (samples[i].autosampleVelocity))
                velocities.insert (samples[i].autosampleVelocity);

        // Zones cut from one file on one note are round robins unless their
        // velocity ranges tell them apart.
        if (velocities.size() >= 2)
            continue;

        int next = 1;

        // Indices were added in ascending order, so the numbers follow the samples' order in the
        // set. The velocity flag is cleared because the marking pass may have set it, which is why
        // this pass comes after that one.
        for (auto i : group)
        {
            samples[i].importRoundRobinIndex = next++;
            samples[i].importUsedRoundRobinLayers = true;
            samples[i].autosampleUsedVelocityLayers = false;
        }
    }

    // Comes last, when no further pass changes the round robin numbers.
    assignRoundRobinExportNames (samples.data(), samples.data() + samples.size());
}

// A stored flag settles it at once. Otherwise velocities read from the names are counted per root
// note, or per file name key for samples without a valid note, so each sample counts in at most
// one map. Null pointers are skipped.
bool hasVelocityLayers (const std::vector<const SampleModel*>& samples)
{
    for (auto* s : samples)
        if (s != nullptr && s->autosampleUsedVelocityLayers)
            return true;

    std::map<juce::String, std::pair<int, int>> perNote, perKey; // samples, samples with a name velocity

    for (auto* s : samples)
    {
        if (s == nullptr)
            continue;

        const int withVelocity = readSampleNameVelocity (*s) ? 1 : 0;

        if (isMidiNote (s->rootNote))
        {
            auto& c = perNote[juce::String (s->rootNote)];
            c.first += 1;
            c.second += withVelocity;
        }
        else if (auto key = makeSampleGroupKey (s->audioFile.getFileNameWithoutExtension().trim()); key.isNotEmpty())
        {
            auto& c = perKey[key];
            c.first += 1;
            c.second += withVelocity;
        }
    }

    return countsShowLayers (perNote) || countsShowLayers (perKey);
}

// Without a stored flag, looks for two different round robin numbers among samples with the same
// display name key. Numbers 1 and 2 are enough; 1, 1 and an unset one are not.
bool hasRoundRobins (const std::vector<const SampleModel*>& samples)
{
    for (auto* s : samples)
        if (s != nullptr && s->importUsedRoundRobinLayers)
            return true;

    std::map<juce::String, std::vector<const SampleModel*>> groups;

    for (auto* s : samples)
        if (s != nullptr)
            if (auto key = makeSampleGroupKey (displayBasedName (*s)); key.isNotEmpty())
                groups[key].push_back (s);

    for (const auto& entry : groups)
    {
        if (entry.second.size() < 2)
            continue;

        std::set<int> numbers;

        for (auto* s : entry.second)
            if (auto n = roundRobinNumber (*s); n > 0)
                numbers.insert (n);

        if (numbers.size() >= 2)
            return true;
    }

    return false;
}

bool samplesHaveVelocityLayers (const SampleModel* first, const SampleModel* last)
{
    // Collects pointers so that no sample is copied; an empty range gives false.
    std::vector<const SampleModel*> pointers;

    for (auto* s = first; s != last; ++s)
        pointers.push_back (s);

    return hasVelocityLayers (pointers);
}

bool samplesHaveRoundRobins (const SampleModel* first, const SampleModel* last)
{
    std::vector<const SampleModel*> pointers;

    for (auto* s = first; s != last; ++s)
        pointers.push_back (s);

    return hasRoundRobins (pointers);
}
