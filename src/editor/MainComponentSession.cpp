// Session save and open on the editor's side: the choosers, copying the
// editor's state into a session and back, and the swap of the whole set.
// Everything here runs on the message thread.
#include "editor/MainComponent.h"

#include "editor/EditorFileChooser.h"
#include "editor/SampleCardComponent.h"
#include "editor/SampleCardRules.h"
#include "model/SampleMapping.h"
#include "session/RememberedFolders.h"
#include "session/SessionArchiveReader.h"
#include "session/SessionArchiveWriter.h"
#include "session/SessionDocument.h"
#include "session/EditorSettingsTable.h"
#include "session/SessionFiles.h"
#include "export/ExportTargets.h"

#include <cmath>

namespace
{
// The value of selectedLoopAlgorithm for which refreshEditorAfterSessionOpen leaves the samples'
// crossfades alone even when the global crossfade was defaulted.
constexpr int helixAlgorithm = 2;

// The result is at least 1, so an empty or reversed loop still gives a usable length. A loop from
// 500 to 500 counts as 1, and half of that is 0 in integer division, which leaves such a sample
// without a crossfade.
juce::int64 loopLength (const SampleModel& s)
{
    return std::max<juce::int64> (1, s.loopEnd - s.loopStart);
}

} // namespace

//==============================================================================
SessionUiState MainComponent::captureSessionUiState() const
{
    // The settings a profile holds too come from the same controls.
    SessionUiState ui;
    // Shared settings pass through EditorProfileState here, and applySessionUiState takes the same
    // route back. A setting has to be known to copySharedEditorSettings in both directions to
    // survive a save and an open.
    copySharedEditorSettings (captureEditorProfileState(), ui);
    // A focus outside the set is stored as -1: with 3 samples, indices 0 to 2 are kept and 3
    // becomes -1.
    ui.selectedSampleIndex = focusedIndex >= 0 && focusedIndex < (int) samples.size() ? focusedIndex : -1;
    ui.batchLoopSnapshots = batchLoopSnapshotSlots;
    ui.batchLoopSnapshotFilled = batchLoopSnapshotFilled;
    return ui;
}

void MainComponent::saveSessionBrowserPath()
{
    saveRememberedFolder (sessionBrowserPathFile, lastSessionFolder);
}

// Restyles each button from the toggle state it already has; the state itself is read and not
// changed.
void MainComponent::syncLiveReverbButtons()
{
    for (auto& b : reverbButtons)
        styleToggleButton (b, b.getToggleState());
}

//==============================================================================
namespace
{
// Saving and opening go through the same activeFileChooser member and the same file filter; the
// flags and the callback make the difference between them.
void showSessionChooser (MainComponent& editor, const juce::String& title, const juce::File& initialFile, int flags,
                         std::function<void (const juce::File&)> onChosen)
{
    showEditorFileChooser (editor, &MainComponent::activeFileChooser, title, initialFile, "*.brindlex", flags,
                           std::move (onChosen));
}
} // namespace

void MainComponent::runActiveFileChooser (std::unique_ptr<juce::FileChooser> chooser, int flags,
                                          std::function<void (const juce::FileChooser&)> onFinished)
{
    runEditorFileChooser (*this, &MainComponent::activeFileChooser, std::move (chooser), flags, std::move (onFinished));
}

// Saves to the known file at once, or asks for a name first. onDone hears true only after the
// archive was written, and false on a failed write, a dismissed dialog or a declined replacement.
// In the direct case it runs before this method returns; after a dialog it runs later, and not at
// all if the editor is gone by then.
void MainComponent::saveSession (bool saveAs, std::function<void (bool)> onDone)
{
    // A default-constructed File means the session has no file yet, so a plain save falls through
    // to the dialog just as "save as" does.
    if (! saveAs && currentSessionFile != juce::File())
    {
        const bool saved = saveSessionToFile (currentSessionFile);
        if (onDone)
            onDone (saved);
        return;
    }

    const auto startFolder = chooserStartFolder (lastSessionFolder);
    const auto initialFile = currentSessionFile != juce::File() ? currentSessionFile
                                                                 : startFolder.getChildFile ("Untitled.brindlex");
    const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::warnAboutOverwriting;
    // The answer arrives after this method has returned, so the callback holds a weak reference
    // and its own copy of onDone. A captured raw pointer would dangle if the editor were closed
    // while the dialog is up.
    auto onChosen = [safe = juce::WeakReference<MainComponent> (this), onDone] (const juce::File& chosen)
    {
        auto* editor = safe.get();
        if (editor == nullptr)
            return;
        // An empty path means nothing was chosen. It still has to reach onDone, so that a caller
        // waiting to discard the session learns that nothing was saved.
        if (chosen.getFullPathName().isNotEmpty())
            editor->saveSessionToChosenFile (chosen, onDone);
        else if (onDone)
            onDone (false);
    };

    showSessionChooser (*this, "Save Brindlex Session", initialFile, flags, std::move (onChosen));
}

void MainComponent::saveSessionToChosenFile (const juce::File& chosen, std::function<void (bool)> onDone)
{
    // The dialog asked about the name the user typed; the session is saved
    // with its own extension, which may name another existing file.
    const auto target = withSessionSuffix (chosen);
    // No second question is needed when the suffix changed nothing, because the dialog has already
    // warned about that name, or when there is no file to replace. If "Song" is typed and
    // "Song.brindlex" exists, the dialog checked only "Song", so the user is asked here.
    if (target == chosen || ! target.exists())
    {
        const bool saved = saveSessionToFile (target);
        if (onDone)
            onDone (saved);
        return;
    }

    const auto message = "\"" + target.getFileName() + "\" already exists in "
                       + target.getParentDirectory().getFullPathName()
                       + ".\n\nThe session is saved with the .brindlex extension, so it would replace that file. Replace it?";
    askYesNo (*this, "Replace existing file?", message, "Replace",
              [safe = juce::WeakReference<MainComponent> (this), target, onDone] (bool confirmed)
              {
                  auto* editor = safe.get();
                  if (editor == nullptr)
                      return;
                  // Stays false when the user declines, so onDone reports the kept file as not
                  // saved and a pending discard does not go ahead.
                  bool saved = false;
                  if (confirmed)
                      saved = editor->saveSessionToFile (target);
                  else
                      editor->reportFileResult ("Session not saved: " + target.getFileName() + " was kept as it was.", false);
                  if (onDone)
                      onDone (saved);
              });
}

// Writes the archive first and updates the editor's record of the session only on success. After a
// failure the current file, the remembered folder and the saved mark are as before, so the changes
// still count as unsaved.
bool MainComponent::saveSessionToFile (const juce::File& chosen)
{
    const auto target = withSessionSuffix (chosen);
    juce::String error;
    if (! writeSessionArchive (target, error))
    {
        reportFileResult ("Session save failed: " + error, true);
        return false;
    }

    currentSessionFile = target;
    lastSessionFolder = target.getParentDirectory();
    saveSessionBrowserPath();
    // Sets the state that hasUnsavedChanges compares with. Marking before the write succeeded
    // would hide unsaved work after a failure.
    savedSessionMark.mark (samples, captureSessionUiState());
    reportFileResult ("Session saved: " + target.getFileName(), false);
    return true;
}

void MainComponent::reportFileResult (const juce::String& text, bool failed)
{
    // The box title is the text before the first colon: "Session saved: A.brindlex" gives "Session
    // saved". A text without a colon serves whole as its own title.
    reportOnStatusLineOrInBox (text.upToFirstOccurrenceOf (":", false, false), text,
                               failed ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon);
    if (autosamplerOpen && autosampler != nullptr)
        autosampler->showFileResult (text);
}

// Compares the samples and the captured controls with the last mark. A new session that has held
// no samples and has no saved work behind it is reported as unchanged, whatever its controls show.
bool MainComponent::hasUnsavedChanges() const
{
    // A latch set from a const method: once samples have been seen here it stays set in this
    // method, so removing them all afterwards still counts as a change.
    if (! samples.empty())
        sessionHeldSamples = true;
    // Switching to the autosampler or to Expert in a new session is no work
    // to lose; a saved session the user emptied still is.
    if (samples.empty() && ! sessionHeldSamples && ! savedSessionMark.marksSavedWork())
        return false;
    return savedSessionMark.differsFrom (samples, captureSessionUiState());
}

// Runs proceed at once when nothing would be lost, otherwise after the user's answer. It does not
// run on cancel, after an unsuccessful save, or when the editor is gone.
void MainComponent::askBeforeDiscardingChanges (const juce::String& action, std::function<void()> proceed)
{
    // While a question is open a further request is dropped together with its proceed, so two
    // questions cannot stack up.
    if (unsavedChangesQuestionOpen)
        return;

    if (! hasUnsavedChanges())
    {
        proceed();
        return;
    }

    unsavedChangesQuestionOpen = true;
    auto onAnswer = [safe = juce::WeakReference<MainComponent> (this), proceed = std::move (proceed)] (UnsavedChangesChoice choice)
    {
        auto* editor = safe.get();
        if (editor == nullptr)
            return;
        // Cleared before the answer is acted on, because proceed may lead to another request that
        // has to be able to ask.
        editor->unsavedChangesQuestionOpen = false;

        switch (choice)
        {
            case UnsavedChangesChoice::save:
                // A session without a file opens the save dialog here, so the result can come much
                // later. proceed waits for it and runs only on true; dismissing that dialog keeps
                // the session open.
                editor->saveSession (false, [proceed] (bool saved)
                {
                    if (saved)
                        proceed();
                });
                break;
            case UnsavedChangesChoice::dontSave:
                proceed();
                break;
            case UnsavedChangesChoice::cancel:
                break;
        }
    };

    const auto question = makeUnsavedChangesQuestion (currentSessionFile, action);
    // When the askToSaveChanges callback is set it takes the place of the alert and receives the
    // same question and answer handler.
    if (askToSaveChanges)
        askToSaveChanges (question, std::move (onAnswer));
    else
        showUnsavedChangesAlert (this, question, std::move (onAnswer));
}

bool MainComponent::writeSessionArchive (const juce::File& target, juce::String& error)
{
    // The writer builds the archive beside the target and swaps it in only when
    // complete, so a failed save leaves the previous session whole.
    return ::writeSessionArchive (withSessionSuffix (target), samples, captureSessionUiState(), error);
}

//==============================================================================
void MainComponent::openSessionFromDialog()
{
    // The chooser is shown from the callback, so the question about unsaved work is settled before
    // a new file can be picked.
    askBeforeDiscardingChanges ("opening another session", [safe = juce::WeakReference<MainComponent> (this)]
    {
        if (auto* editor = safe.get())
            editor->showOpenSessionChooser();
    });
}

void MainComponent::showOpenSessionChooser()
{
    const auto startFolder = chooserStartFolder (lastSessionFolder);
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::canSelectDirectories;
    auto onChosen = [safe = juce::WeakReference<MainComponent> (this)] (const juce::File& chosen)
    {
        if (auto* editor = safe.get())
            editor->openSessionFile (chosen);
    };

    showSessionChooser (*this, "Open Brindlex Session", startFolder, flags, std::move (onChosen));
}

// Loads the chosen session and then records it as the current one. If reading fails, the current
// file, the folder and the saved mark still belong to the session that was open.
void MainComponent::openSessionFile (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;

    juce::String error;
    if (! readSessionArchive (chosen, error))
    {
        reportFileResult ("Session load failed: " + error, true);
        return;
    }

    // The chooser lets directories be selected as well as files, so the suffix is applied to what
    // was picked and later plain saves go to the .brindlex name.
    currentSessionFile = withSessionSuffix (chosen);
    lastSessionFolder = chosen.getParentDirectory();
    saveSessionBrowserPath();
    // Marked after the whole refresh, because opening may itself adjust crossfades and loops.
    // Marked earlier, those adjustments would show up as unsaved changes.
    savedSessionMark.mark (samples, captureSessionUiState());
    reportFileResult ("Session loaded: " + chosen.getFileName(), false);
}

// Reads into a separate result, then stops running work, drops the cards, swaps the samples and
// rebuilds the views, in that order. A false return comes before the first of these steps, so the
// open set stays in use.
bool MainComponent::readSessionArchive (const juce::File& chosen, juce::String& error)
{
    SessionOpenRequest request;
    request.chosen = chosen;
    request.currentUi = captureSessionUiState();
    request.exportTargetId = exportTargetBox.getSelectedId();

    // Everything is read, and every loop, trim and snapshot checked against its
    // audio, before the editor is touched.
    SessionOpenResult result;
    if (! ::readSessionArchive (request, sessionReadFolder, result, error))
        return false;

    // Has to precede the swap: playback, loop jobs and the waveform view may still refer to the
    // samples that the move below replaces.
    stopWorkBeforeSessionSwap();

    // The cards point into the old set: they go before it does.
    while (! cards.empty())
        cards.pop_back();
    // The old index means nothing in the new set; applySessionUiState sets the focus again from
    // the session.
    focusedIndex = -1;
    samples = std::move (result.samples);

    // The snapshots belong to the replaced set, and undoing into them would bring its samples into
    // the new session.
    clearUndoHistory (undoSnapshots);
    clearUndoHistory (redoSnapshots);
    updateUndoRedoButtons();

    assignSampleMapping (samples);

    loopModeEnabled = true;
    // Cleared after stopWorkBeforeSessionSwap, which reads the flag to decide whether to close the
    // MIDI inputs.
    autosamplerOpen = false;

    for (auto& slot : batchLoopSnapshotSlots)
        slot.clear();
    batchLoopSnapshotFilled.fill (false);

    // Goes after the samples are in place, since the selected index is clamped to their count, and
    // before the refresh, which reads the state set here.
    applySessionUiState (result.ui, result.uiObjectRead);
    refreshEditorAfterSessionOpen (result.globalCrossfadeDefaulted);
    return true;
}

// Ends or detaches whatever may use the current samples: import, loop finding, the timer, preview,
// live play and the waveform view. The set can be destroyed once this has returned.
void MainComponent::stopWorkBeforeSessionSwap()
{
    // The batch is reset before the thread is stopped, so that a job which is just finishing finds
    // no further step to start.
    findLoopBatch = {};

    // Jobs that cannot be waited for here are parked and joined later; the
    // generation change makes any result they still post stale.
    stopImportThread();
    // Asking without creating avoids bringing a message manager into being just for this check.
    const bool onMessageThread = juce::MessageManager::getInstanceWithoutCreating() != nullptr
                              && juce::MessageManager::getInstance()->isThisTheMessageThread();
    // The argument is false only when this is the message thread and a job is running, the case
    // where waiting would block the interface. In other cases it is true.
    findLoopThread.stop (! (onMessageThread && findLoopRunning.load()));
    findLoopRunning = false;
    ++findLoopGeneration;
    setFindLoopProgress (0.0, {});
    stopTimer();

    playbackEngine.stopPreview();
    silenceLiveVoices();
    lastLiveNote = -1;
    lastLiveSampleIndex = -1;
    livePlayEnabled = false;
    livePlayToggle.setToggleState (false, juce::dontSendNotification);
    // With the autosampler open the MIDI inputs are left as they are.
    if (! autosamplerOpen)
        closeMidiInputs();

    // Read before the mode is set to 0 further down, so that each card is told to stop in the mode
    // that was playing.
    const int mode = playbackEngine.source.mode.load();
    for (size_t i = 0; i < cards.size(); ++i)
        if (auto* card = sampleCardAt ((int) i))
            card->setPlaybackState (mode, false);

    // Nothing may refer to the old samples once they are destroyed.
    {
        // The source's fields are cleared together under its mutex, so a reader holding the same
        // lock cannot see a half-cleared source that still points at old samples.
        std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
        playbackEngine.source.setPreviewSampleLocked (nullptr);
        playbackEngine.source.playing = false;
        playbackEngine.source.mode = 0;
        playbackEngine.source.liveSamples = nullptr;
    }
    waveformView.setSample (nullptr);
}

// Takes over the loop mode, the selection and the snapshots in any case, but the remaining
// settings only if the session held them.
void MainComponent::applySessionUiState (const SessionUiState& ui, bool uiObjectRead)
{
    loopModeEnabled = ui.expertEditorPlaybackUseLoop;
    // The saved index may not fit the set that was loaded, so it is clamped to the present number
    // of samples.
    focusedIndex = clampSelectedSampleIndex (ui.selectedSampleIndex, samples.size());
    batchLoopSnapshotSlots = ui.batchLoopSnapshots;
    batchLoopSnapshotFilled = ui.batchLoopSnapshotFilled;

    // Without a "ui" object the controls keep what they show.
    if (! uiObjectRead)
        return;

    EditorProfileState settings;
    copySharedEditorSettings (ui, settings);
    applyEditorSettings (settings);
}

// Brings buttons, cards, crossfades and live play in line with the new samples and settings. Live
// play is reconnected near the end, after the steps that change the samples.
void MainComponent::refreshEditorAfterSessionOpen (bool globalCrossfadeDefaulted)
{
    syncLiveReverbButtons();
    refreshExpertHeaderTabs();
    for (size_t k = 0; k < batchSnapshotButtons.size(); ++k)
        styleToggleButton (batchSnapshotButtons[k], batchLoopSnapshotFilled[k]);

    // The panel captures in the session's Loop / One Shot mode too.
    handLoopModeToPanelAndSamples();
    applyLoopAlgorithmToLoopedSamples();

    styleToggleButton (easyModeButton, ! expertMode);
    styleToggleButton (expertModeButton, expertMode);
    easyModeButton.setToggleState (! expertMode, juce::dontSendNotification);
    expertModeButton.setToggleState (expertMode, juce::dontSendNotification);

    focusedIndex = clampSelectedSampleIndex (focusedIndex, samples.size());
    refillSampleChoosers();

    // Building the cards re-fills the export format list for the new set; the
    // session's format choice is kept.
    const int keptFormatId = savedExportFormatId;
    rebuildSampleCardsInSlices (
        [] (SampleCardComponent& card)
        {
            // A preview is built only for a loop with a positive length; other cards just show the
            // model's values.
            if (card.sample->hasExistingLoop && card.sample->loopEnd > card.sample->loopStart)
                card.rebuildLoopPreview();
            card.refreshFromModel();
        },
        {});
    if (exportTargetBox.getSelectedId() != wavetableTargetId)
        refreshExportAudioFormatBox (keptFormatId);

    // Applies when the session left the global crossfade to its default: the percentage on the
    // slider is then turned into a length for each sample.
    if (globalCrossfadeDefaulted && selectedLoopAlgorithm != helixAlgorithm)
    {
        const double percent = juce::jlimit (0.0, 50.0, globalCrossfadeSlider.getValue());
        for (size_t i = 0; i < samples.size(); ++i)
        {
            auto& s = samples[i];
            // A locked loop result keeps its own crossfade.
            if (s.loopResultLocked)
                continue;
            const auto length = loopLength (s);
            // Rounded to whole samples and capped at half the loop. A length of 1000 at 20 % gives
            // 200. A length of 3 at 50 % rounds 1.5 up to 2, and the cap brings it down to 1.
            s.crossfadeSamples = (int) std::min<juce::int64> (length / 2, std::llround ((double) length * percent / 100.0));
            if (auto* card = sampleCardAt ((int) i))
            {
                card->rebuildLoopPreview();
                card->refreshFromModel();
            }
        }
        statusLabel.setText ("Global crossfade updated: " + juce::String (juce::roundToInt (percent)) + "%",
                             juce::dontSendNotification);
    }

    updateCrossfadeControls();
    if (focusedIndex >= 0)
    {
        focusSample (focusedIndex);
        updateCrossfadeShapeControls();
    }
    updateSampleInfoText();
    // The target stays, the set and the wavetable profile may not.
    refreshExportPackagingOptions();

    {
        std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
        // Reconnects what stopWorkBeforeSessionSwap set to null, under the same mutex, before live
        // play is resumed.
        playbackEngine.source.liveSamples = &samples;
    }
    applyLivePlaySettings();
    if (! samples.empty())
        resumeLivePlay (true);

    resized();
    repaint();
}
