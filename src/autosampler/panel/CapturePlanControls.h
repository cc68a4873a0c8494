#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The controls a capture plan is read from: the note range (slider, Easy
// note and octave selectors, custom notes), the step, the middle-C
// convention, the velocities and the file naming. They hold the plan's
// inputs; the panel reads them when it builds the plan and its summary.
class CapturePlanControls
{
public:
    CapturePlanControls();

    void addTo (juce::Component& panel);

    // The two range notes as the slider holds them, rounded and clamped to
    // 0..127 with the end not below the start.
    int rangeStartNote() const;
    int rangeEndNote() const;
    int noteStep() const { return juce::jlimit (1, 12, noteStepBox.getSelectedId()); }
    bool middleCIs3() const { return middleCBox.getSelectedId() != 2; }

    juce::Slider rangeSlider { juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox };
    juce::Label rangeLabel;
    juce::TextButton customNotesButton { "Custom Notes" };
    juce::Label everyCaption, semitonesCaption;
    juce::ComboBox noteStepBox;
    juce::ComboBox middleCBox;
    juce::TextButton c3Button { "C3=60" }, c4Button { "C4=60" };

    juce::ToggleButton velocityLayersToggle { "Velocity layers" };
    juce::Label layersCaption, velCaption;
    juce::Slider singleVelocitySlider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::TextEditor velocityLayerValues;

    juce::Label nameCaption, separatorCaption, suffixCaption;
    juce::TextEditor baseNameField;
    juce::ComboBox separatorBox, suffixBox;

    juce::ComboBox easyStartNote, easyEndNote, easyStartOctave, easyEndOctave;

    // The custom note selection, shared with the keyboard (Shift+click).
    bool customNoteSelectionActive = false;
    juce::Array<int> customSelectedMidiNotes;
};
