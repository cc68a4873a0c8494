#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A piano keyboard of all 128 MIDI notes across the component's width. It makes
// no sound: it reports note starts and ends, and its owner writes the display
// fields below and repaints it. Used by the autosampler panel (range preview,
// capture pulse, custom picking) and by the screen keyboard (latch, sampled
// notes, notes sounding from elsewhere).
class AutosamplerKeyboardComponent : public juce::Component
{
public:
    std::function<void (int)> onNoteDown;
    std::function<void (int)> onNoteUp;
    std::function<void (int)> onShiftClickNote;
    std::function<void (int)> onSampledNoteClick;

    int rangeLowNote = 36;
    int rangeHighNote = 96;
    int rangeStep = 6;
    bool customSelectionMode = false;
    juce::Array<int> customSelectionNotes;
    int pressedNote = -1;
    int activeCaptureNote = -1;
    bool captureNoteAltStyle = false;
    bool plainKeys = false;
    bool showSampledNotes = false;
    juce::Array<int> sampledNotes;
    bool latchEnabled = false;
    juce::Array<int> heldNotes;
    juce::Array<int> externalNotes;
    int markerNote = -1;

    // The note under (x, y) for a keyboard of the given size, or -1.
    static int noteAtPosition (int width, int height, int x, int y);

    void setSampledNotes (bool show, const juce::Array<int>& notes);
    void setLatchEnabled (bool enabled);
    void releaseAllHeldNotes();

    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void pressNote (int note);
    void endPressedNote();
};
