#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The pointer over the window holding owner, watched through the window's own
// mouse events rather than the desktop's global listeners: any global
// listener makes the desktop poll the pointer ten times a second for as long
// as the program runs, even with the window out of sight.
//
// The watch follows owner into whatever window it is put in, and reports
// clicks anywhere in that window and when the pointer comes over it or
// leaves it. Leaving is confirmed after the event that caused it, so moving
// from one control to the next is no leave.
class WindowPointerWatch : private juce::MouseListener,
                           private juce::ComponentListener,
                           private juce::AsyncUpdater
{
public:
    explicit WindowPointerWatch (juce::Component& owner);
    ~WindowPointerWatch() override;

    WindowPointerWatch (const WindowPointerWatch&) = delete;
    WindowPointerWatch& operator= (const WindowPointerWatch&) = delete;

    std::function<void (const juce::MouseEvent&)> onMouseDown;
    std::function<void (bool pointerOver)> onPointerOverChanged;

    bool isPointerOver() const noexcept { return pointerOver; }

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void handleAsyncUpdate() override;

    void watchWindow();
    bool pointerIsInWindow() const;
    void setPointerOver (bool over);

    juce::Component& owner;
    juce::Component::SafePointer<juce::Component> window;
    bool pointerOver = false;
};

// JUCE's tooltip window for owner, alive only while the pointer is over
// owner's window: the tooltip window polls the pointer on a timer from the
// moment it exists, and tips only ever show where the pointer is.
class HoverTooltips
{
public:
    HoverTooltips (juce::Component& owner, int millisecondsBeforeTipAppears);

    // Clicks anywhere in owner's window, for the owner to act on.
    std::function<void (const juce::MouseEvent&)> onMouseDownInWindow;

    juce::TooltipWindow* tooltipWindow() const noexcept { return tooltips.get(); }

private:
    juce::Component& owner;
    const int delayMs;
    std::unique_ptr<juce::TooltipWindow> tooltips;
    WindowPointerWatch watch;
};
