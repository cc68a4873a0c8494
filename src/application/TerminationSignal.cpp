/*
 * Turns SIGTERM into a quit request on the message thread. The handler and the Watcher share only
 * an atomic flag: onTerm raises it and the timer polls it.
 */
#include "application/TerminationSignal.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>

namespace
{
std::atomic<bool> termRequested { false };
static_assert (std::atomic<bool>::is_always_lock_free, "the handler may only touch a lock-free flag");

struct sigaction previousAction {};

void onTerm (int)
{
    // exchange returns the old value, so the first signal only sets the flag.
    if (! termRequested.exchange (true))
        return;
    // The second one: the quit did not end the process, SIGTERM's own action does.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset (&fallback.sa_mask);
    sigaction (SIGTERM, &fallback, nullptr);
    // SIGTERM is blocked while its handler runs, so this one takes effect when the handler
    // returns.
    raise (SIGTERM);
}
} // namespace

struct TerminationSignal::Watcher : public juce::Timer
{
    explicit Watcher (std::function<void()> action) : onRequest (std::move (action)) {}

    void timerCallback() override
    {
        if (! termRequested.load() || asked)
            return;
        // Set before the call, so that later ticks, even inside a nested message loop, do not ask
        // again.
        asked = true;
        if (onRequest)
            onRequest();
        else
            juce::JUCEApplicationBase::quit();
    }

    std::function<void()> onRequest;
    bool asked = false;
};

TerminationSignal::TerminationSignal (std::function<void()> onRequest)
    : watcher (std::make_unique<Watcher> (std::move (onRequest)))
{
    // Cleared before the handler goes in; clearing it afterwards could lose a signal.
    termRequested = false;
    struct sigaction action {};
    action.sa_handler = onTerm;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction (SIGTERM, &action, &previousAction);
    watcher->startTimer (50);
}

TerminationSignal::~TerminationSignal()
{
    watcher->stopTimer();
    sigaction (SIGTERM, &previousAction, nullptr);
}

bool TerminationSignal::requested() noexcept
{
    return termRequested.load();
}
