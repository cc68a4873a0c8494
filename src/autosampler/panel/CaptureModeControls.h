#pragma once

#include "autosampler/panel/CaptureOptionControls.h"

#include <functional>

// How each note is captured and how a run looks: the Helix blend presets,
// Loop or One Shot, the release fade, the legacy MIDI policy, the two status
// lines, the tail strictness, the Start button's look, the progress bar and
// the range summary line. The panel owns the state the choices write
// (`loopCaptureEnabled`, `helixBlendPreset`) and hands it in by reference.
//
// Message thread only. The hooks are set before `configure`; an unset hook is
// skipped.
class CaptureModeControls
{
public:
    CaptureModeControls (CaptureOptionControls& options, juce::Label& tailCaption, juce::Slider& tailStrictnessSlider,
                         juce::Label& rangeSummaryLabel, bool& loopCaptureEnabled, int& helixBlendPreset);

    // Texts, tooltips, ranges, colours, ids and callbacks, in the panel's
    // construction order. `panelLookAndFeel` draws the tail slider, the Start
    // button and the progress bar; releaseLookAndFeels gives it back.
    void configure (juce::LookAndFeel& panelLookAndFeel);
    void releaseLookAndFeels();
    void addTo (juce::Component& panel);

    void helixBlendClicked (int preset);
    void loopClicked();
    void oneShotClicked();
    // Loop / One Shot styled from loopCaptureEnabled.
    void styleCaptureModePair();
    // The algorithm buttons follow the algorithm selector and the blend
    // buttons the preset; both apply to looped captures only (the blend to
    // Helix only).
    void syncLoopAlgorithmButtons();

    std::function<void()> updateLoopAlgorithmButtons;
    std::function<void()> updateCaptureSummary;
    // The user chose Loop (true) or One Shot on the panel.
    std::function<void (bool loop)> captureLoopModeChosen;

    // Caption of the capture mode pair; the layout gives it no room.
    juce::Label loopModeLabel;
    // Read by the capture: 0 loosest .. 1 tightest.
    float tailStrictness = 0.5f;

    static juce::String legacyMidiTooltip();

private:
    void refreshAfterChoice();

    CaptureOptionControls& options;
    juce::Label& tailCaption;
    juce::Slider& tailStrictnessSlider;
    juce::Label& rangeSummaryLabel;
    bool& loopCaptureEnabled;
    int& helixBlendPreset;
};
