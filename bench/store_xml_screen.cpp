// Reading the largest store of a 2,000-plug-in setup ("plugin-cache.xml",
// 2,000 instruments) as the stores read it: the XML screen, then JUCE's parse,
// against the parse alone, passes interleaved in one process:
//   x_unscreened  the screened read's median over the unscreened one's
//                 (target: at most 1.05)
//   screen_ms     the screen on its own, screen_pct the same as a share of the
//                 unscreened read (steadier on a busy machine); utf8_ms its
//                 UTF-8 check alone
#include "LargePluginStores.h"
#include "PassTimes.h"
#include "platform/XmlScreen.h"

#include <benchmark/benchmark.h>

namespace
{
const juce::MemoryBlock& largestStore()
{
    static const juce::MemoryBlock bytes = []
    {
        const auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("large-stores");
        dir.deleteRecursively();
        dir.createDirectory();
        writeLargePluginStores (dir);
        juce::MemoryBlock largest;
        for (const auto& file : dir.findChildFiles (juce::File::findFiles, false, "*.xml"))
            if (file.getSize() > (juce::int64) largest.getSize())
            {
                // (loadFileAsData appends to the block it is given.)
                largest.reset();
                file.loadFileAsData (largest);
            }
        return largest;
    }();
    return bytes;
}

// The stores' path less the screen: JUCE's parser on the text.
std::unique_ptr<juce::XmlElement> parseUnscreened (const juce::MemoryBlock& bytes)
{
    return juce::XmlDocument (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
        .getDocumentElement();
}

void BM_StoreXmlScreenedVsUnscreened (benchmark::State& state)
{
    const auto& bytes = largestStore();
    const auto* data = static_cast<const char*> (bytes.getData());
    std::vector<double> screened, unscreened, screen, utf8;
    bool first = true;
    for (auto _ : state)
    {
        bool ok = true;
        const auto runScreened = [&] { screened.push_back (timed ([&] { ok = parseScreenedXml (data, bytes.getSize()) != nullptr && ok; })); };
        const auto runUnscreened = [&] { unscreened.push_back (timed ([&] { ok = parseUnscreened (bytes) != nullptr && ok; })); };
        if (first)
        {
            runScreened();
            runUnscreened();
        }
        else
        {
            runUnscreened();
            runScreened();
        }
        first = ! first;
        screen.push_back (timed ([&] { ok = xmlScreenRefusal (data, bytes.getSize()).isEmpty() && ok; }));
        utf8.push_back (timed ([&] { ok = isUtf8TextWithoutNul (data, bytes.getSize()) && ok; }));
        if (! ok)
        {
            juce::String why;
            parseScreenedXml (data, bytes.getSize(), &why);
            state.SkipWithError (("the store did not parse: " + why).toRawUTF8());
            break;
        }
    }
    state.counters["kb"] = (double) bytes.getSize() / 1024.0;
    state.counters["screened_ms"] = median (screened) * 1000.0;
    state.counters["unscreened_ms"] = median (unscreened) * 1000.0;
    state.counters["screen_ms"] = median (screen) * 1000.0;
    state.counters["utf8_ms"] = median (utf8) * 1000.0;
    state.counters["x_unscreened"] = median (screened) / median (unscreened);
    state.counters["screen_pct"] = 100.0 * median (screen) / median (unscreened);
}
} // namespace

BENCHMARK (BM_StoreXmlScreenedVsUnscreened)->Iterations (41)->Unit (benchmark::kMillisecond)->UseRealTime();
