#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The round-robin row: the "Round Robin" switch with its caption, the setup
// and real round-robin buttons, and Independent or Linked to Vel. with its
// hint. The popups they open arrive with the round-robin popups.
class RoundRobinControls
{
public:
    RoundRobinControls();

    void addTo (juce::Component& panel);

    juce::ToggleButton roundRobinToggle { "Round Robin" };
    juce::Label randomizeCaption, multipleRoundsCaption, linkInfoLabel;
    juce::TextButton setupButton { "MIDI CC mapping..." }, realRoundRobinButton { "Real round robin..." };
    juce::TextButton independentButton { "Independent" }, linkedButton { "Linked to Vel." };

    // 0 variation passes, 1 real round robin; the real passes per note;
    // 0 Independent, 1 Linked to velocity.
    int roundRobinMode = 0;
    int roundRobinRealCount = 1;
    int roundRobinVelocityCombineMode = 0;
};
