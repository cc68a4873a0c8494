#pragma once

// The headless steps of finishing an import on the message thread: merge and
// order, focus, naming, and the status line.

#include "import/ImportWorker.h"
#include "model/SampleModel.h"

#include <vector>

// The full path of audioFile when it names an existing file, else "fn|" +
// fileName.
juce::String importKey (const SampleModel& sample);

// Root note (0..127; anything else sorts last, as 256), then fileName in
// natural order ("Pad 2" < "pad 3" < "Pad 10").
bool sampleOrderLess (const SampleModel& a, const SampleModel& b);
void sortSamplesByRootAndName (std::vector<SampleModel>& samples); // stable

// The first sample whose importKey equals focusKey; otherwise focusedIndex,
// or 0 when that lies outside a non-empty set.
int restoreFocusedIndex (const std::vector<SampleModel>& samples, const juce::String& focusKey, int focusedIndex);

struct ImportMergeResult
{
    int focusedIndex = -1;
    std::vector<int> newSampleIndices; // positions of the new samples in the set
};

// Sorts the new samples, appends them to the set, sorts the set and finds the
// focus and the new samples again (by importKey; where an old and a new sample
// share a key the first in order counts).
ImportMergeResult mergeImportedSamples (std::vector<SampleModel>& samples, std::vector<SampleModel> newSamples,
                                        int focusedIndex);

// The status line after an import; files that failed are named after the
// success text.
juce::String importFinishStatusText (const ImportOutcome& outcome);

// The status when the outcome holds nothing: "No supported files imported.",
// followed by the failures when there were any.
juce::String importEmptyStatusText (const ImportOutcome& outcome);

// exportTargetBox id -> target name (1 "op-xy" ... 12 "tonverk_wt"; others
// "other").
juce::String exportTargetNameForId (int id);

// The name field's text after an import: the suggested base name of the set
// when the trimmed text is empty or "record" (any case), else the text itself.
juce::String namePrefixAfterImport (const juce::String& currentText, const std::vector<SampleModel>& samples);

// exportName of every sample for the target (prefix: the trimmed name field, or
// the set's base name when empty), then the round-robin names.
void assignImportExportNames (std::vector<SampleModel>& samples, const juce::String& targetName,
                              const juce::String& namePrefixText);

// The SoundFont preset group live play follows: the focused SoundFont
// sample's, else the most frequent (ties: the first as a string); "" for none.
// True when the new samples hold a SoundFont preset: they replace the set
// rather than join it.
bool importReplacesSet (const std::vector<SampleModel>& newSamples);

juce::String mostFrequentSourceName (const std::vector<SampleModel>& samples, int focusedIndex);

// A Find New Loop import with new samples in a set that is not all SoundFont.
bool shouldStartBatchFindLoop (const ImportOutcome& outcome, const std::vector<int>& newSampleIndices,
                               const std::vector<SampleModel>& samples);
