#pragma once

#include "autosampler/runtime/AutosamplerRuntime.h"
#include "autosampler/panel/CaptureOptionControls.h"
#include "autosampler/panel/CapturePlanControls.h"
#include "autosampler/panel/PluginLayerControls.h"
#include "autosampler/panel/RunLockSeam.h"
#include "autosampler/panel/SplitCaptureRows.h"

#include <functional>

// The dual-layer table's captions, the Layer / Split switch, the split note
// selectors and the per-layer capture rows of a keyboard split: their texts,
// ranges, looks and callbacks. The split note lives in the runtime
// (`dualLayerSplitMidi`), as do the per-layer mono switches the render reads;
// the selectors show the note under the panel's middle-C naming.
//
// Layer / Split and the mono switches re-prepare the instruments, which a
// capture, calibration or noise-floor run is using: while `runLock` is active
// they are disabled and their clicks refuse with `refusedText`.
//
// Message thread only. The hooks are set before `configure`; an unset hook is
// skipped.
class DualLayerControls
{
public:
    DualLayerControls (PluginLayerControls& layers, SplitCaptureRows& rows, CapturePlanControls& plan,
                       CaptureOptionControls& options, AutosamplerRuntime& runtime);

    // Texts, tooltips, ranges, colours and callbacks, and the split note and
    // per-layer values from the runtime and the global sustain and fade.
    void configure (juce::LookAndFeel& panelLookAndFeel);

    // Shows `dualLayerSplitMidi` under the current middle-C naming; the note
    // itself does not change.
    void showSplitNote();
    // The selectors' change: the note they show becomes the split note.
    void splitNoteChosen();
    void playModeClicked (int mode);
    // Layer / Split show `dualLayerPlayMode`, as style and toggle state.
    void showPlayMode();
    void loopModeClicked (int layer, bool loop);
    void monoClicked (int layer);
    // Layer / Split and the mono switches usable exactly while no run is active.
    void applyRunLock (bool runActive);
    // Each split row's Loop / One Shot pair styled from its toggle states.
    void styleLoopModeButtons();

    RunLockSeam runLock;
    std::function<void (int mode)> setDualLayerPlayMode;
    std::function<void()> repreparePluginsForCaptureChannelLayout;
    std::function<void()> updateCaptureSummary;

    static constexpr const char* refusedText = "Layer, Split and the split Mono switches stay until the capture or "
                                               "measurement has finished.";

private:
    void summary();

    PluginLayerControls& layers;
    SplitCaptureRows& rows;
    CapturePlanControls& plan;
    CaptureOptionControls& options;
    AutosamplerRuntime& runtime;
};

// The sliders of one split side: sustain seconds (0.1 .. 300, 10 s at the
// middle of the track) and release fade seconds (0.05 .. 10), each starting
// from the global value, limited to its range.
void configureSplitSustainSlider (juce::Slider& slider, double startValue);
void configureSplitFadeSlider (juce::Slider& slider, double startValue);

// Prepares each loaded in-process instrument again for its layer's capture
// channel layout (one channel for a mono layer, else two) at the prepared
// rate and block size, under `pluginAudioLock`. A layer the isolated host
// runs is left alone; a failure is only logged.
void reprepareLayersForCaptureChannelLayout (AutosamplerRuntime& runtime);
