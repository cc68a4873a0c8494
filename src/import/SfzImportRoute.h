#pragma once

// The SFZ route of an import: each .sfz file of a drop is read, its regions
// grouped into articulations, variants and sub-articulations; a file that
// mixes several of them stops the import with a choice to ask, and the chosen
// regions become samples with their root, velocity, round robin, loop, tuning
// and articulation slug. Runs where the caller runs (the editor: the message
// thread); the sample files are decoded ahead on a bounded pool.

#include "formats/SfzLabels.h"
#include "import/ImportFailures.h"
#include "model/SampleModel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

// The choices made so far for one SFZ file (all empty when none is pending).
struct SfzPendingChoice
{
    juce::String path; // full path of the SFZ file
    juce::String articulation, variant, subArticulation;

    bool isEmpty() const { return path.isEmpty(); }
    void clear() { *this = {}; }
};

enum class SfzChoiceStage
{
    articulation,
    variant,
    subArticulation
};

// A question the route needs answered before it can import the file.
struct SfzChoiceRequest
{
    SfzChoiceStage stage = SfzChoiceStage::articulation;
    juce::File sfzFile;
    SfzOptionList options;
    // The answers this question narrows (the pending texts in use).
    juce::String articulation, variant;

    juce::String title() const;
    juce::String message() const;
    // The pending choice after answering with option `row` (in range).
    SfzPendingChoice answer (int row) const;
};

struct SfzRouteResult
{
    enum class Outcome
    {
        imported,    // samples (if any) appended; go on with the other routes
        refused,     // several SFZ files need a choice: statusText says so
        needsChoice, // ask `request`, then import again
        staleChoice  // the pending choice named a missing articulation; it was cleared: import again
    };

    Outcome outcome = Outcome::imported;
    juce::String statusText;
    SfzChoiceRequest request;
    int loadedCount = 0;
};

constexpr const char* sfzImportStatusText = "Importing SFZ mapping...";

// Imports the SFZ files in order. Failures of a file or a region replace
// importErrorText and are counted in `failures`; the route goes on. The pending
// choice is read for the file whose path it names, and cleared once that file
// is imported, or when no file of the drop is that file. With a stop
// (refused, needsChoice, staleChoice) samples appended by this call are
// removed again, so nothing of the drop is imported.
SfzRouteResult importSfzFiles (const juce::Array<juce::File>& sfzFiles, SfzPendingChoice& pending,
                               juce::AudioFormatManager& formats, std::vector<SampleModel>& collected,
                               juce::String& importErrorText, ImportFailures& failures, int threadCount = 0);

// The articulation slug of a region: its sub-articulation label, else
// "oneshot" / "looped" by loop_mode, else "" for a round-robin file name, else
// "sustain"; made file-name safe, lower case, at most 40 characters.
juce::String sfzArticulationSlug (const SfzRegion& region);

// Applies the region's root, velocity, round robin, tuning, slug and loop to a
// sample loaded from its file. `sliceStart` is the first frame of the file the
// sample holds (loop points are moved by it). A no_loop or one_shot region
// has no loop, whatever the file or the region's loop points say.
void applySfzRegionToSample (const SfzRegion& region, SampleModel& sample, juce::int64 sliceStart);
