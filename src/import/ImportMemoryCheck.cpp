/*
 * Estimates how much memory decoded audio will take and compares it with what the process can
 * still get. Availability is the smallest of three independent limits: system, address space and
 * control group. A limit that cannot be read counts as very large, so it never causes a refusal by
 * itself. The result is a snapshot, and nothing is reserved.
 */
#include "import/ImportMemoryCheck.h"

#include "model/AudioFileLoader.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>

namespace
{
// Loses every std::min against a real reading; a quarter of the maximum leaves headroom for
// arithmetic.
constexpr juce::int64 unknown = std::numeric_limits<juce::int64>::max() / 4;

// "MemAvailable:   123456 kB" from /proc/meminfo.
juce::int64 systemAvailableBytes()
{
    std::ifstream meminfo ("/proc/meminfo");
    std::string key;
    long long kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes)
    {
        // Reads off the rest of the line, unit included, so that the next key starts cleanly.
        std::getline (meminfo, unit);
        if (key == "MemAvailable:")
            return (juce::int64) kilobytes * 1024;
    }
    return unknown;
}

juce::int64 addressSpaceLeftBytes()
{
    rlimit limit {};
    if (getrlimit (RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return unknown;
    std::ifstream statm ("/proc/self/statm");
    long long pages = 0;
    // The first field is the total virtual size in pages, the quantity RLIMIT_AS restricts.
    if (! (statm >> pages))
        return unknown;
    const auto used = (juce::int64) pages * (juce::int64) sysconf (_SC_PAGESIZE);
    return std::max<juce::int64> (0, (juce::int64) limit.rlim_cur - used);
}

juce::int64 readNumber (const char* path)
{
    std::ifstream in (path);
    long long value = 0;
    return (in >> value) ? (juce::int64) value : -1;
}

juce::int64 controlGroupLeftBytes()
{
    // cgroup v2 ("max" reads as no number).
    const auto limit = readNumber ("/sys/fs/cgroup/memory.max");
    const auto current = readNumber ("/sys/fs/cgroup/memory.current");
    // A current usage of 0 is a valid reading, whereas -1 marks a failed one.
    if (limit <= 0 || current < 0)
        return unknown;
    return std::max<juce::int64> (0, limit - current);
}

juce::String megabytes (juce::int64 bytes)
{
    // Rounds up, so a single byte shows as 1 MB.
    return juce::String ((bytes + (1 << 20) - 1) >> 20) + " MB";
}
} // namespace

juce::int64 importMemoryAvailableBytes()
{
    return std::min ({ systemAvailableBytes(), addressSpaceLeftBytes(), controlGroupLeftBytes() });
}

juce::int64 decodedAudioBytes (const juce::File& file, juce::AudioFormatManager& formats, bool monoAsTwo)
{
    const auto reader = createCheckedReader (formats, file);
    // Unreadable or empty files add nothing to the total.
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return 0;
    // 48000 mono frames with monoAsTwo give 48000 * 2 * 4 = 384000 bytes.
    const auto channels = (juce::int64) reader->numChannels == 1 && monoAsTwo ? 2 : (juce::int64) reader->numChannels;
    return reader->lengthInSamples * channels * (juce::int64) sizeof (float);
}

juce::int64 decodedAudioBytes (const std::vector<juce::File>& files, juce::AudioFormatManager& formats, bool monoAsTwo)
{
    juce::int64 total = 0;
    for (const auto& file : files)
        total += decodedAudioBytes (file, formats, monoAsTwo);
    return total;
}

juce::String importMemoryRefusal (juce::int64 neededBytes, const juce::String& what, juce::int64 availableBytes)
{
    // The loop search and the import's own records need room beside the audio.
    const auto withRoom = neededBytes + neededBytes / 4 + (32 << 20);
    // For 100 MB of audio, withRoom is 100 + 25 + 32 = 157 MB; exactly that much free still
    // passes.
    if (neededBytes <= 0 || withRoom <= availableBytes)
        return {};
    // The message names both sides of the comparison: the audio and the room
    // beside it, against what is free.
    return "Not enough memory to import " + what + ": it needs about " + megabytes (withRoom) + " (" + megabytes (neededBytes)
         + " of audio and room to work on it), but only " + megabytes (availableBytes) + " are free.";
}
