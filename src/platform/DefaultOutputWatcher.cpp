#include "platform/DefaultOutputWatcher.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>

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
PollingDefaultOutputWatcher::PollingDefaultOutputWatcher (int interval, QueryFunction q)
    : intervalMs (std::max (50, interval)),
      query (q ? std::move (q) : QueryFunction (&PollingDefaultOutputWatcher::queryJuceDefaultOutput))
{
}

PollingDefaultOutputWatcher::~PollingDefaultOutputWatcher()
{
    stopTimer();
}

bool PollingDefaultOutputWatcher::addListener (DefaultOutputListenerProc proc, void* clientData)
{
    const auto added = DefaultOutputWatcher::addListener (proc, clientData);

    if (added && ! isTimerRunning())
    {
        if (! haveBaseline)
        {
            lastSeen = query();
            haveBaseline = true;
        }
        startTimer (intervalMs);
    }

    return added;
}

bool PollingDefaultOutputWatcher::removeListener (DefaultOutputListenerProc proc, void* clientData)
{
    const auto removed = DefaultOutputWatcher::removeListener (proc, clientData);

    if (getNumListeners() == 0)
        stopTimer();

    return removed;
}

void PollingDefaultOutputWatcher::poll()
{
    const auto current = query();

    if (! haveBaseline)
    {
        lastSeen = current;
        haveBaseline = true;
        return;
    }

    if (current == lastSeen)
    {
        candidate.clear();
        return;
    }

    if (current != candidate)
    {
        candidate = current;
        return;
    }

    lastSeen = current;
    candidate.clear();
    notifyListeners();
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
