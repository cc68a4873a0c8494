// The export entry on the editor's side: the Zip and Folder commands, the
// target dispatch, the save dialog and its second overwrite check, the export
// job on its own thread with progress and cancel, and the outcome's messages.
// Everything here runs on the message thread; the job works on copies.
#include "editor/MainComponent.h"

#include "editor/EditorFileChooser.h"
#include "editor/EditorFiles.h"
#include "editor/ExportRules.h"
#include "editor/SampleCardComponent.h"
#include "export/ExportTargets.h"
#include "platform/BundledAssets.h"
#include "session/RememberedFolders.h"

namespace
{
// About 30 repaints a second while an export runs.
constexpr int progressRepaintMs = 33;
constexpr int toastHidePeriodMs = 50;
constexpr float toastMessageWidth = 404.0f;

// Asks before an export goes over what is there: Replace starts it at
// location, Cancel leaves kept as it was and says so.
void askBeforeExportingOver (MainComponent& editor, const juce::String& title, const juce::String& message,
                             const MainComponent::PendingExport& pending, const juce::File& location,
                             const juce::File& kept)
{
    // The answer comes later, when the editor may be gone. The callback therefore holds a weak
    // reference and its own copies of the pending export and both files.
    askYesNo (editor, title, message, "Replace",
              [safe = juce::WeakReference<MainComponent> (&editor), pending, location, kept] (bool confirmed)
              {
                  auto* e = safe.get();
                  if (e == nullptr)
                      return;
                  if (confirmed)
                      e->startExportJob (pending, location);
                  else
                      e->statusLabel.setText ("Export cancelled: " + kept.getFileName() + " was kept as it was.",
                                              juce::dontSendNotification);
              });
}

// Hidden entries (a staging folder an interrupted export left) do not count.
bool folderHoldsVisibleEntries (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        if (! entry.getFile().getFileName().startsWithChar ('.'))
            return true;
    return false;
}

// Lays the message out with word wrap at the fixed toast width, so that the toast can be sized
// before it is shown.
float laidOutMessageHeight (const juce::String& message)
{
    juce::AttributedString text;
    text.setText (message);
    text.setFont (juce::Font (13.0f));
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout (text, toastMessageWidth);
    return layout.getHeight();
}
} // namespace

//==============================================================================
void MainComponent::exportAllWav()
{
    if (samples.empty())
        return;
    // Stays true after a cancel until the job has really ended, so a new export cannot overlap
    // with one that is still stopping.
    if (exportRunning.load())
    {
        statusLabel.setText ("An export is already running. Wait for it to finish or cancel it.",
                             juce::dontSendNotification);
        return;
    }
    // The wavetable target goes to the wavetable export through the dispatch.
    launchExportSf2FileChooser();
}

void MainComponent::launchExportSf2FileChooser()
{
    if (samples.empty())
        return;

    switch (exportDispatchForTarget (currentExportTargetKey()))
    {
        case ExportDispatch::multisampleDialog:
            runMultisampleExportDialog (false, {});
            break;
        case ExportDispatch::abletonFlow:
            // Folder delivery asks for its options first; ZIP delivery has fixed ones.
            if (! exportToFolder)
                runMultisampleExportDialog (true, { true, defaultAbletonSampleFolder() });
            else
                launchExportAdvFileChooser();
            break;
        case ExportDispatch::soundFont2Dialog:
            runSoundFont2ExportDialog();
            break;
        case ExportDispatch::wavetableChooser:
            launchExportTonverkWavetableChooser();
            break;
    }
}

// Opens the save dialog and returns at once; the choice arrives in
// continueExportWithChosenLocation. What the user asked for is packed into a PendingExport, so a
// later change of exportToFolder does not alter an export whose dialog is open.
void MainComponent::runMultisampleExportDialog (bool isAbleton, AbletonExportOptions options)
{
    if (samples.empty())
        return;

    const auto target = isAbleton ? juce::String ("ableton") : currentExportTargetKey();
    const auto baseName = exportDefaultBaseName (namePrefixEditor.getText(), samples, false);
    const auto spec = multisampleExportDialogSpec (target, isAbleton, options.exportAsZip, exportToFolder, baseName);

    auto startFolder = exportDialogStartFolder (lastExportFolder.getFullPathName());
    // The preset folder is only a suggestion for a user without a usable last folder; an existing
    // last folder wins.
    if (spec.abletonPresetStartFolder && ! lastExportFolder.isDirectory())
        startFolder = juce::File::getSpecialLocation (juce::File::userMusicDirectory)
                          .getChildFile ("Ableton/User Library/Presets/Instruments/Sampler");

    PendingExport pending;
    pending.isAbleton = isAbleton;
    pending.ableton = options;
    // Ableton exports do not use folder mode, even when the Folder button started them. They go
    // the file route after the dialog, and their delivery is described by the options.
    pending.folderMode = ! isAbleton && exportToFolder;

    // The dialog's own overwrite question calls any existing folder a file:
    // a folder export asks its own (continueExportWithChosenLocation), and
    // only when the folder already holds files.
    const int flags = juce::FileBrowserComponent::saveMode
                    | (spec.selectDirectories ? juce::FileBrowserComponent::canSelectDirectories
                                              : juce::FileBrowserComponent::canSelectFiles
                                                    | juce::FileBrowserComponent::warnAboutOverwriting);
    auto onChosen = [safe = juce::WeakReference<MainComponent> (this), pending] (const juce::File& chosen)
    {
        if (auto* editor = safe.get())
            editor->continueExportWithChosenLocation (pending, chosen);
    };
    // The chooser is kept in a member, because it has to outlive this call for as long as the
    // dialog is open.
    showEditorFileChooser (*this, &MainComponent::exportFileChooser, spec.title,
                           startFolder.getChildFile (spec.initialFileName), spec.pattern, flags, std::move (onChosen));
}

// Settles the overwrite question before any job starts. A folder export asks when its folder holds
// visible entries; a file export asks only when the required extension leads to another existing
// file.
void MainComponent::continueExportWithChosenLocation (const PendingExport& pending, const juce::File& chosen)
{
    exportFileChooser.reset();
    // An empty path means that the dialog was closed without a choice.
    if (chosen.getFullPathName().isEmpty())
        return;

    if (pending.folderMode)
    {
        juce::File typedName;
        const auto folder = exportFolderFor (chosen, currentExportTargetKey(), typedName);
        if (! folderHoldsVisibleEntries (folder))
        {
            // The job receives the location the user chose, not the folder worked out for the
            // check.
            startExportJob (pending, chosen);
            return;
        }
        askBeforeExportingOver (*this, "Replace existing export?",
                                "\"" + folder.getFileName() + "\" in " + folder.getParentDirectory().getFullPathName()
                                    + " already holds files.\n\nThe export replaces those with the same names. Replace them?",
                                pending, chosen, folder);
        return;
    }

    // The dialog asked about the name the user typed; the export writes the
    // name with its target's extension, which may be another existing file.
    const auto target = pending.isAbleton ? juce::String ("ableton") : currentExportTargetKey();
    const auto destination = exportFileWithRequiredExtension (chosen, target, pending.isAbleton,
                                                              pending.ableton.exportAsZip);
    // If the name is unchanged, the dialog has already asked about it, and asking again would
    // repeat the question. A changed name that does not exist yet has nothing to replace.
    if (destination == chosen || ! destination.exists())
    {
        startExportJob (pending, destination);
        return;
    }

    const auto message = "\"" + destination.getFileName() + "\" already exists in "
                       + destination.getParentDirectory().getFullPathName() + ".\n\nThe export is saved with the "
                       + destination.getFileExtension() + " extension, so it would replace that file. Replace it?";
    askBeforeExportingOver (*this, "Replace existing file?", message, pending, destination, destination);
}

//==============================================================================
void MainComponent::startExportJob (const PendingExport& pending, const juce::File& location)
{
    // Checked again because time has passed since the button was pressed: while a dialog was open
    // the set may have been emptied or another export started.
    if (samples.empty() || exportRunning.load())
        return;

    const auto target = pending.isAbleton ? juce::String ("ableton") : currentExportTargetKey();
    // The folder is remembered once the location is accepted, also when the
    // export later fails or is cancelled. A file goes into its folder, and a
    // folder delivery writes into the chosen folder or a sibling of it: both
    // leave the next dialog in the folder the user was in.
    if (const auto parent = location.getParentDirectory(); parent.isDirectory())
    {
        lastExportFolder = parent;
        saveExportBrowserPath();
    }

    // The model changes an export makes stay in the set, as the cards show them.
    prepareSamplesForExport (samples);
    // Preparing may have changed the samples, so the cards are refreshed now and not only when the
    // export ends.
    for (size_t i = 0; i < cards.size(); ++i)
        if (auto* card = sampleCardAt ((int) i))
            card->refreshFromModel();

    ExportJobOptions options;
    // Tells the job that the preparation above is already done. The copies are taken after it and
    // therefore include its changes.
    options.samplesPrepared = true;
    options.targetId = target;
    options.isAbleton = pending.isAbleton;
    options.ableton = pending.ableton;
    options.folderMode = pending.folderMode;
    options.chosenLocation = location;
    options.audioFormatId = exportFormatBox.getSelectedId();
    options.tailModeId = tailModeBox.getSelectedId();
    options.peakCeilingDb = exportPeakSlider.getValue();
    options.loopOnly = exportLoopOnlyToggle.getToggleState();
    options.mono = exportMonoToggle.getToggleState();
    options.oneShotReleaseTail = loopOnReleaseToggle.getToggleState();
    options.releaseTail = releaseTailToggle.getToggleState();
    options.selectedLoopAlgorithm = selectedLoopAlgorithm;
    options.patchNameText = namePrefixEditor.getText();
    options.decentBackgroundPicture = findBundledAsset ("ds_background.png");
    options.deviceBoxText = exportTargetBox.getText();
    options.audioFormatBoxText = exportFormatBox.getText();

    // Each run gets its own number, which the callbacks capture. If run 5 is cancelled the counter
    // moves to 6, and whatever still arrives with 5 is recognised as out of date.
    const int generation = ++exportGeneration;
    // A new state object per run keeps the fraction and text of the last export from showing up in
    // this one.
    exportProgressState = std::make_shared<JobProgress>();
    exportProgressState->setText ("Exporting...");

    exportRunner.onProgress = [this, generation] (const ExportProgress& progress)
    {
        // Without this check, late progress would write over the cancelling message.
        if (generation != exportGeneration)
            return;
        exportProgressState->progress = progress.fraction;
        exportProgressState->setText (progress.text);
        repaint();
    };
    exportRunner.onConfirmReplace = [this, generation] (const juce::File& folder, const juce::StringArray& names,
                                                        std::function<void (bool)> answer)
    {
        // A question from a cancelled run is answered with no straight away. It still has to be
        // answered, but the user should not see a dialog for an export they have stopped.
        if (generation != exportGeneration)
            answer (false);
        else
            askBeforeReplacingSampleFiles (folder, names, std::move (answer));
    };
    // The number is passed on and not checked here, because a cancelled run also has to reach
    // applyExportOutcome to clear the running flag.
    exportRunner.onFinished = [this, generation] (const ExportOutcome& outcome)
    {
        applyExportOutcome (outcome, generation);
    };

    // On failure the running flag has not been set yet, so there is no overlay or timer to take
    // back.
    if (! exportRunner.start (copySamplesForExport (samples), std::move (options)))
    {
        statusLabel.setText ("Export could not start: no worker thread is available.", juce::dontSendNotification);
        return;
    }

    // Must be set before the overlay is laid out, as the layout hides the overlay when no export
    // is running.
    exportRunning = true;
    statusLabel.setText ("Exporting...", juce::dontSendNotification);
    // An earlier cancel may have left the button disabled.
    exportProgressOverlay.cancelButton.setEnabled (true);
    layoutExportProgressOverlay();
    updateUndoRedoButtons();
    startTimer (progressRepaintMs);
    repaint();
}

// Only asks the job to stop. The running flag stays set and the overlay stays up until the job
// reports its end.
void MainComponent::cancelExport()
{
    if (! exportRunning.load())
        return;
    // The job stops between samples; whatever it reports is no longer applied.
    ++exportGeneration;
    exportRunner.cancel();
    exportProgressState->setText ("Cancelling export...");
    // One request is enough; a second click would only advance the run number again.
    exportProgressOverlay.cancelButton.setEnabled (false);
    repaint();
}

void MainComponent::applyExportOutcome (const ExportOutcome& outcome, int generation)
{
    // Cleared before the run number is looked at, so that a cancelled run also unlocks the editor.
    // The overlay and the undo buttons are updated after it because they depend on the flag.
    exportRunning = false;
    layoutExportProgressOverlay();
    updateUndoRedoButtons();
    repaint();

    if (generation != exportGeneration)
    {
        // A cancelled export: its names, folder and toast are not taken over.
        const bool nothingWritten = outcome.status == ExportOutcome::Status::cancelled
                                 || outcome.status == ExportOutcome::Status::notStarted;
        statusLabel.setText (nothingWritten ? juce::String (ExportTexts::cancelled)
                                            : "Export cancelled too late, it had already ended. " + outcome.statusLine,
                             juce::dontSendNotification);
        return;
    }

    if (outcome.exportBrowserPath.isNotEmpty())
    {
        lastExportFolder = juce::File (outcome.exportBrowserPath);
        saveExportBrowserPath();
    }

    bool renamed = false;
    for (const auto& [identity, name] : outcome.exportNames)
        for (auto& s : samples)
            if (s.jobIdentity == identity && s.exportName != name)
            {
                s.exportName = name;
                renamed = true;
            }
    // The cards are refreshed only when a name really changed.
    if (renamed)
        for (size_t i = 0; i < cards.size(); ++i)
            if (auto* card = sampleCardAt ((int) i))
                card->refreshFromModel();

    if (outcome.statusLine.isNotEmpty())
        statusLabel.setText (outcome.statusLine, juce::dontSendNotification);

    if (outcome.alert.has_value())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, outcome.alert->title,
                                                outcome.alert->message, "OK", this);

    // Only a complete export is reported as one; a partial one says so in the
    // status line and shows no success toast.
    if (outcome.status == ExportOutcome::Status::done && outcome.toast.has_value())
    {
        const auto& t = *outcome.toast;
        exportHintOverlay.setVisible (false);
        // Stops the countdown of an earlier toast, which could otherwise hide the new one too
        // soon.
        exportResultToastHideTimer.stopTimer();
        exportResultToast.presetLine = t.presetLine;
        exportResultToast.targetLine = t.targetLine;
        exportResultToast.outputLine = t.sizeLine;
        exportResultToast.countLine = t.countLine;
        exportResultToast.warningText = t.message;
        // An empty message skips the text layout and counts as height 0.
        exportResultToast.warningHeight = exportToastMessageHeight (
            t.message, t.message.isEmpty() ? 0.0f : laidOutMessageHeight (t.message));
        exportResultToast.setSize (exportToastWidth, exportToastHeight (exportResultToast.warningHeight));
        exportResultToast.repaint();
        exportResultToast.setVisible (true);
        // The size has to be set first, as the position depends on it. In a window 1000 wide, a
        // toast of 400 starts at 960 - 400 + 20 = 580 and ends 20 pixels from the right edge.
        exportResultToast.setTopLeftPosition (juce::jmax (0, getWidth() - 40) - exportResultToast.getWidth() + 20,
                                              juce::jmax (0, getHeight() - 40) - exportResultToast.getHeight() + 20);
        exportResultToast.toFront (false);
        if (keyboardFabButton.isVisible())
            keyboardFabButton.toFront (false);
        // The count is filled in before the timer starts, so the first callback already finds the
        // value for this toast.
        exportResultToastHideTimer.ticksLeft = t.hideAfterTicks;
        exportResultToastHideTimer.startTimer (toastHidePeriodMs);
    }
}

void MainComponent::saveExportBrowserPath()
{
    saveRememberedFolder (exportPathFile, lastExportFolder);
}

//==============================================================================
juce::String MainComponent::getExportProgressText() const
{
    return exportProgressState->getText();
}

double MainComponent::getExportProgress() const
{
    return exportProgressState->progress.load();
}

// Brings the overlay in line with the running flags and the window size, so it can be called at
// any time. The first call also connects the cancel button and adds the overlay as a hidden child;
// later calls find a parent and skip that.
void MainComponent::layoutExportProgressOverlay()
{
    auto& overlay = exportProgressOverlay;
    if (overlay.getParentComponent() == nullptr)
    {
        overlay.onCancel = [this] { cancelExport(); };
        addChildComponent (overlay);
    }

    // An import that is running or being prepared takes precedence, and the export overlay stays
    // hidden meanwhile.
    if (! exportRunning.load() || importRunning.load() || importPreparing.load())
    {
        overlay.setVisible (false);
        return;
    }

    const int W = getWidth(), H = getHeight();
    // The overlay leaves the header free. With a height of 600 and a header of 80 it covers the
    // lower 520 pixels; if the header takes up all but two pixels or more, it covers the whole
    // window.
    const int top = headerHeight() + 2 >= H ? 0 : juce::jmin (H, headerHeight());
    overlay.progress = exportProgressState;
    // The panel bounds are worked out for the whole window, while the overlay starts at top, so
    // they are moved up by that amount to stay in the same place on screen.
    overlay.panel = jobProgressPanelBounds (W, H).translated (0, -top);
    overlay.setBounds (0, top, W, H - top);
    overlay.resized();
    overlay.setVisible (true);
    overlay.toFront (false);
    if (keyboardFabButton.isVisible())
        keyboardFabButton.toFront (false);
}
