#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What one background job shares with the editor. The worker holds its own
// reference, so a worker that finishes after a stop touches nothing else.
class JobProgress
{
public:
    std::atomic<bool> cancelRequested { false };
    std::atomic<bool> finished { false };
    std::atomic<double> progress { 0.0 };

    // Replaced whole under a short lock: the painter reads it on the message thread.
    void setText (const juce::String& newText);
    juce::String getText() const;

private:
    mutable std::mutex textMutex;
    juce::String text;
};

// A worker thread with a cancel flag. A stop that must not block (the message
// thread while the job still runs) parks the cancelled thread instead of
// detaching it; parked threads are joined once they finish, and at the latest
// by the destructor, so no worker outlives its owner. A new job always gets a
// fresh JobProgress: it never resumes a cancelled one.
class JobThread
{
public:
    JobThread() = default;
    ~JobThread();

    using Work = std::function<void (const std::shared_ptr<JobProgress>&)>;

    // Stops any running job (without waiting), then starts work on a new thread.
    std::shared_ptr<JobProgress> start (Work work, double initialProgress = 0.0);

    // Requests cancellation; waits for the worker when wait is true, else parks it.
    void stop (bool wait);

    // Cancels and joins every worker, running or parked.
    void stopAndJoinAll();

    bool isJoinable() const noexcept { return thread.joinable(); }
    std::shared_ptr<JobProgress> current() const noexcept { return state; }
    size_t parkedCount() const noexcept { return parked.size(); }

private:
    struct Parked
    {
        std::thread thread;
        std::shared_ptr<JobProgress> state;
    };

    void joinFinishedParked();

    std::thread thread;
    std::shared_ptr<JobProgress> state;
    std::vector<Parked> parked;

    JUCE_DECLARE_NON_COPYABLE (JobThread)
};
