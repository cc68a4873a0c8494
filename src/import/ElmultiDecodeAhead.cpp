#include "import/ElmultiDecodeAhead.h"

#include <algorithm>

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
    std::lock_guard<std::mutex> lock (mutex);
    results.assign (files.size(), {});
}

void ElmultiDecodeAhead::submitThrough (size_t last)
{
    last = std::min (last, files.size() - 1);
    for (; ! onCallerThread && submitted <= last; ++submitted)
    {
        const auto index = submitted;
        try
        {
            pool.submit ([this, index]
                         {
                             auto result = decodeHere (index);
                             std::lock_guard<std::mutex> lock (mutex);
                             results[index] = std::move (result);
                             changed.notify_all();
                         });
        }
        catch (const std::system_error&)
        {
            // The pool dropped what it held: what is not ready is read when asked for.
            pool.cancelAndJoin();
            onCallerThread = true;
        }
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
