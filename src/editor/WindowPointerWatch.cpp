/*
 * Listens on whichever top-level component currently holds the owner and reduces its mouse events
 * to one flag, reported through a callback when it changes. An enter sets the flag at once, while
 * an exit only queues a fresh look at the pointer. HoverTooltips builds on this and creates or
 * deletes its tooltip window as the flag flips.
 */
#include "editor/WindowPointerWatch.h"

WindowPointerWatch::WindowPointerWatch (juce::Component& ownerToWatch)
    : owner (ownerToWatch)
{
    owner.addComponentListener (this);
    watchWindow();
}

WindowPointerWatch::~WindowPointerWatch()
{
    cancelPendingUpdate();
    if (auto* w = window.getComponent())
        w->removeMouseListener (this);
    owner.removeComponentListener (this);
}

void WindowPointerWatch::watchWindow()
{
    auto* top = owner.getTopLevelComponent();
    if (top == window.getComponent())
        return;
    // The SafePointer reads null once the old window is deleted, and then there is nothing to
    // unregister from.
    if (auto* w = window.getComponent())
        w->removeMouseListener (this);
    window = top;
    // True extends the listening to nested children, so events over controls inside the window
    // arrive too.
    top->addMouseListener (this, true);
    // The pointer may already rest over the new window, so the flag is refreshed without waiting
    // for an enter.
    setPointerOver (pointerIsInWindow());
}

void WindowPointerWatch::componentParentHierarchyChanged (juce::Component&)
{
    watchWindow();
}

bool WindowPointerWatch::pointerIsInWindow() const
{
    auto* w = window.getComponent();
    if (w == nullptr)
        return false;
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (auto* under = source.getComponentUnderMouse(); under != nullptr && (under == w || w->isParentOf (under)))
            return true;
    return false;
}

void WindowPointerWatch::setPointerOver (bool over)
{
    if (over == pointerOver)
        return;
    pointerOver = over;
    if (onPointerOverChanged)
        onPointerOverChanged (over);
}

void WindowPointerWatch::mouseEnter (const juce::MouseEvent&)
{
    setPointerOver (true);
}

void WindowPointerWatch::mouseExit (const juce::MouseEvent&)
{
    // The next component's enter follows this exit within the same event.
    triggerAsyncUpdate();
}

void WindowPointerWatch::handleAsyncUpdate()
{
    setPointerOver (pointerIsInWindow());
}

void WindowPointerWatch::mouseDown (const juce::MouseEvent& e)
{
    if (onMouseDown)
        onMouseDown (e);
}

//==============================================================================
HoverTooltips::HoverTooltips (juce::Component& ownerComponent, int millisecondsBeforeTipAppears)
    : owner (ownerComponent), delayMs (millisecondsBeforeTipAppears), watch (ownerComponent)
{
    watch.onPointerOverChanged = [this] (bool over)
    {
        if (! over)
            tooltips.reset();
        else if (tooltips == nullptr)
            tooltips = std::make_unique<juce::TooltipWindow> (&owner, delayMs);
    };
    watch.onMouseDown = [this] (const juce::MouseEvent& e)
    {
        if (onMouseDownInWindow)
            onMouseDownInWindow (e);
    };
    // The watch first looked at the pointer in its constructor, before this callback was set, so
    // an initial true is replayed here.
    if (watch.isPointerOver())
        watch.onPointerOverChanged (true);
}
