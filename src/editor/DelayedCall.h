#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// A one-shot call after a delay, owned by the component that schedules it:
// destroying the owner cancels it, so nothing is left queued (or leaked) when
// the message loop ends first. Scheduling again replaces a pending call.
class DelayedCall : private juce::Timer
{
public:
    ~DelayedCall() override { stopTimer(); }

    void schedule (int delayMs, std::function<void()> callToMake)
    {
        call = std::move (callToMake);
        startTimer (juce::jmax (1, delayMs));
    }

    void cancel()
    {
        stopTimer();
        call = nullptr;
    }

    bool isPending() const noexcept { return isTimerRunning(); }

private:
    void timerCallback() override
    {
        stopTimer();
        // The call may schedule again or destroy the owner: take it out first.
        auto toMake = std::move (call);
        call = nullptr;
        if (toMake)
            toMake();
    }

    std::function<void()> call;
};
