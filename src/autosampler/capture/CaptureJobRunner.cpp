/*
 * Runs one capture job at a time on a worker thread and brings what the job reports to the message
 * thread. A start ends the previous worker, raises the run id, wraps each callback in a sink that
 * posts a message, and hands the job to a new thread. The flags and the owner pointer sit in one
 * shared block, and the worker holds its own reference to it.
 */
#include "autosampler/capture/CaptureJobRunner.h"

#include "autosampler/runtime/AutosamplerRuntime.h"

#include <juce_events/juce_events.h>

#include <chrono>

CaptureJobRunner::CaptureJobRunner() : shared (std::make_shared<Shared>())
{
    shared->owner = this;
}

CaptureJobRunner::~CaptureJobRunner()
{
    cancelAndJoinLeaving();
    shared->owner = nullptr;
}

void CaptureJobRunner::join()
{
    if (! worker.joinable())
        return;
    // The worker may be waiting for a call on this very thread, so the loop serves such calls
    // until the worker reports its end. Clearing workerActive is the worker's last step, which
    // keeps the join below short.
    if (juce::MessageManager::existsAndIsCurrentThread())
        while (shared->workerActive.load())
        {
            shared->calls.serve();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    worker.join();
}

void CaptureJobRunner::cancelAndJoinLeaving()
{
    shared->leaving = true;
    shared->cancel = true;
    join();
}

void CaptureJobRunner::requestCancel()
{
    shared->cancel = true;
}

int CaptureJobRunner::start (CaptureJobArguments arguments, CaptureJobServices services)
{
    // The cancel flag is lowered after the join: lowered earlier, the old job could miss it and
    // run on. The id rises after the join too. If run 3 left its completion queued and this start
    // makes the id 4, the check on delivery compares 4 with 3 and drops the message.
    shared->cancel = true;
    join();
    const int runId = ++shared->runId;
    shared->cancel = false;
    shared->leaving = false;
    // The calls this runner's join serves.
    if (! services.onMessageThread)
        services.onMessageThread = [state = shared] (std::function<void()> work, const std::atomic<bool>& giveUp)
        { return state->calls.run (std::move (work), giveUp); };
    // Set before the thread exists, so a join right after the start already enters the serving
    // loop.
    shared->workerActive = true;

    const std::weak_ptr<Shared> weak = shared;
    // Delivers on the message thread while the runner lives and the run is current.
    const auto post = [weak, runId] (std::function<void (CaptureJobRunner&)> deliver)
    {
        juce::MessageManager::callAsync (
            [weak, runId, deliver = std::move (deliver)]
            {
                if (auto s = weak.lock(); s != nullptr && s->owner != nullptr && s->runId.load() == runId)
                    deliver (*s->owner);
            });
    };
    CaptureJobSinks sinks;
    sinks.progress = [post] (const CaptureProgress& progress)
    {
        post ([progress] (CaptureJobRunner& runner)
              {
                  if (runner.onProgress)
                      runner.onProgress (progress);
              });
    };
    sinks.noteReleased = [post] (int note)
    {
        post ([note] (CaptureJobRunner& runner)
              {
                  if (runner.onNoteReleased)
                      runner.onNoteReleased (note);
              });
    };
    sinks.status = [post] (const juce::String& text)
    {
        post ([text] (CaptureJobRunner& runner)
              {
                  if (runner.onStatus)
                      runner.onStatus (text);
              });
    };
    sinks.completion = [post] (CaptureCompletion completion)
    {
        // std::function needs a copyable callable, so the completion moves into a shared holder
        // and is moved out on delivery.
        auto held = std::make_shared<CaptureCompletion> (std::move (completion));
        post ([held] (CaptureJobRunner& runner)
              {
                  if (runner.onCompletion)
                      runner.onCompletion (std::move (*held));
              });
    };

    // The plug-in belongs to the job until its worker ends (previews and the
    // device callback leave it alone), not merely until Stop was clicked.
    auto* runtime = services.runtime;
    if (runtime != nullptr)
        runtime->autosampleJobRunning = true;
    auto state = shared;
    worker = std::thread (
        [state, runtime, arguments = std::move (arguments), services = std::move (services), sinks = std::move (sinks)]() mutable
        {
            juce::Thread::setCurrentThreadName ("autosampleThread");
            {
                // The inner scope destroys the job before the flags below fall, so whoever sees
                // the run as ended does not meet a job still being torn down.
                CaptureJob job (std::move (arguments), std::move (services), std::move (sinks), state->cancel,
                                state->leaving);
                job.run();
            }
            if (runtime != nullptr)
                runtime->autosampleJobRunning = false;
            state->workerActive = false;
        });
    return runId;
}
