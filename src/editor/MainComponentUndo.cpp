#include "editor/MainComponent.h"

#include "editor/SampleCardComponent.h"
#include "import/ImportFinish.h"

namespace
{
constexpr size_t maxUndoSnapshots = 5;
}

void MainComponent::pushUndoSnapshot()
{
    if (undoSuppressDepth > 0 || samples.empty())
        return;

    redoSnapshots.clear();

    while (undoSnapshots.size() >= maxUndoSnapshots)
        undoSnapshots.pop_front();

    undoSnapshots.push_back (samples);
    updateUndoRedoButtons();
}

void MainComponent::clearUndoHistory (std::deque<std::vector<SampleModel>>& history)
{
    history.clear();
}

bool MainComponent::canUndo() const
{
    return ! samples.empty() && ! isBusy() && ! undoSnapshots.empty();
}

bool MainComponent::canRedo() const
{
    return ! samples.empty() && ! isBusy() && ! redoSnapshots.empty();
}

void MainComponent::updateUndoRedoButtons()
{
    if (undoButton.isEnabled() != canUndo())
        undoButton.setEnabled (canUndo());
    if (redoButton.isEnabled() != canRedo())
        redoButton.setEnabled (canRedo());
}

void MainComponent::undo()
{
    // A running job writes into the current set; replacing the set under it
    // would lose its result or let it write into a stale one.
    if (undoSnapshots.empty() || isBusy())
        return;

    ++undoSuppressDepth;
    redoSnapshots.push_back (samples);
    detachSamplesFromViews();
    auto reusableCards = takeSampleCardsForReuse (undoSnapshots.back().size());
    samples = std::move (undoSnapshots.back());
    undoSnapshots.pop_back();
    restoreEditorSnapshot (std::move (reusableCards));
    --undoSuppressDepth;
    updateUndoRedoButtons();
}

void MainComponent::redo()
{
    if (redoSnapshots.empty() || isBusy())
        return;

    ++undoSuppressDepth;
    undoSnapshots.push_back (samples);
    while (undoSnapshots.size() > maxUndoSnapshots)
        undoSnapshots.pop_front();
    detachSamplesFromViews();
    auto reusableCards = takeSampleCardsForReuse (redoSnapshots.back().size());
    samples = std::move (redoSnapshots.back());
    redoSnapshots.pop_back();
    restoreEditorSnapshot (std::move (reusableCards));
    --undoSuppressDepth;
    updateUndoRedoButtons();
}

// Nothing may keep pointing into a sample vector that is about to be replaced.
void MainComponent::detachSamplesFromViews()
{
    waveformView.setSample (nullptr);
    std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
    playbackEngine.source.setPreviewSampleLocked (nullptr);
}

// Cards refer to the samples they edit: they go before the vector is replaced.
void MainComponent::destroySampleCards()
{
    ++cardRebuildGeneration;
    cardBuild.stop(); // no pending slice builds them again
    while (! cards.empty())
        cards.pop_back();
}

// An undo or redo brings back a set much like the one shown: building and
// destroying a card costs many times more than showing another sample on it,
// so the leading cards at rest are kept, hidden and stopped, to show the
// restored samples at their index. The rest go before the vector is replaced.
std::vector<std::unique_ptr<juce::Component>> MainComponent::takeSampleCardsForReuse (size_t restoredCount)
{
    ++cardRebuildGeneration;
    cardBuild.stop();
    std::vector<std::unique_ptr<juce::Component>> kept;
    for (auto& card : cards)
    {
        auto* sampleCard = dynamic_cast<SampleCardComponent*> (card.get());
        if (kept.size() >= restoredCount || sampleCard == nullptr || ! sampleCard->isAtRest())
            break;
        sampleCard->parkWhileSetIsReplaced();
        sampleCard->setVisible (false);
        kept.push_back (std::move (card));
    }
    while (! cards.empty())
        cards.pop_back();
    return kept;
}

void MainComponent::silenceLiveVoices()
{
    std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
    playbackEngine.source.clearVoicesLocked();
}

void MainComponent::restoreEditorSnapshot (std::vector<std::unique_ptr<juce::Component>> reusableCards)
{
    playbackEngine.stopPreview();
    silenceLiveVoices();
    lastLiveNote = -1;

    if (samples.empty())
        focusedIndex = -1;
    else
        focusedIndex = juce::jlimit (0, (int) samples.size() - 1, focusedIndex);
    refillSampleChoosers();

    // The cards point into the replaced vector: build or re-point them first.
    // The snapshots keep their rendered loops, but the switches that shape
    // them may have changed since. A run of undos renders only what is left
    // on screen once it is over.
    rebuildSampleCardsInSlices (
        [] (SampleCardComponent& card)
        {
            if (! card.sample->hasExistingLoop || card.sample->loopStart >= card.sample->loopEnd)
                return;
            // A snapshot without any preview gets one at once; the card never
            // shows none. One whose render was still due when it was taken
            // is due again, as it was then.
            if (card.sample->renderedLoop.getNumSamples() == 0 && ! card.sample->renderedLoopOutdated)
            {
                card.rebuildLoopPreview();
                card.refreshFromModel();
            }
            else
            {
                card.schedulePreviewRebuild();
            }
        },
        {}, std::move (reusableCards));
    updateCrossfadeControls();

    if (focusedIndex < 0)
    {
        detachSamplesFromViews();
    }
    else
    {
        focusSample (focusedIndex);
        updateCrossfadeShapeControls();
    }
    updateSampleInfoText();
    updateExportOptionsForTarget();
    // The wavetable source and its bank follow the restored set.
    refreshExportPackagingOptions();

    {
        const auto group = mostFrequentSourceName (samples, focusedIndex);
        std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
        playbackEngine.source.liveSamples = &samples;
        playbackEngine.source.activePresetGroupId = group;
    }
    resumeLivePlay (! samples.empty());

    resized();
    repaint();
}
