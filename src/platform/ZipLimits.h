#pragma once

#include <juce_core/juce_core.h>

// juce::ZipFile::Builder writes the classic ZIP format without Zip64: 32-bit
// sizes and offsets and a 16-bit entry count. Past either limit the archive
// comes out corrupt without an error, so writers add up what they plan and
// refuse before writing anything.
struct ZipLimits
{
    juce::int64 maximumBytes = 0xffffffffLL;
    int maximumEntries = 0xffff;
};

class ZipPlan
{
public:
    // dataBytes: the entry's size before compression. A compressed entry
    // may grow a little when its data does not compress; that is allowed for.
    void addEntry (const juce::String& name, juce::int64 dataBytes, bool compressed);

    juce::int64 plannedBytes() const noexcept { return bytes; }
    int entries() const noexcept { return count; }

    // Empty while the plan fits; otherwise a sentence naming the limit, such
    // as "The archive would be larger than 4 GB, the most a ZIP file can hold."
    juce::String problem (const ZipLimits& limits) const;

private:
    juce::int64 bytes = 22; // the end-of-directory record
    int count = 0;
};
