#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// Builds a ZIP archive with the bytes juce::ZipFile::Builder writes for the
// same entries (same headers, times, deflate settings and order), but
// compresses several entries at once on threads of its own and writes each
// one as soon as it and every entry before it are done. Only the entries in
// flight are held in memory.
class ParallelZipBuilder
{
public:
    ParallelZipBuilder();
    ~ParallelZipBuilder();

    // The file is read when the archive is written; its time is taken now.
    // Level: 0 stores, 1..9 deflate.
    void addFile (const juce::File& file, int compressionLevel, const juce::String& storedPath);
    void addEntry (juce::MemoryBlock data, int compressionLevel, const juce::String& storedPath, juce::Time time);

    // False when an entry's file cannot be read (the stream then holds part
    // of an archive). threadCount 0 uses every core.
    bool writeToStream (juce::OutputStream& target, int threadCount) const;

    ParallelZipBuilder (const ParallelZipBuilder&) = delete;
    ParallelZipBuilder& operator= (const ParallelZipBuilder&) = delete;

private:
    struct Entry;
    std::vector<std::unique_ptr<Entry>> entries;
};
