#include "platform/ZipLimits.h"

namespace
{
juce::String withThousands (juce::int64 value)
{
    auto digits = juce::String (value);
    for (int i = digits.length() - 3; i > 0; i -= 3)
        digits = digits.substring (0, i) + "," + digits.substring (i);
    return digits;
}
} // namespace

void ZipPlan::addEntry (const juce::String& name, juce::int64 dataBytes, bool compressed)
{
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
    if (bytes > limits.maximumBytes)
        return "The archive would be larger than " + juce::File::descriptionOfSizeInBytes (limits.maximumBytes + 1)
             + ", the most a ZIP file can hold.";
    return {};
}
