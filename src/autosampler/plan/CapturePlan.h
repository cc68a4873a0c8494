#pragma once

#include "autosampler/plan/RoundRobinSlot.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// Everything the capture plan reads, copied from the autosampler panel's
// controls (and, through them, from profiles) plus the few runtime facts the
// plan depends on. Field names are the profile keys. A plain value: the plan
// functions read nothing else, so they run without a panel or a display.
struct CapturePlanSettings
{
    // ---- notes ----
    // The note-range slider's two values (rounded to the nearest note when read).
    double rangeStart = 36.0;
    double rangeEnd = 96.0;
    // Id of the "Every" selector: the step in semitones; below 1 counts as 1.
    int noteStep = 6;
    bool customNoteSelectionActive = false;
    juce::Array<int> customSelectedMidiNotes;
    // False only when the middle-C selector holds "C4 = 60".
    bool middleCIs3 = true;

    // ---- velocities ----
    bool velocityLayersEnabled = false;
    // The single-velocity slider's value (truncated when read).
    double singleVelocity = 110.0;
    juce::String velocityLayerValues { "30,60,90,110" };

    // ---- workflow, source and layers ----
    bool easyWorkflowMode = true;
    bool sourceIsHardwareMode = false;
    // The "Second Layer" toggle.
    bool pluginInstrumentLayerEnabled = false;
    // 0 = both layers play every note, 1 = keyboard split.
    int dualLayerPlayMode = 0;
    // The split note: the first note of layer 2.
    int dualLayerSplitMidi = 60;

    // ---- round robin ----
    bool roundRobinEnabled = false;
    // 0 = variation passes, 1 = real round robin.
    int roundRobinMode = 0;
    int roundRobinRealCount = 1;
    // 0 = Independent, 1 = Linked to velocity.
    int roundRobinVelocityCombineMode = 0;
    std::array<RoundRobinSlot, 2> roundRobinSlots;

    // ---- summary ----
    double sustainSeconds = 4.0;
    // True for Loop, false for One Shot.
    bool loopRenderMode = true;
    // The loop-algorithm selector's displayed text ("Flux", "X-ray", "Helix").
    juce::String loopFindAlgorithmText { "Helix" };
    // The "Short tail" toggle; off means the true-zero tail.
    bool tailFast = true;
    double shortTailFadeSeconds = 1.0;
    bool zoneSmoothingEnabled = false;
    bool offlineMidiLegacy095ListOnly = false;
    bool pluginOfflineMono = false;
    bool offlineSamplePlayerThrottle = false;
    double dualLayerSplitSustainSecL1 = 4.0;
    double dualLayerSplitSustainSecL2 = 4.0;
    bool dualLayerSplitLoopModeL1 = true;
    bool dualLayerSplitLoopModeL2 = true;
    bool dualLayerSplitMonoL1 = false;
    bool dualLayerSplitMonoL2 = false;

    // ---- runtime facts ----
    // An in-process layer-1 plug-in instance is loaded (`layer1Processor`).
    bool layer1ProcessorLoaded = false;
    // Key of the plug-in the isolated runtime host runs; empty when none.
    juce::String runtimeHostPluginKey;
    // A layer-2 plug-in instance is loaded (`layer2Processor`).
    bool layer2ProcessorLoaded = false;
    // The panel holds an open hardware MIDI output or a selected one.
    bool hardwareMidiOutOpenOrChosen = false;
    // A capture job or a velocity calibration is running.
    bool autosampleRunning = false;
    bool calibrationRunning = false;
};

// Keyboard split is in force: Expert workflow, plug-in source, "Second
// Layer" on, split play mode and a layer-2 instance loaded.
bool isKeyboardSplitInForce (const CapturePlanSettings& settings);

// The split marker shown on the keyboard needs no loaded layer-2 instance.
bool isSplitPlayModeSelected (const CapturePlanSettings& settings);

// A range slider value as a note: nearest integer, halves away from zero.
int roundedRangeNote (double sliderValue);

// The stepped range low..high with its closing note and, when splitActive,
// the note below splitNote when it lies inside the range; ascending, no
// duplicates. step must be at least 1.
juce::Array<int> makeSteppedNoteList (int low, int high, int step, bool splitActive, int splitNote);

// The notes of a run, ascending (empty for an empty custom selection).
juce::Array<int> buildCaptureNoteList (const CapturePlanSettings& settings);

// The velocities of a run in typed order, each 1..127 when taken from the
// list; never empty.
std::vector<int> parseVelocityList (const CapturePlanSettings& settings);

// One velocity token read as a decimal integer the way atoi reads it, except
// that values beyond the MIDI range saturate instead of overflowing; then
// clamped to 1..127.
int readVelocityToken (const juce::String& token);

// "c3", "f#4", "c-1": the sharp-only name and octave of a MIDI note.
juce::String midiNoteName (int note, bool middleCIs3);
