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

// One colour the same way: as `target.setColour`, without looking the colour's
// property name up in JUCE's string pool each time.
inline void setColourOf (juce::Component& target, int id, juce::Colour colour)
{
    setColours (target, { { id, colour } });
}

// While one is open (message thread), setColours stores a combo box's or a
// slider's colours at once but sends their change only when the outermost
// one closes: each change rebuilds the control's text box, and building a
// panel colours such controls in several passes. Other components are told
// at once. Closing twice is harmless; the destructor closes.
class DeferredColourChanges
{
public:
    DeferredColourChanges();
    ~DeferredColourChanges();

    void close();

    DeferredColourChanges (const DeferredColourChanges&) = delete;
    DeferredColourChanges& operator= (const DeferredColourChanges&) = delete;

private:
    bool open = true;
};
