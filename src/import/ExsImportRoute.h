#pragma once

// The EXS route of an import. Before any file is read, every .exs of a drop is
// checked for several articulations (folded Logic groups); one that has them
// stops the import with a choice (or, with several .exs files, a refusal).
// Then each instrument's zones (of the chosen articulation) become samples:
// slices cut from their sample files, or whole copies of them, with their
// loops; left/right mono slices are joined. Runs where the caller runs (the
// editor: the message thread).

#include "formats/ExsLabels.h"
#include "model/SampleModel.h"

#include <functional>
#include <vector>

// The articulation chosen for one .exs file (all empty when none is pending).
struct ExsPendingChoice
{
    juce::String path;        // full path of the instrument
    juce::String articulation; // the chosen option's text
    juce::StringArray groups;  // lower-case group names of that articulation

    bool names (const juce::File& file) const { return path.isNotEmpty() && path.equalsIgnoreCase (file.getFullPathName()); }
    void clear() { *this = {}; }
};

struct ExsChoiceCheck
{
    enum class Outcome
    {
        proceed,    // nothing to ask: go on with the import
        refused,    // several .exs files and one needs a choice: statusText says so
        needsChoice // ask which articulation of `file`, then import again
    };

    Outcome outcome = Outcome::proceed;
    juce::String statusText;
    juce::File file;
    SfzOptionList options;                  // most zones first
    std::vector<juce::StringArray> groups; // per option, its group names

    // The pending choice after answering with option `row` (in range).
    ExsPendingChoice answer (int row) const;
};

constexpr const char* exsImportStatusText = "Importing EXS mapping...";
constexpr const char* exsChooserTitle = "Multiple EXS articulations";
constexpr const char* exsChooserMessage =
    "This EXS file uses multiple Logic groups. Related velocity layers are grouped into a single articulation here "
    "(e.g. Legato:Forte/MF/Piano -> 'Legato').\nPick one articulation to import - all of its velocity layers will be "
    "loaded together.";
constexpr const char* exsMultipleFilesText = "EXS import: multiple .exs files dropped at once. Please import one file "
                                             "at a time so an articulation can be chosen.";

// Reads each instrument for its articulations; unreadable ones are passed over
// (the route reports them).
ExsChoiceCheck checkExsArticulations (const juce::Array<juce::File>& exsFiles, const ExsPendingChoice& pending);

struct ExsRouteProgress
{
    // A new progress value (0..1) and text; the caller shows them at once.
    std::function<void (double progress, const juce::String& text)> show;
    // Shows what was appended so far.
    std::function<void()> repaintNow;
};

struct ExsRouteResult
{
    int addedCount = 0;
    int mergedPairs = 0;
    juce::String exsErrorText; // every instrument's problems, one per line
};

// Appends the samples of every instrument in order. The pending choice is used
// for the instrument it names and then cleared. A failed instrument replaces
// importErrorText; when nothing was added the EXS problems join it too.
ExsRouteResult importExsFiles (const juce::Array<juce::File>& exsFiles, ExsPendingChoice& pending,
                               std::vector<SampleModel>& collected, juce::String& importErrorText,
                               const ExsRouteProgress& progress = {});

// Slices longer than 90 s of audio (never below 256 frames) are cut to that.
juce::int64 exsSliceCapFrames (double sampleRate);

// "<instrument name, blanks as _>_k<root, 3 digits>_s<start>_e<end>".
juce::String exsSliceExportName (const juce::File& exsFile, int rootNote, juce::int64 start, juce::int64 end);

// A zone loop moved onto a slice starting at sliceStart and bounded by its
// length; sets the sample's loop when more than 2 frames are left.
void applyExsZoneLoopToSlice (SampleModel& slice, int loopStart, int loopEnd, juce::int64 sliceStart);
