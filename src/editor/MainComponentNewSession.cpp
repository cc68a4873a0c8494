// New Session, Home, New Upload and New Autosample, and the header's batch
// loop snapshots. Every way of discarding the set asks the same question.
#include "editor/MainComponent.h"
#include "tours/GuidedTours.h"

#include "editor/EditorFileChooser.h"
#include "editor/EditorFiles.h"
#include "editor/SampleCardComponent.h"
#include "editor/SampleCardRules.h"

namespace
{
const char* const startScreenStatus = "Start screen - import WAV, AIFF, FLAC, SFZ, ELMULTI, or use New Autosample.";

// The text colour is set for both toggle states, so the label stays the same in either one.
void styleBatchSlotButton (juce::TextButton& b, bool filled)
{
    const auto background = juce::Colour (filled ? 0xff3a7bd5 : 0xff2a2a2e);
    const auto on = juce::Colour (filled ? 0xff3a7bd5 : 0xff3a3a3e);
    const auto text = juce::Colour (filled ? 0xffffffff : 0xfff0f0f2);
    b.setColour (juce::TextButton::buttonColourId, background);
    b.setColour (juce::TextButton::buttonOnColourId, on);
    b.setColour (juce::TextButton::textColourOffId, text);
    b.setColour (juce::TextButton::textColourOnId, text);
}
} // namespace

// Connects the header buttons to their actions and enables them.
void MainComponent::wireSessionActions()
{
    newSessionButton.onClick = [this] { newSessionClicked(); };
    homeButton.onClick = [this] { homeClicked(); };
    autosampleButton.onClick = [this] { newAutosampleClicked(); };
    // The index is captured by value, so each button keeps its own slot number after the loop
    // ends.
    for (int i = 0; i < (int) batchSnapshotButtons.size(); ++i)
        batchSnapshotButtons[(size_t) i].onClick = [this, i] { applyBatchLoopSnapshotSlot (i); };
    clearBatchSnapshotsButton.onClick = [this] { clearBatchSnapshots(); };

    for (juce::Button* b : std::initializer_list<juce::Button*> { &newSessionButton, &homeButton, &autosampleButton,
                                                                 &clearBatchSnapshotsButton })
        b->setEnabled (true);
    for (auto& b : batchSnapshotButtons)
        b.setEnabled (true);
    refreshBatchSnapshotButtons();
}

//==============================================================================
void MainComponent::confirmDiscardingSet (const juce::String& action, const juce::String& title,
                                          const juce::String& message, const juce::String& confirmText,
                                          std::function<void()> proceed, bool askWhenEmpty)
{
    // Unsaved changes take precedence: askBeforeDiscardingChanges gets the action text and
    // proceed, and the title and message passed in go unused. Otherwise an empty set proceeds at
    // once unless askWhenEmpty is set, and a saved set gets the yes/no question.
    if (hasUnsavedChanges())
    {
        askBeforeDiscardingChanges (action, std::move (proceed));
        return;
    }
    if (samples.empty() && ! askWhenEmpty)
    {
        proceed();
        return;
    }
    // The answer may come after this method has returned, so proceed is moved into the callback.
    // For the same reason the callers here capture the editor through a weak reference.
    askYesNo (*this, title, message, confirmText, [proceed = std::move (proceed)] (bool confirmed)
    {
        if (confirmed)
            proceed();
    });
}

void MainComponent::newSessionClicked()
{
    // With the autosampler open, the click only closes the panel; starting a new session then
    // takes another click.
    if (autosamplerOpen)
    {
        closeAutosampler();
        return;
    }
    confirmDiscardingSet ("starting a new session", "Start a new session?",
                          "All loaded samples will be removed from this session. Save or export first if you need "
                          "to keep this work.",
                          "New Session", [safe = juce::WeakReference<MainComponent> (this)]
                          {
                              if (auto* editor = safe.get())
                                  editor->startNewSessionAndMarkSaved();
                          });
}

void MainComponent::homeClicked()
{
    // The click is ignored while an import is being prepared or is running.
    if (importRunning.load() || importPreparing.load())
        return;

    // Shared by both questions below. It may run much later, so it tests again whether the editor
    // exists and whether the autosampler is still open.
    auto goHome = [safe = juce::WeakReference<MainComponent> (this)]
    {
        auto* editor = safe.get();
        if (editor == nullptr)
            return;
        if (editor->autosamplerOpen)
            editor->closeAutosampler();
        editor->startNewSessionAndMarkSaved();
        // startNewSession leaves the session file alone, so it is cleared here. The status text
        // also has to follow that call, which writes its own.
        editor->currentSessionFile = juce::File();
        editor->statusLabel.setText (startScreenStatus, juce::dontSendNotification);
        editor->resized();
        editor->repaint();
    };

    if (autosamplerOpen)
    {
        // The last argument asks even when no samples are loaded, because confirming also closes
        // the autosampler.
        confirmDiscardingSet ("going home", "Return to start screen?",
                              "The autosampler will close and all loaded samples will be removed from this session. "
                              "Save or export first if you need to keep this work.",
                              "Back to start", std::move (goHome), true);
        return;
    }
    if (samples.empty())
    {
        // Nothing is loaded, so no question is needed; a visible wavetable view just has the
        // export options and layout refreshed.
        if (wavetableView != nullptr && wavetableView->isVisible())
        {
            refreshExportPackagingOptions();
            resized();
            repaint();
        }
        return;
    }
    if (! cardsViewport.isVisible())
        return;

    confirmDiscardingSet ("going home", "Return to start screen?",
                          "All loaded samples will be removed from this session (same as New Session). Save or "
                          "export first if you need to keep this work.",
                          "Back to start", std::move (goHome));
}

void MainComponent::newAutosampleClicked()
{
    confirmDiscardingSet ("starting a new autosample", "Start a new autosample?",
                          "All loaded samples will be removed from this session. Save or export first if you need "
                          "to keep this work.",
                          "New Autosample", [safe = juce::WeakReference<MainComponent> (this)]
                          {
                              if (auto* editor = safe.get())
                              {
                                  // During the landing tour the Easy autosampler tour takes over.
                                  if (! editor->guidedTours->newAutosampleHandOff())
                                      editor->startNewAutosample();
                                  // Marked after whichever start ran, so the state it leaves
                                  // behind is what later changes are compared with.
                                  editor->savedSessionMark.mark (editor->samples, editor->captureSessionUiState(), false);
                              }
                          });
}

void MainComponent::newUploadClicked()
{
    // Runs before the question, so the landing tour ends even if the user then cancels.
    guidedTours->endLandingTourForImport();
    confirmDiscardingSet ("starting a new upload", "Start a new upload?",
                          "All loaded samples will be removed from this session. Save or export first if you need "
                          "to keep this work.",
                          "New Upload", [safe = juce::WeakReference<MainComponent> (this)]
                          {
                              auto* editor = safe.get();
                              if (editor == nullptr)
                                  return;
                              editor->startNewSessionAndMarkSaved();
                              // This must be cleared before updateLivePlayStatus below, which
                              // takes its enabling path only when the autosampler is closed.
                              editor->autosamplerOpen = false;
                              editor->headerCollapseSavedForAutosampler = false;
                              if (editor->autosampler != nullptr)
                                  editor->autosampler->setVisible (false);
                              // startNewSession switched live play off, so it is started again
                              // here and the inputs are reopened.
                              editor->updateLivePlayStatus (true);
                              editor->updateMidiRouteStatus();
                              editor->resized();
                              editor->repaint();
                              // The chooser opens last, when the old set is gone and the new
                              // session is in place.
                              editor->openFiles();
                          });
}

// The order matters: a mark taken before startNewSession would describe the set being discarded.
void MainComponent::startNewSessionAndMarkSaved()
{
    startNewSession();
    // A fresh session has nothing to lose.
    savedSessionMark.mark (samples, captureSessionUiState(), false);
}

// Asks nothing itself, so callers that can lose work go through confirmDiscardingSet first.
void MainComponent::startNewSession()
{
    closeEditorScreenKeyboard();
    findLoopBatch = {};

    // Every job ends before anything is cleared, so no late result lands in
    // the new set, and only then does the work folder it may write into go.
    ++importGeneration;
    stopWorkBeforeSessionSwap();
    importThread.stopAndJoinAll();
    stopLoopJobs();
    // Notes still waiting in liveMidiQueue are now dropped by the drain instead of being started
    // against an empty set.
    livePlayEnabled = false;

    cardsViewport.setEnabled (true);
    sampleList.setEnabled (true);

    // The cards show entries of samples, so they are destroyed before the vector is emptied.
    destroySampleCards();
    samples.clear();
    sessionHeldSamples = false;

    refreshExportPackagingOptions();
    // The snapshots hold one entry for each sample by position, so they mean nothing without the
    // old set.
    clearBatchSnapshots();
    refreshExportAudioFormatBox (std::nullopt);

    // The undo history goes too, so the discarded set can't be brought back with undo.
    undoSnapshots.clear();
    redoSnapshots.clear();
    updateUndoRedoButtons();

    importedAsOneShot = false;
    // -1 stands for no focused sample; code that indexes samples with it has to check the range
    // first.
    focusedIndex = -1;
    dualLayerSplitActive = false;
    focusedLayer = 1;
    splitDivider.reset();
    splitDividerIndex = -1;
    updateLayerButtons();

    sampleSelector.clear (juce::dontSendNotification);
    sampleList.updateContent();
    cardsContainer.removeAllChildren();

    namePrefixEditor.setText ("record", false);
    updateExportOptionsForTarget();

    // The delete is recursive, so the folder must both exist and be recognised as one of the
    // editor's work folders. tempWorkFolder is only forgotten, never deleted on its own account.
    if (ownedTempWorkFolder.isDirectory() && EditorFiles::isEditorTempWorkFolder (ownedTempWorkFolder))
        ownedTempWorkFolder.deleteRecursively();
    ownedTempWorkFolder = juce::File();
    tempWorkFolder = juce::File();

    {
        std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
        // clear() empties the vector in place, so this is the address playLiveThroughOpenInputs
        // also hands over.
        playbackEngine.source.liveSamples = &samples;
    }

    statusLabel.setText ("New session. Load WAV/AIFF/FLAC/SFZ or use drag and drop.", juce::dontSendNotification);
    resized();
    repaint();
}

//==============================================================================
void MainComponent::applyBatchLoopSnapshotSlot (int slot)
{
    // One button does both jobs: a click on an empty slot stores the current loops, and a click on
    // a filled one restores them.
    if (samples.empty() || slot < 0 || slot >= (int) batchLoopSnapshotSlots.size())
        return;

    auto& stored = batchLoopSnapshotSlots[(size_t) slot];
    auto& filled = batchLoopSnapshotFilled[(size_t) slot];

    // Entries match samples by index, so a different count can't be applied. A slot stored with 4
    // samples is cleared when there are 5, and the next click stores afresh.
    if (filled && stored.size() != samples.size())
    {
        stored.clear();
        filled = false;
        refreshBatchSnapshotButtons();
        statusLabel.setText ("Batch snapshots: layer count changed; slot cleared.", juce::dontSendNotification);
        return;
    }

    if (filled)
    {
        // Wraps the whole loop, so one undo takes back the change to every sample.
        beginUndoStep();
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const auto& snap = stored[i];
            auto& s = samples[i];
            // Samples that had no stored loop, or whose loop result is locked, keep the loop they
            // have now.
            if (! snap.valid || s.loopResultLocked)
                continue;
            // A stored loop that no longer fits the audio (after a trim) is skipped.
            if (! restoreLoopSnapshot (s, snap))
                continue;
            s.loopBoundsAuthority = 1;
            if (auto* card = sampleCardAt ((int) i))
            {
                card->refreshTrimControls();
                card->refreshCurveButtons();
                card->rebuildLoopPreview();
                card->refreshFromModel();
            }
        }

        // Without a valid focus the first sample is used; it exists because an empty set returned
        // at the top.
        adoptLoopChoiceFrom (samples[(focusedIndex >= 0 && focusedIndex < (int) samples.size()) ? (size_t) focusedIndex : 0]);
        updateSampleInfoText();
        endUndoStep();
    }
    else
    {
        // Every sample gets an entry, even one without a loop, to keep the indexes aligned. With
        // three samples and no loop on the second, stored[1] remains a default LoopSnapshot.
        stored.assign (samples.size(), LoopSnapshot {});
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const auto& s = samples[i];
            // An empty or reversed range isn't stored: a loop from 500 to 500 fails the test.
            if (s.hasExistingLoop && s.loopStart < s.loopEnd)
                storeLoopSnapshot (stored[i], s);
        }
        filled = true;
    }

    refreshBatchSnapshotButtons();
    resized();
    repaint();
}

// The entries and the filled flags are reset together, because applyBatchLoopSnapshotSlot chooses
// between storing and restoring by the flag alone.
void MainComponent::clearBatchSnapshots()
{
    for (auto& slot : batchLoopSnapshotSlots)
        slot.clear();
    batchLoopSnapshotFilled.fill (false);
    refreshBatchSnapshotButtons();
}

void MainComponent::refreshBatchSnapshotButtons()
{
    // Buttons and flags share one index, so the flag array must be at least as long as the button
    // array.
    for (size_t k = 0; k < batchSnapshotButtons.size(); ++k)
        styleBatchSlotButton (batchSnapshotButtons[k], batchLoopSnapshotFilled[k]);
    // The clear button holds no snapshot, so it keeps the empty colours.
    styleBatchSlotButton (clearBatchSnapshotsButton, false);
}
