#pragma once

#include "autosampler/PluginHostLog.h"
#include "autosampler/PluginListUpkeep.h"
#include "autosampler/PluginQuarantineControls.h"
#include "autosampler/PluginScanRow.h"
#include "editor/AutosamplerPanel.h"

// The placeholder panel with the plug-in scan row. It owns the plug-in
// stores, the two plug-in lists and the scanner until the real panel takes
// them over, and loads the stores when it is built.
class AutosamplerScanPanel : public AutosamplerPlaceholderPanel, private juce::Timer
{
public:
    // `storeFolder` empty: the program's data folder.
    explicit AutosamplerScanPanel (const juce::File& storeFolder = {});
    ~AutosamplerScanPanel() override;

    int getMinimumContentHeight() const override;
    void resized() override;
    // The kept profile object, with the Hide plugins dialog's list choice
    // ("hidePluginsCatalogMode") read and written.
    juce::var writeProfileState() const override;
    void applyProfileState (const juce::var& state) override;

    // Asked before a scan starts; the real panel answers while a capture or a
    // source switch runs.
    std::function<bool()> isCaptureOrSourceSwitchRunning;

    // Declared first: the stores and everything after them log to it.
    PluginHostLog hostLog;
    PluginStores stores;
    juce::KnownPluginList knownPluginList;
    EffectCatalog effectCatalog;
    PluginHostFlags hostFlags;
    PluginScanTargets scanTargets;
    PluginScanner scanner;
    PluginScanQueue scanQueue;
    PluginScanRow scanRow;
    // Deletes an open quarantine window with the panel.
    PluginQuarantineControls quarantineControls;
    PluginCacheValidationTicker pluginCacheValidationTicker;
    juce::AudioPluginFormatManager pluginFormatManager;
    bool pluginFormatsRegistered = false;
    juce::StringArray nativeUiAllowList;

private:
    void timerCallback() override;
    PluginScanQueueHooks makeScanHooks();
    void refreshPluginChooserLists();
    void postChooserRefresh();
    void wireQuarantine();
    void showStatus (const juce::String& text);
    void showProgress (const juce::String& text);

    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
