#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Repaints, in every window of the program, the area a closed window of its
// own covered: a combo box's list, a menu and the shadow JUCE draws around
// it, a tooltip, an alert. Under X11 the server does not always ask the
// window below to draw that area again, and pieces of a closed list stayed
// drawn until the pointer passed over them. Message thread only; runs while
// it exists.
class ClosedPopupRepaint : private juce::Timer
{
public:
    ClosedPopupRepaint();
    ~ClosedPopupRepaint() override;

    // One look at the program's windows, as the timer takes it.
    void checkNow();

private:
    void timerCallback() override { checkNow(); }

    struct Popup
    {
        juce::Component::SafePointer<juce::Component> component;
        juce::ComponentPeer* peer = nullptr;
        juce::Rectangle<int> screenArea;
    };
    std::vector<Popup> popups;
};
