// Scan outcomes of the framework formats, from made-up descriptions.
#include "pluginscan/PluginScan.h"

#include <gtest/gtest.h>

namespace
{
// The list owns the new description; the returned pointer is valid only as long as the list keeps
// it. The fixed values must match those written out in keys(), or the comparisons fail.
juce::PluginDescription* add (juce::OwnedArray<juce::PluginDescription>& list, const juce::String& name,
                              const juce::String& category, bool isInstrument)
{
    auto* d = list.add (new juce::PluginDescription());
    d->name = name;
    d->pluginFormatName = "VST3";
    d->manufacturerName = "Maker";
    d->category = category;
    d->version = "1.2";
    d->uniqueId = -5;
    d->deprecatedUid = 7;
    d->numInputChannels = isInstrument ? 0 : 2;
    d->numOutputChannels = 2;
    d->fileOrIdentifier = "/p/" + name + ".vst3";
    d->isInstrument = isInstrument;
    return d;
}

// Builds the expected block for one description made by add(), in the exact order of the output.
// The prefix is empty for the chosen plugin and something like "plugin[0]." in a listing. No
// newline follows the last key, so callers add their own.
juce::String keys (const juce::String& prefix, const juce::String& name, const juce::String& category, bool instrument)
{
    return juce::StringArray { prefix + "name=" + name, prefix + "format=VST3", prefix + "manufacturer=Maker",
                               prefix + "category=" + category, prefix + "version=1.2", prefix + "uniqueId=-5",
                               prefix + "deprecatedUid=7", prefix + "numInputs=" + (instrument ? "0" : "2"),
                               prefix + "numOutputs=2", prefix + "file=/p/" + name + ".vst3" }
        .joinIntoString ("\n");
}

// Default checks carry no warning, which the output shows as ok.
ScanChecks noPreflight (const juce::PluginDescription&, bool)
{
    return {};
}

// Joining the lines lets one comparison check their order and the absence of extra lines. The flag
// effects selects an effect scan instead of an instrument scan.
juce::String scannedInScanLines (const juce::OwnedArray<juce::PluginDescription>& list, bool effects,
                      const std::function<ScanChecks (const juce::PluginDescription&, bool)>& preflight = noPreflight)
{
    return scanLinesFor (list, effects, preflight).joinIntoString ("\n");
}
} // namespace

TEST (ScanLines, InstrumentFoundListsInstrumentsAndEffects)
{
    juce::OwnedArray<juce::PluginDescription> list;
    add (list, "Piano", "Instrument", true);
    add (list, "Verb", "Fx", false);
    add (list, "Organ", "Instrument", true);
    // The first instrument is written without a prefix and then again in the listing. Indexes
    // count within each kind: Organ is third in the list but plugin[1], and Verb is effect[0].
    EXPECT_EQ (scannedInScanLines (list, false),
               "status=ok\ninstrument=true\n" + keys ("", "Piano", "Instrument", true)
                   + "\npreflight=ok\nruntimeProbe=ok\npluginCount=2\n" + keys ("plugin[0].", "Piano", "Instrument", true)
                   + "\n" + keys ("plugin[1].", "Organ", "Instrument", true) + "\neffectCount=1\n"
                   + keys ("effect[0].", "Verb", "Fx", false));
}

TEST (ScanLines, WordTestsStandInForMissingFlags)
{
    juce::OwnedArray<juce::PluginDescription> list;
    // The instrument flag is false, but the category says Synth. The plugin is then listed as an
    // instrument and still counted as an effect, so it appears in both groups.
    add (list, "Lead", "Synth", false);
    const auto lines = scannedInScanLines (list, false);
    EXPECT_TRUE (lines.contains ("\npluginCount=1\n" + keys ("plugin[0].", "Lead", "Synth", false) + "\neffectCount=1\n"))
        << lines;
}

TEST (ScanLines, PreflightOutcomesAndTheirReasons)
{
    juce::OwnedArray<juce::PluginDescription> list;
    add (list, "Piano", "Instrument", true);
    // The second argument tells an instrument scan from an effect scan; the runtime probe gets its
    // warning only in the former.
    const auto failing = [] (const juce::PluginDescription&, bool instrumentScan) {
        ScanChecks checks;
        checks.preflight.warn ("exception-during-preflight");
        if (instrumentScan)
            checks.runtimeProbe.warn ("exception-during-runtime-probe");
        return checks;
    };
    // Each reason directly follows its own check. A warning does not drop the plugin, as
    // pluginCount is still 1.
    EXPECT_TRUE (scannedInScanLines (list, false, failing)
                     .contains ("\npreflight=warn\npreflightReason=exception-during-preflight\nruntimeProbe=warn\n"
                                "runtimeProbeReason=exception-during-runtime-probe\npluginCount=1\n"));
}

TEST (ScanLines, EffectFound)
{
    juce::OwnedArray<juce::PluginDescription> list;
    add (list, "Piano", "Instrument", true);
    add (list, "Verb", "Fx", false);
    // Piano comes first but is passed over. An effect scan ends after the preflight line, with no
    // runtime probe, counts or listings.
    EXPECT_EQ (scannedInScanLines (list, true), "status=ok\ninstrument=false\nreason=effect\n" + keys ("", "Verb", "Fx", false) + "\npreflight=ok");
}

TEST (ScanLines, NoInstrumentListsEffectsThenTheFirstAgain)
{
    juce::OwnedArray<juce::PluginDescription> list;
    add (list, "Verb", "Fx", false);
    add (list, "Echo", "Fx", false);
    // With no instrument to choose, no check lines appear, and the unprefixed keys of the first
    // effect come last instead of near the top.
    EXPECT_EQ (scannedInScanLines (list, false), "status=ok\ninstrument=false\nreason=effect-or-non-instrument\neffectCount=2\n"
                                          + keys ("effect[0].", "Verb", "Fx", false) + "\n"
                                          + keys ("effect[1].", "Echo", "Fx", false) + "\n" + keys ("", "Verb", "Fx", false));
}

TEST (ScanLines, NoEffectAndNoDescriptions)
{
    juce::OwnedArray<juce::PluginDescription> list;
    add (list, "Piano", "Instrument", true);
    // Finding only the wrong kind is still status=ok with a reason; only an empty list is a
    // failure.
    EXPECT_EQ (scannedInScanLines (list, true), "status=ok\ninstrument=true\nreason=instrument-or-non-effect");
    EXPECT_EQ (scannedInScanLines ({}, false), "status=fail\nreason=no-types-found");
}

TEST (ScanLines, ValuesCannotForgeKeys)
{
    juce::OwnedArray<juce::PluginDescription> list;
    // add() also puts the name into the file path, so the control characters reach two values.
    add (list, "Evil\r\nstatus=fail\x01", "Instrument", true);
    const auto lines = scanLinesFor (list, false, noPreflight);
    // CR, LF and the 01 byte each become one space, which gives two spaces after Evil and one at
    // the end. Index 2 is the name, after status and instrument.
    EXPECT_EQ (lines[2], "name=Evil  status=fail ");
    // indexOf compares whole lines, so the harmless text inside the name does not match, but a
    // line split off from it would.
    EXPECT_EQ (lines.indexOf ("status=fail"), -1);
}
