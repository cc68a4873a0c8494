// The Ableton Sampler export's options: ZIP in User Library layout or a .adv
// beside a sample folder, asked in a dialog that remembers the last choice,
// and the question before a folder delivery replaces files in that folder.
#include "editor/MainComponent.h"

#include "settings/AppSettings.h"
#include "editor/AbletonExportDialog.h"
#include "editor/EditorFileChooser.h"
#include "export/ExportTargets.h"

void MainComponent::launchExportAdvFileChooser()
{
    if (samples.empty())
        return;

    bool zip = ! exportToFolder;
    juce::String rememberedFolder;
    if (settingsStore != nullptr)
    {
        if (! exportToFolder)
            zip = settingsStore->getBoolValue (SettingsKeys::abletonExportAsZip, false);
        rememberedFolder = settingsStore->getValue (SettingsKeys::abletonExportSampleDir, {});
    }

    auto dialog = std::make_unique<AbletonExportDialogComponent> (
        initialAbletonSampleFolder (rememberedFolder), zip,
        [safe = juce::WeakReference<MainComponent> (this)] (AbletonExportDialogSelection selection)
        {
            if (auto* editor = safe.get())
                editor->onAbletonExportOptionsChosen (selection);
        });
    if (launchFileChooser)
        dialog->launchFolderChooser = launchFileChooser;
    launchAbletonExportDialog (std::move (dialog), this);
}

void MainComponent::onAbletonExportOptionsChosen (const AbletonExportDialogSelection& selection)
{
    if (selection.cancelled)
        return;

    const auto chosenPath = selection.sampleFolder.getFullPathName();
    if (settingsStore != nullptr)
    {
        settingsStore->setValue (SettingsKeys::abletonExportAsZip, selection.exportAsZip);
        if (! selection.exportAsZip && chosenPath.isNotEmpty())
            settingsStore->setValue (SettingsKeys::abletonExportSampleDir, chosenPath);
        saveSettingsFileIfNeeded (*settingsStore);
    }

    AbletonExportOptions options;
    options.exportAsZip = selection.exportAsZip;
    options.sampleFolder = (selection.exportAsZip || chosenPath.isEmpty()) ? defaultAbletonSampleFolder()
                                                                           : selection.sampleFolder;
    runMultisampleExportDialog (true, options);
}

void MainComponent::askBeforeReplacingSampleFiles (const juce::File& sampleFolder, const juce::StringArray& fileNames,
                                                   std::function<void (bool)> answer)
{
    constexpr int namesShown = 8;
    juce::StringArray shown;
    for (int i = 0; i < juce::jmin (namesShown, fileNames.size()); ++i)
        shown.add ("  " + fileNames[i]);
    if (fileNames.size() > namesShown)
        shown.add ("  ... and " + juce::String (fileNames.size() - namesShown) + " more");

    const auto message = "The sample folder " + sampleFolder.getFullPathName() + " already holds "
                       + juce::String (fileNames.size()) + " file(s) with the names of this export's WAVs:\n"
                       + shown.joinIntoString ("\n")
                       + "\n\nReplace them? Other presets that use these files will play the new samples.";
    askYesNo (*this, "Replace sample files?", message, "Replace", std::move (answer));
}
