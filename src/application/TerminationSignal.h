#pragma once

#include <functional>
#include <memory>

// SIGTERM (a logout, a shutdown, `kill`) ends the program the way JUCE ends it
// on SIGINT: a quit without the unsaved-changes question, so that the
// shutdown runs and the autosampler unloads its plug-in and removes the crash
// marker, which would otherwise mark a healthy plug-in as crashed at the next
// start. SIGKILL and real crashes still leave the marker.
//
// The handler only raises a flag; a timer on the message thread turns it into
// `onRequest` (JUCEApplicationBase::quit by default). A second SIGTERM that
// arrives before the quit has ended the process ends it at once, as SIGTERM
// did before. While one exists the handler is installed; the previous one
// comes back when it goes. One at a time; message thread only.
class TerminationSignal
{
public:
    explicit TerminationSignal (std::function<void()> onRequest = {});
    ~TerminationSignal();

    // A SIGTERM arrived since this was made.
    static bool requested() noexcept;

private:
    struct Watcher;
    std::unique_ptr<Watcher> watcher;
};
