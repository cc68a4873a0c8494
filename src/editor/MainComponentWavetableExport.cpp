// The wavetable export from the editor: the shown bank as one WAV in the
// chosen profile's format, through the save chooser. Everything here runs on
// the message thread; a cancelled chooser changes nothing.
#include "editor/MainComponent.h"

#include "editor/EditorFileChooser.h"
#include "model/ExportNames.h"
#include "wavetable/WavetableExport.h"

// Saves the shown wavetable bank to a WAV file the user picks. The launch step first rebuilds a
// bank that is behind the view, then packs name, start folder and glide into a request that
// travels through the chooser. The answer may need a second question about overwriting before the
// file is written. Glide is fixed at launch, while the bank and profile are read at the moment of
// writing. After each wait the editor is looked up again through a weak reference, since it may be
// gone.
void MainComponent::launchExportTonverkWavetableChooser()
{
    // A rebuild still on the worker would leave the bank one step behind the view.
    if (wavetableBank.tableCount <= 0 || wavetableShownGeneration != wavetableBuildGeneration)
        refreshSampleInfoPanel();
    // Checked after the rebuild, which can itself end with no tables, for example when there is no
    // source.
    if (wavetableBank.tableCount <= 0)
    {
        statusLabel.setText ("Wavetable export: no usable sample region.", juce::dontSendNotification);
        return;
    }

    const auto setName = samples.empty() ? juce::String ("preset")
                                         : cleanSampleBaseName (samples.data(), samples.data() + samples.size());
    WavetableExportRequest request;
    request.editor = this;
    request.baseName = wavetableExportBaseName (namePrefixEditor.getText(), setName);
    request.startFolder = lastExportFolder.isDirectory()
                              ? lastExportFolder
                              : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    request.glide = wavetableView != nullptr && wavetableView->glideToggle.getToggleState();
    openWavetableExportChooser (request);
}

void MainComponent::openWavetableExportChooser (const WavetableExportRequest& request)
{
    if (request.editor.get() == nullptr)
        return;

    const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::warnAboutOverwriting;
    showEditorFileChooser (*this, &MainComponent::activeFileChooser, "Export Wavetable",
                           request.startFolder.getChildFile (request.baseName + ".wav"), "*.wav", flags,
                           [request] (const juce::File& chosen)
                           {
                               if (auto* editor = request.editor.get())
                                   editor->onWavetableExportFileChosen (request, chosen);
                           });
}

void MainComponent::onWavetableExportFileChosen (const WavetableExportRequest& request, const juce::File& chosen)
{
    // Released before the test below, so a cancel leaves no chooser behind either. A cancel
    // arrives as an empty path.
    activeFileChooser.reset();
    if (chosen.getFullPathName().isEmpty())
        return;

    // "pad" and "pad.aif" both become "pad.wav", while a name already ending in .wav is kept. A
    // dot inside a name counts as an extension, so "pad.v2" becomes "pad.wav" too.
    const auto file = chosen.hasFileExtension ("wav") ? chosen : chosen.withFileExtension ("wav");
    if (file == chosen || ! file.exists())
    {
        writeWavetableExport (file, request.glide);
        return;
    }

    // The chooser asked about the name as typed; ".wav" names another file.
    const auto message = "\"" + file.getFileName() + "\" already exists in "
                       + file.getParentDirectory().getFullPathName()
                       + ".\n\nThe wavetable is saved with the .wav extension, so it would replace that file. "
                         "Replace it?";
    // The answer comes later, so the file and glide are captured by value and do not depend on the
    // request.
    askYesNo (*this, "Replace existing file?", message, "Replace",
              [safe = juce::WeakReference<MainComponent> (this), file, glide = request.glide] (bool replace)
              {
                  if (auto* editor = safe.get(); editor != nullptr && replace)
                      editor->writeWavetableExport (file, glide);
              });
}

// The folder is remembered before the write, so the next chooser starts there even if the write
// fails.
void MainComponent::writeWavetableExport (const juce::File& file, bool glide)
{
    lastExportFolder = file.getParentDirectory();
    const auto outcome = writeTonverkWavetableFile (wavetableBank, wavetableProfileId, glide, file);
    statusLabel.setText (outcome.statusText, juce::dontSendNotification);
}
