// Appending to the plug-in host's diagnostics log: 10,000 lines into a log
// that already holds 50 MB, timed until the writer thread has handed the last
// one to the file, against fputs + fflush of the same lines on a file of the
// same size in the same run (flushed after every line, and once per round).
// Neither side syncs. Target: the log within twice the fputs time.
#include "autosampler/pluginknowledge/PluginHostLog.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int linesPerRound = 10000;
constexpr juce::int64 startingBytes = 50 * 1000 * 1000;

juce::File logFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("host-log-bench");
}

// A file of the starting size, made of ordinary log lines.
juce::File fiftyMegabyteLog (const juce::String& name)
{
    const auto file = logFolder().getChildFile (name);
    file.getParentDirectory().createDirectory();
    const std::string line = "2026-03-01 14:05:09 | [LoadPolicy] risk=low settle=0 warmup=2 editor=yes strict=no\r\n";
    std::string chunk;
    while (chunk.size() < 1 << 20)
        chunk += line;
    juce::FileOutputStream out (file);
    out.setPosition (0);
    out.truncate();
    for (juce::int64 written = 0; written < startingBytes; written += (juce::int64) chunk.size())
        out.write (chunk.data(), chunk.size());
    return file;
}

std::vector<juce::String> messages()
{
    std::vector<juce::String> texts;
    for (int i = 0; i < linesPerRound; ++i)
        texts.push_back ("loadSelectedPlugin: policy for /usr/lib/vst3/Synth.vst3 line " + juce::String (i));
    return texts;
}

void BM_PluginHostLogAppend (benchmark::State& state)
{
    const auto texts = messages();
    PluginHostLog log (fiftyMegabyteLog ("plugin-host-diagnostics.log"), {});
    for (auto _ : state)
    {
        for (const auto& text : texts)
            log.appendPluginHostDiagnostics (text);
        log.flush();
    }
    state.SetItemsProcessed (state.iterations() * linesPerRound);
}

// flushEveryLine: fflush after each fputs (every line handed to the file as
// it comes, as the log promises), else once after the round.
void BM_FputsFflush (benchmark::State& state)
{
    const bool flushEveryLine = state.range (0) != 0;
    std::vector<std::string> lines;
    for (const auto& text : messages())
        lines.push_back ("2026-03-01 14:05:09 | " + text.toStdString() + "\r\n");
    auto* file = std::fopen (fiftyMegabyteLog ("fputs.log").getFullPathName().toRawUTF8(), "ab");
    if (file == nullptr)
    {
        state.SkipWithError ("the comparison file could not be opened");
        return;
    }
    for (auto _ : state)
    {
        for (const auto& line : lines)
        {
            std::fputs (line.c_str(), file);
            if (flushEveryLine)
                std::fflush (file);
        }
        std::fflush (file);
    }
    std::fclose (file);
    state.SetItemsProcessed (state.iterations() * linesPerRound);
}
} // namespace

BENCHMARK (BM_PluginHostLogAppend)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_FputsFflush)->ArgName ("flushEveryLine")->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime();
