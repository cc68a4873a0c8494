#pragma once

#include "autosampler/pluginknowledge/PluginScanQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The scan question in JUCE's three-button box: calls back with 1
// (Incremental Scan), 2 (Full Rescan) or 0 (Cancel, Escape).
void askPluginScanKind (std::function<void (int)> answer);

// The scan row: "Scan for Plugins", "Retry Quarantined", "Skip", the folder
// buttons, the quarantine's buttons, the format and kind boxes, the scan-path field, the progress label
// and a status line. It shows the scanner's texts and hands its buttons to the
// scan queue; the boxes are the host flags and are saved on every click.
class PluginScanRow : public juce::Component
{
public:
    PluginScanRow (PluginScanQueue& queue, PluginScanner& scanner, PluginHostFlags& flags, std::function<void()> saveHostFlags);
    ~PluginScanRow() override;

    // Shows the chooser for "Add Folder..." and calls back with the chosen
    // folder (an empty file when cancelled). Empty: JUCE's folder chooser.
    std::function<void (std::function<void (const juce::File&)>)> chooseFolder;
    // Told the progress text each refresh shows.
    std::function<void (const juce::String& progress)> onProgressShown;
    // Told when the scan-path field's text changes its number of lines.
    std::function<void()> onPathLinesChanged;

    // The lines the scan-path field shows whole: one per folder entry, at
    // least 2 and at most 6 (more scroll).
    int pathLinesShown() const;
    static constexpr int maxPathLinesShown = 6;

    // Reads the scanner's texts and state into the labels and buttons.
    void refresh();
    // Sets the boxes from the host flags.
    void showFlags();
    void resetPluginScanPaths();
    void addPluginSearchFolder();

    void resized() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    int getPreferredHeight() const { return 250; }

    juce::TextButton scanButton { "Scan for Plugins" }, retryButton { "Retry Quarantined" }, skipButton { "Skip" },
        addFolderButton { "Add Folder..." }, useDefaultsButton { "Use Defaults" };
    // The quarantine's buttons; their owner sets what they do.
    juce::TextButton quarantineSelectedButton { "Quarantine Selected" }, showQuarantineButton { "Show Quarantine" },
        clearQuarantineButton { "Clear Quarantine" };
    juce::ToggleButton vst3Box { "VST3" }, auBox { "AU" }, clapBox { "CLAP" }, vst2Box { "VST2" },
        instrumentsBox { "Instruments" }, fxBox { "FX" };
    juce::TextEditor scanPathsEditor;
    juce::Label progressLabel, statusLabel;

private:
    void boxClicked (juce::ToggleButton& clicked, std::initializer_list<juce::ToggleButton*> group);
    void storeFlags();
    void followThemeTextColour();
    // The field's text changed (typed or set): the queue takes it, and the
    // owner hears of a changed number of lines.
    void pathsTextChanged();
    // The lines the field shows, counted when its text changes.
    int lastPathLines = 2;

    PluginScanQueue& queue;
    PluginScanner& scanner;
    PluginHostFlags& flags;
    std::function<void()> saveHostFlags;
    std::unique_ptr<juce::FileChooser> pluginFolderChooser;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
