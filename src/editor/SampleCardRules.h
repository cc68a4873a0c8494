#pragma once

// The arithmetic behind the sample cards: crossfade slider law, loop nudges,
// trim limits and trims, loop snapshots, the Seamless Match score, the info
// line and the export-name rewrite after a root-note entry. Pure functions on
// SampleModel; no component, no lock, no display.

#include "model/SampleModel.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Loop with start before end that the sample really has.
bool sampleHasValidLoop (const SampleModel& sample) noexcept;

// "flux", "helix" or "algo1" from the sample's mode flags.
juce::String loopAlgorithmKey (const SampleModel& sample);

// The split note of a two-layer keyboard split: every sample included in the
// export has a layer route and they all share one split note 0..127.
std::optional<int> keyboardSplitNote (const std::vector<SampleModel>& set);

// The sample's layer: its route when set, else by root note against the split
// note (1 below, 2 at and above); 0 without a split or a usable root.
int sampleLayer (const SampleModel& sample, std::optional<int> splitNote) noexcept;

//==============================================================================
// Crossfade slider: 0..100 covers 0..50 % of the loop on a square-root scale.

// Crossfade frames for a slider position on a loop of loopEnd - loopStart frames.
int crossfadeForSliderValue (double sliderValue, juce::int64 loopStart, juce::int64 loopEnd) noexcept;

// Slider position showing the sample's crossfade (0 without a valid loop).
double sliderValueForCrossfade (const SampleModel& sample) noexcept;

//==============================================================================
// Nudges a loop by whole frames: the start never passes end - crossfade - 1,
// the end never falls below start + crossfade + 1 nor passes length - 1 unless
// the start forces it. Marks the bounds as the user's. False when both deltas
// are 0 (nothing to do).
bool nudgeLoop (SampleModel& sample, int startDelta, int endDelta);

//==============================================================================
// Trims.

struct TrimLimits
{
    int startMaximum = 0;
    int endMaximum = 0;
};

// How far the card's trim sliders may reach for the sample's loop and previews.
TrimLimits cardTrimLimits (const SampleModel& sample);

// The most frames a trim may take off the start or the end when applied.
int allowedTrimFrames (const SampleModel& sample, bool startSide);

struct TrimOutcome
{
    bool changed = false;
    int appliedFrames = 0;
    int newLength = 0;
};

// Cuts or fades up to `requested` frames off one end, keeps the loop and the
// four loop snapshots inside the audio, clears the trim previews and the
// rendered loop. The caller holds the playback source's lock when the sample
// may be auditioning. A one-frame start fade changes nothing and is reported
// as not changed.
TrimOutcome applyTrim (SampleModel& sample, bool startSide, int requested, bool fade);

// The status line after a trim apply. layer is 1 or 2 when a batch kept to one
// layer of a keyboard split, else 0; applied and newLength are those of the
// last changed sample; allowed is the card's own maximum (for "not applied").
struct TrimReport
{
    bool startSide = true;
    bool fade = false;
    bool batch = false;
    int layer = 0;
    int changedCount = 0;
    int appliedFrames = 0;
    int newLength = 0;
    int requested = 0;
    int allowed = 0;
};
juce::String trimStatusText (const TrimReport& report);

// Moves a stored loop by a start cut of `cutFrames` or fits it into a sample
// shortened to `newLength`; an empty snapshot stays as it is.
void shiftLoopSnapshotForTrim (LoopSnapshot& snapshot, bool startSide, juce::int64 cutFrames, juce::int64 newLength);

//==============================================================================
// Loop snapshots.

void storeLoopSnapshot (LoopSnapshot& slot, const SampleModel& sample);

// Copies the stored loop state into the sample when its loop lies inside the
// sample (start >= 0, start < end <= frames); the crossfade is limited to half
// the loop and to the start. False, and the sample unchanged, otherwise.
bool restoreLoopSnapshot (SampleModel& sample, const LoopSnapshot& slot);

// Whether a stored loop fits a sample of `frames` frames.
bool loopSnapshotFits (const LoopSnapshot& slot, juce::int64 frames) noexcept;

//==============================================================================
// Seam quality behind the Seamless Match bar.

struct LoopSeamMetrics
{
    float jump = 1.0f;
    float slopeDifference = 1.0f;
    float levelRatio = 1.0f;
    bool slopeSignFlip = false;
    float correlation = 0.0f;
    float periodError = -1.0f;
};

LoopSeamMetrics measureLoopSeam (const juce::AudioBuffer<float>& buffer, juce::int64 loopStart, juce::int64 loopEnd,
                                 int rootNote, double sampleRate);

// 0..100.
float scoreLoopSeam (const LoopSeamMetrics& metrics, int crossfadeSamples, bool fluxMode, int rootNote,
                     double sampleRate);

// The card's score 0..100 for the sample: measured on the rendered loop for
// Helix, else on the audio; 100 only for a perfect seam, otherwise at most 99.
float cardSeamlessPercent (const SampleModel& sample);

struct SeamlessRating
{
    juce::String text;
    juce::uint32 colour = 0;
};

// "Great", "Good", "Fair" or "Poor" with its colour for a score of 0..1.
SeamlessRating seamlessRating (double score) noexcept;

//==============================================================================
// The card's one-line summary: loop, total length, root, channels and rate.
juce::String cardInfoText (const SampleModel& sample);

// The export name after the root note changed from oldRoot to newRoot: the
// note token is replaced, dynamics, velocity and round-robin ends are kept.
juce::String exportNameForRootNote (const juce::String& exportName, const juce::File& audioFile, int oldRoot,
                                    int newRoot, bool middleCIs3);
