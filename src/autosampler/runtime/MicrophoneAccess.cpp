/*
 * Funnels permission questions into one shared round: callers queue a handler under the mutex, the
 * first to find the status undetermined asks the system, and the whole queue is answered in one
 * posted message. A status already granted or denied takes the same posted route without asking
 * the system.
 */
#include "autosampler/runtime/MicrophoneAccess.h"

#include <mutex>
#include <vector>

struct MicrophoneAccess::Round
{
    explicit Round (PostToMessageThread p) : post (std::move (p)) {}

    // Takes every waiting handler and answers them in one posted message.
    void deliver (bool granted)
    {
        std::vector<std::function<void (bool)>> handlers;
        {
            // Emptying the queue and clearing inFlight under one lock means a request arriving
            // afterwards starts a new round instead of waiting on one already answered.
            const std::lock_guard lock (mutex);
            handlers.swap (pending);
            inFlight = false;
        }
        post ([handlers = std::move (handlers), granted]
        {
            for (const auto& handler : handlers)
                if (handler)
                    handler (granted);
        });
    }

    const PostToMessageThread post;
    std::mutex mutex;
    std::vector<std::function<void (bool)>> pending;
    bool inFlight = false;
};

MicrophoneAccess::MicrophoneAccess (platform::MicrophonePermission& s, PostToMessageThread post)
    : system (s), round (std::make_shared<Round> (std::move (post)))
{
}

platform::MicrophonePermissionStatus MicrophoneAccess::status()
{
    return system.status();
}

void MicrophoneAccess::request (std::function<void()> onAnswer)
{
    // Tested here because the lambda below is never empty itself, so the check in
    // requestMicrophoneAccess would not catch an empty onAnswer.
    if (! onAnswer)
        return;
    requestMicrophoneAccess ([onAnswer = std::move (onAnswer)] (bool) { onAnswer(); });
}

void MicrophoneAccess::requestMicrophoneAccess (std::function<void (bool)> onAnswer)
{
    if (! onAnswer)
        return;
    std::unique_lock lock (round->mutex);
    round->pending.push_back (std::move (onAnswer));
    if (round->inFlight)
        return;
    switch (system.status())
    {
        case platform::MicrophonePermissionStatus::granted:
            // deliver() locks the same non-recursive mutex, so it has to be released first.
            lock.unlock();
            round->deliver (true);
            return;
        case platform::MicrophonePermissionStatus::denied:
            lock.unlock();
            round->deliver (false);
            return;
        case platform::MicrophonePermissionStatus::undetermined:
            break;
    }
    // Set before unlocking, so a second caller joins instead of asking again; unlocked before
    // asking, because an answer given inside request() needs the mutex.
    round->inFlight = true;
    lock.unlock();
    // The system answers on a thread of its choosing, possibly after this
    // object is gone: then the handlers (whose owner is gone too) are dropped.
    std::weak_ptr<Round> weak = round;
    auto& provider = system;
    system.request ([weak, &provider]
    {
        if (auto alive = weak.lock())
            alive->deliver (provider.status() == platform::MicrophonePermissionStatus::granted);
    });
}
