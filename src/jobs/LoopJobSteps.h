#pragma once

// The steps of the editor's loop jobs that need no window: what a Find loop
// launch captures, how its result is written into a sample, how Apply Helix to
// all and Apply to all place one sample's range on the others, and the
// per-note pass they share. Everything here works on the samples it is given;
// the editor decides which copies those are and when results go back.

#include "jobs/LoopFindingFunctions.h"
#include "loop/LoopEngine.h"
#include "model/SampleModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The editor's loop settings a job reads.
struct LoopJobEditorChoice
{
    bool expert = false;
    int algorithm = 2; // FindLoopOptions::Algorithm
    int assist = 100;
    int blend = 3;
};

//==============================================================================
// Find loop.

enum class FindLoopRefusal
{
    none,
    locked,        // the sample's loop result is locked
    helixUnchanged // Expert Helix: the loop is still the last Helix result
};

FindLoopRefusal findLoopRefusalFor (const SampleModel& sample, const LoopJobEditorChoice& choice);
juce::String findLoopRefusalText (FindLoopRefusal refusal);

// What a search carries from its launch to its result: whose it is, the loop
// it started from, and the settings taken on the message thread.
struct FindLoopJobContext
{
    juce::uint64 sampleIdentity = 0;
    int sampleIndex = -1;
    int launchLoopStart = 0, launchLoopEnd = 0;
    bool helixManualPendingAtLaunch = false;
    bool easyStayNearCurrentLoop = false;
    bool easyHelixLockedOutput = false;
    bool loopWindowsValid = false;
    LoopWindows loopWindows;
    LoopWindows audible;
    int algorithm = 2;
    int lengthC = 2;
    int rootNote = -1;
    juce::String fileName;
};

// Everything a Find loop search needs, captured on the message thread.
struct FindLoopJobRequest : FindLoopJobContext
{
    FindLoopOptions options;
    SharedAudioBuffer audio; // shared with the sample it was taken from, read only
    double sampleRate = 44100.0;
};

// What a worker works out from its copy after an X-ray or Flux search, so the
// message thread need not go through the audio again: the refined seam, and
// the Seamless Match score with the values it was taken for. Used only while
// the sample still holds the very audio of the copy (any write to the sample's
// audio since gave it a buffer of its own).
struct FindLoopPrecomputed
{
    bool valid = false;
    SharedAudioBuffer audio; // the copy's audio the values were taken from
    int seamStart = 0, seamEnd = 0;
    int scoredStart = 0, scoredEnd = 0, scoredCrossfade = 0, scoredRootNote = -1;
    bool scoredFlux = false;
    double scoredSampleRate = 0.0;
    float score = 0.0f;
};

// The request without the audio, plus what the search found.
struct FindLoopJobResult : FindLoopJobContext
{
    LoopSearchResult search;
    FindLoopPrecomputed precomputed;
};

// Windows, options and the audio for one sample (the refusals are checked
// before). The request shares the sample's audio: take it from a copy the
// worker owns, never from a live sample on another thread.
FindLoopJobRequest prepareFindLoopRequest (const SampleModel& sample, int sampleIndex, const LoopJobEditorChoice& choice);

// Runs the search of a worker's copy (taken on the message thread, where the
// sample lives; copying shares the audio, so this is cheap). For X-ray and
// Flux the result is then applied to the copy to precompute the seam and score
// (Helix takes its settings at arrival, so it is left to the message thread).
FindLoopJobResult runFindLoopSearchOnCopy (SampleModel& copy, int sampleIndex, const LoopJobEditorChoice& choice);

// Runs the loop engine on the request's copy; safe on any thread.
FindLoopJobResult runFindLoopSearch (const FindLoopJobRequest& request);

// Whether the result still belongs to this sample: the same identity and the
// loop points of the launch.
bool findLoopResultMatches (const SampleModel& sample, const FindLoopJobResult& result);

// Writes the result into the sample: windows, seam, crossfade and the mode of
// the algorithm that produced it. The editor's selection at arrival does not
// change the algorithm; only the Helix settings are taken from it.
void applyFindLoopResultToSample (SampleModel& sample, const FindLoopJobResult& result, const LoopJobEditorChoice& current);

// The Seamless Match score of a sample the result was just applied to: the
// worker's when it was taken for the same audio shape, loop, crossfade and mode.
float findLoopSeamlessMatchScore (const SampleModel& sample, const FindLoopJobResult& result, bool fluxMode);

// Crossfade of X-ray and standard loops: 0.8 of the larger of a fifth of the
// loop and the search's crossfade, at most half the loop.
int findLoopCrossfade (juce::int64 loopLength, int resultCrossfade);

// "Great", "Good", "Fair" or "Poor" for a Seamless Match score of 0..100.
juce::String seamlessMatchRating (float score);

//==============================================================================
// Keyboard split.

// The split note every exported sample shares, or -1.
int commonKeyboardSplitNote (const std::vector<SampleModel>& samples);

// Layer 1 or 2 of a sample under the split note, 0 for none.
int keyboardLayerOf (const SampleModel& sample, int splitNote);

// The dialog's note on a keyboard split, or empty.
void appendKeyboardSplitNote (juce::String& text, const std::vector<SampleModel>& samples, int layer);

//==============================================================================
// Apply Helix to all and Apply to all.

struct MappedLoopRange
{
    int sampleIndex = 0;
    int loopStart = 0;
    int loopEnd = 0;
};

// The reference loop as fractions of its length; the end lies at least two
// frames (of the reference) after the start.
struct LoopFractions
{
    double start = 0.0;
    double end = 0.0;
};
LoopFractions referenceLoopFractions (const SampleModel& reference);

struct HelixApplyLaunch
{
    int referenceIndex = -1;
    LoopFractions fractions;
    bool keepPerSample = false;
    int splitNote = -1;
    int layer = 0; // 0: every sample
};

// The Helix range of every sample that takes part, in sample order.
std::vector<MappedLoopRange> mapHelixRanges (const std::vector<SampleModel>& samples, const HelixApplyLaunch& launch);

// Marks a sample as a Helix loop over the mapped range.
void applyMappedHelixRange (SampleModel& sample, const MappedLoopRange& range, int assist, int blend);

// Whether a Helix reference is searched again: a drawn range or the unchanged
// result of the last Helix action is kept.
bool helixReferenceNeedsSearch (const SampleModel& reference);

struct ApplyToAllLaunch
{
    int referenceIndex = -1;
    LoopFractions fractions;
    int algorithm = 1;
    int referenceAssist = 40, referenceBlend = 3;
    int editorAssist = 100;
    bool expert = false;
    int referenceCrossfade = 0;
    juce::String referenceCurve { "linear" };
    bool keepPerSample = false;
    bool referenceLoopFixed = false;
    int layer = 0;
    int splitNote = -1;

    bool isHelix() const noexcept { return algorithm == 2; }
    bool isFlux() const noexcept { return algorithm == 0; }
};

bool applyToAllReferenceLoopFixed (const SampleModel& reference);

struct ApplyToAllPlanEntry
{
    int sampleIndex = 0;
    juce::int64 loopStart = 0, loopEnd = 0;
    int crossfade = 0;
    bool flux = false, helix = false, valid = false;
};

// The plan of one sample (false: the sample gets no entry).
bool planApplyToAllSample (const SampleModel& sample, int index, const ApplyToAllLaunch& launch, ApplyToAllPlanEntry& entry);

// Writes a plan entry into its sample.
void commitApplyToAllEntry (SampleModel& sample, const ApplyToAllPlanEntry& entry, const ApplyToAllLaunch& launch);

// Whether the per-note pass looks at this sample at all (locks and layers;
// one-shots are left out as they were left out of the plan).
bool applyToAllPassIncludes (const SampleModel& sample, int index, const ApplyToAllLaunch& launch);

// The per-note pass of one sample; returns whether it changed anything.
bool applyToAllPassSample (SampleModel& sample, int index, const ApplyToAllLaunch& launch);

// One Find-loop pass near the sample's loop, written into the sample.
void fineTuneLoopPerNote (SampleModel& sample, int algorithm, bool expert, int assist, int blend, bool forceFullAssist);
