#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

struct ColourSetting
{
    int id;
    juce::Colour colour;
};

// Gives a component several colours with one colour-change notification,
// stored as its own setColour stores them. A combo box or a slider rebuilds
// its text box on every notification, so setting four colours one by one
// builds it four times; nothing is sent when every colour already had that
// value. Also the cheaper way to set a single colour that is set often.
void setColours (juce::Component& target, std::initializer_list<ColourSetting> colours);
