// Reading a 5 MB SFZ: the instruments polyphone converts from FluidR3_GM
// (fluid-soundfont-gm), joined into one file and repeated up to 5 MB, read
// from disk, #includes expanded and regions read, against reading the same
// bytes and splitting them into lines (target: at most 3x). The reading row
// reports x_lines, its median pass over the baseline's, measured earlier in
// the same run.
#include "PassTimes.h"
#include "formats/SfzFiles.h"
#include "formats/SfzReader.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const juce::File& bigSfz()
{
    static const juce::File made = []
    {
        // Inside the benchmark's private home, removed when it ends.
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        const auto converted = home.getChildFile ("fluid-sfz");
        if (! converted.createDirectory())
            std::abort();
        ::setenv ("QT_QPA_PLATFORM", "offscreen", 1);
        juce::ChildProcess polyphone;
        if (! polyphone.start (juce::StringArray { "polyphone", "-3", "-i", "/usr/share/sounds/sf2/FluidR3_GM.sf2", "-d",
                                                   converted.getFullPathName() },
                               0)
            || ! polyphone.waitForProcessToFinish (600000) || polyphone.getExitCode() != 0)
            std::abort();

        juce::Array<juce::File> parts;
        for (const auto& entry : juce::RangedDirectoryIterator (converted, true, "*.sfz"))
            parts.add (entry.getFile());
        if (parts.isEmpty())
            std::abort();
        std::sort (parts.begin(), parts.end());

        juce::MemoryOutputStream joined;
        for (int i = 0; joined.getDataSize() < 5 * 1024 * 1024; ++i)
            joined << parts[i % parts.size()].loadFileAsString() << "\n";

        // Beside the converted files, so the sample paths stay as polyphone wrote them.
        const auto file = parts[0].getParentDirectory().getChildFile ("All.sfz");
        if (! file.replaceWithData (joined.getData(), joined.getDataSize()))
            std::abort();
        return file;
    }();
    return made;
}

std::vector<double>& baselinePasses()
{
    static std::vector<double> passes;
    return passes;
}

void ReadBytesAndSplitLines (benchmark::State& state)
{
    const auto& file = bigSfz();
    for (auto _ : state)
    {
        baselinePasses().push_back (timed ([&]
        {
            juce::MemoryBlock bytes;
            if (! file.loadFileAsData (bytes))
                std::abort();
            std::vector<std::string> lines;
            const auto* p = static_cast<const char*> (bytes.getData());
            const auto* end = p + bytes.getSize();
            while (p < end)
            {
                const auto* lineEnd = p;
                while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r')
                    ++lineEnd;
                lines.emplace_back (p, lineEnd);
                p = lineEnd + (lineEnd + 1 < end && lineEnd[0] == '\r' && lineEnd[1] == '\n' ? 2 : 1);
            }
            benchmark::DoNotOptimize (lines.data());
        }));
    }
}

void ReadSfz (benchmark::State& state)
{
    const auto& file = bigSfz();
    std::vector<double> passes;
    size_t regions = 0;
    for (auto _ : state)
    {
        passes.push_back (timed ([&]
        {
            juce::String text, error;
            if (readRegularTextFile (file, maxSfzFileBytes, text) != TextReadResult::ok)
                std::abort();
            regions = readSfzRegions (expandSfzIncludes (file, text, error)).size();
            if (regions == 0 || error.isNotEmpty())
                std::abort();
        }));
    }
    state.counters["regions"] = (double) regions;
    state.counters["MB"] = (double) file.getSize() / (1024.0 * 1024.0);
    if (const double baseline = median (baselinePasses()); baseline > 0.0)
        state.counters["x_lines"] = median (passes) / baseline;
}
} // namespace

BENCHMARK (ReadBytesAndSplitLines)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (9);
BENCHMARK (ReadSfz)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (9);
