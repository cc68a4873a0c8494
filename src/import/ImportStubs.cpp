/*
 * Gives the import functions bodies that return a fixed value or hand an argument straight back.
 * No sample, file or callback passed in is read or changed, so a caller sees an import that finds
 * nothing and reports nothing. The bodies share no state and can be called in any order.
 */
#include "import/ImportCollection.h"
#include "import/ImportAudioFunctions.h"
#include "import/ImportFileList.h"
#include "import/ImportFinish.h"
#include "import/ImportSelection.h"
#include "import/LeadingSilence.h"
#include "import/LoopModeAssignment.h"
#include "import/PlainAudioImport.h"

// Placeholder bodies while the import library is filled in.
bool isSupportedImportFile (const juce::File&) { return false; }
juce::Array<juce::File> collectImportableFiles (const juce::Array<juce::File>&) { return {}; }
bool isUsableImportFile (const juce::File&) { return false; }
bool isPlainAudioImportFile (const juce::File&) { return false; }
ImportFileKinds classifyImportFiles (const juce::Array<juce::File>&) { return {}; }
bool importListContainsPath (const juce::Array<juce::File>&, const juce::String&) { return false; }
// The default selection has mode -1, so whichever button is passed the caller sees cancelled() as
// true.
ImportDialogSelection importSelectionForButton (ImportModeButton, bool) noexcept { return {}; }
void normalizeToMinus3Db (SampleModel&) {}
bool collapseDualMonoToMono (SampleModel&) { return false; }
int mergeMonoPairsToStereo (std::vector<SampleModel>&, size_t, bool) { return 0; }
juce::String mergedPairsStatusText (int) { return {}; }
// Empty braces give an optional without a value, which callers read as no onset, not as an onset
// at frame 0.
std::optional<int> findLeadingSilenceOnset (const juce::AudioBuffer<float>&, double) { return {}; }
int removeLeadingSilence (SampleModel&) { return 0; }
juce::String describeImportFailures (const ImportFailures&) { return {}; }
// The error text and the failure list stay as the caller passed them, so a result of 0 comes
// without a reason.
int importPlainAudioFiles (const juce::Array<juce::File>&, bool, juce::AudioFormatManager&, std::vector<SampleModel>&,
                           juce::String&, ImportFailures&, const PlainAudioImportProgress&) { return 0; }
int countLoopMetadataSamples (const std::vector<SampleModel>&) { return 0; }
int countLeadingSilenceSamples (const std::vector<SampleModel>&) { return 0; }
juce::String nothingImportedStatusText (const juce::String&) { return {}; }
std::optional<int> dualLayerSplitNote (const std::vector<SampleModel>&) { return {}; }
void applyLoopModeToLayerSamples (std::vector<SampleModel>&, int, bool) {}
bool applyLoopModeToSampleSet (std::vector<SampleModel>&, bool, int) { return false; }
// A default outcome has cancelled false, mode 1 and no samples: it reads as a finished import of
// nothing, not as a cancelled one. The progress callback is not called.
ImportOutcome runImportWorker (std::vector<SampleModel>&, const ImportWorkerOptions&, const std::atomic<bool>&,
                               const ImportProgressCallback&) { return {}; }
// The order is empty even when samples exist, so it must not be indexed by sample count.
std::vector<int> importProcessingOrder (const std::vector<SampleModel>&, int) { return {}; }
juce::String formatImportProgressText (const juce::String&, int, int, double) { return {}; }
double importProgressFraction (int, int) noexcept { return 0.0; }
juce::String importKey (const SampleModel&) { return {}; }
bool sampleOrderLess (const SampleModel&, const SampleModel&) { return false; }
void sortSamplesByRootAndName (std::vector<SampleModel>&) {}
// The index comes back unchecked, even when it is negative or past the end of the list.
int restoreFocusedIndex (const std::vector<SampleModel>&, const juce::String&, int f) { return f; }
// The second vector is taken by value, so samples moved into it are destroyed when the call ends.
ImportMergeResult mergeImportedSamples (std::vector<SampleModel>&, std::vector<SampleModel>, int) { return {}; }
juce::String importFinishStatusText (const ImportOutcome&) { return {}; }
juce::String importEmptyStatusText (const ImportOutcome&) { return {}; }
juce::String exportTargetNameForId (int) { return "other"; }
juce::String namePrefixAfterImport (const juce::String& t, const std::vector<SampleModel>&) { return t; }
void assignImportExportNames (std::vector<SampleModel>&, const juce::String&, const juce::String&) {}
juce::String mostFrequentSourceName (const std::vector<SampleModel>&, int) { return {}; }
bool shouldStartBatchFindLoop (const ImportOutcome&, const std::vector<int>&, const std::vector<SampleModel>&) { return false; }
