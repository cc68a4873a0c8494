/*
 * Plain values that own their strings and lists, so a copy stays valid when its source changes;
 * the sample rate, block size and MIDI channel travel separately in CaptureJobServices.
 */
#pragma once

#include "autosampler/plan/RoundRobinPlan.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// Every setting of one capture run, copied from the panel when the run
// starts, so the worker never reads a control.
struct CaptureJobArguments
{
    int rangeStartNote = 36;
    int rangeEndNote = 96;
    int noteStep = 6;
    // Multiplies the passes: 10 notes at 2 velocities take 20, before round robins.
    std::vector<int> velocities { 100 };
    double sustainSeconds = 2.0;
    bool shortTailMode = true;
    double shortTailFadeSeconds = 0.5;
    juce::String namingBase { "autosample" };
    juce::String namingSeparator { " " };
    bool noteSuffixIsMidiNumber = false;
    bool velocityLayersEnabled = false;
    bool loopMode = true;
    juce::String loopAlgorithm { "helix" };
    // Shifts the octave in note names: when true, note 60 reads as c3.
    bool middleCIsC3 = true;
    bool sourceIsHardware = false;
    std::vector<std::vector<RoundRobinParamTouch>> roundRobinTouches;
    bool roundRobinActive = false;
    std::vector<std::vector<std::pair<int, int>>> roundRobinCcSteps;
    bool extendedGap = false;
    bool roundRobinLinkedToVelocity = false;
    bool splitActive = false;
    int splitNote = 60;
    // The L1/L2 pairs mirror sustainSeconds, loopMode, shortTailFadeSeconds and monoCapture.
    double splitSustainSecondsL1 = 2.0;
    double splitSustainSecondsL2 = 2.0;
    bool splitLoopModeL1 = true;
    bool splitLoopModeL2 = true;
    double splitFadeSecondsL1 = 0.5;
    double splitFadeSecondsL2 = 0.5;
    bool includeSplitBoundaryNote = false;
    // Takes precedence over the stepped range; empty falls back to it.
    juce::Array<int> notes;
    bool monoCapture = false;
    bool splitMonoL1 = false;
    bool splitMonoL2 = false;
};
