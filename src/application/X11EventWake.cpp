// The X11 headers come in through JUCE's own switch, before anything else
// includes juce_gui_basics without them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "application/X11EventWake.h"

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

        if (juce::ComponentPeer::getNumPeers() == 0)
            return false;

        auto& x = *juce::X11Symbols::getInstance();
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            if (x.xEventsQueued (display, QueuedAlready) <= 0)
                return false;
        }
        // JUCE's reader is run here rather than woken through the server: a
        // wake-up message can itself be read into the queue by the next paint's
        // round trip, and under steady repaints (a running scan) the socket then
        // never wakes while clicks and keys pile up unseen.
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
        ++sent;
        return true;
       #else
        return false;
       #endif
    }

    int sent = 0;

private:
    void timerCallback() override { check(); }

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
