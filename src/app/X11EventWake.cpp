// The X11 headers come in through JUCE's own switch, before anything else
// includes juce_gui_basics without them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/X11EventWake.h"

namespace
{
// Often enough that a queued click is taken before a user would notice; the
// check itself reads only Xlib's queue, never the server.
constexpr int checkIntervalMs = 5;
} // namespace

struct X11EventWake::Checker : private juce::Timer
{
    Checker() { startTimer (checkIntervalMs); }
    ~Checker() override { stopTimer(); }

    bool check()
    {
       #if JUCE_LINUX || JUCE_BSD
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        if (display == nullptr)
            return false;

        // Any of the program's windows will do: JUCE drops a message of a
        // type it does not know, but reads everything queued on the way.
        ::Window target = 0;
        for (int i = 0; i < juce::ComponentPeer::getNumPeers() && target == 0; ++i)
            if (auto* peer = juce::ComponentPeer::getPeer (i))
                target = (::Window) peer->getNativeHandle();
        if (target == 0)
            return false;

        auto& x = *juce::X11Symbols::getInstance();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (x.xEventsQueued (display, QueuedAlready) <= 0)
            return false;

        if (wakeAtom == 0)
            wakeAtom = x.xInternAtom (display, "BRINDLEX_EVENT_WAKE", False);

        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = target;
        event.xclient.message_type = wakeAtom;
        event.xclient.format = 32;
        if (x.xSendEvent (display, target, False, NoEventMask, &event) == 0)
            return false;
        x.xFlush (display);
        ++sent;
        return true;
       #else
        return false;
       #endif
    }

    int sent = 0;

private:
    void timerCallback() override { check(); }

   #if JUCE_LINUX || JUCE_BSD
    Atom wakeAtom = 0;
   #endif
};

X11EventWake::X11EventWake() : checker (std::make_unique<Checker>()) {}

X11EventWake::~X11EventWake() = default;

int X11EventWake::wakeUpsSent() const noexcept
{
    return checker->sent;
}

bool X11EventWake::checkNow()
{
    return checker->check();
}
