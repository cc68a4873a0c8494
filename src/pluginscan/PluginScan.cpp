/*
 * Scans one plug-in bundle and returns the findings as key=value lines. A .clap path goes to
 * scanClap and any other path to scanWithFramework; each fills a list of descriptions, from which
 * scanLinesFor picks the entry to report, except in a CLAP instrument scan, which reports the
 * bundle's first plug-in. The list owns the descriptions and the pointer arrays made from it only
 * borrow them, so it must outlive them. The preflight runs only when a load preflight or a runtime
 * probe is asked for, and a failure there turns its word to "warn" but leaves status=ok.
 */
#include "pluginscan/PluginScan.h"

#include "pluginbridge/BrindlexClapPluginFormat.h"
#include "pluginhost/ClapPlugin.h"
#include "pluginhost/PluginHost.h"
#include "pluginscan/InfoPlistComponents.h"
#include "pluginscan/PluginClassification.h"

namespace
{
juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int)text.size());
}

void addLine (juce::StringArray& lines, const juce::String& key, const juce::String& value)
{
    // Only the value is cleaned. Lines added without this helper must therefore hold nothing but
    // fixed words and numbers.
    lines.add (key + "=" + resultValue (value));
}

void addLineIfNotEmpty (juce::StringArray& lines, const juce::String& key, const juce::String& value)
{
    if (value.isNotEmpty())
        addLine (lines, key, value);
}

// The prefix goes in front of each key, so "effect[0]." gives "effect[0].name=". Without a prefix
// the keys describe the entry the scan reports as its main result.
void addDescriptionKeys (juce::StringArray& lines, const juce::PluginDescription& d, const juce::String& prefix = {})
{
    addLine (lines, prefix + "name", d.name);
    addLine (lines, prefix + "format", d.pluginFormatName);
    addLine (lines, prefix + "manufacturer", d.manufacturerName);
    addLine (lines, prefix + "category", d.category);
    addLine (lines, prefix + "version", d.version);
    addLine (lines, prefix + "uniqueId", juce::String (d.uniqueId));
    addLine (lines, prefix + "deprecatedUid", juce::String (d.deprecatedUid));
    addLine (lines, prefix + "numInputs", juce::String (d.numInputChannels));
    addLine (lines, prefix + "numOutputs", juce::String (d.numOutputChannels));
    addLine (lines, prefix + "file", d.fileOrIdentifier);
}

// The view borrows the pointers and keeps the list's order, which decides the first match later
// on.
juce::Array<const juce::PluginDescription*> viewOf (const juce::OwnedArray<juce::PluginDescription>& descriptions)
{
    juce::Array<const juce::PluginDescription*> view;
    for (const auto* description : descriptions)
        view.add (description);
    return view;
}

// Loads plug-in `index` of the bundle and activates it once.
ScanOutcome clapPreflight (const juce::String& pluginPath, uint32_t index)
{
    ph::PluginHost host;
    ScanOutcome outcome;
    if (auto plugin = host.load (pluginPath.toStdString(), index))
    {
        if (! plugin->activate (44100.0, 512))
            outcome.warn ("activate-failed");
        // Also runs after a failed activation. The plug-in lives only inside this if statement, so
        // it is destroyed before the host that loaded it.
        plugin->deactivate();
    }
    else
    {
        outcome.warn ("create-instance-failed: " + fromUtf8 (host.last_error()));
    }
    return outcome;
}

// Every plug-in of a CLAP bundle, described as the CLAP format lists it.
void collectClapTypes (const juce::String& pluginPath, const ph::ClapBundleScanResult& first,
                       juce::OwnedArray<juce::PluginDescription>& found, juce::Array<uint32_t>& indices)
{
    // The descriptions and the unique ids use the trimmed path, while the scan calls take the path
    // as it was given.
    const auto trimmedPath = pluginPath.trim();
    const auto add = [&] (uint32_t index, const ph::ClapBundleScanResult& scan)
    {
        // The list takes ownership here, and each call adds one description and one index, so
        // position k in both belongs to the same plug-in. If index 1 of three cannot be read, the
        // indices are 0 and 2, and list position 1 stands for bundle index 2.
        auto* d = found.add (new juce::PluginDescription());
        d->name = d->descriptiveName = fromUtf8 (scan.name);
        d->pluginFormatName = "CLAP";
        d->manufacturerName = fromUtf8 (scan.vendor);
        d->category = "CLAP";
        d->version = fromUtf8 (scan.version);
        d->uniqueId = BrindlexClapPluginFormat::uniqueIdFor (trimmedPath, (int)index, fromUtf8 (scan.id));
        d->deprecatedUid = 0;
        d->numInputChannels = 0;
        d->numOutputChannels = 2;
        d->fileOrIdentifier = trimmedPath;
        d->isInstrument = scan.isInstrument;
        indices.add (index);
    };
    // The caller has already scanned index 0, so the loop starts at 1, and a count of 0 or 1 adds
    // nothing more. An index that cannot be scanned is left out without ending the loop.
    add (0, first);
    const auto count = ph::PluginHost().count_plugins (pluginPath.toStdString());
    for (uint32_t i = 1; i < count; ++i)
    {
        ph::ClapBundleScanResult scan;
        if (ph::scan_clap_bundle (pluginPath.toStdString(), i, scan) && scan.found)
            add (i, scan);
    }
}

juce::StringArray scanClap (const juce::String& pluginPath, bool loadPreflight, bool runtimeProbe, bool scanEffects)
{
    juce::StringArray lines;
    ph::ClapBundleScanResult scan;
    if (! ph::scan_clap_bundle (pluginPath.toStdString(), 0, scan) || ! scan.found)
    {
        lines.add ("status=fail");
        lines.add ("reason=no-types-found");
        addLineIfNotEmpty (lines, "detail", fromUtf8 (scan.error));
        return lines;
    }

    // The bundle's other plug-ins: its effects are listed like those of the
    // framework formats, and an effect scan takes the first of them.
    juce::OwnedArray<juce::PluginDescription> descriptions;
    juce::Array<uint32_t> indices;
    collectClapTypes (pluginPath, scan, descriptions, indices);

    if (scanEffects)
    {
        // The flag for an instrument scan is ignored, as this lambda serves only the effect scan.
        const auto preflight = [&] (const juce::PluginDescription& chosen, bool)
        {
            ScanChecks checks;
            // The chosen description must be the list's own object, since indexOf compares
            // addresses and would not find a copy. Its position then leads to the bundle index to
            // load.
            if (loadPreflight || runtimeProbe)
                checks.preflight = clapPreflight (pluginPath, indices[descriptions.indexOf (&chosen)]);
            return checks;
        };
        return scanLinesFor (descriptions, true, preflight);
    }

    if (! scan.isInstrument)
    {
        lines = { "status=ok", "instrument=false", "reason=effect-or-non-instrument" };
        appendEffectEntries (lines, descriptions);
        // The list is never empty here, because collectClapTypes adds the first plug-in before it
        // looks at any other.
        addDescriptionKeys (lines, *descriptions.getFirst());
        return lines;
    }

    // A CLAP plug-in's runtime probe is its activation, so asking for the
    // probe runs the preflight too.
    ScanChecks checks;
    // Both words start as "ok" and stay so when nothing was asked for, so "ok" alone does not show
    // that a check ran.
    if (loadPreflight || runtimeProbe)
    {
        checks.preflight = clapPreflight (pluginPath, 0);
        if (runtimeProbe)
            checks.runtimeProbe = checks.preflight;
    }

    const auto& chosen = *descriptions.getFirst();
    lines.add ("status=ok");
    lines.add ("instrument=true");
    addDescriptionKeys (lines, chosen);
    lines.add ("preflight=" + checks.preflight.word);
    addLineIfNotEmpty (lines, "preflightReason", checks.preflight.reason);
    lines.add ("runtimeProbe=" + checks.runtimeProbe.word);
    addLineIfNotEmpty (lines, "runtimeProbeReason", checks.runtimeProbe.reason);
    appendEffectEntries (lines, descriptions);
    return lines;
}

// The runtime probe prepares the instance, so it implies the preflight.
ScanChecks runPreflight (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& chosen, bool runtimeProbe,
                     bool instrumentScan)
{
    ScanChecks checks;
    // Declared before the try block so that the handler can still reach the instance and destroy
    // it.
    std::unique_ptr<juce::AudioPluginInstance> instance;
    try
    {
        juce::String error;
        instance = formats.createPluginInstance (chosen, 44100.0, 512, error);
        if (instance == nullptr)
        {
            checks.preflight.warn (error.isNotEmpty() ? "create-instance-failed: " + error : juce::String ("create-instance-failed"));
            return checks;
        }
        if (runtimeProbe)
        {
            // The layout is set before prepareToPlay, with the same rate and block size the
            // instance was created with. The plug-in's own channel counts are kept, but one that
            // reports 0 outputs is prepared with 1.
            instance->setPlayConfigDetails (juce::jmax (0, instance->getTotalNumInputChannels()),
                                            juce::jmax (1, instance->getTotalNumOutputChannels()), 44100.0, 512);
            instance->prepareToPlay (44100.0, 512);
        }
        instance->releaseResources();
        instance.reset();
    }
    catch (...)
    {
        instance.reset();
        checks.preflight.warn ("exception-during-preflight");
        // An effect scan writes no runtimeProbe line, so there the exception shows in the
        // preflight alone.
        if (instrumentScan && runtimeProbe)
            checks.runtimeProbe.warn ("exception-during-runtime-probe");
    }
    return checks;
}

juce::StringArray scanWithFramework (const juce::String& pluginPath, bool loadPreflight, bool runtimeProbe, bool scanEffects)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::OwnedArray<juce::PluginDescription> descriptions;
    // The formats' own finds must go in first: the Info.plist step adds only what the list lacks,
    // and its entries then stand behind them when the first match is chosen.
    const bool claimed = collectFrameworkTypes (formats, pluginPath, descriptions);
    if (juce::File (pluginPath).getFileExtension().equalsIgnoreCase (".component"))
        addAudioComponentsFromInfoPlist (pluginPath, descriptions);

    // Entries from Info.plist do not make up for an unclaimed path; they are dropped together with
    // the list.
    if (! claimed)
        return { "status=fail", "reason=no-matching-format" };
    const auto preflight = [&] (const juce::PluginDescription& chosen, bool instrumentScan) {
        return loadPreflight || runtimeProbe ? runPreflight (formats, chosen, runtimeProbe, instrumentScan) : ScanChecks {};
    };
    return scanLinesFor (descriptions, scanEffects, preflight);
}
} // namespace

// Entries with the wanted flag become the candidates, and the word tests are asked only when there
// are none, adding at most one. The preflight is called at most once, for the first candidate, and
// not at all when no candidate is left.
juce::StringArray scanLinesFor (const juce::OwnedArray<juce::PluginDescription>& descriptions, bool scanEffects,
                                const std::function<ScanChecks (const juce::PluginDescription&, bool)>& preflight)
{
    if (descriptions.isEmpty())
        return { "status=fail", "reason=no-types-found" };

    const auto all = viewOf (descriptions);
    juce::StringArray lines;

    if (scanEffects)
    {
        juce::Array<const juce::PluginDescription*> candidates;
        for (const auto* d : all)
            if (! d->isInstrument)
                candidates.add (d);
        // No candidate means that every entry is flagged as an instrument. The first test in
        // looksLikeEffect, for an unflagged entry, cannot match then, and only its word tests
        // decide.
        if (candidates.isEmpty())
            if (const auto* word = looksLikeEffect (all))
                candidates.add (word);
        if (candidates.isEmpty())
            return { "status=ok", "instrument=true", "reason=instrument-or-non-effect" };

        const auto& chosen = *candidates.getFirst();
        const auto checks = preflight (chosen, false);
        lines.add ("status=ok");
        lines.add ("instrument=false");
        lines.add ("reason=effect");
        addDescriptionKeys (lines, chosen);
        lines.add ("preflight=" + checks.preflight.word);
        addLineIfNotEmpty (lines, "preflightReason", checks.preflight.reason);
        return lines;
    }

    juce::Array<const juce::PluginDescription*> candidates;
    for (const auto* d : all)
        if (d->isInstrument)
            candidates.add (d);
    if (candidates.isEmpty())
        if (const auto* word = looksLikeInstrument (all))
            candidates.add (word);
    if (candidates.isEmpty())
    {
        lines.add ("status=ok");
        lines.add ("instrument=false");
        lines.add ("reason=effect-or-non-instrument");
        appendEffectEntries (lines, descriptions);
        // An entry flagged as an instrument would have been a candidate, so none is flagged here
        // and the keys describe the first entry of the list.
        for (const auto* d : all)
            if (! d->isInstrument)
            {
                addDescriptionKeys (lines, *d);
                break;
            }
        return lines;
    }

    const auto& chosen = *candidates.getFirst();
    const auto checks = preflight (chosen, true);
    lines.add ("status=ok");
    lines.add ("instrument=true");
    addDescriptionKeys (lines, chosen);
    lines.add ("preflight=" + checks.preflight.word);
    addLineIfNotEmpty (lines, "preflightReason", checks.preflight.reason);
    lines.add ("runtimeProbe=" + checks.runtimeProbe.word);
    addLineIfNotEmpty (lines, "runtimeProbeReason", checks.runtimeProbe.reason);
    // Counts the candidates, not the whole list. Two flagged instruments and one effect give
    // pluginCount=2 with plugin[0] and plugin[1], then effectCount=1 with effect[0]. The chosen
    // plug-in appears twice, without a prefix and as plugin[0].
    lines.add ("pluginCount=" + juce::String (candidates.size()));
    for (int i = 0; i < candidates.size(); ++i)
        addDescriptionKeys (lines, *candidates[i], "plugin[" + juce::String (i) + "].");
    appendEffectEntries (lines, descriptions);
    return lines;
}

juce::String resultValue (const juce::String& value)
{
    // Control characters are single bytes in UTF-8 and never part of a longer
    // sequence: the bytes are cleaned in place, in one pass (appending to a
    // juce::String measures it each time, which made long names quadratic).
    std::string clean (value.toRawUTF8(), value.getNumBytesAsUTF8());
    // The cast matters where char is signed: bytes of a multi-byte character are 0x80 or more and
    // would compare as negative, hence below 0x20. Each replacement is one byte for one byte, so
    // "A", line feed, "B" becomes "A B" at the same length.
    for (auto& byte : clean)
        if (static_cast<unsigned char> (byte) < 0x20 || byte == 0x7f)
            byte = ' ';
    return juce::String::fromUTF8 (clean.data(), static_cast<int> (clean.size()));
}

bool collectFrameworkTypes (juce::AudioPluginFormatManager& formats, const juce::String& pluginPath,
                            juce::OwnedArray<juce::PluginDescription>& found)
{
    // A new list, so nothing is skipped as already known.
    juce::KnownPluginList knownPlugins;
    bool claimed = false;
    for (auto* format : formats.getFormats())
    {
        if (! format->fileMightContainThisPluginType (pluginPath))
            continue;
        // Set whatever the scan finds, so a bundle that yields no types is reported as
        // no-types-found and not as no-matching-format.
        claimed = true;
        // The false argument tells the framework to scan the file even if its list already holds
        // it.
        knownPlugins.scanAndAddFile (pluginPath, false, found, *format);
    }
    return claimed;
}

void appendEffectEntries (juce::StringArray& lines, const juce::OwnedArray<juce::PluginDescription>& descriptions)
{
    juce::Array<const juce::PluginDescription*> entries;
    for (const auto* d : descriptions)
        if (! d->isInstrument)
            entries.add (d);
    // The view is a temporary that is gone once the condition is evaluated. The pointer stays
    // valid because it refers to a description owned by the list.
    if (entries.isEmpty())
        if (const auto* word = looksLikeEffect (viewOf (descriptions)))
            entries.add (word);
    // Written even when nothing was found: effectCount=0 then stands without any effect entries.
    lines.add ("effectCount=" + juce::String (entries.size()));
    for (int i = 0; i < entries.size(); ++i)
        addDescriptionKeys (lines, *entries[i], "effect[" + juce::String (i) + "].");
}

juce::StringArray runPluginScan (const juce::String& pluginPath, bool loadPreflight, bool runtimeProbe, bool scanEffects)
{
    // The extension alone decides, in any letter case, so "Synth.CLAP" also takes the CLAP route.
    if (juce::File (pluginPath).getFileExtension().equalsIgnoreCase (".clap"))
        return scanClap (pluginPath, loadPreflight, runtimeProbe, scanEffects);
    return scanWithFramework (pluginPath, loadPreflight, runtimeProbe, scanEffects);
}
