/*
 * Builds a text that shows, for five ways of reading a zone's offset fields, how far into its
 * slice the loudest point lies. buildExsSliceReport runs every zone through each entry of the
 * readings table, has attackFraction measure the resulting range and sums the fractions by root
 * note. The other functions decide whether a report is wanted and name its file; writing it is
 * left to the caller.
 */
#include "import/ExsSliceReport.h"

#include <map>

namespace
{
// With a probe every 64 frames, the shortest measured range still gets 32 probes.
constexpr int minMeasuredFrames = 2048;
constexpr int measureStep = 64;

// One way to turn a zone's fields into a frame range. The results are raw and may lie outside the
// source or run backwards; buildExsSliceReport limits them.
struct Reading
{
    const char* label;
    juce::int64 (*start) (const ExsZone&);
    juce::int64 (*end) (const ExsZone&);
};

// With fileSampleStart 1000, fileSampleEnd 5000 and sliceLength 3000, S3 gives 1000..4000, while
// S1 gives 5000..4000, which ends up too short to be measured. The sums are widened to 64 bits
// before adding.
const Reading readings[] = {
    { "S1 start=u16 end=base+u120", [] (const ExsZone& z) -> juce::int64 { return z.fileSampleEnd; },
      [] (const ExsZone& z) -> juce::int64 { return (juce::int64) z.fileSampleStart + z.sliceLength; } },
    { "S2 start=u16 end=u120 (abs)", [] (const ExsZone& z) -> juce::int64 { return z.fileSampleEnd; },
      [] (const ExsZone& z) -> juce::int64 { return z.sliceLength; } },
    { "S3 start=base end=base+u120", [] (const ExsZone& z) -> juce::int64 { return z.fileSampleStart; },
      [] (const ExsZone& z) -> juce::int64 { return (juce::int64) z.fileSampleStart + z.sliceLength; } },
    { "S4 start=u16 end=u24 (loopEnd)", [] (const ExsZone& z) -> juce::int64 { return z.fileSampleEnd; },
      [] (const ExsZone& z) -> juce::int64 { return z.fileLoopEnd; } },
    { "S5 start=base end=u24 (loopEnd)", [] (const ExsZone& z) -> juce::int64 { return z.fileSampleStart; },
      [] (const ExsZone& z) -> juce::int64 { return z.fileLoopEnd; } },
};

// Where the loudest of every 64th frame of the first channel lies, 0..1.
double attackFraction (const juce::AudioBuffer<float>& audio, juce::int64 start, juce::int64 end)
{
    if (audio.getNumChannels() < 1)
        return 1.0;
    const auto* data = audio.getReadPointer (0);
    float loudest = 0.0f;
    juce::int64 at = start;
    // Bounded by the buffer as well as by end, so a range past the decoded audio is not read.
    for (auto pos = start; pos < end && pos < audio.getNumSamples(); pos += measureStep)
        if (std::abs (data[pos]) > loudest)
        {
            loudest = std::abs (data[pos]);
            at = pos;
        }
    // Silence has no attack; 1.0 makes it count as late.
    if (loudest <= 1.0e-9f)
        return 1.0;
    // A loudest probe at 3000 in 1000..5000 gives 0.5. The caller passes only ranges of at least
    // minMeasuredFrames, so the divisor is not 0.
    return juce::jlimit (0.0, 1.0, (double) (at - start) / (double) (end - start));
}

struct NoteStats
{
    int count = 0, late = 0;
    double sum = 0.0;
};
} // namespace

bool exsSliceReportSwitchedOn()
{
    const auto value = juce::SystemStats::getEnvironmentVariable ("BRINDLEX_DEBUG_EXS_SLICES", {}).trim();
    return value.isNotEmpty() && value != "0" && ! value.equalsIgnoreCase ("false");
}

bool exsSliceReportWanted (const juce::File& source, size_t zoneCount, juce::int64 sourceLength)
{
    return exsSliceReportSwitchedOn() && source.getFileName().containsIgnoreCase ("consolidated") && zoneCount >= 64
        && sourceLength >= 1;
}

juce::String buildExsSliceReport (const juce::File& exsFile, const juce::File& source,
                                  const std::vector<ExsZone>& zones, const juce::AudioBuffer<float>& audio,
                                  juce::int64 sourceLength)
{
    const juce::String eol = "\r\n";
    juce::String text;
    text << "EXS: " << exsFile.getFullPathName() << eol << "CAF: " << source.getFullPathName() << eol
         << "Zones: " << (int) zones.size() << eol << eol;

    for (const auto& reading : readings)
    {
        std::map<int, NoteStats> byNote;
        for (const auto& z : zones)
        {
            // Tests the zone's own range and not the reading's, so all five readings start from
            // the same zones.
            if (z.sampleEnd <= z.sampleStart + 2 || sourceLength < 3)
                continue;
            const auto start = juce::jlimit<juce::int64> (0, sourceLength - 2, reading.start (z));
            // With start at sourceLength - 2, start + 2 lies above sourceLength - 1; the max keeps
            // the lower limit from exceeding the upper one.
            const auto end = juce::jlimit<juce::int64> (start + 2, std::max (start + 2, sourceLength - 1), reading.end (z));
            if (end - start < minMeasuredFrames)
                continue;
            const auto fraction = attackFraction (audio, start, end);
            auto& stats = byNote[z.rootNote];
            ++stats.count;
            stats.sum += fraction;
            stats.late += fraction > 0.4 ? 1 : 0;
        }

        text << "== " << reading.label << " ==" << eol;
        if (byNote.empty())
            text << "(no data)" << eol;
        // A note gets its entry only when a zone is counted for it, so count is at least 1 in the
        // division.
        for (const auto& [note, stats] : byNote)
            text << "note " << note << " meanAttackFrac=" << juce::String (stats.sum / stats.count, 3)
                 << " lateCount=" << stats.late << "/" << stats.count << eol;
        text << eol;
    }
    return text;
}

juce::File exsSliceReportFile (const juce::File& exsFile)
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory)
        .getChildFile ("brindlex-exs-slice-report-" + exsFile.getFileNameWithoutExtension() + ".txt");
}
