/*
 * Hands work to the message thread and blocks the caller until it ran or was given up. One Call
 * can be reached in two ways, by the posted message and by serve through waiting. Both end in
 * runOnce, where the call's lock and its done and abandoned flags let the first arrival run the
 * work and make the other do nothing.
 */
#include "autosampler/capture/MessageThreadCalls.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>

struct MessageThreadCalls::Call
{
    std::mutex lock;
    bool done = false, abandoned = false, threw = false;
    std::function<void()> work;
    // Read only while the call is neither done nor abandoned: its owner
    // waits so long.
    const std::atomic<bool>* giveUp = nullptr;
};

void MessageThreadCalls::runOnce (Call& call)
{
    // Held while the work runs, so run cannot return in the middle of it and take away what the
    // work refers to.
    const std::lock_guard<std::mutex> held (call.lock);
    if (call.done || call.abandoned)
        return;
    if (call.giveUp->load())
    {
        call.abandoned = true;
        return;
    }
    try
    {
        call.work();
    }
    catch (...)
    {
        // Nothing may leave a message callback or a join.
        call.threw = true;
    }
    call.done = true;
}

bool MessageThreadCalls::run (std::function<void()> work, const std::atomic<bool>& giveUp)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return false;
    auto call = std::make_shared<Call>();
    call->work = std::move (work);
    call->giveUp = &giveUp;
    if (manager->isThisTheMessageThread())
    {
        runOnce (*call);
        return call->done && ! call->threw;
    }
    {
        const std::lock_guard<std::mutex> held (lock);
        waiting = call;
    }
    // The message owns a share of the call because it may arrive after run has returned; done or
    // abandoned then stops it before giveUp is read.
    juce::MessageManager::callAsync ([call] { runOnce (*call); });
    bool ran = false;
    while (true)
    {
        {
            const std::lock_guard<std::mutex> held (call->lock);
            if (call->done)
            {
                ran = ! call->threw;
                break;
            }
            if (giveUp.load())
            {
                call->abandoned = true;
                break;
            }
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    const std::lock_guard<std::mutex> held (lock);
    // A later call may have taken the slot, so only this call's own entry is removed.
    if (waiting == call)
        waiting.reset();
    return ran;
}

void MessageThreadCalls::serve()
{
    std::shared_ptr<Call> call;
    {
        const std::lock_guard<std::mutex> held (lock);
        call = waiting;
    }
    if (call != nullptr)
        runOnce (*call);
}
