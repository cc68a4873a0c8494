/*
 * Runs queued loop jobs on a bounded set of worker threads and lets a worker borrow the message
 * thread. submit queues a task under the mutex and adds a thread while fewer than the bound exist;
 * run takes tasks from the front until stopping is set. callOnMessageThreadAndWait shares one
 * PendingCall between the waiter and the message thread, and its flags decide whether the waiter
 * may still give up.
 */
#include "jobs/LoopJobPool.h"

#include <chrono>
#include <memory>

LoopJobPool::LoopJobPool (int threadCount) : maxThreads (std::max (1, threadCount)) {}

LoopJobPool::~LoopJobPool()
{
    cancelAndJoin();
}

int LoopJobPool::defaultThreadCount()
{
    return (int) std::max (1u, std::thread::hardware_concurrency());
}

void LoopJobPool::submit (std::function<void()> task)
{
    std::unique_lock<std::mutex> lock (mutex);
    // cancelAndJoin leaves this set, and a thread started now would return at once if it stayed
    // so.
    stopping = false;
    queue.push_back (std::move (task));

    // A thread per queued task up to the bound: idle threads would only wait.
    if ((int) threads.size() < maxThreads && queue.size() > 0)
    {
        try
        {
            threads.emplace_back ([this] { run(); });
        }
        catch (...)
        {
            // With no thread at all nothing would run the task, so the queue is emptied and the
            // caller gets the error.
            if (threads.empty())
            {
                queue.clear();
                throw;
            }
            // The threads that exist take the task.
        }
    }
    lock.unlock();
    wake.notify_one();
}

void LoopJobPool::dropQueued()
{
    std::lock_guard<std::mutex> lock (mutex);
    queue.clear();
}

void LoopJobPool::cancelAndJoin()
{
    std::vector<std::thread> toJoin;
    {
        std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
        queue.clear();
        // Taken out under the lock but joined outside it, because a worker needs the mutex to see
        // stopping and leave.
        toJoin.swap (threads);
    }
    wake.notify_all();
    for (auto& t : toJoin)
        if (t.joinable())
            t.join();
}

void LoopJobPool::run()
{
    for (;;)
    {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock (mutex);
            wake.wait (lock, [this] { return stopping || ! queue.empty(); });
            if (stopping)
                return;
            task = std::move (queue.front());
            queue.pop_front();
        }
        try
        {
            task();
        }
        catch (...)
        {
            // A failed search posts nothing; the job's owner notices the gap.
        }
    }
}

namespace
{
struct PendingCall
{
    std::mutex mutex;
    std::condition_variable done;
    bool started = false;
    bool finished = false;
    bool abandoned = false;
    std::function<void()> fn;
};
} // namespace

bool callOnMessageThreadAndWait (std::function<void()> fn, const std::atomic<bool>& abort)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->hasStopMessageBeenSent())
        return false;

    if (mm->isThisTheMessageThread())
    {
        fn();
        return true;
    }

    auto call = std::make_shared<PendingCall>();
    call->fn = std::move (fn);

    const bool posted = juce::MessageManager::callAsync ([call]
    {
        {
            // Checked and set under one lock, so a call is either started or abandoned, not both.
            std::lock_guard<std::mutex> lock (call->mutex);
            if (call->abandoned)
                return;
            call->started = true;
        }
        call->fn();
        {
            std::lock_guard<std::mutex> lock (call->mutex);
            call->finished = true;
        }
        call->done.notify_all();
    });
    if (! posted)
        return false;

    std::unique_lock<std::mutex> lock (call->mutex);
    for (;;)
    {
        // Raising abort notifies nobody, so the wait wakes every 20 ms to look at it.
        if (call->done.wait_for (lock, std::chrono::milliseconds (20), [&] { return call->finished; }))
            return true;
        // fn may be using the waiter's locals by now, so giving up is no longer possible.
        if (call->started)
            continue;

        auto* current = juce::MessageManager::getInstanceWithoutCreating();
        if (abort.load() || current == nullptr || current->hasStopMessageBeenSent())
        {
            call->abandoned = true;
            return false;
        }
    }
}
