#pragma once

#include "autosampler/panel/CaptureOptionControls.h"
#include "autosampler/panel/SplitCaptureRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What decides whether the per-layer split rows replace the global capture options.
struct SplitCaptureState
{
    bool easyWorkflowMode = true;
    bool sourceIsHardwareMode = false;
    bool secondLayerOn = false;
    int dualLayerPlayMode = 0; // 0 Layer, 1 Split
};

// Expert mode, the plug-in source, "Second Layer" on and Split chosen.
bool isSplitActive (const SplitCaptureState& state);

// Dimming of the capture options: a control the split rows override, a
// per-layer fade that does not apply, a control that does not apply now.
namespace capture_option_alpha
{
constexpr float overridden = 0.42f, layerFadeOff = 0.45f, notApplicable = 0.55f, shown = 1.0f;
}

// The global capture options and the per-layer split rows kept consistent on
// screen: which set shows and can be used, which controls are dimmed and
// which tooltips explain the override. Only looks change here, never a value.
// Message thread only.
class CaptureOptionRows
{
public:
    CaptureOptionRows (CaptureOptionControls& options, SplitCaptureRows& splitRows);

    // ---- what the owner tells ----
    std::function<SplitCaptureState()> state;
    std::function<bool()> loopRenderMode;
    // The loop-algorithm and Helix blend buttons.
    std::function<void()> updateLoopAlgorithmButtons;
    // An open effect-chain popup takes the width its rows need now, lays
    // them out and restyles the routes; a closed one is left alone.
    std::function<void()> fitOpenFxChainPopup;

    // Which set shows, the split rows' fade labels, the global Loop / One
    // Shot pair, then the loop-algorithm, sustain / tail and Mono refreshers
    // and the open effect-chain popup.
    void updateSplitCaptureRows();
    // The global sustain and fade against the split rows and the release
    // tail (Easy always renders a short tail).
    void updateSustainAndTailControls();
    // The global "Mono" gives way to the split rows' own switches.
    void updateMonoCaptureControls();
    // The global Loop / One Shot pair: neutral while Split overrides it,
    // else the capture mode's choice.
    void styleGlobalLoopPair();

    static constexpr const char* splitLoopTooltip = "Per-layer Loop / One Shot is set in the Source panel while Split is active.";
    static constexpr const char* splitSustainTooltip = "Per-layer sustain is set above while Split is active.";
    static constexpr const char* splitFadeTooltip = "Per-layer release tail fade is set above while Split is active.";
    static constexpr const char* fadeTooltip = "Fade-out length (seconds) after note-off when Short release tail is selected.";
    static constexpr const char* easyFadeTooltip =
        "Fade-out length in seconds after note-off while capturing (Short release tail).";
    static constexpr const char* splitMonoTooltip =
        "Per-layer Mono is configured in the Split capture rows above (Layer 1 / Layer 2).";
    static constexpr const char* monoTooltip =
        "Capture plugin output as true mono (1 channel) instead of stereo for both layers. Stereo is default. Changing "
        "this re-prepares the loaded plugin bus layout.";

private:
    SplitCaptureState current() const;
    bool splitActive() const { return isSplitActive (current()); }

    CaptureOptionControls& options;
    SplitCaptureRows& splitRows;
};
