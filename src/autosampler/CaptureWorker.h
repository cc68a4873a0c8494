#pragma once

#include <atomic>
#include <functional>
#include <thread>

// The panel's capture thread (`autosampleThread`) with its running and
// cancel flags. A job polls the cancel flag before every pass and in every
// wait; cancelling sets the flag and joins, so nothing the job uses is
// released while it still runs. Started and cancelled on the message thread.
class CaptureWorker
{
public:
    CaptureWorker() = default;
    ~CaptureWorker() { cancelAndJoin(); }

    CaptureWorker (const CaptureWorker&) = delete;
    CaptureWorker& operator= (const CaptureWorker&) = delete;

    using Job = std::function<void (const std::atomic<bool>& cancelRequested)>;

    // False while a job still runs.
    bool start (Job job);
    // Sets the cancel flag and joins the thread; nothing when none runs.
    void cancelAndJoin();

    bool isRunning() const noexcept { return autosampleRunning.load(); }

    std::atomic<bool> autosampleRunning { false };
    std::atomic<bool> autosampleCancelRequested { false };

private:
    std::thread autosampleThread;
};
