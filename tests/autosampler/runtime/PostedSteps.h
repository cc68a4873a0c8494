#pragma once

// The message thread as a test drives it: posted work waits in order until
// the test runs it, one step at a time or all of it.
#include "autosampler/runtime/NotePreviews.h"

#include <deque>
#include <mutex>

struct PostedSteps
{
    std::mutex mutex;
    std::deque<std::function<void()>> waiting;

    PostToMessageThread poster()
    {
        return [this] (std::function<void()> work)
        {
            const std::lock_guard lock (mutex);
            waiting.push_back (std::move (work));
        };
    }
    size_t size()
    {
        const std::lock_guard lock (mutex);
        return waiting.size();
    }
    bool runOne()
    {
        std::function<void()> work;
        {
            const std::lock_guard lock (mutex);
            if (waiting.empty())
                return false;
            work = std::move (waiting.front());
            waiting.pop_front();
        }
        work();
        return true;
    }
    // Runs what is posted, including what the runs post, until none is left.
    int runAll()
    {
        int ran = 0;
        while (runOne())
            ++ran;
        return ran;
    }
};
