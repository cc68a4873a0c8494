// The editor's side of an import: reading the chosen files, the import mode
// dialog, the worker on importThread and the merge of its outcome. Everything
// here runs on the message thread except the body of the worker.
#include "editor/MainComponent.h"
#include "tours/GuidedTours.h"

#include "editor/ImportModeDialog.h"
#include "editor/SampleCardComponent.h"
#include "import/ImportCollection.h"
#include "import/ImportAudioFunctions.h"
#include "import/ImportFileList.h"
#include "import/ImportFinish.h"
#include "import/ImportMemoryCheck.h"
#include "import/LoopModeAssignment.h"
#include "import/PlainAudioImport.h"
#include "import/SoundFont2ImportRoute.h"
#include "model/SampleMapping.h"
#include "model/SampleNaming.h"

namespace
{
constexpr int progressRepaintMs = 33;
constexpr int helixAlgorithm = 2;
constexpr int batchFindLoopRetries = 40;

void flushRepaints (juce::Component& c)
{
    c.repaint();
    if (auto* peer = c.getPeer())
        peer->performAnyPendingRepaintsNow();
}

std::unique_ptr<juce::FileChooser> makeImportChooser (const juce::File& initialFolder)
{
   #if JUCE_LINUX
    constexpr bool native = false;
   #else
    constexpr bool native = true;
   #endif
    return std::make_unique<juce::FileChooser> ("Import audio files or folders", initialFolder,
                                                "*.wav;*.aif;*.aiff;*.flac;*.caf;*.sfz;*.exs;*.elmulti;*.sf2",
                                                native);
}
} // namespace

//==============================================================================
void MainComponent::stopAllPlayback()
{
    {
        std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
        playbackEngine.source.stopPreviewLocked();
        playbackEngine.source.clearVoicesLocked();
        playbackEngine.source.reverbTailFrames = 0;
        playbackEngine.source.liveEnabled = false;
    }
    livePlayEnabled = false;
    // The autosampler panel keeps its MIDI.
    if (! autosamplerOpen)
        closeMidiInputs();
    livePlayToggle.setToggleState (false, juce::dontSendNotification);
    lastLiveNote = -1;
    // Notes the autosampler panel plays are stopped there too.
    computerKeyboard.releaseAllHeldKeys();

    const int mode = playbackEngine.source.mode.load();
    for (size_t i = 0; i < cards.size(); ++i)
        if (auto* card = sampleCardAt ((int) i))
            card->setPlaybackState (mode, false);
}

void MainComponent::applyLoopModeToSamples()
{
    if (applyLoopModeToSampleSet (samples, loopModeEnabled, focusedLayer))
    {
        // Only the focused layer changed: the buttons show that layer's mode.
        styleToggleButton (loopModeButton, loopModeEnabled);
        styleToggleButton (oneShotModeButton, ! loopModeEnabled);
        loopModeButton.repaint();
        oneShotModeButton.repaint();
    }

    for (size_t i = 0; i < cards.size(); ++i)
        if (auto* card = sampleCardAt ((int) i))
            card->refreshFromModel();
    layoutSampleCards();
    updatePlayModeControls();
    updateExportOptionsForTarget();
}

// The reading stage ends without a job: the overlay closes and undo returns.
void MainComponent::endImportPreparing()
{
    importPreparing = false;
    if (! isBusy())
        stopTimer();
    updateUndoRedoButtons();
    resized();
    repaint();
}

void MainComponent::reportImportRefusal (const juce::String& text)
{
    reportOnStatusLineOrInBox ("Nothing imported", text);
}

void MainComponent::reportOnStatusLineOrInBox (const juce::String& title, const juce::String& text,
                                               juce::MessageBoxIconType icon)
{
    statusLabel.setText (text, juce::dontSendNotification);
    // The status line tells it where it shows. A collapsed header hides it
    // (a profile can collapse the header as it loads, before this is told):
    // the box tells it then, over the window that shows, unless the
    // autosampler panel, which has a status line of its own, is open.
    if (! isLandingScreen() && (! statusLineCollapsedAway || autosamplerOpen || ! isShowing()))
        return;
    if (showImportRefusalBox)
        showImportRefusalBox (title, text);
    else
        juce::AlertWindow::showMessageBoxAsync (icon, title, text, "OK", this);
}

//==============================================================================
void MainComponent::openFiles()
{
    auto onChosen = [safe = juce::WeakReference<MainComponent> (this)] (const juce::Array<juce::File>& chosen)
    {
        auto* editor = safe.get();
        if (editor == nullptr)
            return;
        if (! chosen.isEmpty())
        {
            editor->guidedTours->importFilesChosen();
            editor->lastImportFolder = chosen.getFirst().isDirectory() ? chosen.getFirst()
                                                                       : chosen.getFirst().getParentDirectory();
        }
        editor->importFiles (collectImportableFiles (chosen));
    };

    const auto start = lastImportFolder.isDirectory() ? lastImportFolder
                                                      : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (launchImportChooser)
    {
        launchImportChooser (start, std::move (onChosen));
        return;
    }

    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::canSelectDirectories
                    | juce::FileBrowserComponent::canSelectMultipleItems;
    runActiveFileChooser (makeImportChooser (start), flags,
                          [onChosen = std::move (onChosen)] (const juce::FileChooser& finished)
                          { onChosen (finished.getResults()); });
}

//==============================================================================
void MainComponent::importFiles (const juce::Array<juce::File>& files)
{
    // A loop job writes its results into the current set; changing the set
    // under it would lose them. It can be cancelled, then the drop repeated.
    if (findLoopRunning.load())
    {
        statusLabel.setText ("Please wait until loop finding finishes before importing.", juce::dontSendNotification);
        return;
    }

    stopAllPlayback();

    // The undo history stays until the import really changes the set: a
    // refused, empty or cancelled import leaves it usable.
    const auto kinds = classifyImportFiles (files);
    forgetStaleExsChoice (kinds.exsFiles);
    // A map takes the whole drop: every other file only helps find its samples.
    if (kinds.hasElmulti())
    {
        runTonverkImportRoute (kinds.elmultiFile, files);
        return;
    }

    // An instrument of several articulations asks before anything is read.
    if (kinds.hasExs() && ! runExsArticulationCheck (kinds.exsFiles, files))
        return;

    importPreparingProgress->progress = 0.0;
    importPreparingProgress->setText ("Importing audio...");
    importPreparing = true;
    updateUndoRedoButtons();
    startTimer (progressRepaintMs);
    // A busy editor leaves the landing screen: the layout follows the paint.
    resized();
    flushRepaints (*this);

    std::vector<SampleModel> collected;
    juce::String importErrorText;
    ImportFailures failures;
    PlainAudioImportProgress progress;
    progress.beforeFile = [this] (double fraction, const juce::String& fileName)
    {
        importPreparingProgress->progress = fraction;
        if (fileName.isNotEmpty())
            importPreparingProgress->setText (fileName);
        flushRepaints (*this);
    };
    progress.afterFile = [this] { flushRepaints (*this); };

    int mergedPairs = 0;
    juce::String exsErrorText;
    // Memory running out while reading loses only what this import read.
    try
    {
        if (! kinds.sf2Files.isEmpty())
        {
            statusLabel.setText (sf2ImportStatusText, juce::dontSendNotification);
            flushRepaints (*this);
            if (! runSoundFont2ImportRoute (kinds.sf2Files, files, collected, importErrorText))
                return;
        }
        else
        {
            pendingSf2Path = {};
            pendingSf2PresetIndex = -1;
        }

        if (! kinds.sfzFiles.isEmpty())
        {
            statusLabel.setText (sfzImportStatusText, juce::dontSendNotification);
            flushRepaints (*this);
            if (! runSfzImportRoute (kinds.sfzFiles, files, collected, importErrorText, failures))
                return;
        }

        if (kinds.hasExs())
            mergedPairs += runExsImportRoute (kinds.exsFiles, collected, importErrorText, exsErrorText);

        // An instrument dropped with its folder: the files it loaded are not
        // imported a second time as plain audio.
        const bool skipFilesTakenByPresets = ! kinds.sfzFiles.isEmpty() || kinds.hasExs();
        mergedPairs += importPlainAudioFiles (files, skipFilesTakenByPresets, formatManager, collected, importErrorText,
                                              failures, progress);
    }
    catch (const std::bad_alloc&)
    {
        endImportPreparing();
        reportImportRefusal (importOutOfMemoryText);
        return;
    }

    if (collected.empty())
    {
        endImportPreparing();
        if (kinds.hasExs() && exsErrorText.isNotEmpty())
        {
            // Its own box says why.
            statusLabel.setText (nothingImportedStatusText (importErrorText), juce::dontSendNotification);
            showExsImportFailure (exsErrorText);
        }
        else
        {
            reportImportRefusal (nothingImportedStatusText (importErrorText));
        }
        return;
    }

    if (mergedPairs >= 1)
        statusLabel.setText (mergedPairsStatusText (mergedPairs), juce::dontSendNotification);

    const int existingLoopCount = countLoopMetadataSamples (collected);
    auto shared = std::make_shared<std::vector<SampleModel>> (std::move (collected));
    const int leadingSilenceCount = countLeadingSilenceSamples (*shared);

    // importPreparing stays set while the dialog waits for the choice (no undo,
    // no other job meanwhile); the overlay no longer moves, so its timer stops.
    importPreparingProgress->progress = 1.0;
    if (! importRunning.load() && ! findLoopRunning.load())
        stopTimer();
    repaint();

    showImportModeDialog (std::move (shared), existingLoopCount, leadingSilenceCount, std::move (failures));
}

void MainComponent::showImportModeDialog (std::shared_ptr<std::vector<SampleModel>> newSamples, int existingLoopCount,
                                          int leadingSilenceCount, ImportFailures readFailures)
{
    const bool loopMetadataFound = existingLoopCount >= 1;
    const int token = ++importDialogToken;
    const auto safe = juce::WeakReference<MainComponent> (this);

    auto onChoice = [safe, token, newSamples, existingLoopCount, loopMetadataFound,
                     readFailures] (ImportDialogSelection selection)
    {
        auto* editor = safe.get();
        // A cancelled dialog that a newer one replaced leaves the newer one's state alone.
        if (editor == nullptr || (selection.cancelled() && editor->importDialogToken != token))
            return;
        editor->onImportModeChosen (selection, newSamples, existingLoopCount, loopMetadataFound, readFailures);
    };

    auto dialog = std::make_unique<ImportModeDialogComponent> (loopMetadataFound, leadingSilenceCount,
                                                                std::move (onChoice));

    // Escape or the close button end the dialog without a choice: the import is
    // given up, and the overlay and the disabled undo must not stay behind.
    dialog->onDismissed = [safe, token]
    {
        auto* editor = safe.get();
        if (editor != nullptr && editor->importDialogToken == token)
            editor->endImportPreparing();
    };

    launchImportModeDialog (std::move (dialog), this);
}

//==============================================================================
void MainComponent::onImportModeChosen (ImportDialogSelection selection,
                                        std::shared_ptr<std::vector<SampleModel>> newSamples, int existingLoopCount,
                                        bool loopMetadataFound, ImportFailures readFailures)
{
    if (selection.cancelled())
    {
        // Nothing of the import reaches the editor; the samples go with the callback.
        endImportPreparing();
        return;
    }

    // An earlier import's batch Find loop may have started while this dialog
    // was open; starting this import would orphan the batch.
    if (findLoopRunning.load())
    {
        endImportPreparing();
        statusLabel.setText ("Please wait until loop finding finishes before importing.", juce::dontSendNotification);
        return;
    }

    if (selection.mode == 2)
    {
        loopModeEnabled = false;
    }
    else
    {
        if (selection.mode == 1)
        {
            selectedLoopAlgorithm = selection.algorithm;
            if (selectedLoopAlgorithm == helixAlgorithm)
                globalCrossfadeSlider.setValue (0.0, juce::dontSendNotification);
        }
        updateCrossfadeControls();
        loopModeEnabled = true;
    }

    applyLoopModeToSamples();
    styleToggleButton (loopModeButton, loopModeEnabled);
    styleToggleButton (oneShotModeButton, ! loopModeEnabled);
    loopModeButton.repaint();
    oneShotModeButton.repaint();
    syncAutosamplerCaptureMode();
    importLoopModeBox.setSelectedId (selection.mode == 0 ? 1 : 2, juce::dontSendNotification);

    ImportWorkerOptions options;
    options.mode = selection.mode;
    options.algorithm = selectedLoopAlgorithm;
    options.existingLoopCount = loopMetadataFound ? existingLoopCount : 0;
    options.removeLeadingSilence = selection.removeLeadingSilence;
    options.expertMode = expertMode;
    options.helixAssistPercent = selectedHelixAssistPercent;
    options.helixBlendPreset = selectedHelixBlendPreset;
    options.generation = ++importGeneration;
    options.readFailures = std::move (readFailures);

    findLoopBatch = {};

    statusLabel.setText ("Import running...", juce::dontSendNotification);

    // The worker holds only a weak reference to the editor, read on the message
    // thread; the editor joins every import worker before it goes.
    auto work = [safe = juce::WeakReference<MainComponent> (this), newSamples,
                 options] (const std::shared_ptr<JobProgress>& job)
    {
        ImportOutcome outcome;
        try
        {
            outcome = runImportWorker (*newSamples, options, job->cancelRequested,
                                       [job] (double fraction, const juce::String& text)
                                       {
                                           job->progress = fraction;
                                           job->setText (text);
                                       });
        }
        catch (const std::exception& e)
        {
            // Still reported, so the editor ends the job instead of staying busy.
            outcome = {};
            outcome.generation = options.generation;
            outcome.failures = options.readFailures;
            outcome.failures.add (juce::String ("Import failed: ") + e.what());
        }
        if (outcome.cancelled || job->cancelRequested.load())
            return;

        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm == nullptr || mm->hasStopMessageBeenSent())
            return;

        auto result = std::make_shared<ImportOutcome> (std::move (outcome));
        juce::MessageManager::callAsync ([safe, job, result]
        {
            auto* editor = safe.get();
            // A job that was cancelled or replaced meanwhile posts into nothing.
            if (editor == nullptr || job->cancelRequested.load() || editor->importThread.current() != job)
                return;
            editor->finishImport (std::move (*result));
        });
    };

    startImportJob (std::move (work), "Importing and analyzing loops...");
    resized();
    repaint();
}

//==============================================================================
void MainComponent::restoreFocusedSample (const juce::String& focusKey)
{
    focusedIndex = restoreFocusedIndex (samples, focusKey, focusedIndex);
}

void MainComponent::detachSetForReplacement()
{
    {
        std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
        playbackEngine.source.stopPreviewLocked();
        playbackEngine.source.setPreviewSampleLocked (nullptr);
        playbackEngine.source.clearVoicesLocked();
        playbackEngine.source.liveSamples = nullptr;
    }
    waveformView.setSample (nullptr);
    destroySampleCards();
}

void MainComponent::finishImport (ImportOutcome outcome)
{
    if (outcome.cancelled || outcome.generation != importGeneration || ! importRunning.load())
        return;

    if (outcome.importedCount == 0 || outcome.samples.empty())
    {
        statusLabel.setText (importEmptyStatusText (outcome), juce::dontSendNotification);
        finishImportJob();
        return;
    }

    const auto focusKey = focusedIndex >= 0 && focusedIndex < (int) samples.size()
                            ? importKey (samples[(size_t) focusedIndex])
                            : juce::String();

    // The set is about to be appended to and re-sorted: nothing may play from
    // it, and the cards, which refer to its samples, go first.
    detachSetForReplacement();

    // Only now does the import change the set, so only now is the history obsolete.
    clearUndoHistory (undoSnapshots);
    clearUndoHistory (redoSnapshots);

    // A SoundFont preset is a whole instrument: it replaces the set.
    if (importReplacesSet (outcome.samples))
    {
        samples.clear();
        focusedIndex = -1;
    }

    auto merged = mergeImportedSamples (samples, std::move (outcome.samples), focusedIndex);
    focusedIndex = merged.focusedIndex;
    restoreFocusedSample (focusKey);

    loopModeEnabled = outcome.mode != 2;
    importedAsOneShot = outcome.mode == 2;

    statusLabel.setText (importFinishStatusText (outcome), juce::dontSendNotification);

    const auto prefix = namePrefixAfterImport (namePrefixEditor.getText(), samples);
    if (prefix != namePrefixEditor.getText())
        namePrefixEditor.setText (prefix, false);

    for (auto& s : samples)
        applyVelocityFromSampleName (s);
    assignSampleMapping (samples);
    assignImportExportNames (samples, exportTargetNameForId (exportTargetBox.getSelectedId()),
                             namePrefixEditor.getText());

    if (! roundRobinPlay && ! samples.empty()
        && samplesHaveRoundRobins (samples.data(), samples.data() + samples.size()))
    {
        roundRobinPlay = true;
        roundRobinToggle.setToggleState (true, juce::dontSendNotification);
        roundRobinToggle.repaint();
    }

    helixApplyToAllArmed = false;
    if (! samples.empty() && focusedIndex < 0)
        focusedIndex = 0;

    refillSampleChoosers();

    rebuildSampleCardsInSlices (
        [] (SampleCardComponent& card)
        {
            if (card.sample->hasExistingLoop && card.sample->loopEnd > card.sample->loopStart)
                card.rebuildLoopPreview();
        },
        {});

    applyLoopModeToSamples();
    updateCrossfadeControls();
    updatePlayModeControls();
    focusSample (focusedIndex);
    updateCrossfadeShapeControls();
    updateSampleInfoText();

    {
        const auto group = mostFrequentSourceName (samples, focusedIndex);
        std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
        playbackEngine.source.liveSamples = &samples;
        playbackEngine.source.activePresetGroupId = group;
    }
    resumeLivePlay (true);

    finishImportJob();
    updateUndoRedoButtons();
    // Imported with the wavetable target chosen: the set gets its source and bank.
    if (currentExportTargetKey() == "tonverk_wt")
        refreshExportPackagingOptions();
    resized();
    repaint();

    if (shouldStartBatchFindLoop (outcome, merged.newSampleIndices, samples))
        startSequentialPostBatchFindLoopForSampleIndices (merged.newSampleIndices, batchFindLoopRetries);

    offerRootNotesFromFileNames (merged.newSampleIndices);
}
