#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The per-layer capture rows of a keyboard split: column captions, and for
// each layer its sustain, Loop or One Shot, release fade and mono switch.
class SplitCaptureRows
{
public:
    SplitCaptureRows();

    void addTo (juce::Component& panel);

    struct Row
    {
        juce::Label caption, sustainCaption, fadeCaption;
        juce::Slider sustain { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
        juce::TextButton loop { "Loop" }, oneShot { "One Shot" };
        juce::Slider fade { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
        juce::ToggleButton mono { "Mono" };
    };

    juce::Label lengthCaption, loopModeCaption, monoCaption, releaseFadeCaption;
    std::array<Row, 2> rows;
    juce::ToggleButton lastL1NoteToggle { "Last L1 note" };
};
