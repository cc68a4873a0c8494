#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A box the program asks a question in has come up under the window manager
// with its window smaller than the layout of its buttons, the buttons out of
// sight, so the user could only close it unanswered (Escape).
//
// While one of these exists, every open alert whose buttons lie outside it or
// its window is laid out again (AlertWindow does so on a look-and-feel
// change): its buttons are placed inside the size it then asks for. Message
// thread only.
class AlertButtonsKept : private juce::Timer
{
public:
    AlertButtonsKept();
    ~AlertButtonsKept() override;

    // Checks every open alert now; the timer does so four times a second.
    void checkOpenAlerts();

    // Alerts laid out again so far.
    int restored() const noexcept { return restoredCount; }

private:
    void timerCallback() override { checkOpenAlerts(); }

    int restoredCount = 0;
};
