/*
 * Turns the scan row's buttons into a queue of bundles for the scanner. scanPlugins asks for the
 * kind of scan and passes the answer to beginPluginScan, which prepares the lists, collects
 * candidates and starts them; the two retry methods build their queue from quarantined or failed
 * paths instead. All of them refuse while a scan, capture or source switch runs, and all starts go
 * through startSandboxScanQueue. Results reach the user as texts on the scanner, followed by
 * changed().
 */
#include "autosampler/pluginknowledge/PluginScanQueue.h"

#include "autosampler/pluginknowledge/PluginListUpkeep.h"
#include "autosampler/pluginknowledge/CallIfSet.h"
#include "autosampler/pluginknowledge/PluginSearchFolders.h"

#include <unordered_set>

// Scanner and targets are kept by reference and must outlive this object.
PluginScanQueue::PluginScanQueue (PluginScanner& s, PluginScanTargets& t, PluginScanQueueHooks h)
    : scanner (s), targets (t), hooks (std::move (h))
{
}

// Call it after the texts are set, since the listener reads them from the scanner.
void PluginScanQueue::changed()
{
    callIfSet (hooks.onDisplayChanged);
}

// Returns true when the caller must stop. A running scan changes just the progress text, so its
// status stays visible; a capture or switch is reported in the status text. An empty hook counts
// as nothing running.
bool PluginScanQueue::refuseWhileBusy()
{
    if (scanner.isScanning())
    {
        scanner.progressText = alreadyRunningText;
        changed();
        return true;
    }
    if (hooks.isCaptureOrSourceSwitchRunning && hooks.isCaptureOrSourceSwitchRunning())
    {
        scanner.statusText = refusedText;
        changed();
        return true;
    }
    return false;
}

void PluginScanQueue::scanPlugins()
{
    if (refuseWhileBusy())
        return;
    // The answer may arrive after this object is gone. The weak pointer does not keep the flag
    // alive, so the callback can tell before it touches this.
    std::weak_ptr<bool> weak = alive;
    auto onChoice = [this, weak] (int choice)
    {
        const auto owner = weak.lock();
        if (owner == nullptr || ! *owner)
            return;
        // Other answers, such as 0 for Cancel, do nothing. beginPluginScan checks for a running
        // scan or capture again, because one may have begun while the question was open.
        if (choice == 1 || choice == 2)
            beginPluginScan (choice == 2);
    };
    if (hooks.askScanKind)
        hooks.askScanKind (onChoice);
}

void PluginScanQueue::setupFailuresFile (bool createFolder)
{
    if (createFolder)
        targets.stores.folder.createDirectory();
    // A file that is already set stays; the default name is filled in only where there is none.
    if (targets.failuresFile == juce::File())
        targets.failuresFile = targets.stores.folder.getChildFile ("plugin-scan-failures.txt");
}

juce::Array<juce::File> PluginScanQueue::collectPluginScanCandidates (bool fullRescan) const
{
    PluginScanCandidateInputs in;
    in.searchPathText = searchPathText;
    in.home = home;
    in.includeInstruments = targets.flags.scanIncludeInstruments;
    in.includeFx = targets.flags.scanIncludeFx;
    in.formatVst3 = targets.flags.scanPluginFilterVst3;
    // The "AU" box is hidden on this system and counts for nothing.
    in.formatAu = false;
    in.formatClap = targets.flags.scanPluginFilterClap;
    in.instruments = &targets.instruments;
    in.effects = &targets.effects;
    in.stability = &targets.stores.stability;
    in.lastIncludedInstruments = targets.flags.pluginScanLastIncludedInstruments;
    in.lastIncludedFx = targets.flags.pluginScanLastIncludedFx;
    in.quarantineEntries = targets.stores.quarantine.quarantineEntries;
    in.failuresFile = targets.failuresFile;
    // The leading :: is needed because this member hides the free function of the same name.
    return ::collectPluginScanCandidates (in, fullRescan);
}

void PluginScanQueue::beginPluginScan (bool fullRescan)
{
    if (refuseWhileBusy())
        return;
    auto& flags = targets.flags;
    // With neither box ticked a scan could find nothing, so both are switched on, and they stay on
    // in the flags.
    if (! flags.scanIncludeInstruments && ! flags.scanIncludeFx)
        flags.scanIncludeInstruments = flags.scanIncludeFx = true;
    // Kept apart from the flags because startSandboxScanQueue passes them on: a later retry looks
    // for the same kinds as the last scan.
    pluginScanIncludesInstruments = flags.scanIncludeInstruments;
    pluginScanIncludesFx = flags.scanIncludeFx;
    callIfSet (hooks.registerPluginFormats);
    callIfSet (hooks.unloadInstruments);
    // Must come before the candidates are collected, since the selection reads the instrument list
    // as this step leaves it. The failures file is set up before that point for the same reason.
    validateStoredPlugins (targets.instruments, false, targets.stores.instrumentCacheFile, targets.stores.log, {});
    callIfSet (hooks.refreshPluginChooserLists);
    setupFailuresFile (true);

    const auto queue = collectPluginScanCandidates (fullRescan);
    if (queue.isEmpty())
    {
        callIfSet (hooks.refreshPluginChooserLists);
        scanner.statusText = fullRescan ? "Full rescan found no plugins. Check your scan paths."
                                        : "No new plugins found. Use Full Rescan if you expect sub-instruments inside a bundle.";
        // Folders listed of which none is there are not "empty" scan paths.
        const bool listedButMissing = ! splitPluginSearchPathText (searchPathText).isEmpty()
                                      && resolvePluginSearchFolders (searchPathText, home).isEmpty();
        scanner.progressText = ! fullRescan    ? "Incremental scan skipped: no new or updated candidates."
                               : listedButMissing ? "Full rescan skipped: none of the listed folders exists."
                                                  : "Full rescan skipped: scan paths are empty.";
        changed();
        return;
    }
    juce::StringArray words;
    if (flags.scanIncludeInstruments)
        words.add ("Instruments");
    if (flags.scanIncludeFx)
        words.add ("FX");
    // With both boxes ticked an incremental scan reads "Scanning new and modified plugins
    // (Instruments+FX)...".
    auto text = juce::String (fullRescan ? "Full rescan in progress" : "Scanning new and modified plugins");
    if (! words.isEmpty())
        text << " (" << words.joinIntoString ("+") << ")";
    startSandboxScanQueue (queue, text + "...");
}

void PluginScanQueue::startSandboxScanQueue (const juce::Array<juce::File>& queue, const juce::String& statusText)
{
    scanner.statusText = statusText;
    scanner.progressText = "Preparing sandbox scan...";
    callIfSet (hooks.closeEditorWindow);
    // The word "Retry" in the status text, matched with its case, is what makes the scanner treat
    // the queue as a retry. Rewording the retry texts, or using that word in a scan text, would
    // change how results are handled.
    scanner.startQueue (queue, statusText.contains ("Retry"), pluginScanIncludesInstruments, pluginScanIncludesFx);
    callIfSet (hooks.refreshPluginControls);
    changed();
}

// Gathers paths from the quarantine first and the failures file second, and keeps those that still
// exist as bundles of a known type.
void PluginScanQueue::retryQuarantinedPlugins()
{
    if (refuseWhileBusy())
        return;
    setupFailuresFile (false);
    // In order, each once; a set keeps long lists from taking the square of their length.
    juce::StringArray paths;
    std::unordered_set<juce::String> seen;
    const auto addPath = [&] (const juce::String& path)
    {
        if (seen.insert (path).second)
            paths.add (path);
    };
    // Quarantine entries are cut at " | ", failure lines at a bare "|".
    for (const auto& entry : targets.stores.quarantine.quarantineEntries)
        addPath (entry.upToFirstOccurrenceOf (" | ", false, false).trim());
    for (const auto& line : readListFileLines (targets.failuresFile, targets.stores.log))
        addPath (line.upToFirstOccurrenceOf ("|", false, false).trim());

    juce::Array<juce::File> queue;
    for (const auto& path : paths)
    {
        // Drops empty keys and entries that are no absolute path, on which juce::File would
        // assert.
        if (! path.startsWithChar ('/'))
            continue;
        const juce::File bundle (path);
        const auto ext = bundle.getFileExtension().toLowerCase();
        if (bundle.exists() && (ext == ".vst3" || ext == ".component" || ext == ".clap"))
            queue.add (bundle);
    }
    if (queue.isEmpty())
    {
        scanner.progressText = "No quarantined plugins to retry.";
        changed();
        return;
    }
    startSandboxScanQueue (queue, "Retrying quarantined plugins...");
}

bool PluginScanQueue::retryQuarantinedPlugin (const juce::String& path)
{
    if (refuseWhileBusy())
        return false;
    // Returns false so that each check can report its reason and leave in one statement.
    const auto refuse = [this] (const char* text)
    {
        scanner.progressText = text;
        changed();
        return false;
    };
    const auto trimmed = path.trim();
    if (trimmed.isEmpty())
        return refuse ("No quarantined plugin selected.");
    // The text may be anything, so the file is made without JUCE's path assertion and the path is
    // tested right after.
    const auto bundle = juce::File::createFileWithoutCheckingPath (trimmed);
    if (! juce::File::isAbsolutePath (trimmed) || ! bundle.exists())
        return refuse ("Selected quarantined plugin file was not found.");
    const auto ext = bundle.getFileExtension().toLowerCase();
    if (ext != ".vst3" && ext != ".component" && ext != ".clap")
        return refuse ("Selected entry is not a supported plugin bundle.");
    setupFailuresFile (false);
    startSandboxScanQueue ({ bundle }, "Retrying selected quarantined plugin...");
    return true;
}

void PluginScanQueue::skipCurrentScanItem()
{
    // Nothing is announced when the scanner had nothing to skip.
    if (scanner.skip())
        changed();
}
