#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

// How the tours defer work: a call after a delay, and a call on the next turn
// of the message loop. Tests hand in a scheduler with a clock of their own.
class TourScheduler
{
public:
    virtual ~TourScheduler() = default;
    virtual void callAfterDelay (int milliseconds, std::function<void()> call) = 0;
    virtual void callAsync (std::function<void()> call) = 0;
    // A clock in milliseconds, to tell which of two deferred calls comes first.
    virtual juce::int64 nowMs() = 0;
};

// The program's scheduler: timers it owns (so none is left queued when its
// owner goes before the message loop ends) and posted messages, dropped once
// the message loop is quitting.
class MessageLoopTourScheduler : public TourScheduler
{
public:
    ~MessageLoopTourScheduler() override;
    void callAfterDelay (int milliseconds, std::function<void()> call) override;
    void callAsync (std::function<void()> call) override;
    juce::int64 nowMs() override { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); }

private:
    struct OneShot : juce::Timer
    {
        std::function<void()> call;
        bool running = false, done = false;
        void timerCallback() override;
    };
    std::vector<std::unique_ptr<OneShot>> timers;
};
