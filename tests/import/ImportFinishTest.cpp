/*
 * Exercises what happens once samples have been read: sorting and merging them into the current
 * set, wording the status line, choosing export names, and deciding what to play or loop next.
 * Merging reorders the set, so focus and new samples have to be located again afterwards, focus by
 * a key taken from the path or file name. Several tests reuse one outcome or sample set and change
 * a field between checks, so their statements depend on the order in which they stand.
 */
#include "ImportTestSupport.h"
#include "import/ImportFinish.h"
#include "model/ExportNames.h"

#include <gtest/gtest.h>

using namespace import_test;

namespace
{
juce::StringArray fileNames (const std::vector<SampleModel>& samples)
{
    juce::StringArray names;
    for (const auto& s : samples)
        names.add (s.fileName);
    return names;
}

// Each pair is a file name and a root note, the two keys the sort uses; tests set any other field
// by hand afterwards.
std::vector<SampleModel> set (std::initializer_list<std::pair<const char*, int>> entries)
{
    std::vector<SampleModel> v;
    for (const auto& [name, root] : entries)
        v.push_back (namedSample (name, root));
    return v;
}
} // namespace

TEST (ImportFinishOrder, RootNoteThenNaturalName)
{
    // Root -1 is not sorted as a number: X lands last, behind 48, 60 and even 200.
    auto samples = set ({ { "B.wav", 60 }, { "X.wav", -1 }, { "A.wav", 48 }, { "C.wav", 200 } });
    sortSamplesByRootAndName (samples);
    EXPECT_EQ (fileNames (samples), juce::StringArray ({ "A.wav", "B.wav", "C.wav", "X.wav" }));

    // Digits compare as numbers and case is ignored, giving 2, 3, 10 across "Pad" and "pad". Lead
    // comes last despite its name because root 51 is decided before names are looked at.
    auto pads = set ({ { "Pad 10.wav", 50 }, { "pad 3.wav", 50 }, { "Pad 2.wav", 50 }, { "Lead.wav", 51 } });
    sortSamplesByRootAndName (pads);
    EXPECT_EQ (fileNames (pads), juce::StringArray ({ "Pad 2.wav", "pad 3.wav", "Pad 10.wav", "Lead.wav" }));

    // Equal under both keys: the earlier order stays.
    auto same = set ({ { "a.wav", 60 }, { "A.wav", 60 } });
    // The export name serves as a tag here, so the check fails if the sort is not stable.
    same[0].exportName = "first";
    sortSamplesByRootAndName (same);
    EXPECT_EQ (same[0].exportName, "first");
}

TEST (ImportFinishMerge, FocusAndNewSamplesAreFoundAfterSorting)
{
    const auto folder = testing_support::makeTempFolder ("finish-merge");
    const auto kept = folder.getChildFile ("Kept.wav");
    kept.replaceWithText ("x");

    auto samples = set ({ { "Old high.wav", 80 }, { "Unsaved.wav", 70 } });
    samples[0].audioFile = kept;
    // A sample with an audio file is keyed by its full path; without one the key is "fn|" plus the
    // file name, which several samples can share.
    EXPECT_EQ (importKey (samples[0]), kept.getFullPathName());
    EXPECT_EQ (importKey (samples[1]), "fn|Unsaved.wav");

    auto fresh = set ({ { "New low.wav", 40 }, { "New mid.wav", 75 }, { "Unsaved.wav", 20 } });
    // Focus is on the old Unsaved.wav with root 70. Sorted roots are 20, 40, 70, 75, 80, so that
    // sample moves to index 2, but the new one with root 20 has the same key and comes first.
    auto result = mergeImportedSamples (samples, std::move (fresh), 1);
    EXPECT_EQ (fileNames (samples),
               juce::StringArray ({ "Unsaved.wav", "New low.wav", "Unsaved.wav", "New mid.wav", "Old high.wav" }));
    // The focused "fn|" sample is found again by key: the first in order with it.
    EXPECT_EQ (result.focusedIndex, 0);
    EXPECT_EQ (result.newSampleIndices, (std::vector<int> { 0, 1, 3 }));

    // A file imported again sorts beside its old copy; the new copy is the new one.
    auto again = set ({ { "Same.wav", 60 } });
    // Name, root and key are the same for both copies, so loopEnd is what tells them apart. New
    // samples therefore can't be found by key alone.
    again[0].loopEnd = 999;
    auto reimported = set ({ { "Same.wav", 60 } });
    reimported[0].loopEnd = 4000;
    result = mergeImportedSamples (again, std::move (reimported), 0);
    ASSERT_EQ (result.newSampleIndices.size(), 1u);
    EXPECT_EQ (again[(size_t) result.newSampleIndices[0]].loopEnd, 4000);

    auto focusByPath = set ({ { "Kept.wav", 90 } });
    focusByPath[0].audioFile = kept;
    // Roots 10 and 11 sort ahead of 90, which moves the focused sample from index 0 to 2.
    result = mergeImportedSamples (focusByPath, set ({ { "A.wav", 10 }, { "B.wav", 11 } }), 0);
    EXPECT_EQ (result.focusedIndex, 2);

    std::vector<SampleModel> empty;
    // With nothing focused before, focus goes to the first sample.
    result = mergeImportedSamples (empty, set ({ { "A.wav", 10 } }), -1);
    EXPECT_EQ (result.focusedIndex, 0);
    EXPECT_EQ (result.newSampleIndices, (std::vector<int> { 0 }));

    // The set holds five samples by now. An unknown key keeps the old index 3 because it is in
    // range, 9 is out of range and becomes 0 rather than the last index, and an empty set gives
    // -1.
    EXPECT_EQ (restoreFocusedIndex (samples, "fn|missing", 3), 3);
    EXPECT_EQ (restoreFocusedIndex (samples, {}, 9), 0);
    EXPECT_EQ (restoreFocusedIndex ({}, {}, -1), -1);
}

TEST (ImportFinishStatus, TextsByModeWithFailuresAppended)
{
    ImportOutcome o;
    o.importedCount = 5;
    o.existingLoopCount = 2;
    o.analysedCount = 3;
    o.mode = 1;
    o.algorithm = 1;
    EXPECT_EQ (importFinishStatusText (o), "Imported 5 file(s), 2 with existing loop metadata, 3 auto-looped.");

    o.isHelix = true;
    o.algorithm = 2;
    EXPECT_EQ (importFinishStatusText (o),
               "Imported 5 file(s). Select your loop range, then click Find loop to apply Helix to all samples.");
    // The Helix text appears for mode 0 as well as mode 1, but One-Shot mode takes precedence over
    // the flag, which is still set below.
    o.mode = 0;
    EXPECT_EQ (importFinishStatusText (o),
               "Imported 5 file(s). Select your loop range, then click Find loop to apply Helix to all samples.");
    o.mode = 2;
    EXPECT_EQ (importFinishStatusText (o), "Imported 5 file(s) as One-Shot.");

    o.failures.add ("Unsupported or unreadable file: /x/a.wav");
    EXPECT_EQ (importFinishStatusText (o),
               "Imported 5 file(s) as One-Shot. (1 file failed: Unsupported or unreadable file: /x/a.wav)");
    // The count grows with each failure, but only the first reason is shown.
    o.failures.add ("second");
    EXPECT_EQ (describeImportFailures (o.failures), " (2 files failed: Unsupported or unreadable file: /x/a.wav)");

    ImportOutcome empty;
    EXPECT_EQ (importEmptyStatusText (empty), "No supported files imported.");
    empty.failures.add ("Failed to read audio data: /x/b.wav");
    EXPECT_EQ (importEmptyStatusText (empty),
               "No supported files imported. (1 file failed: Failed to read audio data: /x/b.wav)");

    // Merging adds the other side's count and takes its reason only while none is held: 1 + 1
    // gives 2 with the first reason kept.
    ImportFailures merged;
    ImportFailures other;
    other.add ("first of other");
    merged.add (other);
    merged.add (other);
    EXPECT_EQ (merged.count, 2);
    EXPECT_EQ (merged.firstReason, "first of other");
}

TEST (ImportFinishNames, TargetsPrefixAndExportNames)
{
    // The position in the array is the id. Ids 0, 4 and 13 give "other", and 13 lies one past the
    // last id with a name of its own.
    const char* targets[] = { "other", "op-xy", "tonverk", "bento", "other", "exs", "wav",
                              "decent", "tonverk_bx", "sf2", "ableton", "bitwig", "tonverk_wt", "other" };
    for (int id = 0; id <= 13; ++id)
        EXPECT_EQ (exportTargetNameForId (id), targets[id]) << id;

    auto samples = set ({ { "Cello C3.wav", 48 }, { "Cello D3.wav", 50 } });
    const auto suggested = cleanSampleBaseName (samples.data(), samples.data() + 2);
    // "record" in any case and with spaces around it counts as a placeholder, like a blank field,
    // and gives way to the suggested name. A typed name is kept, and an empty set yields "preset".
    EXPECT_EQ (namePrefixAfterImport ("  ReCoRd ", samples), suggested);
    EXPECT_EQ (namePrefixAfterImport ("   ", samples), suggested);
    EXPECT_EQ (namePrefixAfterImport ("My Kit", samples), "My Kit");
    EXPECT_EQ (namePrefixAfterImport ("", {}), "preset");

    for (const char* target : { "op-xy", "exs", "wav", "other", "bitwig", "sf2" })
    {
        // Each target starts from an unnamed copy, and the expected name is built with "Kit", so
        // the spaces in " Kit " must be trimmed first.
        auto named = samples;
        assignImportExportNames (named, target, " Kit ");
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ (named[(size_t) i].exportName,
                       *buildExportNameForTarget (samples[(size_t) i], i, target, "Kit", false, false)) << target;
    }

    // A finished import names "ableton" sets in the default style.
    auto ableton = samples;
    assignImportExportNames (ableton, "ableton", "Kit");
    EXPECT_EQ (ableton[0].exportName, buildSampleExportName (samples[0], 0, "ableton", "Kit", false, false));

    // For this target export names are left alone, so a name set beforehand survives.
    auto wavetable = samples;
    wavetable[0].exportName = "kept";
    assignImportExportNames (wavetable, "tonverk_wt", "Kit");
    EXPECT_EQ (wavetable[0].exportName, "kept");

    // An empty name field falls back to the set's own base name.
    auto unnamed = samples;
    assignImportExportNames (unnamed, "exs", "");
    EXPECT_EQ (unnamed[1].exportName, buildSampleExportNameExs (samples[1], 1, suggested, false, false));
}

TEST (ImportFinishLivePlay, PresetGroupAndBatchFindLoop)
{
    // zeta and alpha have two samples each, and "e" belongs to no group, so focusing it falls back
    // to the tie.
    auto samples = set ({ { "a", 60 }, { "b", 61 }, { "c", 62 }, { "d", 63 }, { "e", 64 } });
    const char* groups[] = { "zeta", "alpha", "zeta", "alpha", "" };
    for (size_t i = 0; i < samples.size(); ++i)
    {
        samples[i].format = "SF2";
        samples[i].importSf2PresetGroupId = groups[i];
    }
    EXPECT_EQ (mostFrequentSourceName (samples, 2), "zeta"); // the focused sample's group
    EXPECT_EQ (mostFrequentSourceName (samples, 4), "alpha"); // ties: first as a string
    EXPECT_EQ (mostFrequentSourceName (samples, -1), "alpha");
    // Once "b" is no longer a SoundFont sample its group stops counting, even with focus on it,
    // and zeta leads 2 to 1.
    samples[1].format = "wav";
    EXPECT_EQ (mostFrequentSourceName (samples, 1), "zeta");
    EXPECT_EQ (mostFrequentSourceName ({}, 0), "");

    ImportOutcome o;
    o.mode = 1;
    o.importedCount = 1;
    auto allSoundFont = set ({ { "a", 60 } });
    allSoundFont[0].format = "sf2";
    auto mixed = set ({ { "a", 60 }, { "b", 61 } });
    mixed[0].format = "sf2";

    EXPECT_TRUE (shouldStartBatchFindLoop (o, { 1 }, mixed));
    EXPECT_FALSE (shouldStartBatchFindLoop (o, { 0 }, allSoundFont));
    EXPECT_FALSE (shouldStartBatchFindLoop (o, {}, mixed));
    o.mode = 0;
    EXPECT_FALSE (shouldStartBatchFindLoop (o, { 1 }, mixed));
    // Mode goes back to 1 so that the zero import count is the one thing left to prevent the
    // start.
    o.mode = 1;
    o.importedCount = 0;
    EXPECT_FALSE (shouldStartBatchFindLoop (o, { 1 }, mixed));
}
