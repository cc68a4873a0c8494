/*
 * Checks how listeners are told that the default output has changed, first with a watcher fired by
 * hand, then with a polling one fed by a scripted query. A listener is a function and a pointer;
 * the static procs cast the pointer back to their own struct and record the call there. The
 * scripted value sits behind a mutex because the test writes it while the watcher's thread may
 * query it. One polling test drives poll() itself under a long settle time, while the folder test
 * leaves the work to the watcher's thread and waits on atomic counts.
 */
#include "platform/DefaultOutputWatcher.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using platform::DefaultOutputWatcher;
using platform::ManualDefaultOutputWatcher;
using platform::PollingDefaultOutputWatcher;

namespace
{
struct Counter
{
    // Atomic because a polling watcher may notify on its own thread while the test reads the
    // count.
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
        // Removes the very pair being called, from inside the call. A removal that waited for the
        // running notification without exempting its own thread would hang here.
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
    // Adding a registered pair again still answers true but makes no second entry: the count below
    // is 2 and one fire reaches `a` once.
    EXPECT_TRUE (watcher.addListener (&Counter::proc, &a));
    EXPECT_TRUE (watcher.addListener (&Counter::proc, &b));
    EXPECT_FALSE (watcher.addListener (nullptr, &a));
    EXPECT_EQ (watcher.getNumListeners(), 2);

    watcher.fire();
    EXPECT_EQ (a.calls.load(), 1);
    EXPECT_EQ (b.calls.load(), 1);

    EXPECT_TRUE (watcher.removeListener (&Counter::proc, &a));
    // The pair is already gone, so the second removal answers false; the next fire moves `b` to 2
    // and leaves `a` at 1.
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
    // Registered behind the remover on purpose: if the list shrank under a running walk, this
    // entry could be skipped and end at 1 call instead of 2.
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
            // The limit ends the wait even if the signal is not given, so a failing run does not
            // block for good.
            self->proceed.wait (5000);
            self->finished = true;
            return 0;
        }
    } blocking;

    ManualDefaultOutputWatcher watcher;
    watcher.addListener (&Blocking::proc, &blocking);

    // fire() stays inside the blocked proc, so it needs a thread of its own while the test goes
    // on.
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
    // Gives the removal time to return early, which would set `removed` while proc is still held.
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    EXPECT_FALSE (removed.load());

    // The signal has to come before the joins: the notifier is waiting for it, and the remover in
    // turn waits for the notifier.
    blocking.proceed.signal();
    notifier.join();
    remover.join();
    EXPECT_TRUE (removed.load());
    EXPECT_TRUE (blocking.finished.load());
}

// A watcher on a folder of the test's own, with a scripted default output.
struct ScriptedWatcher
{
    // The long default settle time keeps a timed confirmation by the watcher's thread out of tests
    // that call poll() themselves.
    explicit ScriptedWatcher (int settleMs = 60000)
    {
        folder.getFile().createDirectory();
        PollingDefaultOutputWatcher::Options options;
        options.query = [this]
        {
            ++queries;
            const std::lock_guard lock (mutex);
            return current;
        };
        options.deviceFolder = folder.getFile();
        options.settleMs = settleMs;
        watcher = std::make_unique<PollingDefaultOutputWatcher> (options);
    }

    void set (const juce::String& value)
    {
        const std::lock_guard lock (mutex);
        current = value;
    }

    // Waits until the count reaches `atLeast`; generous, as a loaded machine
    // can keep the watcher's thread from running for seconds.
    static bool waitFor (const std::atomic<int>& count, int atLeast, int ms = 20000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (count.load() < atLeast && juce::Time::getMillisecondCounter() < end)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        // Read once more after the loop, so a count reached during the last sleep still passes.
        return count.load() >= atLeast;
    }

    juce::TemporaryFile folder;
    std::mutex mutex;
    juce::String current = "a";
    std::atomic<int> queries { 0 };
    // Declared last and so destroyed first: its query uses the mutex, the value and the counter
    // above.
    std::unique_ptr<PollingDefaultOutputWatcher> watcher;
};

TEST (PollingDefaultOutputWatcher, NotifiesOnceANewDefaultIsSeenTwice)
{
    // One poll is made per entry of `seen`. In b, b, b, c, c the second b notifies, the third is
    // already the known default, and the second c notifies again: 2. In b, a, b, a the return to
    // the baseline drops the candidate.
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
        ScriptedWatcher scripted;
        auto& watcher = *scripted.watcher;
        Counter counter;
        watcher.addListener (&Counter::proc, &counter);
        ASSERT_TRUE (ScriptedWatcher::waitFor (scripted.queries, 1)); // the baseline

        for (auto* value : cases[i].seen)
        {
            scripted.set (value);
            watcher.poll();
        }
        // Read straight after the last poll, so poll() has to notify before it returns.
        EXPECT_EQ (counter.calls.load(), cases[i].notifications) << i;
        watcher.removeListener (&Counter::proc, &counter);
    }
}

// Nothing is compared while the device folder stays as it is; a device node
// coming wakes the watcher's thread, which compares off the message thread and
// confirms a new default one settle time later; without listeners the thread
// is gone and changes go unread.
TEST (PollingDefaultOutputWatcher, ComparesOnlyWhenDevicesChange)
{
    ScriptedWatcher scripted (80);
    auto& watcher = *scripted.watcher;

    struct Listener
    {
        std::atomic<int> calls { 0 };
        std::atomic<bool> onMessageThread { false };
        static int proc (void* clientData)
        {
            auto* self = static_cast<Listener*> (clientData);
            // Once true the flag stays true, and it is written before the count rises, so a test
            // that has seen the call also sees its thread.
            self->onMessageThread = self->onMessageThread || juce::MessageManager::existsAndIsCurrentThread();
            ++self->calls;
            return 0;
        }
    } listener;

    EXPECT_EQ (scripted.queries.load(), 0); // no listener, no thread
    watcher.addListener (&Listener::proc, &listener);
    ASSERT_TRUE (ScriptedWatcher::waitFor (scripted.queries, 1));
    EXPECT_TRUE (watcher.isWatchingDeviceFolder());
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_EQ (scripted.queries.load(), 1); // idle: only the baseline

    // The value changes before the file appears; the other way round, the comparison the file
    // triggers could still read "a".
    scripted.set ("usb headphones");
    ASSERT_TRUE (scripted.folder.getFile().getChildFile ("pcmC1D0p").replaceWithText ("node"));
    EXPECT_TRUE (ScriptedWatcher::waitFor (listener.calls, 1));
    EXPECT_FALSE (listener.onMessageThread.load());
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_EQ (listener.calls.load(), 1);
    const int settled = scripted.queries.load();
    // A lower bound, since one new file may raise more than one folder event and so more queries.
    EXPECT_GE (settled, 3); // baseline, first sight, confirmation

    // The device folder itself going and coming back is a change too.
    scripted.set ("built-in");
    ASSERT_TRUE (scripted.folder.getFile().deleteRecursively());
    ASSERT_TRUE (scripted.folder.getFile().createDirectory());
    EXPECT_TRUE (ScriptedWatcher::waitFor (listener.calls, 2));

    watcher.removeListener (&Listener::proc, &listener);
    // Taken after the removal, so a query from a thread still running would show as a difference
    // below.
    const int before = scripted.queries.load();
    scripted.set ("elsewhere");
    ASSERT_TRUE (scripted.folder.getFile().getChildFile ("controlC2").replaceWithText ("node"));
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_EQ (scripted.queries.load(), before);
    EXPECT_EQ (listener.calls.load(), 2);
}

TEST (PollingDefaultOutputWatcher, JuceQueryAnswersWithoutASoundCard)
{
    // Whatever the machine has; it must return, and name the device type. It
    // runs on the watcher's thread.
    juce::String name;
    // The join in the same statement makes it sound to capture the local by reference and read it
    // below without a lock.
    std::thread ([&name] { name = PollingDefaultOutputWatcher::queryJuceDefaultOutput(); }).join();
    EXPECT_TRUE (name.isEmpty() || name.contains ("/"));
}
