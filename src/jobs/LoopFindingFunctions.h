#pragma once

// The loop-finding helpers every loop search of the editor shares: audible and
// sustain regions, the Helix easy range, seam refinement, searches around a
// given loop and the Seamless Match score.
//
// All functions hold no state and may run on any thread; besides their
// arguments they only read the two Helix easy-range settings.
//
// Window arithmetic: round means half away from zero, and clamp(x, lo, hi)
// applies hi first, so lo wins when the bounds cross.

#include "loop/LoopEngine.h"
#include "model/SampleModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>

// Four frames that bound a loop: a start lies in [startLow, startHigh], an end
// in [endLow, endHigh].
struct LoopWindows
{
    int startLow = 0;
    int startHigh = 0;
    int endLow = 0;
    int endHigh = 0;
};

// What every seam comparison of one refinement shares.
struct SeamMismatchContext
{
    const juce::AudioBuffer<float>& buffer;
    float gateLevel = 0.0f;    // seams quieter than this are never acceptable
    float distanceNorm = 1.0f; // frames of distance that cost the full distance weight
};

namespace HelixEasyRangeKeys
{
inline constexpr const char* startPercent = "helixEasyLoopStartPct";
inline constexpr const char* endPercent = "helixEasyLoopEndPct";
} // namespace HelixEasyRangeKeys

// First and last audible frame within the first lengthLimit frames (0 or less: all).
std::pair<int, int> findAudibleRange (const juce::AudioBuffer<float>& buffer, int lengthLimit, double sampleRate);

// While alive, findAudibleRange on this thread answers repeated questions about
// `buffer` from memory: for a run of loop steps that all measure the same audio.
// The holder must not change the buffer's samples meanwhile (a reallocated or
// resized buffer is noticed and measured afresh).
class AudibleRangeMemo
{
public:
    explicit AudibleRangeMemo (const juce::AudioBuffer<float>& buffer) noexcept;
    ~AudibleRangeMemo();
    AudibleRangeMemo (const AudibleRangeMemo&) = delete;
    AudibleRangeMemo& operator= (const AudibleRangeMemo&) = delete;

private:
    friend std::pair<int, int> findAudibleRange (const juce::AudioBuffer<float>&, int, double);

    struct Entry
    {
        int frames = 0;
        double sampleRate = 0.0;
        std::pair<int, int> range;
    };

    bool holds (const juce::AudioBuffer<float>& other) const noexcept;

    const juce::AudioBuffer<float>& buffer;
    const float* firstChannel;
    int channels, samples;
    AudibleRangeMemo* outer;
    Entry entries[4];
    int used = 0;
};

// Windows at 35 %, 50 %, 75 % and 90 % of the audible range.
LoopWindows audibleWindows (const juce::AudioBuffer<float>& buffer, int lengthLimit, double sampleRate);

// Windows inside the steady part after the attack and before the decay; the
// audible windows when no such part can be measured.
void findSustainRegion (const juce::AudioBuffer<float>& buffer,
                        int& startLow,
                        int& startHigh,
                        int& endLow,
                        int& endHigh,
                        int lengthLimit,
                        double sampleRate);

void findSustainRegionFallback (const juce::AudioBuffer<float>& buffer,
                                int& startLow,
                                int& startHigh,
                                int& endLow,
                                int& endHigh,
                                int lengthLimit,
                                double sampleRate);

// The easy-range settings, clamped: start 30..65, end (start + 30)..95.
void readHelixEasyRangePercents (double& startPercent, double& endPercent);

// Narrows the windows towards the easy range of the sample's region (its
// sustain part, else the audible part of audio, else the whole limit).
void applyHelixEasyRange (const SampleModel* sample,
                          const juce::AudioBuffer<float>* audio,
                          int lengthLimit,
                          int& startLow,
                          int& startHigh,
                          int& endLow,
                          double sampleRate,
                          int& endHigh);

// Replaces the windows by the easy range of the sample's region.
void mapHelixEasyRangeToSample (const SampleModel* sample, int length, int& startLow, int& startHigh, int& endLow, int& endHigh);

// Whether a splice (start, end) is acceptable, and its cost: seam shape plus
// the distance from the reference pair.
std::pair<bool, float> loopSeamMismatch (const SeamMismatchContext& context, int start, int end, int referenceStart, int referenceEnd);

// Moves start and end, within the windows, to the cheapest nearby splice.
void refineLoopSeam (const juce::AudioBuffer<float>& buffer,
                     int& start,
                     int& end,
                     int startLow,
                     int startHigh,
                     int endLow,
                     int endHigh);

// Searches near the given loop and writes the refined loop into loopStart and
// loopEnd. algorithm is a FindLoopOptions::Algorithm index; Flux is not run
// here. Returns whether a loop was written.
bool searchLoopInSustainRegion (const juce::AudioBuffer<float>& buffer,
                                int algorithm,
                                int helixAssistPercent,
                                bool fitToRange,
                                bool easyRange,
                                int rootNote,
                                double sampleRate,
                                int& loopStart,
                                int& loopEnd,
                                int* crossfadeOut,
                                int lengthLimit,
                                const SampleModel* sample);

// Finds a new loop near the sample's existing loop and writes it, with the
// mode fields of the algorithm, into the sample.
void autoLoopSample (SampleModel& sample, int algorithm, int helixAssistPercent, int helixBlendPreset, bool expert, int lengthLimit);

// Keeps a finder-authored loop but moves it into the easy range.
void refineExistingLoop (SampleModel& sample, int length, int startLow, int startHigh, int endLow, int endHigh, int lengthLimit);

// Pulls a finder-authored loop start that lies past the easy window back into it.
void clampLoopToHelixEasyWindow (SampleModel& sample, int length);

// Moves a finder-authored loop into the easy range of the sample's region,
// keeping its length where it fits.
void mapHelixReferenceRange (SampleModel& sample, int length);

// Windows a few periods around a loop.
LoopWindows currentLoopWindows (int loopStart, int loopEnd, int length, double sampleRate);

// A seam played without a crossfade that steps more than this many times the
// loop's largest step between neighbouring frames can be heard as a click.
inline constexpr double seamStepRatioHeard = 2.0;

// The loop [start, end) as a player repeats it: the largest step between
// neighbouring frames inside it, and its seam's step (x[end - 1] to x[start])
// against that, both the largest over the channels.
struct SeamStep
{
    double largestStep = 0.0;
    double ratio = 0.0;
};
SeamStep measureSeamStep (const juce::AudioBuffer<float>& buffer, int start, int end);
// The largest |x[i] - x[i - 1]| for start < i < end (0 when none), NaN steps left out.
float largestNeighbourStep (const float* x, int start, int end) noexcept;

// The highest Seamless Match (0..100) such a seam may be rated: just below
// "Great" above the ratio heard, then 30 less for every doubling.
double seamStepScoreCeiling (double stepRatio);

// How seamless the loop sounds, 0..100.
float computeSeamlessMatchScore (const juce::AudioBuffer<float>& buffer,
                                 int loopStart,
                                 int loopEnd,
                                 int rootNote,
                                 int crossfadeSamples,
                                 bool fluxMode,
                                 double sampleRate);
