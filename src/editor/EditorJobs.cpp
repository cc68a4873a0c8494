/*
 * Runs one current job on its own thread and keeps cancelled threads that are still working in a
 * parked list until they can be joined. Worker and owner communicate only through the shared
 * JobProgress, and cancelling works only if the job checks its flag.
 */
#include "editor/EditorJobs.h"

void JobProgress::setText (const juce::String& newText)
{
    std::lock_guard<std::mutex> lock (textMutex);
    text = newText;
}

juce::String JobProgress::getText() const
{
    std::lock_guard<std::mutex> lock (textMutex);
    return text;
}

JobThread::~JobThread()
{
    stopAndJoinAll();
}

std::shared_ptr<JobProgress> JobThread::start (Work work, double initialProgress)
{
    // Leaves thread empty, joined or parked; assigning over a joinable std::thread would terminate
    // the program.
    stop (false);

    auto job = std::make_shared<JobProgress>();
    job->progress = initialProgress;
    state = job;
    thread = std::thread ([job, work = std::move (work)]
    {
        try
        {
            work (job);
        }
        catch (...)
        {
            // A failed job ends like a cancelled one; its continuation reports.
        }
        // Set last, after an exception too, so a join that follows a true flag returns almost at
        // once.
        job->finished = true;
    });
    return job;
}

void JobThread::stop (bool wait)
{
    if (state != nullptr)
        state->cancelRequested = true;

    if (thread.joinable())
    {
        if (wait || (state != nullptr && state->finished.load()))
            thread.join();
        else
            parked.push_back ({ std::move (thread), state });
    }

    joinFinishedParked();
}

void JobThread::stopAndJoinAll()
{
    // Waits for the current worker first, so only earlier, parked ones remain for the loop.
    stop (true);

    for (auto& p : parked)
    {
        p.state->cancelRequested = true;
        if (p.thread.joinable())
            p.thread.join();
    }
    parked.clear();
}

void JobThread::joinFinishedParked()
{
    for (auto it = parked.begin(); it != parked.end();)
    {
        if (it->state->finished.load())
        {
            if (it->thread.joinable())
                it->thread.join();
            it = parked.erase (it);
        }
        else
        {
            ++it;
        }
    }
}
