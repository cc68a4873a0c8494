// The editor's side of SFZ import (the route's choices and their answers) and
// of the root-note hint that may follow any import.
#include "editor/MainComponent.h"

#include "editor/RootNoteHintDialog.h"
#include "editor/SampleCardComponent.h"
#include "editor/SfzArticulationDialog.h"
#include "import/ImportFinish.h"
#include "import/RootNoteHint.h"

namespace
{
// The pause in milliseconds before applyRootNotesFromFileNames tries again while loop finding is
// busy.
constexpr int rootNotesRetryMs = 200;
}

// Returns true only when the samples were imported. Otherwise this run ends with a refusal, a
// question or a fresh start, and the caller has nothing to continue with.
bool MainComponent::runSfzImportRoute (const juce::Array<juce::File>& sfzFiles, const juce::Array<juce::File>& files,
                                       std::vector<SampleModel>& collected, juce::String& importErrorText,
                                       ImportFailures& failures)
{
    SfzPendingChoice pending { pendingSfzPath, pendingSfzArticulation, pendingSfzVariant, pendingSfzSubArticulation };
    const auto result = importSfzFiles (sfzFiles, pending, formatManager, collected, importErrorText, failures);
    // The route may change its copy of the choice. All four parts are stored before the outcome is
    // handled, because the stale case starts an import that reads them again.
    pendingSfzPath = pending.path;
    pendingSfzArticulation = pending.articulation;
    pendingSfzVariant = pending.variant;
    pendingSfzSubArticulation = pending.subArticulation;

    if (result.outcome == SfzRouteResult::Outcome::imported)
        return true;

    // Whatever comes next (a refusal, a question, a new run), this run is over:
    // nothing of it may stay behind when the user walks away from a dialog.
    endImportPreparing();
    switch (result.outcome)
    {
        case SfzRouteResult::Outcome::refused:
            reportImportRefusal (result.statusText);
            break;
        case SfzRouteResult::Outcome::needsChoice:
            showImportChoiceDialog (result.request, files);
            break;
        // The stored answer no longer fits, so the same files go through the import again with the
        // choice as the route left it.
        case SfzRouteResult::Outcome::staleChoice:
            importFiles (files);
            break;
        case SfzRouteResult::Outcome::imported:
            break;
    }
    return false;
}

void MainComponent::showImportChoiceDialog (const SfzChoiceRequest& request, const juce::Array<juce::File>& files)
{
    // The request and the files are captured by value: the dialog answers after the result that
    // held the request has gone out of scope.
    auto onChoice = [safe = juce::WeakReference<MainComponent> (this), request, files] (SfzArticulationSelection selection)
    {
        auto* editor = safe.get();
        if (editor == nullptr)
            return;
        switch (request.stage)
        {
            case SfzChoiceStage::articulation: editor->onSfzArticulationChosen (request, selection.index, files); break;
            case SfzChoiceStage::variant: editor->onSfzVariantChosen (request, selection.index, files); break;
            case SfzChoiceStage::subArticulation:
                editor->onSfzSubArticulationChosen (request, selection.index, files);
                break;
        }
    };
    launchSfzArticulationDialog (std::make_unique<SfzArticulationDialogComponent> (
                                     request.title(), request.message(), "SFZ", request.sfzFile.getFileName(),
                                     request.options, "regions", std::move (onChoice)),
                                 "SFZ import", this);
}

void MainComponent::onSfzArticulationChosen (const SfzChoiceRequest& request, int row, const juce::Array<juce::File>& files)
{
    applySfzChoice (request, row, files);
}

void MainComponent::onSfzVariantChosen (const SfzChoiceRequest& request, int row, const juce::Array<juce::File>& files)
{
    applySfzChoice (request, row, files);
}

void MainComponent::onSfzSubArticulationChosen (const SfzChoiceRequest& request, int row,
                                                const juce::Array<juce::File>& files)
{
    applySfzChoice (request, row, files);
}

// The request knows its stage and the answers it narrows, so one body serves
// all three questions.
void MainComponent::applySfzChoice (const SfzChoiceRequest& request, int row, const juce::Array<juce::File>& files)
{
    // With 4 options the rows 0 to 3 are answers; anything else cancels and forgets the earlier
    // answers too.
    if (row < 0 || row >= (int) request.options.size())
    {
        clearPendingSfzChoice();
        statusLabel.setText ("SFZ import cancelled.", juce::dontSendNotification);
        return;
    }

    // The answer carries the path and all parts of the choice, including what earlier questions
    // settled. The import then starts over with them, and may finish or ask the next question.
    const auto choice = request.answer (row);
    pendingSfzPath = choice.path;
    pendingSfzArticulation = choice.articulation;
    pendingSfzVariant = choice.variant;
    pendingSfzSubArticulation = choice.subArticulation;
    importFiles (files);
}

// The four parts describe one choice and are cleared together, so that no leftover part can steer
// a later import.
void MainComponent::clearPendingSfzChoice()
{
    pendingSfzPath = {};
    pendingSfzArticulation = {};
    pendingSfzVariant = {};
    pendingSfzSubArticulation = {};
}

//==============================================================================
void MainComponent::offerRootNotesFromFileNames (const std::vector<int>& newSampleIndices)
{
    // The check works on copies of the new samples, while their identities are kept for the
    // answer. Indices would not do, since the set may be re-sorted or changed while the hint is
    // open.
    std::vector<SampleModel> newSamples;
    std::set<juce::uint64> identities;
    for (const int i : newSampleIndices)
        if (i >= 0 && i < (int) samples.size())
        {
            newSamples.push_back (samples[(size_t) i]);
            identities.insert (samples[(size_t) i].jobIdentity);
        }
    // Without a conflict between the file names and the root notes the user is not asked.
    if (! detectFileNamePitchConflict (newSamples))
        return;

    showSuspiciousUniformMetaRootImportHintAsync ([safe = juce::WeakReference<MainComponent> (this), identities]
    {
        if (auto* editor = safe.get())
            editor->applyRootNotesFromFileNames (identities);
    });
}

// Takes the identities by value, because the call may be repeated later from a timer. The set is
// changed only when no loop work is active and there is something to apply.
void MainComponent::applyRootNotesFromFileNames (std::set<juce::uint64> identities)
{
    // A loop job (or the batch between its steps) holds indices into the set.
    if (findLoopRunning.load() || findLoopBatch.active)
    {
        statusLabel.setText ("Root notes from file names wait until loop finding finishes...",
                             juce::dontSendNotification);
        // Tries again after 200 ms, and goes on doing so while loop finding or its batch is
        // active. The weak reference ends the chain if the editor is gone.
        rootNotesRetryCall.schedule (rootNotesRetryMs, [safe = juce::WeakReference<MainComponent> (this), identities]
        {
            if (auto* editor = safe.get())
                editor->applyRootNotesFromFileNames (identities);
        });
        return;
    }

    if (samples.empty())
        return;

    // Asked ahead of the real change, so that a set without usable names gets no undo step and
    // keeps its playback and cards undisturbed.
    if (::applyRootNotesFromFileNames (samples, identities, true) == 0)
    {
        statusLabel.setText ("No file name pitches found - root notes unchanged.", juce::dontSendNotification);
        return;
    }

    // Taken before roots and order change, so that undo returns to both.
    pushUndoSnapshot();
    // The focus is remembered by key, because sorting moves samples: the one at index 2 may end up
    // at 0. Without a valid focus the key is empty.
    const auto focusKey = focusedIndex >= 0 && focusedIndex < (int) samples.size()
                            ? importKey (samples[(size_t) focusedIndex])
                            : juce::String();

    // The set is re-sorted in place: nothing may play from it meanwhile, and
    // the cards, which refer to its samples, are rebuilt after.
    playbackEngine.stopPreview();
    silenceLiveVoices();
    detachSamplesFromViews();
    waveformView.setSample (nullptr);
    destroySampleCards();

    // The roots have to be set before the sort, which orders by them. Focus and export names
    // follow, as both depend on the new order.
    const int changed = ::applyRootNotesFromFileNames (samples, identities);
    sortSamplesByRootAndName (samples);
    restoreFocusedSample (focusKey);
    assignImportExportNames (samples, exportTargetNameForId (exportTargetBox.getSelectedId()),
                             namePrefixEditor.getText());

    refillSampleChoosers();

    rebuildSampleCards();
    focusSample (focusedIndex);
    {
        // Live play gets the set back only after sorting and the rebuilding of the cards, under
        // the mutex that guards the pointer.
        std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
        playbackEngine.source.liveSamples = &samples;
    }
    updateSampleInfoText();
    // The set is re-sorted and re-rooted: the wavetable bank is cut again.
    refreshExportPackagingOptions();
    updateUndoRedoButtons();
    resized();
    repaint();
    statusLabel.setText ("Applied root notes from " + juce::String (changed) + " file name(s).",
                         juce::dontSendNotification);
}
