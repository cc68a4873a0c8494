#include "platform/DefaultOutputWatcher.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace platform
{
bool DefaultOutputWatcher::addListener (DefaultOutputListenerProc proc, void* clientData)
{
    if (proc == nullptr)
        return false;

    const std::lock_guard lock (mutex);
    const auto same = [&] (const Registration& r) { return r.proc == proc && r.clientData == clientData; };

    if (std::none_of (registrations.begin(), registrations.end(), same))
        registrations.push_back ({ proc, clientData });

    return true;
}

bool DefaultOutputWatcher::removeListener (DefaultOutputListenerProc proc, void* clientData)
{
    // Taking the mutex waits for a notification in flight on another thread.
    const std::lock_guard lock (mutex);
    const auto before = registrations.size();
    std::erase_if (registrations, [&] (const Registration& r) { return r.proc == proc && r.clientData == clientData; });
    return registrations.size() != before;
}

int DefaultOutputWatcher::getNumListeners() const
{
    const std::lock_guard lock (mutex);
    return (int) registrations.size();
}

void DefaultOutputWatcher::notifyListeners()
{
    const std::lock_guard lock (mutex);

    // A copy, so a listener that removes itself does not disturb the loop; a
    // pair removed by an earlier listener of this round is skipped.
    const auto snapshot = registrations;

    for (const auto& r : snapshot)
    {
        const auto stillRegistered = std::any_of (registrations.begin(), registrations.end(), [&] (const Registration& x)
                                                  { return x.proc == r.proc && x.clientData == r.clientData; });
        if (stillRegistered)
            r.proc (r.clientData);
    }
}

//==============================================================================
// Sleeps in poll(2) on an inotify descriptor and an eventfd that ends it.
class PollingDefaultOutputWatcher::Thread
{
public:
    explicit Thread (PollingDefaultOutputWatcher& w) : watcher (w)
    {
        stopEvent = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
        notify = ::inotify_init1 (IN_CLOEXEC | IN_NONBLOCK);
        if (notify >= 0)
        {
            const auto folder = watcher.options.deviceFolder;
            parentWatch = ::inotify_add_watch (notify, folder.getParentDirectory().getFullPathName().toRawUTF8(),
                                               IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR);
            watchFolder();
        }
        // Without the stop event the thread must wake now and then to see a stop.
        watcher.watching = stopEvent >= 0 && (parentWatch >= 0 || folderWatch >= 0);
        worker = std::thread ([this] { run(); });
    }

    ~Thread()
    {
        stopping = true;
        const std::uint64_t one = 1;
        if (stopEvent >= 0 && ::write (stopEvent, &one, sizeof (one)) != (ssize_t) sizeof (one))
            jassertfalse; // an eventfd only refuses at its limit; the loop still sees `stopping` on its next wake
        worker.join();
        for (const int fd : { notify, stopEvent })
            if (fd >= 0)
                ::close (fd);
    }

private:
    // Entries of the device folder, and the folder being removed.
    void watchFolder()
    {
        folderWatch = ::inotify_add_watch (notify, watcher.options.deviceFolder.getFullPathName().toRawUTF8(),
                                           IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR);
    }

    // Reads what inotify has; true when it concerns the device folder.
    bool drainNotifications()
    {
        alignas (inotify_event) char buffer[4096];
        bool relevant = false;
        const auto folderName = watcher.options.deviceFolder.getFileName();
        for (;;)
        {
            const auto got = ::read (notify, buffer, sizeof (buffer));
            if (got <= 0)
                break;
            for (ssize_t at = 0; at + (ssize_t) sizeof (inotify_event) <= got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                // A full queue dropped events: whatever they said must be looked at again.
                if (event->wd == folderWatch || (event->mask & IN_Q_OVERFLOW) != 0)
                    relevant = true;
                else if (event->wd == parentWatch && event->len > 0 && folderName == juce::String::fromUTF8 (event->name))
                    relevant = true;
                at += (ssize_t) sizeof (inotify_event) + (ssize_t) event->len;
            }
        }
        if (relevant && watcher.options.deviceFolder.isDirectory())
            watchFolder(); // the folder may be new; watching it again is harmless
        return relevant;
    }

    void run()
    {
        watcher.poll(); // the baseline
        int idleTimeout = watcher.watching.load() ? -1 : watcher.options.fallbackPollMs;
        int timeout = idleTimeout;
        while (! stopping)
        {
            pollfd fds[2] { { stopEvent, POLLIN, 0 }, { notify, POLLIN, 0 } };
            const int ready = ::poll (fds, notify >= 0 ? 2 : 1, timeout);
            if (stopping || (ready > 0 && (fds[0].revents & POLLIN) != 0))
                break;
            if (ready < 0 && errno != EINTR)
                timeout = idleTimeout = watcher.options.fallbackPollMs; // poll itself failed: compare now and then
            const bool changed = ready > 0 && (fds[1].revents & POLLIN) != 0 && drainNotifications();
            if (ready == 0 || changed)
                timeout = watcher.poll() ? watcher.options.settleMs : idleTimeout;
        }
    }

    PollingDefaultOutputWatcher& watcher;
    int stopEvent = -1, notify = -1, parentWatch = -1, folderWatch = -1;
    std::atomic<bool> stopping { false };
    std::thread worker;
};

PollingDefaultOutputWatcher::PollingDefaultOutputWatcher() : PollingDefaultOutputWatcher (Options {}) {}

PollingDefaultOutputWatcher::PollingDefaultOutputWatcher (Options o)
    : options ([&o]
               {
                   if (! o.query)
                       o.query = &PollingDefaultOutputWatcher::queryJuceDefaultOutput;
                   o.settleMs = std::max (10, o.settleMs);
                   o.fallbackPollMs = std::max (50, o.fallbackPollMs);
                   return o;
               }())
{
}

PollingDefaultOutputWatcher::~PollingDefaultOutputWatcher()
{
    const std::lock_guard lock (threadMutex);
    thread.reset();
}

bool PollingDefaultOutputWatcher::addListener (DefaultOutputListenerProc proc, void* clientData)
{
    const auto added = DefaultOutputWatcher::addListener (proc, clientData);

    const std::lock_guard lock (threadMutex);
    if (added && thread == nullptr)
        thread = std::make_unique<Thread> (*this);

    return added;
}

bool PollingDefaultOutputWatcher::removeListener (DefaultOutputListenerProc proc, void* clientData)
{
    const auto removed = DefaultOutputWatcher::removeListener (proc, clientData);

    // Joined outside the listeners' lock: a notification in flight takes it.
    const std::lock_guard lock (threadMutex);
    if (getNumListeners() == 0)
        thread.reset();

    return removed;
}

bool PollingDefaultOutputWatcher::poll()
{
    const auto current = options.query();

    {
        const std::lock_guard lock (stateMutex);
        if (! haveBaseline)
        {
            lastSeen = current;
            haveBaseline = true;
            return false;
        }

        if (current == lastSeen)
        {
            candidate.clear();
            return false;
        }

        if (current != candidate)
        {
            candidate = current;
            return true;
        }

        lastSeen = current;
        candidate.clear();
    }

    notifyListeners();
    return false;
}

juce::String PollingDefaultOutputWatcher::queryJuceDefaultOutput()
{
    // Fresh device types each time: a type scans only once in its life.
    juce::OwnedArray<juce::AudioIODeviceType> types;
    juce::AudioDeviceManager().createAudioDeviceTypes (types);

    for (auto* type : types)
    {
        type->scanForDevices();
        const auto names = type->getDeviceNames (false);

        if (names.isEmpty())
            continue;

        const auto index = juce::jlimit (0, names.size() - 1, type->getDefaultDeviceIndex (false));
        return type->getTypeName() + "/" + names[index];
    }

    return {};
}

std::shared_ptr<DefaultOutputWatcher> createSystemDefaultOutputWatcher()
{
    return std::make_shared<PollingDefaultOutputWatcher>();
}
} // namespace platform
