#pragma once

#include "autosampler/pluginknowledge/PluginScanCandidates.h"
#include "autosampler/pluginknowledge/PluginScanner.h"

#include <functional>

// What the scan actions reach outside the scan row. Every hook may be empty:
// that step is skipped.
struct PluginScanQueueHooks
{
    // True while a capture or a switch of the sound source runs: a scan then
    // would unload the plug-ins under it, so it is refused.
    std::function<bool()> isCaptureOrSourceSwitchRunning;
    // Shows the scan question and calls back with 1 (Incremental Scan),
    // 2 (Full Rescan) or 0 (Cancel, Escape); the panel asks with
    // askPluginScanKind. Empty: no scan starts.
    std::function<void (std::function<void (int)>)> askScanKind;
    // The one guarded registration of the plug-in formats.
    std::function<void()> registerPluginFormats;
    // Unloads the layer-1 and layer-2 instruments.
    std::function<void()> unloadInstruments;
    std::function<void()> closeEditorWindow;
    std::function<void()> refreshPluginChooserLists;
    std::function<void()> refreshPluginControls;
    // After a change of the scan row's texts or of "Skip".
    std::function<void()> onDisplayChanged;
};

// "Scan for Plugins", "Retry Quarantined" and "Skip" over a scanner. The
// texts go to the scanner's statusText and progressText, which the scan row
// shows.
class PluginScanQueue
{
public:
    PluginScanQueue (PluginScanner& scanner, PluginScanTargets& targets, PluginScanQueueHooks hooks);

    // The scan row's inputs, read when a scan begins.
    juce::String searchPathText;
    juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    void scanPlugins();
    void beginPluginScan (bool fullRescan);
    void retryQuarantinedPlugins();
    // The quarantine window's retry of one entry: scans that one bundle as a
    // retry, so a good result takes it out of the quarantine. False, with the
    // reason in the progress text, when nothing started.
    bool retryQuarantinedPlugin (const juce::String& path);
    void skipCurrentScanItem();

    // The selection a scan of this kind would start with the current inputs.
    juce::Array<juce::File> collectPluginScanCandidates (bool fullRescan) const;

    bool pluginScanIncludesInstruments = true, pluginScanIncludesFx = true;

    static constexpr const char* alreadyRunningText = "Plugin scan is already running...";
    static constexpr const char* refusedText = "Plugin scan waits until the capture or source switch has finished.";

private:
    bool refuseWhileBusy();
    void startSandboxScanQueue (const juce::Array<juce::File>& queue, const juce::String& statusText);
    void setupFailuresFile (bool createFolder);
    void changed();

    PluginScanner& scanner;
    PluginScanTargets& targets;
    PluginScanQueueHooks hooks;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

public:
    ~PluginScanQueue() { *alive = false; }
};
