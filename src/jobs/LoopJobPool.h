#pragma once

// Threads for the editor's loop jobs: a bounded pool for batch searches, and a
// message-thread call a worker can wait for without risking a deadlock when
// the editor shuts down.

#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed number of worker threads, started on the first task. Tasks run in
// submission order on whichever thread is free. Cancelling drops the tasks that
// have not started; the destructor cancels and joins, so no task outlives it.
class LoopJobPool
{
public:
    explicit LoopJobPool (int threadCount = defaultThreadCount());
    ~LoopJobPool();

    // Throws std::system_error when a thread cannot be created.
    void submit (std::function<void()> task);

    // Drops queued tasks and waits for running ones.
    void cancelAndJoin();

    // Drops queued tasks without waiting.
    void dropQueued();

    // hardware_concurrency, at least 1.
    static int defaultThreadCount();

    int threadCount() const noexcept { return maxThreads; }

private:
    void run();

    const int maxThreads;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    std::vector<std::thread> threads;
    bool stopping = false;

    JUCE_DECLARE_NON_COPYABLE (LoopJobPool)
};

// Runs fn on the message thread and waits for it. Returns false, without fn
// having run, when the message manager is gone or shutting down or when abort
// is raised before fn starts (a fn that started is always waited for). Called
// on the message thread it runs fn at once.
bool callOnMessageThreadAndWait (std::function<void()> fn, const std::atomic<bool>& abort);
