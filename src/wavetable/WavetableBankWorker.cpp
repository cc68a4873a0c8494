/*
 * Runs bank builds on one thread and hands the results to the message thread through a JUCE async
 * call. Submit and cancel change a single waiting slot under the mutex; the loop empties that
 * slot, builds without holding the lock, and compares generations before posting and again before
 * delivering. The state sits in a shared block that posted calls hold weakly, so a call arriving
 * after the worker is gone returns at once.
 */
#include "wavetable/WavetableBankWorker.h"

#include <juce_events/juce_events.h>

struct WavetableBankWorker::Shared
{
    std::mutex mutex;
    std::condition_variable wake;
    Work waitingWork;
    Done waitingDone;
    // Raised by every submit and cancel: a result is delivered only while the
    // generation it was asked for is still the newest.
    std::uint64_t generation = 0;
    std::uint64_t waitingGeneration = 0;
    bool stopping = false;
};

WavetableBankWorker::WavetableBankWorker()
    : shared (std::make_shared<Shared>())
{
    thread = std::thread ([this] { run(); });
}

WavetableBankWorker::~WavetableBankWorker()
{
    {
        const std::lock_guard lock (shared->mutex);
        shared->stopping = true;
        ++shared->generation;
        shared->waitingWork = nullptr;
        shared->waitingDone = nullptr;
    }
    shared->wake.notify_all();
    thread.join();
}

void WavetableBankWorker::submit (Work work, Done onDone)
{
    {
        const std::lock_guard lock (shared->mutex);
        shared->waitingWork = std::move (work);
        shared->waitingDone = std::move (onDone);
        // With request 1 running, a second submit makes the generation 2, so the first result
        // fails the comparison and is dropped.
        shared->waitingGeneration = ++shared->generation;
    }
    shared->wake.notify_all();
}

void WavetableBankWorker::cancelPending()
{
    const std::lock_guard lock (shared->mutex);
    ++shared->generation;
    shared->waitingWork = nullptr;
    shared->waitingDone = nullptr;
}

void WavetableBankWorker::run()
{
    for (;;)
    {
        Work work;
        Done done;
        std::uint64_t generation = 0;
        {
            std::unique_lock lock (shared->mutex);
            shared->wake.wait (lock, [this] { return shared->stopping || shared->waitingWork != nullptr; });
            if (shared->stopping)
                return;
            work = std::move (shared->waitingWork);
            done = std::move (shared->waitingDone);
            // A moved-from std::function has an unspecified state, and the wait condition tests
            // this one against nullptr, so it is cleared explicitly.
            shared->waitingWork = nullptr;
            shared->waitingDone = nullptr;
            generation = shared->waitingGeneration;
        }

        TonverkWavetableBank bank;
        try
        {
            bank = work();
        }
        catch (...)
        {
            // A failed build delivers nothing; the bank shown stays as it was.
            continue;
        }

        {
            const std::lock_guard lock (shared->mutex);
            if (shared->stopping || generation != shared->generation || done == nullptr)
                continue;
        }
        std::weak_ptr<Shared> weak = shared;
        juce::MessageManager::callAsync ([weak, generation, done = std::move (done), bank = std::move (bank)]() mutable
        {
            const auto alive = weak.lock();
            if (alive == nullptr)
                return;
            {
                // A submit or cancel can come between the posting and this call, so the earlier
                // check is not enough.
                const std::lock_guard lock (alive->mutex);
                if (alive->stopping || generation != alive->generation)
                    return;
            }
            // Called with the mutex released, since onDone may itself submit or cancel, and both
            // take the same non-recursive lock.
            done (std::move (bank));
        });
    }
}
