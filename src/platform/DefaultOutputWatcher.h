#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform
{
// Called when the system's default output device changes. The return value is
// ignored (CoreAudio's listener procedures return a status the same way).
using DefaultOutputListenerProc = int (*) (void* clientData);

// Tells registered listeners that the system's default output device changed.
//
// Contract, the same as a CoreAudio property listener on the default output:
// - addListener registers one (proc, clientData) pair; adding the same pair
//   twice registers it once. removeListener unregisters it.
// - The proc may run on any thread (a notification thread on macOS, the
//   watcher's own thread here); it should only post work elsewhere.
// - Once removeListener has returned, the proc of that pair is not running and
//   will not be called again, so clientData may be deleted right after.
class DefaultOutputWatcher
{
public:
    virtual ~DefaultOutputWatcher() = default;

    // True when the pair is registered afterwards.
    virtual bool addListener (DefaultOutputListenerProc proc, void* clientData);
    // True when the pair was registered.
    virtual bool removeListener (DefaultOutputListenerProc proc, void* clientData);

    int getNumListeners() const;

protected:
    // Calls every registered listener on the calling thread.
    void notifyListeners();

private:
    struct Registration
    {
        DefaultOutputListenerProc proc;
        void* clientData;
    };

    // Recursive: a proc may remove itself from inside its own call.
    mutable std::recursive_mutex mutex;
    std::vector<Registration> registrations;
};

// Linux: compares JUCE's default output device (the default of the first
// device type that lists outputs, as AudioDeviceManager picks it) with the last
// value seen and notifies when it differs. A new value must be seen twice in a
// row, settleMs apart, so a device that briefly drops out of a scan does not
// cause a reconnect.
//
// The comparisons run on a thread of the watcher's own, only while listeners are
// registered, and only when the sound devices change: the thread sleeps on
// inotify for entries of the sound device folder (/dev/snd) and for the folder
// itself appearing or going. Where that cannot be watched it compares every
// fallbackPollMs instead. Nothing runs on the message thread, and nothing runs at
// all while no device comes or goes.
class PollingDefaultOutputWatcher : public DefaultOutputWatcher
{
public:
    // Returns an identifier of the current default output ("" when none).
    using QueryFunction = std::function<juce::String()>;

    struct Options
    {
        QueryFunction query;                     // none: JUCE's device types, scanned afresh each time
        juce::File deviceFolder { "/dev/snd" };  // whose entries coming and going wake the watcher
        int settleMs = 500;
        int fallbackPollMs = 10000;
    };

    PollingDefaultOutputWatcher();
    explicit PollingDefaultOutputWatcher (Options options);
    ~PollingDefaultOutputWatcher() override;

    bool addListener (DefaultOutputListenerProc proc, void* clientData) override;
    bool removeListener (DefaultOutputListenerProc proc, void* clientData) override;

    // One comparison, as the watcher's thread makes it; true while a new value
    // waits to be seen again. Any thread.
    bool poll();

    // Whether the thread sleeps until the device folder changes (false: it
    // compares every fallbackPollMs). Valid while listeners are registered.
    bool isWatchingDeviceFolder() const noexcept { return watching.load(); }

    static juce::String queryJuceDefaultOutput();

private:
    class Thread;

    const Options options;
    std::mutex stateMutex; // guards the values below; never held while notifying
    bool haveBaseline = false;
    juce::String lastSeen;
    juce::String candidate;

    std::mutex threadMutex; // starts and stops the thread
    std::unique_ptr<Thread> thread;
    std::atomic<bool> watching { false };
};

// A watcher that never notifies by itself; fire() notifies on the calling
// thread. For tests, and for hosts without any way to watch the device.
class ManualDefaultOutputWatcher : public DefaultOutputWatcher
{
public:
    void fire() { notifyListeners(); }
};

// The watcher of this platform.
std::shared_ptr<DefaultOutputWatcher> createSystemDefaultOutputWatcher();
} // namespace platform
