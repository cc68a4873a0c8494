// Wavetable mode on the editor's side: the view and its callbacks, entering
// and leaving the mode, the source sample and its cards, and the two banks
// (the source bank cut from the sample, the shown bank after the mutations).
// The rebuilds run on the bank worker for interactive changes and at once
// where a caller must see the result; both go through the same functions.
#include "editor/MainComponent.h"

#include "editor/SampleCardComponent.h"
#include "wavetable/WavetableBankWorker.h"
#include "wavetable/WavetableBlend.h"
#include "wavetable/WavetableExportProfiles.h"
#include "wavetable/WavetableExtraction.h"

namespace
{

// Tells whether an index still means the same sample after the set has changed. If index 2 held a
// file of 48000 samples and now holds one of 96000, the keys differ although the index does not.
// Samples that agree in path, name and length count as the same.
juce::String wavetableSourceKeyOf (const SampleModel& s)
{
    return s.audioFile.getFullPathName() + "\n" + s.fileName + "\n" + juce::String (s.length);
}
} // namespace

//==============================================================================
void MainComponent::createWavetableView()
{
    // addChildComponent leaves the view hidden until it is shown elsewhere. The callbacks may hold
    // a plain this, since the editor owns the view.
    wavetableView = std::make_unique<WavetableViewComponent>();
    addChildComponent (*wavetableView);

    wavetableView->onSourceSampleChosen = [this] (int index) { showWavetableSampleInfo (index); };
    wavetableView->onPreviewPositionChanged = [this] (double position, bool glide)
    { onWavetablePositionChanged (position, glide); };
    wavetableView->onPlayMorph = [this]
    {
        // Nothing would sound: say why instead of starting the sweep.
        if (! reportAudioOutputUnavailable())
            renderWavetablePreview();
    };
    wavetableView->onOctaveStep = [this] (int step) { onWavetableOctaveStep (step); };
    wavetableView->onMutationChanged = [this] { requestWavetableMutationRebuild(); };
    wavetableView->onDragPreviewStart = [this] { startWavetableDragPreview(); };
    wavetableView->onDragPreviewEnd = [this] { stopWavetableDragPreview(); };

    wavetableProfileDescription = [] (int profileId)
    { return juce::String (wavetableExportProfileFor (profileId).description); };
}

//==============================================================================
void MainComponent::enterWavetableMode()
{
    // Keeps the earlier source while its index still fits the set. leaveWavetableMode sets the
    // index to -1, so entering again after that picks a source afresh.
    const bool keep = juce::isPositiveAndBelow (wavetableSampleIndex, (int) samples.size());
    showWavetableSampleInfo (keep ? wavetableSampleIndex : chooseWavetableSourceIndex (samples));
    layoutSampleCards();
    resized();
    scrollCardIntoView (wavetableSampleIndex);
}

// Undoes what the mode set up, in an order that matters: the held note is released first, and the
// source index is cleared before the cards are marked again.
void MainComponent::leaveWavetableMode()
{
    releaseWavetablePreviewNote();

    wavetableSampleIndex = -1;
    wavetableSourceKey.clear();
    // A rebuild still on its way belongs to the mode just left.
    ++wavetableBuildGeneration;
    // The number raised above is what turns a late result away: its callback compares the number
    // it was given and returns when they differ. That callback then never clears this flag, so it
    // is cleared here.
    wavetableSourceRebuildPending = false;
    if (wavetableBankWorker != nullptr)
        wavetableBankWorker->cancelPending();

    // With the index at -1 no card matches, so this takes the mark off the old source card.
    markWavetableCards();
    playbackEngine.setWavetable (nullptr, 0, 0, false);

    if (wavetableView != nullptr)
    {
        wavetableView->octaveOffset = 0;
        hideAndZero ({ wavetableView.get() });
    }
}

// The pointer leads into the samples vector and is good only until that vector changes, so callers
// fetch it anew and the worker gets a copy. Null means there is no source.
const SampleModel* MainComponent::wavetableSource() const
{
    return juce::isPositiveAndBelow (wavetableSampleIndex, (int) samples.size())
               ? &samples[(size_t) wavetableSampleIndex]
               : nullptr;
}

// Brings the cards in line with the export target and the source index. Each value is compared
// before it is written, so a card that is already right is neither refreshed nor repainted.
void MainComponent::markWavetableCards()
{
    const bool wavetable = currentExportTargetKey() == "tonverk_wt";
    for (size_t i = 0; i < cards.size(); ++i)
    {
        auto* card = sampleCardAt ((int) i);
        if (card == nullptr)
            continue;
        if (card->wavetableMode != wavetable)
        {
            card->wavetableMode = wavetable;
            card->waveform.wavetableMode = wavetable;
            card->refreshFromModel();
            card->waveform.repaint();
        }
        // The live note highlight doubles as the source mark here. Under another export target
        // marked is false for each card, so the call also clears highlights.
        const bool marked = wavetable && (int) i == wavetableSampleIndex;
        if (card->liveNoteHighlight != marked)
        {
            card->liveNoteHighlight = marked;
            if (marked)
                card->focusFlashTicks = 0;
            card->repaint();
        }
    }
}

// Makes the sample at index the source and queues its rebuild. The index and key are stored first
// because marking the cards and requesting the rebuild both read the index. An index outside the
// set changes nothing.
void MainComponent::showWavetableSampleInfo (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) samples.size()))
        return;

    auto& sample = samples[(size_t) index];
    const auto key = wavetableSourceKeyOf (sample);
    // Choosing the same sample again keeps the octave and does not retune, but it still rebuilds,
    // since its region may have changed. The key catches a different sample at the same index.
    const bool changed = index != wavetableSampleIndex || key != wavetableSourceKey;
    wavetableSampleIndex = index;
    wavetableSourceKey = key;
    if (changed && wavetableView != nullptr)
        wavetableView->octaveOffset = 0;

    // Has to come before the rebuild request, which copies the sample for the worker: a region set
    // after that copy would not reach the bank.
    applyDefaultWavetableRegion (sample);
    markWavetableCards();
    requestWavetableSourceRebuild();

    if (changed && wavetableView != nullptr)
        retuneWavetablePreview();
    scrollCardIntoView (wavetableSampleIndex);
}

//==============================================================================
void MainComponent::refreshWavetableSourceChoices()
{
    if (wavetableView == nullptr)
        return;
    juce::StringArray names;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& s = samples[i];
        // Falls back from export name to file name to a number counted from one, so a nameless
        // first sample is listed as "Sample 1".
        names.add (s.exportName.isNotEmpty() ? s.exportName
                   : s.fileName.isNotEmpty() ? s.fileName
                                             : "Sample " + juce::String ((int) i + 1));
    }
    wavetableView->setProfileChoices (names, wavetableSampleIndex);
}

void MainComponent::showNoWavetableSource()
{
    analysedWavetableBank = {};
    wavetableBank = {};
    // The empty bank counts as the current one, so the generations agree although nothing was
    // built.
    wavetableShownGeneration = wavetableBuildGeneration;
    if (wavetableView != nullptr)
    {
        wavetableView->setTables ({}, 0, 0);
        wavetableView->repaint();
    }
    playbackEngine.setWavetable (nullptr, 0, 0, false);
}

// The immediate route: cuts the source bank and builds the shown one on the calling thread, so
// both are up to date, or empty, on return. Raising the generation first makes results still
// coming from the worker too old to be applied.
void MainComponent::refreshSampleInfoPanel()
{
    ++wavetableBuildGeneration;
    // Must be cleared before updateWavetableMutationPanel is called below. That method calls back
    // here while the flag is set, so the two would otherwise call each other without end.
    wavetableSourceRebuildPending = false;
    if (wavetableBankWorker != nullptr)
        wavetableBankWorker->cancelPending();

    analysedWavetableBank = {};
    wavetableBank = {};
    const auto* source = wavetableSource();
    if (source == nullptr)
    {
        showNoWavetableSource();
        return;
    }

    applyWavetableSourceBank (extractWavetableSourceBank (*source, wavetableExportProfileFor (wavetableProfileId)));
    updateWavetableMutationPanel();
    finishWavetableSourceRebuild();
}

// The immediate counterpart of requestWavetableMutationRebuild. It reuses the source bank already
// cut and redoes only the mutations, unless a source rebuild is pending; then both are built here.
void MainComponent::updateWavetableMutationPanel()
{
    ++wavetableBuildGeneration;
    if (wavetableBankWorker != nullptr)
        wavetableBankWorker->cancelPending();
    if (wavetableSourceRebuildPending)
    {
        // The source bank this would mutate is still being cut.
        refreshSampleInfoPanel();
        return;
    }
    const auto settings = readWavetableMutationSettings (wavetableView.get(), wavetableProfileId);
    applyShownWavetableBank (buildShownWavetableBank (analysedWavetableBank, settings), settings);
}

// Queues the cutting of the source bank and the mutations as one job, and applies both results
// together when it reports back. Without a source it takes the immediate route, which empties the
// banks.
void MainComponent::requestWavetableSourceRebuild()
{
    const auto* source = wavetableSource();
    if (source == nullptr)
    {
        refreshSampleInfoPanel();
        return;
    }
    if (wavetableBankWorker == nullptr)
        wavetableBankWorker = std::make_unique<WavetableBankWorker>();

    // Ties the job to this request. If two quick requests take 7 and 8, the result of 7 finds 8 in
    // the editor and is dropped. Mutation rebuilds, immediate rebuilds and leaving the mode raise
    // the number too.
    const auto generation = ++wavetableBuildGeneration;
    wavetableSourceRebuildPending = true;
    refreshWavetableSourceChoices();

    // The worker gets copies: the sample shares its audio, nothing is copied.
    const SampleModel sample = *source;
    const auto profile = wavetableExportProfileFor (wavetableProfileId);
    const auto settings = readWavetableMutationSettings (wavetableView.get(), wavetableProfileId);
    // The job returns only the shown bank, so the source bank travels through this shared object:
    // the work fills it and the callback moves it out.
    auto analysed = std::make_shared<TonverkWavetableBank>();

    wavetableBankWorker->submit (
        [sample, profile, settings, analysed]
        {
            *analysed = extractWavetableSourceBank (sample, profile);
            return buildShownWavetableBank (*analysed, settings);
        },
        [safe = juce::WeakReference<MainComponent> (this), generation, analysed, settings] (TonverkWavetableBank shown)
        {
            auto* editor = safe.get();
            if (editor == nullptr || generation != editor->wavetableBuildGeneration)
                return;
            // Cleared only for an accepted result. A result that is too old leaves the flag to the
            // newer request that replaced it.
            editor->wavetableSourceRebuildPending = false;
            editor->applyWavetableSourceBank (std::move (*analysed));
            editor->applyShownWavetableBank (std::move (shown), settings);
            editor->finishWavetableSourceRebuild();
        });
}

void MainComponent::requestWavetableMutationRebuild()
{
    // Submitting only a mutation now would raise the generation, so the pending source result
    // would be refused and the new source never shown. The source job is requested again instead.
    if (wavetableSourceRebuildPending)
    {
        // The newest settings go with the source rebuild still on its way.
        requestWavetableSourceRebuild();
        return;
    }
    if (wavetableBankWorker == nullptr)
        wavetableBankWorker = std::make_unique<WavetableBankWorker>();

    const auto generation = ++wavetableBuildGeneration;
    const auto settings = readWavetableMutationSettings (wavetableView.get(), wavetableProfileId);
    // The source bank is captured by value, so the editor may replace its own while the worker
    // still reads this one.
    wavetableBankWorker->submit ([analysed = analysedWavetableBank, settings]
                                 { return buildShownWavetableBank (analysed, settings); },
                                 [safe = juce::WeakReference<MainComponent> (this), generation,
                                  settings] (TonverkWavetableBank shown)
                                 {
                                     auto* editor = safe.get();
                                     if (editor != nullptr && generation == editor->wavetableBuildGeneration)
                                         editor->applyShownWavetableBank (std::move (shown), settings);
                                 });
}

// Stores the cut bank and fits the selection and view to it. The view's tables are not replaced
// here; that follows in applyShownWavetableBank, so callers run that one second.
void MainComponent::applyWavetableSourceBank (TonverkWavetableBank analysed)
{
    analysedWavetableBank = std::move (analysed);
    // The inner maximum keeps the upper limit from falling below zero. With 16 tables a selection
    // of 40 becomes 15; with no tables it becomes 0.
    wavetableSelectedTable = juce::jlimit (0, juce::jmax (analysedWavetableBank.tableCount - 1, 0), wavetableSelectedTable);

    if (wavetableView == nullptr)
        return;

    auto& view = *wavetableView;
    refreshWavetableSourceChoices();
    const int shownTables = (int) view.tables.size();
    view.positionSlider.setValue (juce::jlimit (0, juce::jmax (shownTables - 1, 0), wavetableSelectedTable),
                                  juce::dontSendNotification);
    view.repaint();
    view.bankSizeLabel.setText (juce::String (analysedWavetableBank.tableCount) + " x "
                                    + juce::String (effectiveFrameLength (analysedWavetableBank)),
                                juce::dontSendNotification);
    // A view without width has not been laid out yet, so there is nothing to arrange again.
    if (view.getWidth() > 0)
        view.resized();
}

// The last stop of the immediate and the queued rebuilds: stores the mutated bank, shows it and
// passes it to the engine. The settings must be those the bank was built with, because the blend
// label is written from them.
void MainComponent::applyShownWavetableBank (TonverkWavetableBank shown, const WavetableMutationSettings& settings)
{
    wavetableBank = std::move (shown);
    // Records which request the bank answers. The export compares this with
    // wavetableBuildGeneration to see whether a newer rebuild is still due.
    wavetableShownGeneration = wavetableBuildGeneration;

    if (wavetableView != nullptr)
    {
        auto& view = *wavetableView;
        const int frameLength = effectiveFrameLength (wavetableBank);
        view.setTables (wavetableBank.samples, wavetableBank.tableCount, frameLength);
        view.bankSizeLabel.setText (juce::String (wavetableBank.tableCount) + " x " + juce::String (frameLength),
                                    juce::dontSendNotification);

        // An empty text also hides the label below. The label is worked out for at least two
        // tables, even when the view holds fewer.
        const auto blendText = settings.blend
                                   ? wavetableBlendLabelText (settings.choiceOne, settings.choiceTwo,
                                                              juce::jmax (2, (int) view.tables.size()), settings.fade)
                                   : juce::String();
        view.blendLabel.setText (blendText, juce::dontSendNotification);
        view.blendLabel.setVisible (blendText.isNotEmpty());
        if (view.getWidth() > 0)
            view.resized();

        view.mutationsHelpButton.setTooltip (wavetableMutationsHelpText);
        view.mutationsLabel.setTooltip (wavetableMutationsHelpText);
    }

    // Runs after wavetableBank has been replaced, since it hands the engine a pointer to that
    // bank's samples.
    refreshWavetableExportState();
}

// Needed only after a new source: the play note depends on the source sample, which a mutation
// leaves alone.
void MainComponent::finishWavetableSourceRebuild()
{
    updateWavetablePlayHint();
    if (auto* card = sampleCardAt (wavetableSampleIndex))
        card->repaint();
}

//==============================================================================
void MainComponent::refreshWavetableExportState()
{
    const int frameLength = effectiveFrameLength (wavetableBank);
    // Only tables fully backed by samples are played. A bank that claims 16 tables of 2048 but
    // holds 30000 samples gives 14, as 30000 / 2048 is 14.6. The division needs a frame length
    // above zero, for an empty bank as well.
    const int wholeTables = juce::jmin (wavetableBank.tableCount, (int) (wavetableBank.samples.size() / (size_t) frameLength));

    if (currentExportTargetKey() != "tonverk_wt" || wholeTables <= 0)
    {
        playbackEngine.setWavetable (nullptr, 0, 0, false);
        return;
    }

    // The bank goes over before the position is set, because the position is limited by the table
    // count the engine's source holds.
    playbackEngine.setWavetable (wavetableBank.samples.data(), wholeTables, frameLength, true);
    const double position = wavetableView != nullptr ? wavetableView->positionSlider.getValue()
                                                     : (double) wavetableSelectedTable;
    const bool glide = wavetableView != nullptr && wavetableView->glideToggle.getToggleState();

    const std::lock_guard lock (playbackEngine.source.mutex);
    auto& source = playbackEngine.source;
    source.wavetableGlide = glide;
    // The upper end is the last table's index: 16 tables allow 0.0 to 15.0, and none leaves 0.0.
    source.wavetablePosition = juce::jlimit (0.0, (double) juce::jmax (source.wavetableTableCount - 1, 0), position);
}
