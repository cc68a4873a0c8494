#pragma once

// The sources of a Tonverk map decoded ahead on the plain route's bounded pool
// while the reader cuts the earlier ones: a map of many whole files reads them
// in parallel, yet the reader still takes them one by one in map order. The
// slices of one source are cut on the same pool, the caller's thread helping.

#include "formats/ElmultiReader.h"
#include "jobs/LoopJobPool.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class ElmultiDecodeAhead : public ElmultiSourceDecoder
{
public:
    using Decode = std::function<std::optional<SourceAudio> (const juce::File&, juce::String& error)>;

    // threadCount 0: one per hardware thread. At most threadCount sources are
    // decoded beyond the one the reader waits for, so memory stays bounded
    // however many files the map names. `decode` reads one file (by default
    // readSourceAudioFile with mono as two channels); it runs on the pool.
    explicit ElmultiDecodeAhead (int threadCount = 0, Decode decode = {});
    ~ElmultiDecodeAhead() override;

    // Refuses (every take fails with the reason) when the sources' audio
    // cannot fit in the memory left.
    void prepare (const std::vector<juce::File>& sources) override;
    std::optional<SourceAudio> take (size_t index, juce::String& error) override;
    // A job that throws lets the others finish; the first exception is then
    // thrown here.
    void runEach (size_t count, const std::function<void (size_t)>& job) override;

private:
    struct Result
    {
        bool ready = false;
        std::optional<SourceAudio> source;
        juce::String error;
        std::exception_ptr thrown;
    };

    bool submit (std::function<void()> task);
    void submitThrough (size_t last);
    Result decodeHere (size_t index) const;

    const Decode decode;
    LoopJobPool pool;
    std::vector<juce::File> files;
    size_t submitted = 0;
    std::vector<bool> taken;
    bool onCallerThread = false; // no worker could start
    juce::String refusal;        // the sources do not fit in memory: nothing is decoded

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Result> results;
};
