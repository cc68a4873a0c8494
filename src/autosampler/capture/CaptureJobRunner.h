#pragma once

#include "autosampler/capture/CaptureJob.h"
#include "autosampler/capture/MessageThreadCalls.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// Owns the capture worker (`autosampleThread`) for the panel and brings its
// messages to the message thread.
//
// Every run has an id; a message reaches the callbacks only while its run is
// the current one, so a cancelled run's late messages (its completion queued
// behind a new start) never touch the new run. A run stays active until its
// worker has ended, not merely until Stop was clicked; so long the runtime's
// `autosampleJobRunning` is set.
//
// Message thread only, apart from the worker itself. The destructor cancels
// and joins the worker; messages still queued then do nothing. A join serves
// the worker's calls to the message thread meanwhile (a stopped run still
// puts the instruments back there), so it never waits on itself.
class CaptureJobRunner
{
public:
    CaptureJobRunner();
    ~CaptureJobRunner();

    CaptureJobRunner (const CaptureJobRunner&) = delete;
    CaptureJobRunner& operator= (const CaptureJobRunner&) = delete;

    // Called on the message thread for the current run only.
    std::function<void (const CaptureProgress&)> onProgress;
    std::function<void (int note)> onNoteReleased;
    std::function<void (CaptureCompletion)> onCompletion;
    std::function<void (const juce::String&)> onStatus;

    // Cancels and joins an earlier worker, then starts a run; returns its id.
    int start (CaptureJobArguments arguments, CaptureJobServices services);
    // Asks the worker to stop; it ends through its completion.
    void requestCancel();

    bool isRunActive() const { return shared->workerActive.load(); }
    bool isCancelRequested() const { return shared->cancel.load(); }
    int currentRunId() const { return shared->runId.load(); }
    // The cancel flag the job polls (for the hardware measurements that share it).
    const std::atomic<bool>& cancelFlag() const { return shared->cancel; }
    // Waits for the worker (tests, shutdown).
    void join();
    // Cancels and joins for good (a quit): the stopped run gives up what it
    // still does on the message thread instead of waiting for it.
    void cancelAndJoinLeaving();

private:
    struct Shared
    {
        std::atomic<int> runId { 0 };
        std::atomic<bool> cancel { false }, leaving { false }, workerActive { false };
        CaptureJobRunner* owner = nullptr;
        MessageThreadCalls calls;
    };
    std::shared_ptr<Shared> shared;
    std::thread worker;
};
