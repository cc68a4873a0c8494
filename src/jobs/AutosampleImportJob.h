#pragma once

// The autosample import job without the editor: the notes of a capture run (or
// a Tonverk preset) are prepared on parallel workers and given loops by one of
// four pass plans. The editor starts it on its import thread and takes the
// result back on the message thread.

#include "model/SampleModel.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

enum class AutosamplePlan
{
    noLoops,
    expertHelixPlacement,
    easySeeding,
    reference
};

AutosamplePlan chooseAutosamplePlan (bool loopMode, bool expertMode, int algorithm, bool easyWorkflow);

// Progress steps of a job of n notes, at least 1.
int autosampleTotalSteps (AutosamplePlan plan, int n, int algorithm);

// The items of worker w among workerCount: w, w + workerCount, ... below n.
std::vector<int> autosampleWorkerItems (int worker, int workerCount, int n);

// hardware_concurrency, 1 when it reports 0.
int autosampleWorkerCount (unsigned hardwareThreads);

// label + " " + done + "/" + total + "  |  ETA " + the rounded seconds ("45s", "2m 07s").
juce::String formatProgressWithEta (const juce::String& label, int itemsDone, int itemsTotal, double etaSeconds);

// Shared by the job thread and its workers: writes the fraction and text of
// each step under one lock, with the remaining time estimated from the start.
class AutosampleProgress
{
public:
    using Sink = std::function<void (double fraction, const juce::String& text)>;

    AutosampleProgress (int totalSteps, Sink sink, std::function<void()> repaintRequest = {});

    void report (int step, const juce::String& label, int itemsDone, int itemsTotal);
    void requestRepaint() const;
    int getTotalSteps() const noexcept { return totalSteps; }

private:
    const int totalSteps;
    Sink sink;
    std::function<void()> repaint;
    std::mutex lock;
    const std::chrono::steady_clock::time_point startTime = std::chrono::steady_clock::now();
};

struct AutosampleJobArguments
{
    std::shared_ptr<std::vector<SampleModel>> samples;
    bool loopMode = true;
    int algorithm = 2; // FindLoopOptions::Algorithm
    bool fromAutosampler = true;
    bool easyWorkflow = false;
    bool forceHelixAssist100 = false;
    bool expertMode = false;
    int helixAssistPercent = 100;
    int helixBlendPreset = 3;
    int workerCount = 0; // 0: one per hardware thread
};

struct AutosampleJobResult
{
    std::vector<SampleModel> samples; // capture order
    bool loopMode = true;
    int loopedCount = 0;
    int algorithm = 2;
    bool forceHelixAssist100 = false;
    int applyToAllReferenceIndex = -1;
    int referenceIndex = -1; // the reference plan's note, -1 in the others
};

// Runs the whole job on the calling thread (its passes on workers). Empty when
// a cancel stopped it at one of its check points; a cancel seen only during
// the last per-note pass still yields the result.
std::optional<AutosampleJobResult> autosampleImportJob (const AutosampleJobArguments& arguments,
                                                           const std::atomic<bool>& cancel,
                                                           AutosampleProgress& progress);

//==============================================================================
// Steps of the loop passes, exposed for their own tests.

// The note closest to 41 among roots 36..47, else among all rooted notes, else 0.
int chooseReferenceNoteIndex (const std::vector<SampleModel>& samples);

// The Seamless Match score a seeded note must reach before its rescue search is skipped.
int seededScoreTarget (int rootNote, int referenceRoot);

// Lengthens a finder-authored loop to max(45 % of the note, 40 % of the reference loop).
void ensureMinimumLoopLength (SampleModel& sample, int startLow, int startHigh, int endLow, int endHigh,
                              double referenceLoopLength);

// Easy-workflow seeding: the loop at S..E percent of the note, with the mode of the algorithm.
void seedEasyLoop (SampleModel& sample, double startPercent, double endPercent, int algorithm, int assist);

// Expert Helix placement of one note (skips one-shots); returns whether it placed a loop.
bool placeDraftHelixLoop (SampleModel& sample, int assist, int blend);

// Repeated Flux searches near start..end; returns the best Flux score.
float refineFluxLoopIteratively (const juce::AudioBuffer<float>& audio, int rootNote, int startLow, int startHigh,
                                 int endLow, int endHigh, double sampleRate, std::optional<int> referenceLoopStart,
                                 std::optional<float> referencePeriod, bool easyPlacement, bool fitToRange,
                                 int helixAssistPercent, int& start, int& end, int& crossfade,
                                 const std::atomic<bool>* cancel);

// The Flux rescue margin: a candidate must beat best by more than this.
float fluxRescueMargin (float best);

// The panel's algorithm name ("flux", "xray", anything else Helix; trimmed and
// case-blind) as a FindLoopOptions::Algorithm index; exactHelix tells whether
// the name was "helix" itself (only then is the assist reset).
int autosampleAlgorithmFromName (const juce::String& name, bool& exactHelix);
