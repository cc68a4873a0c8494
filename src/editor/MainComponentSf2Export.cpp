// The SoundFont 2 export's save dialog. The chosen name gets ".sf2" and, when
// that names another existing file, is asked about again; the bank is then
// converted and written by the export job on its thread.
#include "editor/MainComponent.h"

#include "editor/EditorFileChooser.h"
#include "export/ExportTargets.h"

void MainComponent::runSoundFont2ExportDialog()
{
    if (samples.empty())
        return;
    const auto baseName = exportDefaultBaseName (namePrefixEditor.getText(), samples, true);
    const auto startFolder = exportDialogStartFolder (lastExportFolder.getFullPathName());

    PendingExport pending; // always one file, whatever the folder switch says
    const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                    | juce::FileBrowserComponent::canSelectFiles;
    auto onChosen = [safe = juce::WeakReference<MainComponent> (this), pending] (const juce::File& chosen)
    {
        if (auto* editor = safe.get())
            editor->continueExportWithChosenLocation (pending, chosen);
    };
    showEditorFileChooser (*this, &MainComponent::exportFileChooser, "Export SoundFont 2", startFolder.getChildFile (baseName + ".sf2"),
                           "*.sf2", flags, std::move (onChosen));
}
