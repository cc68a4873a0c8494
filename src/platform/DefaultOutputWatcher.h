#pragma once

#include <juce_events/juce_events.h>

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
//   message thread here); it should only post work elsewhere.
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
// device type that lists outputs, as AudioDeviceManager picks it) on a
// message-thread timer and notifies when it differs from the last value seen.
// A new value must be seen on two ticks in a row, so a device that briefly
// drops out of a scan does not cause a reconnect.
class PollingDefaultOutputWatcher : public DefaultOutputWatcher,
                                    private juce::Timer
{
public:
    // Returns an identifier of the current default output ("" when none).
    using QueryFunction = std::function<juce::String()>;

    // Without a query, JUCE's device types are scanned afresh on each tick.
    explicit PollingDefaultOutputWatcher (int intervalMs = 2000, QueryFunction query = {});
    ~PollingDefaultOutputWatcher() override;

    bool addListener (DefaultOutputListenerProc proc, void* clientData) override;
    bool removeListener (DefaultOutputListenerProc proc, void* clientData) override;

    // One comparison, as the timer does it (message thread).
    void poll();

    static juce::String queryJuceDefaultOutput();

private:
    void timerCallback() override { poll(); }

    const int intervalMs;
    QueryFunction query;
    bool haveBaseline = false;
    juce::String lastSeen;
    juce::String candidate;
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
