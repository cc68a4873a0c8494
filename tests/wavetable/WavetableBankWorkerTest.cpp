/*
 * Checks which submitted jobs a WavetableBankWorker runs and which results it hands back. The test
 * thread is the message thread: results reach onDone only while pumpUntil or pumpFor runs the
 * dispatch loop, so a test decides when a posted result can arrive. Gate holds a job on the worker
 * thread while further requests are submitted, and Deliveries records the tags that come back.
 */
#include "wavetable/WavetableBankWorker.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

void pumpFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

TonverkWavetableBank bankTagged (int tag)
{
    TonverkWavetableBank bank;
    // The tag travels in tableCount; the bank has no samples, since these tests only need to tell
    // results apart.
    bank.tableCount = tag;
    return bank;
}

// Work that waits for release before it finishes.
struct Gate
{
    juce::WaitableEvent started, release;
};

// What reached onDone, and on which thread.
struct Deliveries
{
    std::vector<int> tags;
    bool allOnMessageThread = true;

    WavetableBankWorker::Done recorder()
    {
        // The callback holds a plain this, so the Deliveries must outlive the last callback.
        return [this] (TonverkWavetableBank bank)
        {
            tags.push_back (bank.tableCount);
            allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        };
    }
};
} // namespace

TEST (WavetableBankWorker, SupersededRequestsAreDroppedAndTheNewestIsDelivered)
{
    WavetableBankWorker worker;
    Deliveries delivered;
    std::atomic<int> ran[5] {};
    Gate gate;

    worker.submit ([&] { ++ran[1]; gate.started.signal(); gate.release.wait (20000); return bankTagged (1); }, delivered.recorder());
    // Waits until request 1 is on the worker thread; otherwise 2 to 4 could replace it before it
    // started, and ran[1] would stay 0.
    ASSERT_TRUE (gate.started.wait (20000));
    for (int tag = 2; tag <= 4; ++tag)
        worker.submit ([&ran, tag] { ++ran[tag]; return bankTagged (tag); }, delivered.recorder());
    gate.release.signal();

    ASSERT_TRUE (pumpUntil ([&] { return ! delivered.tags.empty(); }));
    // Goes on pumping after the first delivery, so that a stale result arriving late would show up
    // in the tags.
    pumpFor (100);
    EXPECT_EQ (delivered.tags, std::vector<int> { 4 }) << "the running request's result is stale; only the newest arrives";
    EXPECT_EQ (ran[1].load(), 1);
    EXPECT_EQ (ran[2].load(), 0) << "a request superseded before it started never runs";
    EXPECT_EQ (ran[3].load(), 0);
    EXPECT_EQ (ran[4].load(), 1);
    EXPECT_TRUE (delivered.allOnMessageThread);
}

TEST (WavetableBankWorker, ResultsWaitingOnTheMessageThreadAreDroppedWhenSuperseded)
{
    WavetableBankWorker worker;
    Deliveries delivered;
    std::atomic<bool> firstDone { false };
    worker.submit ([&] { firstDone = true; return bankTagged (1); }, delivered.recorder());
    // The first result is posted while the message thread is busy here.
    while (! firstDone)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    // firstDone is set before the bank is returned, so this leaves time for the result to be
    // posted. Sleeping, unlike pumping, does not deliver it, and so request 2 comes while it still
    // waits.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    worker.submit ([] { return bankTagged (2); }, delivered.recorder());

    ASSERT_TRUE (pumpUntil ([&] { return ! delivered.tags.empty(); }));
    pumpFor (100);
    EXPECT_EQ (delivered.tags, std::vector<int> { 2 });
}

TEST (WavetableBankWorker, CancelDropsWaitingAndRunningRequests)
{
    WavetableBankWorker worker;
    Deliveries delivered;
    Gate gate;
    std::atomic<int> waitingRan { 0 };
    worker.submit ([&] { gate.started.signal(); gate.release.wait (20000); return bankTagged (1); }, delivered.recorder());
    ASSERT_TRUE (gate.started.wait (20000));
    worker.submit ([&] { ++waitingRan; return bankTagged (2); }, delivered.recorder());
    // Request 1 is held in its work and request 2 has not started, so one cancel meets both
    // states.
    worker.cancelPending();
    gate.release.signal();
    pumpFor (200);
    EXPECT_TRUE (delivered.tags.empty());
    EXPECT_EQ (waitingRan.load(), 0);

    worker.submit ([] { return bankTagged (3); }, delivered.recorder());
    ASSERT_TRUE (pumpUntil ([&] { return ! delivered.tags.empty(); }));
    EXPECT_EQ (delivered.tags, std::vector<int> { 3 }) << "the worker goes on after a cancel";
}

TEST (WavetableBankWorker, FailedWorkDeliversNothingAndTheWorkerGoesOn)
{
    WavetableBankWorker worker;
    Deliveries delivered;
    // The throw ends this request without a call to onDone; the request after it shows that the
    // worker thread survived.
    worker.submit ([]() -> TonverkWavetableBank { throw std::runtime_error ("no bank"); }, delivered.recorder());
    pumpFor (100);
    EXPECT_TRUE (delivered.tags.empty());
    worker.submit ([] { return bankTagged (5); }, delivered.recorder());
    ASSERT_TRUE (pumpUntil ([&] { return ! delivered.tags.empty(); }));
    EXPECT_EQ (delivered.tags, std::vector<int> { 5 });
}

// Destroying the worker waits for the running request and delivers nothing
// afterwards, so onDone may capture the worker's owner.
TEST (WavetableBankWorker, DestructionWhileRunningIsSafe)
{
    auto delivered = std::make_unique<Deliveries>();
    std::atomic<bool> finished { false };
    {
        // Declared before the worker and so destroyed after it, because the running job still uses
        // the gate.
        Gate gate;
        WavetableBankWorker worker;
        worker.submit ([&] { gate.started.signal(); std::this_thread::sleep_for (std::chrono::milliseconds (100)); finished = true; return bankTagged (1); },
                       delivered->recorder());
        ASSERT_TRUE (gate.started.wait (20000));
    }
    // The job sets this after sleeping 100 ms, so a destructor that did not wait would leave it
    // false here.
    EXPECT_TRUE (finished) << "the destructor joined the running request";

    // A result already posted when the worker goes is dropped too.
    {
        std::atomic<bool> done { false };
        WavetableBankWorker worker;
        worker.submit ([&] { done = true; return bankTagged (2); }, delivered->recorder());
        while (! done)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    // The posted message may still be in the queue; pumping now shows that it delivers nothing
    // once the worker is gone.
    pumpFor (200);
    EXPECT_TRUE (delivered->tags.empty());
}
