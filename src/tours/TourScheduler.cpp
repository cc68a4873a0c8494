/*
 * Defers calls through one-shot timers kept in a list and through posted messages; a timer that
 * has fired is marked done and removed by the next callAfterDelay.
 */
#include "tours/TourScheduler.h"

MessageLoopTourScheduler::~MessageLoopTourScheduler()
{
    for (auto& t : timers)
        t->stopTimer();
}

void MessageLoopTourScheduler::OneShot::timerCallback()
{
    stopTimer();
    auto toMake = std::move (call);
    call = nullptr;
    running = true;
    if (toMake)
        toMake();
    running = false;
    // Set last, so a callAfterDelay made inside the call does not erase the timer still executing.
    done = true;
}

void MessageLoopTourScheduler::callAfterDelay (int milliseconds, std::function<void()> call)
{
    // Finished timers are reused rather than piling up.
    timers.erase (std::remove_if (timers.begin(), timers.end(), [] (const auto& t) { return t->done && ! t->running; }),
                  timers.end());
    auto timer = std::make_unique<OneShot>();
    timer->call = std::move (call);
    // A delay of zero or less becomes 1 ms.
    timer->startTimer (juce::jmax (1, milliseconds));
    timers.push_back (std::move (timer));
}

void MessageLoopTourScheduler::callAsync (std::function<void()> call)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->hasStopMessageBeenSent())
        return;
    juce::MessageManager::callAsync (std::move (call));
}
