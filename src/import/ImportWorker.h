#pragma once

// The import worker's body: prepares and loops the new samples of one import
// away from the message thread. It knows nothing of the editor; the editor
// runs it on its own thread and hands the outcome to the message thread.

#include "import/ImportFailures.h"
#include "model/SampleModel.h"

#include <atomic>
#include <functional>
#include <vector>

struct ImportWorkerOptions
{
    int mode = 1;      // 0 Keep Existing Loop, 1 Find New Loop, 2 One Shot
    int algorithm = 2; // FindLoopOptions::Algorithm: 0 Flux, 1 X-ray, 2 Helix
    int existingLoopCount = 0; // passed on to the outcome
    bool removeLeadingSilence = false;

    // The editor's loop choices, taken when the job starts.
    bool expertMode = false;
    int helixAssistPercent = 100;
    int helixBlendPreset = 3;

    int threadCount = 0;          // 0: hardware concurrency
    juce::uint64 generation = 0;  // passed on, so a late outcome can be told apart
    ImportFailures readFailures;  // files the reading stage could not take
};

struct ImportOutcome
{
    std::vector<SampleModel> samples; // in processing order, mapped
    int importedCount = 0;
    int analysedCount = 0; // samples whose loop was searched
    int mode = 1;
    int existingLoopCount = 0;
    int algorithm = 2;
    bool isHelix = false;
    // Set when the cancel token was raised before the outcome was complete; a
    // cancelled outcome holds no samples and must never be merged.
    bool cancelled = false;
    juce::uint64 generation = 0;
    ImportFailures failures; // reading stage and worker together
};

// fraction 0..1 and the overlay text ("Import/Analysis 3/12  |  ETA 30s").
// Called from worker threads, never two calls at once.
using ImportProgressCallback = std::function<void (double fraction, const juce::String& text)>;

// Moves every sample out of `samples` (left moved-from), prepares it (lead-in,
// zero tail, EXS slice loop), gives it its first loop by the chosen mode and
// algorithm on a bounded pool, then evens out loop lengths and assigns the
// mapping. The result keeps the processing order. A sample whose preparation
// throws is left out and counted as a failure. With `cancel` raised the outcome
// comes back marked cancelled and empty. Blocks until done; std::bad_alloc
// escapes only when memory runs out outside a sample's own steps.
ImportOutcome runImportWorker (std::vector<SampleModel>& samples, const ImportWorkerOptions& options,
                               const std::atomic<bool>& cancel, const ImportProgressCallback& progress = {});

// Indices in processing order: for a Flux import of 2 or more samples with a
// root note, the reference sample (first root in the octave bands 4, 5, 3, 6, 2,
// 7, 1, 8, 9, 10, 0) first, the others after it by index; otherwise 0..N-1.
std::vector<int> importProcessingOrder (const std::vector<SampleModel>& samples, int algorithm);

// "<phase> <done>/<total>  |  ETA <time>" with the time as "30s" or "1m 05s".
juce::String formatImportProgressText (const juce::String& phase, int done, int total, double elapsedSeconds);
double importProgressFraction (int done, int total) noexcept;
