#include "import/ElmultiDecodeAhead.h"

#include "import/ImportMemoryCheck.h"
#include "platform/AudioFormats.h"

#include <algorithm>
#include <atomic>
#include <memory>

ElmultiDecodeAhead::ElmultiDecodeAhead (int threadCount, Decode decodeToUse)
    : decode (decodeToUse ? std::move (decodeToUse)
                          : Decode ([] (const juce::File& file, juce::String& error)
                                    { return readSourceAudioFile (file, error, false); })),
      pool (threadCount > 0 ? threadCount : LoopJobPool::defaultThreadCount())
{
}

ElmultiDecodeAhead::~ElmultiDecodeAhead()
{
    // Tasks still queued are dropped; running ones finish before `results` goes.
    pool.cancelAndJoin();
}

void ElmultiDecodeAhead::prepare (const std::vector<juce::File>& sources)
{
    pool.cancelAndJoin();
    files = sources;
    submitted = 0;
    onCallerThread = false;
    taken.assign (files.size(), false);
    {
        std::lock_guard<std::mutex> lock (mutex);
        results.assign (files.size(), {});
    }

    // The slots share their sources' audio, which all stays: every source must fit.
    juce::AudioFormatManager formats;
    registerBasicAudioFormats (formats);
    const auto what = files.size() == 1 ? files.front().getFileName() : juce::String ((int) files.size()) + " source files";
    refusal = importMemoryRefusal (decodedAudioBytes (files, formats, true), what);
}

bool ElmultiDecodeAhead::submit (std::function<void()> task)
{
    if (onCallerThread)
        return false;
    try
    {
        pool.submit (std::move (task));
        return true;
    }
    catch (const std::system_error&)
    {
        // No thread could start and the pool dropped what it held: from now on
        // everything runs on the caller's thread, sources not ready when asked for.
        pool.cancelAndJoin();
        onCallerThread = true;
        return false;
    }
}

void ElmultiDecodeAhead::submitThrough (size_t last)
{
    last = std::min (last, files.size() - 1);
    for (; submitted <= last; ++submitted)
    {
        const auto index = submitted;
        const bool queued = submit ([this, index]
                                    {
                                        auto result = decodeHere (index);
                                        std::lock_guard<std::mutex> lock (mutex);
                                        results[index] = std::move (result);
                                        changed.notify_all();
                                    });
        if (! queued)
            return;
    }
}

ElmultiDecodeAhead::Result ElmultiDecodeAhead::decodeHere (size_t index) const
{
    Result result;
    try
    {
        result.source = decode (files[index], result.error);
    }
    catch (...)
    {
        // Thrown again by take, on the reader's thread, as a read there would.
        result.thrown = std::current_exception();
    }
    result.ready = true;
    return result;
}

std::optional<SourceAudio> ElmultiDecodeAhead::take (size_t index, juce::String& error)
{
    if (index >= files.size())
    {
        error = "No such source: " + juce::String ((juce::int64) index);
        return std::nullopt;
    }
    if (refusal.isNotEmpty())
    {
        error = refusal;
        return std::nullopt;
    }
    submitThrough (index + (size_t) pool.threadCount());

    Result result;
    if (! taken[index]) // a source asked for again is read again, never waited for
    {
        taken[index] = true;
        std::unique_lock<std::mutex> lock (mutex);
        if (! onCallerThread)
            changed.wait (lock, [&] { return results[index].ready; });
        result = std::move (results[index]);
        results[index] = {};
    }
    if (! result.ready)
        result = decodeHere (index);
    if (result.thrown)
        std::rethrow_exception (result.thrown);
    if (! result.source)
        error = result.error;
    return std::move (result.source);
}

namespace
{
// Jobs taken by whichever thread asks next. Helpers that start after the
// jobs ran out find none left, so the batch never waits for a helper that has
// not started.
struct JobBatch
{
    JobBatch (size_t countToRun, const std::function<void (size_t)>& jobToRun) : count (countToRun), job (jobToRun) {}

    void work()
    {
        for (size_t i; (i = next++) < count;)
        {
            std::exception_ptr failure;
            try
            {
                job (i);
            }
            catch (...)
            {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> lock (mutex);
            if (failure && ! thrown)
                thrown = failure;
            if (++finished == count)
                done.notify_all();
        }
    }

    const size_t count;
    const std::function<void (size_t)> job;
    std::atomic<size_t> next { 0 };
    std::mutex mutex;
    std::condition_variable done;
    size_t finished = 0;
    std::exception_ptr thrown;
};
} // namespace

void ElmultiDecodeAhead::runEach (size_t count, const std::function<void (size_t)>& job)
{
    if (count < 2)
        return ElmultiSourceDecoder::runEach (count, job);

    auto batch = std::make_shared<JobBatch> (count, job);
    const auto helpers = std::min (count - 1, (size_t) pool.threadCount());
    for (size_t h = 0; h < helpers; ++h)
        if (! submit ([batch] { batch->work(); }))
            break;
    batch->work();

    std::unique_lock<std::mutex> lock (batch->mutex);
    batch->done.wait (lock, [&] { return batch->finished == count; });
    if (batch->thrown)
        std::rethrow_exception (batch->thrown);
}
