#pragma once

#include "model/SampleModel.h"

#include <juce_core/juce_core.h>

// The arithmetic behind the header's set-wide loop controls, kept apart from
// the widgets so each rule can be checked on plain samples.

// The global crossfade for one loop: percent of its length (0..50), never more
// than half the loop. A loop shorter than two frames counts as one frame.
int globalCrossfadeFrames (juce::int64 loopStart, juce::int64 loopEnd, double percent);

// The focused sample's crossfade length slider (0..100): a square law that
// reaches half the loop at 100.
int crossfadeSquareLawFrames (juce::int64 loopStart, juce::int64 loopEnd, double value);

// Moves the loop start and end by the deltas, keeping start before end by the
// crossfade plus one frame and the end inside the audio. True when a delta moved
// anything (the caller then counts the loop as the user's).
bool nudgeLoopPoints (SampleModel& sample, int startDelta, int endDelta);

// What the first loop of Loop mode is made from.
struct FirstLoopChoice
{
    int algorithm = 2; // 0 Flux, 1 X-ray, 2 Helix
    bool expertMode = false;
    int helixAssistPercent = 100;
    int helixBlendPreset = 3;
};

// Gives a sample without a usable loop a first loop from its audio, without a
// loop search. False when the sample was left as it was (locked, too short,
// already looped, or no room for a loop).
bool giveFirstLoop (SampleModel& sample, const FirstLoopChoice& choice);

// True when a sample has a loop the editor can play (start before end).
bool hasPlayableLoop (const SampleModel& sample);

// Whether two copies of a sample differ in anything the header's loop
// controls write: used to drop an undo step that changed nothing.
bool sameLoopSettings (const SampleModel& a, const SampleModel& b);
