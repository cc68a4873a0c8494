// The X11 headers come in through JUCE's own switch, before anything else
// includes juce_gui_basics without them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "autosampler/panel/NativeViews.h"

#include <vector>

namespace
{
::Display* sharedDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

// The plug-in's windows belong to its own connection and may be gone by the
// time our request reaches the server (it closes its editor on its own
// schedule). Such requests are waited for here, with their errors ignored,
// instead of reaching a handler that may end the program.
int ignoreError (::Display*, ::XErrorEvent*)
{
    return 0;
}

class ForeignWindowCalls
{
public:
    explicit ForeignWindowCalls (::Display* d) : display (d)
    {
        previous = juce::X11Symbols::getInstance()->xSetErrorHandler (ignoreError);
    }
    ~ForeignWindowCalls()
    {
        auto& x = *juce::X11Symbols::getInstance();
        x.xSync (display, False);
        x.xSetErrorHandler (previous);
    }

private:
    ::Display* display;
    XErrorHandler previous = nullptr;
    JUCE_DECLARE_NON_COPYABLE (ForeignWindowCalls)
};

// The direct children in stacking order; the caller holds the X lock.
std::vector<::Window> childWindows (::Display* display, ::Window window)
{
    auto& x = *juce::X11Symbols::getInstance();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<::Window> result;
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
    ::XWindowAttributes attributes {};
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const ForeignWindowCalls calls (display);
        if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, (::Window)view, &attributes) == 0)
            return;
    }
    fitSubviewsToBounds (view, attributes.width, attributes.height);
}

void fitSubviewsToBounds (NativeView view, int width, int height)
{
    auto* display = sharedDisplay();
    if (view == 0 || display == nullptr)
        return;
    auto& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const ForeignWindowCalls calls (display);
    for (auto child : childWindows (display, (::Window)view))
        x.xMoveResizeWindow (display, child, 0, 0, (unsigned int)juce::jmax (1, width), (unsigned int)juce::jmax (1, height));
}

void relayoutSubviews (NativeView view)
{
    auto* display = sharedDisplay();
    if (view == 0 || display == nullptr)
        return;
    auto& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const ForeignWindowCalls calls (display);
    x.xClearArea (display, (::Window)view, 0, 0, 0, 0, True);
    for (auto child : childWindows (display, (::Window)view))
        x.xClearArea (display, child, 0, 0, 0, 0, True);
}

std::vector<ParkedView> takeSubviews (NativeView view)
{
    std::vector<ParkedView> taken;
    auto* display = sharedDisplay();
    if (view == 0 || display == nullptr)
        return taken;
    auto& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const ForeignWindowCalls calls (display);
    const auto root = x.xRootWindow (display, x.xDefaultScreen (display));
    for (auto child : childWindows (display, (::Window)view))
    {
        ::XWindowAttributes attributes {};
        const bool shown = x.xGetWindowAttributes (display, child, &attributes) != 0 && attributes.map_state != IsUnmapped;
        // Unmapped first: a window mapped on the root would be taken over by
        // the window manager.
        if (shown)
            x.xUnmapWindow (display, child);
        x.xReparentWindow (display, child, root, 0, 0);
        taken.push_back ({ (NativeView)child, shown });
    }
    return taken;
}

void adoptSubviews (NativeView view, const std::vector<ParkedView>& children)
{
    auto* display = sharedDisplay();
    if (view == 0 || display == nullptr || children.empty())
        return;
    auto& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const ForeignWindowCalls calls (display);
    for (const auto& child : children)
    {
        x.xReparentWindow (display, (::Window)child.window, (::Window)view, 0, 0);
        if (child.shown)
            x.xMapWindow (display, (::Window)child.window);
    }
}
