#pragma once

#include "autosampler/plan/RoundRobinPlan.h"

// The lists of the next run, built once from the settings: what a capture
// start hands the job and what the summary counts.
struct CapturePlan
{
    // The range as read from the slider (rounded) and the step (at least 1).
    int low = 0;
    int high = 0;
    int step = 1;
    juce::Array<int> notes;
    std::vector<int> velocities;
    RoundRobinTouchPasses roundRobinTouches;
    RoundRobinCcPasses roundRobinCcSteps;
    // Passes of the active list: controller steps for a hardware source,
    // touches otherwise.
    int passCount = 1;
};

CapturePlan buildCapturePlan (const CapturePlanSettings& settings);

// What the autosampler keyboard shows of the plan.
struct CaptureKeyboardView
{
    int shownLow = 0;
    int shownHigh = 0;
    int shownStep = 1;
    bool customSelectionActive = false;
    // Sorted; empty outside custom mode.
    juce::Array<int> customNotes;
    // -1 = no marker.
    int splitMarker = -1;
};

// Everything a summary refresh shows, from one build of the lists.
struct CaptureSummary
{
    CapturePlan plan;
    juce::String rangeLabel;
    juce::String summaryLine;
    int noteCount = 0;
    int velocityCount = 1;
    int passCount = 1;
    // Linked and more than one velocity.
    bool linked = false;
    juce::int64 totalSamples = 0;
    RoundRobinLinkState link;
    CaptureKeyboardView keyboard;
    // No job or calibration runs: the Start button takes its idle colours.
    bool startButtonIdle = true;
};

inline constexpr juce::uint32 startButtonIdleArgb = 0xff2872cc;
inline constexpr juce::uint32 startButtonIdleTextArgb = 0xffffffff;

// Builds the plan's lists once and derives every text from them.
CaptureSummary buildCaptureSummary (const CapturePlanSettings& settings);

// The pieces, from lists already built.
juce::String captureRangeLabel (const CapturePlanSettings& settings, int low, int high);
juce::String captureSummaryLine (const CapturePlanSettings& settings, const CapturePlan& plan);
CaptureKeyboardView captureKeyboardView (const CapturePlanSettings& settings, int low, int high, int step);
