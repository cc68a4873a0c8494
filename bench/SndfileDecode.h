#pragma once

// The import benchmarks' baseline: decoding audio files with libsndfile, one
// file after another on each of a number of threads.

#include <juce_core/juce_core.h>
#include <malloc.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

struct DecodedFile
{
    std::unique_ptr<float[]> samples;
    sf_count_t capacity = 0;
};

// Decodes one file into `into`, growing it (without zero-filling) when needed.
inline bool decodeWithSndfile (const juce::File& file, DecodedFile& into)
{
    SF_INFO info {};
    SNDFILE* sf = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (sf == nullptr)
        return false;
    const sf_count_t needed = info.frames * info.channels;
    if (needed > into.capacity)
    {
        into.samples.reset (new float[(size_t) needed]);
        into.capacity = needed;
    }
    const bool complete = sf_readf_float (sf, into.samples.get(), info.frames) == info.frames;
    sf_close (sf);
    return complete;
}

// Runs fileAction (fileIndex, threadIndex) for every file, spread over threads.
template <typename FileAction>
void forEachFile (int threadCount, int fileCount, FileAction&& fileAction)
{
    std::atomic<int> next { 0 };
    auto work = [&] (int thread)
    {
        for (int i = next++; i < fileCount; i = next++)
            fileAction (i, thread);
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threadCount; ++t)
        helpers.emplace_back (work, t);
    work (0);
    for (auto& h : helpers)
        h.join();
}

// Decodes every file into a buffer of its own, all kept until the pass ends,
// as an import must hold every file's audio; false when one failed.
inline bool decodeKeepingEveryFile (const juce::Array<juce::File>& files, int threadCount)
{
    std::atomic<bool> failed { false };
    std::vector<DecodedFile> kept ((size_t) files.size());
    forEachFile (threadCount, files.size(), [&] (int i, int)
                 {
                     if (! decodeWithSndfile (files.getReference (i), kept[(size_t) i]))
                         failed = true;
                 });
    return ! failed;
}

// Every pass writes each file's audio into fresh pages, as a first import in
// a fresh process does, for the import and the kept-files baseline alike:
// buffers from 1 MiB up get pages of their own and give them back when freed
// (left to itself the allocator would keep some for the next pass, more for
// one row than another).
inline void giveLargeBuffersFreshPages()
{
    mallopt (M_MMAP_THRESHOLD, 1 << 20);
}

inline long minorPageFaults()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// CPU time of every thread of this process: on a loaded machine the wall
// times mostly measure waiting for a CPU.
inline double processCpuSeconds()
{
    rusage u {};
    getrusage (RUSAGE_SELF, &u);
    const auto s = [] (const timeval& v) { return (double) v.tv_sec + (double) v.tv_usec / 1.0e6; };
    return s (u.ru_utime) + s (u.ru_stime);
}
