// The X11 headers come in through JUCE's own switch, before anything else
// includes juce_gui_basics without them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "autosampler/NativeViews.h"

#include <vector>

namespace
{
::Display* sharedDisplay()
{
    // Asks for the window system without creating it, so a process that has none gets a null
    // display instead of opening a connection.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

// The direct children in stacking order; the caller holds the X lock.
std::vector<::Window> childWindows (::Display* display, ::Window window)
{
    auto& x = *juce::X11Symbols::getInstance();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<::Window> result;
    // A return of 0 means the query failed, and the result stays empty. Xlib allocates the child
    // list, so the ids are copied out and the list goes back through XFree.
    if (x.xQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
        result.assign (children, children + count);
    if (children != nullptr)
        x.xFree (children);
    return result;
}
} // namespace

NativeView getWindowContentView (void* nativeHandle)
{
    return (NativeView)nativeHandle;
}

void fitSubviewsToBounds (NativeView view)
{
    auto* display = sharedDisplay();
    if (view == 0 || display == nullptr)
        return;
    auto& x = *juce::X11Symbols::getInstance();
    // Held until the function returns, which also covers the call to childWindows.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::XWindowAttributes attributes {};
    if (x.xGetWindowAttributes (display, (::Window)view, &attributes) == 0)
        return;
    const auto children = childWindows (display, (::Window)view);
    // X rejects a width or height of zero, hence the minimum of 1.
    for (auto child : children)
        x.xMoveResizeWindow (display, child, 0, 0, (unsigned int)juce::jmax (1, attributes.width),
                             (unsigned int)juce::jmax (1, attributes.height));
    // Requests sit in Xlib's buffer until flushed. With no children nothing was queued.
    if (! children.empty())
        x.xFlush (display);
}

void relayoutSubviews (NativeView view)
{
    auto* display = sharedDisplay();
    if (view == 0 || display == nullptr)
        return;
    auto& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // A width and height of 0 reach to the window's edges, and True asks for the Expose events
    // that make the owner paint.
    x.xClearArea (display, (::Window)view, 0, 0, 0, 0, True);
    for (auto child : childWindows (display, (::Window)view))
        x.xClearArea (display, child, 0, 0, 0, 0, True);
    x.xFlush (display);
}
