#pragma once

#include "autosampler/panel/CaptureOptionControls.h"
#include "autosampler/panel/CapturePlanControls.h"
#include "autosampler/panel/NoteRangeControls.h"

#include <functional>

// The controls that shape a run's note plan besides the range: the note step
// ("Every" ... "semitones"), the middle-C naming (the two C3=60 / C4=60
// buttons standing in for the hidden selector), the hold time, the single
// velocity and the velocity-layer list. The middle-C selector holds the
// choice; the buttons only show it.
//
// Message thread only. The panel owns it and sets the hooks before
// `configure`; an unset hook is skipped.
class NotePlanControls
{
public:
    NotePlanControls (CapturePlanControls& plan, CaptureOptionControls& options, NoteRangeControls& range,
                      juce::ComboBox& splitNoteBox, juce::ComboBox& splitOctaveBox);

    // Texts, items, ranges, colours, tooltips and callbacks in the panel's
    // construction order. The step, sustain and velocity post one change
    // each, so the summary is recomputed from them once the panel exists.
    void configure();
    // The two "Middle C" captions (the one of the hidden selector stays
    // without room in the layout) and the hidden selector.
    void addTo (juce::Component& panel);

    // Restyles the two buttons from the selector, renames the range and split
    // note selectors for the convention (the notes themselves stay) and
    // refreshes the summary.
    void applyMiddleCConvention();
    void middleCButtonClicked (int choiceId);
    void noteStepChanged();
    void onVelocityLayersToggled();

    std::function<void()> updateCaptureSummary;
    std::function<void()> updateRoundRobinLinkControls;
    std::function<void()> repaintPanel;
    // Minimum height sync, layout and repaint after rows appear or go.
    std::function<void()> layoutPanel;
    // The text fields hand the keyboard focus back to the panel for its note keys.
    std::function<void()> focusPanel;
    // The split note (first note of layer 2), shown by the split selectors.
    std::function<int()> splitNote;
    std::function<bool()> easyWorkflowMode;

    juce::Label middleCLabel, middleCButtonsLabel;

    // log(0.5) / log((10 - 0.1) / (300 - 0.1)): 10 s sits at the track's middle.
    static double sustainSkewFactor();

private:
    CapturePlanControls& plan;
    CaptureOptionControls& options;
    NoteRangeControls& range;
    juce::ComboBox& splitNoteBox;
    juce::ComboBox& splitOctaveBox;
};
