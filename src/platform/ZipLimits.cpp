/*
 * Adds up the size and entry count of a planned archive in 64-bit arithmetic and words the refusal
 * when either passes its limit. Entries must all be added before problem is asked.
 */
#include "platform/ZipLimits.h"

namespace
{
juce::String withThousands (juce::int64 value)
{
    // Works from the right, so a comma already placed never shifts the next cut: 1234567 becomes
    // "1234,567", then "1,234,567".
    auto digits = juce::String (value);
    for (int i = digits.length() - 3; i > 0; i -= 3)
        digits = digits.substring (0, i) + "," + digits.substring (i);
    return digits;
}
// "4 GB", "300 KB": limits are whole units.
juce::String sizeText (juce::int64 bytes)
{
    if (bytes % (juce::int64 (1) << 30) == 0) return juce::String (bytes >> 30) + " GB";
    if (bytes % (juce::int64 (1) << 20) == 0) return juce::String (bytes >> 20) + " MB";
    if (bytes % 1024 == 0)                   return juce::String (bytes >> 10) + " KB";
    return withThousands (bytes) + " bytes";
}
} // namespace

void ZipPlan::addEntry (const juce::String& name, juce::int64 dataBytes, bool compressed)
{
    // UTF-8 bytes, not characters, are what the two headers store.
    const auto nameBytes = (juce::int64) name.getNumBytesAsUTF8();
    // Local header and central directory entry, each with the name.
    bytes += 30 + 46 + 2 * nameBytes + dataBytes;
    if (compressed)
        bytes += dataBytes / 1000 + 64; // deflate's stored blocks on incompressible data
    ++count;
}

juce::String ZipPlan::problem (const ZipLimits& limits) const
{
    if (count > limits.maximumEntries)
        return "The archive would hold more than " + withThousands (limits.maximumEntries)
             + " files, the most a ZIP file can hold.";
    // The limit is the last size that fits, so one more gives the round figure: 4294967295 + 1
    // prints as "4 GB".
    if (bytes > limits.maximumBytes)
        return "The archive would be larger than " + sizeText (limits.maximumBytes + 1)
             + ", the most a ZIP file can hold.";
    return {};
}
