#pragma once

#include "autosampler/panel/AutosamplerKeyboardComponent.h"
#include "autosampler/panel/CapturePlanControls.h"

#include <functional>
#include <vector>

// The note range shown three ways that must agree: the two-value range
// slider, the Start / End note and octave selectors (named relative to the
// middle-C convention) and the keyboard's highlighted span. Custom Notes
// replaces the range with notes picked by Shift+click on the keyboard; the
// range from before is kept and comes back when the mode is left. A key
// pressed on the keyboard previews its note.
//
// Message thread only. The panel owns it and sets the hooks before
// `configure`; an unset hook is skipped.
class NoteRangeControls
{
public:
    NoteRangeControls (CapturePlanControls& plan, AutosamplerKeyboardComponent& keyboard);

    // Texts, items, selections and callbacks of the range controls and the
    // keyboard, then the first sync of the selectors and the mode's look.
    void configure();
    // The Start / End captions.
    void addTo (juce::Component& panel);

    // A selector pair (note id 1..12, octave id 1..9; 0 or out of range
    // counts as the nearest end) as a MIDI note 0..127, and back.
    struct Selection
    {
        int noteId = 1;
        int octaveId = 1;
    };
    static int midiNoteFromSelection (Selection selection, bool middleCIs3);
    static Selection selectionFromMidiNote (int note, bool middleCIs3);

    void syncRangeCombosFromSlider();
    void updateCustomNoteSelectionControls();
    void applyKeyboardSelectionToRange();

    // The handlers, public so the panel's other paths (and tests) reach the
    // same code as the clicks.
    void rangeCombosChanged();
    void rangeSliderChanged();
    void customNotesClicked();
    void keyboardNoteOn (int note);
    void keyboardNoteOff (int note);
    void keyboardShiftClick (int note);

    std::function<void()> updateCaptureSummary;
    std::function<void()> repaintPanel;
    // The plan's velocities in order (the first one previews).
    std::function<std::vector<int>()> velocityList;
    std::function<void (int note, int velocity)> noteOnPreview;
    std::function<void (int note)> noteOffPreview;
    // A capture run or a velocity calibration is running: picks are refused.
    std::function<bool()> captureOrCalibrationRunning;

    juce::Label rangeStartLabel, rangeEndLabel;
    // The range as last set from the slider, restored when Custom Notes ends.
    int rangeStartNote = 36;
    int rangeEndNote = 96;

private:
    Selection startSelection() const;
    Selection endSelection() const;

    CapturePlanControls& plan;
    AutosamplerKeyboardComponent& keyboard;
};
