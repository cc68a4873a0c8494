#pragma once

#include "autosampler/panel/HidePluginsDialog.h"
#include "autosampler/pluginknowledge/PluginQuarantineActions.h"
#include "autosampler/panel/QuarantineWindow.h"

// The panel's quarantine: the actions, the quarantine window it owns and the
// Hide plugins dialog with the remembered list choice. Windows and boxes reach
// it through a weak reference and do nothing once it (with its panel) is gone.
class PluginQuarantineControls
{
public:
    // `panel`: what the dialog and the question are shown over.
    PluginQuarantineControls (juce::Component& panel, PluginStores& stores, juce::KnownPluginList& instruments,
                              EffectList& effects);
    ~PluginQuarantineControls();

    // "Show Quarantine": opens the window, or brings the open one to the front
    // and reloads it.
    void showQuarantineWindow();
    // "Quarantine Selected": the Hide plugins dialog, after the first-use
    // question while no list was chosen yet.
    void showHidePluginsDialog();
    // "Clear Quarantine".
    void clearQuarantine();
    // The scan's progress line: after a Retry in the open window the window
    // shows it too, as the window (always on top) may cover the panel's.
    void showScanProgress (const juce::String& text);

    QuarantineWindow* getQuarantineWindow() const noexcept { return quarantineWindow.get(); }
    void closeQuarantineWindow() { quarantineWindow.reset(); }

    PluginQuarantineActions actions;
    // The window's retry of one entry (the scan queue's); empty: nothing retried.
    std::function<bool (const juce::String& path)> retryQuarantinedPlugin;
    // -1 never chosen, 0 instruments, 1 FX, 2 both; kept in profiles.
    int hidePluginsCatalogMode = -1;

    // Replaced in tests: asks the first-use question and calls back with the
    // mode, -1 when closed without a choice.
    std::function<void (juce::Component* over, std::function<void (int)>)> askCatalogMode = askHidePluginsCatalogMode;

private:
    void openHidePluginsDialog (juce::Array<juce::PluginDescription> instruments, juce::Array<juce::PluginDescription> fx);

    juce::Component& panel;
    PluginStores& stores;
    juce::KnownPluginList& instruments;
    EffectList& effects;
    std::unique_ptr<QuarantineWindow> quarantineWindow;
    // Set by a Retry in the open window, cleared when it closes.
    bool windowFollowsScan = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
