#include "platform/DefaultOutputWatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using platform::DefaultOutputWatcher;
using platform::ManualDefaultOutputWatcher;
using platform::PollingDefaultOutputWatcher;

namespace
{
struct Counter
{
    std::atomic<int> calls { 0 };
    static int proc (void* clientData)
    {
        ++static_cast<Counter*> (clientData)->calls;
        return 0;
    }
};

struct SelfRemover
{
    DefaultOutputWatcher* watcher = nullptr;
    int calls = 0;
    static int proc (void* clientData)
    {
        auto* self = static_cast<SelfRemover*> (clientData);
        ++self->calls;
        self->watcher->removeListener (&proc, self);
        return 0;
    }
};
} // namespace

TEST (DefaultOutputWatcher, RegistersPairsOnceAndNotifiesEach)
{
    ManualDefaultOutputWatcher watcher;
    Counter a, b;

    EXPECT_TRUE (watcher.addListener (&Counter::proc, &a));
    EXPECT_TRUE (watcher.addListener (&Counter::proc, &a));
    EXPECT_TRUE (watcher.addListener (&Counter::proc, &b));
    EXPECT_FALSE (watcher.addListener (nullptr, &a));
    EXPECT_EQ (watcher.getNumListeners(), 2);

    watcher.fire();
    EXPECT_EQ (a.calls.load(), 1);
    EXPECT_EQ (b.calls.load(), 1);

    EXPECT_TRUE (watcher.removeListener (&Counter::proc, &a));
    EXPECT_FALSE (watcher.removeListener (&Counter::proc, &a));
    watcher.fire();
    EXPECT_EQ (a.calls.load(), 1);
    EXPECT_EQ (b.calls.load(), 2);
}

TEST (DefaultOutputWatcher, ListenerMayRemoveItselfWhileNotified)
{
    ManualDefaultOutputWatcher watcher;
    SelfRemover remover;
    remover.watcher = &watcher;
    Counter after;
    watcher.addListener (&SelfRemover::proc, &remover);
    watcher.addListener (&Counter::proc, &after);

    watcher.fire();
    watcher.fire();
    EXPECT_EQ (remover.calls, 1);
    EXPECT_EQ (after.calls.load(), 2);
}

TEST (DefaultOutputWatcher, RemovalWaitsForANotificationInFlight)
{
    struct Blocking
    {
        std::atomic<bool> inside { false };
        std::atomic<bool> finished { false };
        juce::WaitableEvent proceed;
        static int proc (void* clientData)
        {
            auto* self = static_cast<Blocking*> (clientData);
            self->inside = true;
            self->proceed.wait (5000);
            self->finished = true;
            return 0;
        }
    } blocking;

    ManualDefaultOutputWatcher watcher;
    watcher.addListener (&Blocking::proc, &blocking);

    std::thread notifier ([&] { watcher.fire(); });
    for (int i = 0; i < 5000 && ! blocking.inside; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_TRUE (blocking.inside);

    std::atomic<bool> removed { false };
    std::thread remover ([&]
    {
        watcher.removeListener (&Blocking::proc, &blocking);
        removed = true;
    });
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    EXPECT_FALSE (removed.load());

    blocking.proceed.signal();
    notifier.join();
    remover.join();
    EXPECT_TRUE (removed.load());
    EXPECT_TRUE (blocking.finished.load());
}

TEST (PollingDefaultOutputWatcher, NotifiesOnceANewDefaultIsSeenTwice)
{
    struct Case { std::vector<const char*> seen; int notifications; };
    // Baseline "a" is taken when the first listener registers.
    const std::vector<Case> cases {
        { { "a", "a", "a" }, 0 },
        { { "b", "b" }, 1 },
        { { "b", "a", "b", "a" }, 0 }, // flapping never settles
        { { "b", "b", "b", "c", "c" }, 2 },
        { { "", "" }, 1 },             // the last device went away
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        juce::String current = "a";
        PollingDefaultOutputWatcher watcher (60000, [&current] { return current; });
        Counter counter;
        watcher.addListener (&Counter::proc, &counter);

        for (auto* value : cases[i].seen)
        {
            current = value;
            watcher.poll();
        }
        EXPECT_EQ (counter.calls.load(), cases[i].notifications) << i;
        watcher.removeListener (&Counter::proc, &counter);
    }
}

TEST (PollingDefaultOutputWatcher, TimerPollsOnTheMessageThread)
{
    std::atomic<int> queries { 0 };
    PollingDefaultOutputWatcher watcher (50, [&queries] { return ++queries > 1 ? juce::String ("new") : juce::String ("old"); });
    Counter counter;
    watcher.addListener (&Counter::proc, &counter);

    const auto end = juce::Time::getMillisecondCounter() + 5000;
    while (counter.calls == 0 && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (counter.calls.load(), 1);

    watcher.removeListener (&Counter::proc, &counter);
    const auto before = queries.load();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    EXPECT_EQ (queries.load(), before); // no listener, no polling
}

TEST (PollingDefaultOutputWatcher, JuceQueryAnswersWithoutASoundCard)
{
    // Whatever the machine has; it must return, and name the device type.
    const auto name = PollingDefaultOutputWatcher::queryJuceDefaultOutput();
    EXPECT_TRUE (name.isEmpty() || name.contains ("/"));
}
