#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

struct ColourSetting
{
    int id;
    juce::Colour colour;
};

// Gives a component several colours with one colour-change notification. A
// combo box or a slider rebuilds its text box on every notification, so
// setting four colours one by one builds it four times; nothing is sent when
// every colour was already set to that value.
void setColours (juce::Component& target, std::initializer_list<ColourSetting> colours);
