#pragma once

#include "autosampler/panel/CaptureOptionControls.h"
#include "autosampler/panel/CapturePlanControls.h"

#include <functional>

// The rendered files' naming (base name, separator, note suffix), the
// release tail after note-off ("Short tail" or "True zero", exactly one on)
// and the loop-detection algorithm (Flux, X-ray, Helix). The algorithm
// selector holds the choice and the three buttons only show it; the layout
// gives the selector no room.
//
// Message thread only. The panel owns it and sets the hooks before
// `configure`; an unset hook is skipped.
class NamingTailLoopControls
{
public:
    NamingTailLoopControls (CapturePlanControls& plan, CaptureOptionControls& options, juce::Label& loopModeLabel);

    // Texts, items, colours, tooltips and callbacks in the panel's
    // construction order: base name empty, separator "Space", suffix
    // "Note (C3)", "Short tail" on, Helix.
    void configure();
    // The algorithm selector, without room in the layout.
    void addTo (juce::Component& panel);

    // The tail choice styled and applied to the fade: shown in both modes,
    // usable and opaque only with "Short tail".
    void applyReleaseTailMode();
    void releaseTailClicked (bool shortTail);
    // A button's algorithm, selected without the selector's own notification.
    void loopAlgorithmButtonClicked (int choiceId);

    std::function<void()> updateCaptureSummary;
    std::function<void()> updateLoopAlgorithmButtons;
    std::function<void()> updateSustainAndTailControls;
    // The name field hands the keyboard focus back to the panel for its note keys.
    std::function<void()> focusPanel;

private:
    CapturePlanControls& plan;
    CaptureOptionControls& options;
    juce::Label& loopModeLabel;
};
