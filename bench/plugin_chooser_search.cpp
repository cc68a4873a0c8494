// Typing six letters into the plug-in search with 2,000 scanned instruments
// and 50 quarantine entries (bundle paths): one rebuild of both instrument
// choosers per keystroke (eligibility, quarantine, format switches, search,
// sort, both index maps, both choosers' items with their stability tags,
// placeholders and selections), against juce::KnownPluginList::getTypes with
// a plain substring filter on the name and a name sort of the same list, per
// keystroke, in the same run.
//
// Each iteration times six keystrokes of each, in alternating order.
// `x_typing` is the ratio of the medians (target: at most 3).
#include "PassTimes.h"
#include "autosampler/panel/PluginChooserLists.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
constexpr int instrumentCount = 2000, quarantineCount = 50;
// The six prefixes run from "s" to "string". The word Strings is the only one in the table below
// that contains the last prefix, so the final keystroke leaves a small, known set of matches.
const char* const typed = "string";

// Builds the i-th description from i alone, so every run sorts and filters the same list. For i =
// 1 the word index is 7 and the number 37, which gives "Organ 37", format CLAP, at
// /usr/lib/clap/Maker1/Plugin1.clap.
juce::PluginDescription instrument (int i)
{
    static const char* const words[] = { "Strings", "Stage Piano", "Synth Lead", "Solo Violin", "Brass Section",
                                         "Analog Pad", "Sub Bass", "Organ", "Choir", "Strummed Guitar", "Bells", "Marimba" };
    static const char* const formats[] = { "VST3", "CLAP", "VST3" };
    juce::PluginDescription d;
    // 7 shares no factor with 12, nor 37 with 997, so a pair of word and number would repeat only
    // after 12 * 997 = 11,964 values of i. All 2,000 names therefore differ, and neighbours in the
    // list are far apart in name order, which gives both sorts real work.
    d.name = juce::String (words[(i * 7) % 12]) + " " + juce::String ((i * 37) % 997);
    d.pluginFormatName = formats[i % 3];
    d.manufacturerName = "Maker " + juce::String (i % 40);
    d.category = "Instrument|Synth";
    d.fileOrIdentifier = "/usr/lib/" + d.pluginFormatName.toLowerCase() + "/Maker" + juce::String (i % 40) + "/Plugin"
                         + juce::String (i) + (d.pluginFormatName == "CLAP" ? ".clap" : ".vst3");
    d.uniqueId = i + 1;
    d.isInstrument = true;
    d.numOutputChannels = 2;
    return d;
}

void BM_SearchTypingVsJuceFilterAndSort (benchmark::State& state)
{
    // Combo boxes need JUCE's GUI side running, so this comes before them and is destroyed after
    // them.
    juce::ScopedJuceInitialiser_GUI gui;
    const auto folder = juce::File::createTempFile ("chooser-search-bench");
    folder.createDirectory();
    {
        // The inner block ends the life of the stores and the choosers before their folder is
        // deleted below.
        PluginStores stores (folder, {});
        juce::KnownPluginList known;
        for (int i = 0; i < instrumentCount; ++i)
        {
            const auto d = instrument (i);
            known.addType (d);
            // Every ninth instrument warns, and every second one of those has the other reason: 9
            // is "warn" with "crash-on-open", 18 is "warn" with "sandbox-timeout".
            stores.stability.pluginStabilityStates.set (d.fileOrIdentifier, i % 9 == 0 ? "warn" : "ok");
            stores.stability.pluginStabilityReasons.set (d.fileOrIdentifier, i % 18 == 0 ? "sandbox-timeout" : "crash-on-open");
        }
        for (int i = 0; i < quarantineCount; ++i)
            stores.quarantine.quarantineEntries.add ("/usr/lib/vst3/Quarantined" + juce::String (i) + ".vst3 | chosen by user");
        stores.formatPreferences.pluginFormatPreferences.set ("strings 1", "CLAP");

        juce::ComboBox layer1, layer2;
        juce::Array<juce::PluginDescription> list;
        juce::Array<int> layer1Map;
        PluginChooserLists lists (known, stores, layer1, layer2, list, layer1Map);
        PluginChooserLists::Inputs inputs;

        const juce::String letters (typed);
        int offered = 0;
        const auto typeIntoChoosers = [&]
        {
            for (int n = 1; n <= letters.length(); ++n)
            {
                // Both searches get the same prefix, so neither chooser is left with an unfiltered
                // list.
                inputs.listSearchText = inputs.layer1SearchText = letters.substring (0, n);
                lists.refreshPluginChooserLists (inputs);
                offered = layer1.getNumItems();
            }
            // Closing the search empties it again.
            inputs.listSearchText = inputs.layer1SearchText = {};
        };
        int kept = 0;
        const auto typeIntoJuce = [&]
        {
            for (int n = 1; n <= letters.length(); ++n)
            {
                const auto text = letters.substring (0, n);
                // getTypes returns a copy of the whole list, so the plain side pays for 2,000
                // descriptions on each keystroke too.
                auto types = known.getTypes();
                juce::Array<juce::PluginDescription> matching;
                for (const auto& d : types)
                    if (d.name.toLowerCase().contains (text))
                        matching.add (d);
                std::sort (matching.begin(), matching.end(), [] (const juce::PluginDescription& a, const juce::PluginDescription& b)
                           { return a.name.compareIgnoreCase (b.name) < 0; });
                kept = matching.size();
            }
        };

        std::vector<double> listTimes, juceTimes;
        bool listsFirst = true;
        for (auto _ : state)
        {
            double typing = 0.0, plain = 0.0;
            if (listsFirst)
            {
                typing = timed (typeIntoChoosers);
                plain = timed (typeIntoJuce);
            }
            else
            {
                plain = timed (typeIntoJuce);
                typing = timed (typeIntoChoosers);
            }
            listsFirst = ! listsFirst;
            // Both counts come from the last keystroke. "string" keeps the instruments whose i is
            // a multiple of 12, 167 of them, so the first layer's chooser must hold 168 items: the
            // matches and one more.
            if (offered != kept + 1)
                state.SkipWithError ("the choosers and the plain filter disagree on the matches");
            listTimes.push_back (typing);
            juceTimes.push_back (plain);
            state.SetIterationTime (typing);
        }
        state.counters["typing_ms"] = median (listTimes) * 1000.0;
        state.counters["juce_ms"] = median (juceTimes) * 1000.0;
        state.counters["x_typing"] = median (listTimes) / median (juceTimes);
    }
    folder.deleteRecursively();
}
} // namespace

// The loop times two things, so the reported time is the one handed to SetIterationTime, which
// covers the choosers alone. Twenty iterations put each side first ten times.
BENCHMARK (BM_SearchTypingVsJuceFilterAndSort)->Iterations (20)->UseManualTime()->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
