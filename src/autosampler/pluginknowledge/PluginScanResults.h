#pragma once

#include "autosampler/pluginknowledge/PluginStores.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// What the scans of bundles write into: the panel's instrument and effect
// lists, its stores and its scan boxes.
struct PluginScanTargets
{
    PluginScanTargets (juce::KnownPluginList& instrumentList, juce::KnownPluginList& effectList, PluginStores& pluginStores,
                       PluginHostFlags& hostFlags);

    juce::KnownPluginList& instruments;
    juce::KnownPluginList& effects;
    PluginStores& stores;
    PluginHostFlags& flags; // the "Instruments" and "FX" boxes; the end of a queue saves them
    juce::File failuresFile; // "plugin-scan-failures.txt" beside the other stores

    // The effect catalog's replacement of matching entries and its cache
    // write. Without them an effect is added with the list's own addType and
    // no cache is written.
    std::function<void (const juce::PluginDescription&)> replaceKnownEffectEntry;
    std::function<void()> saveKnownPluginListCache;
};

// The highest entry index a result may use; the scan program numbers its
// entries from 0, so larger indices are a damaged or hostile file.
constexpr int maxScanResultEntryIndex = 4095;

// The placeholder reasons of a result that names no instrument, and of one
// longer than the reader reads (anything after the cut is lost).
constexpr const char* unnamedInstrumentReason = "no-plugin-name";
constexpr const char* scanResultTooLongReason = "scan-output-too-long";

// Which way a result went.
enum class ScanResultBranch
{
    instrument,
    retry,
    effect,
    unclassified,
    failure,
};

struct ScanResultReading
{
    ScanResultBranch branch = ScanResultBranch::failure;
    juce::String progressText; // empty: the progress label stays as it is
};

// Turns one scan child's exit code and result text into list entries,
// stability outcomes and quarantine changes. Keeps no state between results.
class PluginScanResultReader
{
public:
    explicit PluginScanResultReader (PluginScanTargets& targets);

    // The queue re-scans quarantined bundles.
    bool pluginScanIsRetry = false;

    ScanResultReading readSandboxScanResult (int exitCode, const juce::String& resultText, const juce::String& bundlePath);

    // Adds the result's effect entries (the "FX" box on); returns how many.
    int readScanResultEffects (const juce::StringArray& lines, const juce::String& bundlePath);

    // Lists a bundle its scan could not classify as an instrument with the
    // state "warn" and the reason, unless its path or reason names an effect;
    // a bundle already listed only gets the outcome.
    void addPermissiveScanPlaceholder (const juce::String& bundlePath, const juce::String& reason);

    // Drops the bundle's entries from the quarantine and saves it.
    void takeOutOfQuarantine (const juce::String& bundlePath);

private:
    void addEffect (const juce::PluginDescription& description);

    PluginScanTargets& targets;
};

// The classes a scan result lists for its bundle, each with the bundle as its
// file: the instrument entries ("plugin[N]."; the top-level keys when an
// instrument result has none), then the effect entries ("effect[N].", marked
// as not instruments). Empty for a failed scan.
juce::Array<juce::PluginDescription> readScanResultClasses (const juce::String& resultText, const juce::String& bundlePath);

// The placeholder description of a bundle (format by extension, "Instrument
// (permissive scan)", an id hashed from the trimmed path).
juce::PluginDescription makePermissiveScanPlaceholder (const juce::String& bundlePath);

// Rewrites a list file without the lines of the path (its text before the
// first "|", trimmed, ignoring case). A missing file is created empty.
bool removePathFromListFile (const juce::File& listFile, const juce::String& path, const PluginStoreLog& log);

// The placeholder reason of a failed scan: "license-prompt" for a licence
// prompt, "exit-" and the code when the result gives no reason, else the
// reason's canonical form.
juce::String failedScanReason (int exitCode, const juce::String& status, const juce::String& reason);
