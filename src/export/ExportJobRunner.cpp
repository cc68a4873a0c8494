#include "export/ExportJob.h"

#include <juce_events/juce_events.h>

// One job's state, shared by the runner, its thread and the reports posted to
// the message thread. owner is read and cleared only on the message thread.
struct ExportJobRunner::Shared
{
    ExportJobRunner* owner = nullptr;
    ExportCancelToken cancel;
    std::atomic<bool> running { false };

    juce::CriticalSection progressLock;
    ExportProgress latestProgress;
    bool progressPosted = false;
};

namespace
{
class ExportThread final : public juce::Thread
{
public:
    ExportThread (std::function<void()> work)
        : juce::Thread ("Brindlex export"), job (std::move (work))
    {
    }

    void run() override { job(); }

private:
    std::function<void()> job;
};
} // namespace

ExportJobRunner::ExportJobRunner() = default;

ExportJobRunner::~ExportJobRunner()
{
    if (shared != nullptr)
    {
        shared->owner = nullptr;
        shared->cancel.cancel();
    }
    if (thread != nullptr)
        thread->waitForThreadToExit (-1);
}

bool ExportJobRunner::isRunning() const noexcept
{
    return shared != nullptr && shared->running.load();
}

void ExportJobRunner::cancel() noexcept
{
    if (shared != nullptr)
        shared->cancel.cancel();
}

bool ExportJobRunner::waitForFinish (int timeoutMs)
{
    return thread == nullptr || thread->waitForThreadToExit (timeoutMs);
}

bool ExportJobRunner::start (std::vector<SampleModel> samples, ExportJobOptions options)
{
    if (isRunning())
        return false;
    if (thread != nullptr)
        thread->waitForThreadToExit (-1);
    if (shared != nullptr)
        shared->owner = nullptr; // reports of an earlier job are dropped

    auto state = std::make_shared<Shared>();
    state->owner = this;
    state->running = true;
    shared = state;

    auto postProgress = [state] (const ExportProgress& progress)
    {
        const juce::ScopedLock sl (state->progressLock);
        state->latestProgress = progress;
        if (state->progressPosted)
            return;
        state->progressPosted = true;
        juce::MessageManager::callAsync ([state]
        {
            ExportProgress latest;
            {
                const juce::ScopedLock sl2 (state->progressLock);
                latest = state->latestProgress;
                state->progressPosted = false;
            }
            if (state->owner != nullptr && state->owner->onProgress)
                state->owner->onProgress (latest);
        });
    };

    // The question goes to the owner on the message thread while the job
    // waits; a cancelled job or a runner without a handler answers no.
    if (! options.confirmReplacingSampleFiles)
        options.confirmReplacingSampleFiles = [state] (const juce::File& folder, const juce::StringArray& names)
        {
            struct Question
            {
                juce::WaitableEvent answered { true };
                std::atomic<bool> replace { false };
            };
            auto question = std::make_shared<Question>();
            const bool posted = juce::MessageManager::callAsync ([state, question, folder, names]
            {
                auto reply = [question] (bool replace)
                {
                    question->replace = replace;
                    question->answered.signal();
                };
                if (state->owner != nullptr && state->owner->onConfirmReplace)
                    state->owner->onConfirmReplace (folder, names, std::move (reply));
                else
                    reply (false);
            });
            if (! posted)
                return false;
            while (! question->answered.wait (50))
                if (state->cancel.isCancelled())
                    return false;
            return question->replace.load();
        };

    thread = std::make_unique<ExportThread> (
        [state, postProgress, samples = std::move (samples), options = std::move (options)]() mutable
        {
            auto outcome = runMultisampleExport (std::move (samples), options, postProgress, &state->cancel);
            juce::MessageManager::callAsync ([state, outcome = std::move (outcome)]
            {
                state->running = false;
                if (state->owner != nullptr && state->owner->onFinished)
                    state->owner->onFinished (outcome);
            });
        });

    if (! thread->startThread())
    {
        state->running = false;
        return false;
    }
    return true;
}
