// The X11 headers come in through JUCE's own switch, before anything else
// includes juce_gui_basics without them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "application/X11StillWindowNotices.h"

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>

// Xlib's wire format of an event; only passed through.
struct _xEvent;

namespace
{
using WireToEvent = Bool (*) (Display*, XEvent*, _xEvent*);
using SetWireToEvent = WireToEvent (*) (Display*, int, WireToEvent);

// Touched only inside Xlib's conversion of events, which runs under the
// display's lock, and while installing or removing the filter under it.
struct Watch
{
    Display* display = nullptr;
    WireToEvent original = nullptr;
    int dropped = 0;
};
Watch* watch = nullptr;

// True when the program's window already lies where the notice says. Runs
// inside Xlib with the display locked: it must make no X call of its own.
bool windowAlreadyThere (const XConfigureEvent& notice)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return false;
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i);
            peer != nullptr && (::Window) (juce::pointer_sized_int) peer->getNativeHandle() == notice.window)
            return juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer->getBounds())
                == juce::Rectangle<int> (notice.x, notice.y, notice.width, notice.height);
    return false;
}

Bool convertEvent (Display* display, XEvent* event, _xEvent* wire)
{
    auto* w = watch;
    if (w == nullptr || w->original == nullptr || ! w->original (display, event, wire))
        return False;
    if (event->type != ConfigureNotify || display != w->display)
        return True;

    // The server's own notices say where the window lies in its frame; only
    // the window manager's (sent ones) say where it lies on the screen. A
    // notice that says where the program already has its window changes
    // nothing; one that corrects it (a refused move) is kept.
    const auto& c = event->xconfigure;
    if (! c.send_event || c.above != 0 || ! windowAlreadyThere (c))
        return True;
    ++w->dropped;
    return False;
}

SetWireToEvent findSetWireToEvent()
{
    // JUCE opened libX11 itself; this finds the same library without loading another.
    if (void* library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
    {
        auto* set = reinterpret_cast<SetWireToEvent> (dlsym (library, "XESetWireToEvent"));
        dlclose (library);
        return set;
    }
    return nullptr;
}
} // namespace

struct X11StillWindowNotices::Filter
{
    Filter()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        set = findSetWireToEvent();
        if (display == nullptr || set == nullptr || watch != nullptr)
            return;

        juce::XWindowSystemUtilities::ScopedXLock lock;
        state.display = display;
        watch = &state;
        state.original = set (display, ConfigureNotify, convertEvent);
    }

    ~Filter()
    {
        if (watch != &state)
            return;
        juce::XWindowSystemUtilities::ScopedXLock lock;
        set (state.display, ConfigureNotify, state.original);
        watch = nullptr;
    }

    bool active() const noexcept { return watch == &state; }

    SetWireToEvent set = nullptr;
    Watch state;
};
#else
struct X11StillWindowNotices::Filter
{
    bool active() const noexcept { return false; }
    struct
    {
        int dropped = 0;
    } state;
};
#endif

X11StillWindowNotices::X11StillWindowNotices() : filter (std::make_unique<Filter>()) {}

X11StillWindowNotices::~X11StillWindowNotices() = default;

bool X11StillWindowNotices::active() const noexcept
{
    return filter->active();
}

int X11StillWindowNotices::dropped() const noexcept
{
    return filter->state.dropped;
}
