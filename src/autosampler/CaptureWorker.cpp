/*
 * Runs one job at a time on its own thread and joins that thread before another starts.
 */
#include "autosampler/CaptureWorker.h"

bool CaptureWorker::start (Job job)
{
    if (job == nullptr || autosampleRunning.load())
        return false;
    // A job that ended is joined before the next one starts.
    if (autosampleThread.joinable())
        autosampleThread.join();
    // Both flags are set before the thread exists; set later, they could wipe out the false the
    // job's end stores.
    autosampleCancelRequested = false;
    autosampleRunning = true;
    autosampleThread = std::thread ([this, work = std::move (job)]
                                    {
                                        work (autosampleCancelRequested);
                                        autosampleRunning = false;
                                    });
    return true;
}

void CaptureWorker::cancelAndJoin()
{
    autosampleCancelRequested = true;
    if (autosampleThread.joinable())
        autosampleThread.join();
    autosampleRunning = false;
}
