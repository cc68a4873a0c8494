// The editor's side of the sample cards: building them, and what each card
// callback does to the set, the audition, the undo history and the status line.
#include "editor/MainComponent.h"

#include "settings/AppSettings.h"
#include "editor/SampleCardComponent.h"
#include "editor/SampleCardRules.h"

#include <utility>

namespace
{
// Keeps one card per sample, in the same order as the samples, and turns card gestures into
// changes of the set. A rebuild retires the old cards and adds new ones slice by slice,
// buildNextSampleCardSlice being posted again until the counts match. The callbacks wired in
// createSampleCardForSample identify a card by its sample's address, which indexOfSample turns
// into a position. Playback state is read back from the engine to restyle the cards. The audition
// shares the samples, so reading previewSample or swapping in a trimmed sample happens under the
// source mutex.
constexpr int wavetableExportTargetId = 12;

// Follows the same two-step rule as installAutosamplerPanel, so cards and panel change size at the
// same setting. Missing settings mean normal size.
float cardTextScale (juce::PropertiesFile* settings)
{
    if (settings == nullptr)
        return 1.0f;
    return settings->getDoubleValue ("uiTextScalePct", 100.0) / 100.0 >= 1.125 ? 1.25f : 1.0f;
}
} // namespace

// Null stands for an index outside the list and for a component of another type. While a sliced
// build is under way there are fewer cards than samples, so even a valid sample index can give
// null.
SampleCardComponent* MainComponent::sampleCardAt (int index) const
{
    if (index < 0 || index >= (int) cards.size())
        return nullptr;
    return dynamic_cast<SampleCardComponent*> (cards[(size_t) index].get());
}

// Works by address, not by content: the element at samples.data() + 3 gives 3, while null or a
// copy held outside the vector gives -1.
int MainComponent::indexOfSample (const SampleModel* sample) const
{
    if (sample == nullptr || samples.empty() || sample < samples.data() || sample >= samples.data() + samples.size())
        return -1;
    return (int) (sample - samples.data());
}

bool MainComponent::shouldSmoothLoopSeamFor (const SampleModel& s) const
{
    // Flux is ruled out twice, as the editor's current choice and as the sample's own mode, and an
    // empty or reversed loop has no seam to smooth.
    return releaseTailToggle.getToggleState() && selectedLoopAlgorithm != 0 && ! s.fluxMode && s.hasExistingLoop
        && s.loopStart < s.loopEnd;
}

void MainComponent::refreshExportEstimate()
{
    // The export row computes the estimate itself when it shows it.
    const bool exportRowShown = exportRowBounds.getWidth() > 0 && exportRowBounds.getHeight() > 0;
    // Normally just one of the two paths does the work. With a visible row and no samples both
    // run, the row then being laid out with false.
    if (! exportRowShown || samples.empty())
        updateExportSizeEstimate();
    if (exportRowShown)
        layoutExportRow (exportRowBounds, ! samples.empty());
}

//==============================================================================
std::unique_ptr<SampleCardComponent> MainComponent::createSampleCardForSample (SampleModel& sample)
{
    // The card is tied to this element of the vector, and its callbacks compare that address with
    // the current set. Replacing or reallocating the samples therefore calls for a rebuild of the
    // cards.
    auto card = std::make_unique<SampleCardComponent> (sample, loopEngine, playbackEngine);

    if (exportTargetBox.getSelectedId() == wavetableExportTargetId)
    {
        const bool was = card->wavetableMode;
        card->wavetableMode = true;
        card->waveform.wavetableMode = true;
        card->waveform.repaint();
        if (! was)
            card->refreshFromModel();
    }

    // Asked each time it is needed, so the card follows the current toggle and algorithm, not
    // those from when it was made.
    card->shouldSmoothLoopSeam = [this] (const SampleModel& s) { return shouldSmoothLoopSeamFor (s); };

    wireLoopJobCallbacks (*card);
    card->onWavetableRegionChanged = [this] (SampleCardComponent& c)
    {
        // Only the focused sample feeds this export target, so region changes on other cards start
        // no rebuild.
        if (currentExportTargetKey() == "tonverk_wt" && juce::isPositiveAndBelow (focusedIndex, (int) samples.size())
            && &samples[(size_t) focusedIndex] == c.sample)
            requestWavetableSourceRebuild();
    };

    card->onSnapshotRestored = [this] (SampleCardComponent& c)
    {
        // A sample that is not in the set leaves the focus where it was.
        if (const int index = indexOfSample (c.sample); index >= 0)
            focusedIndex = index;
        adoptLoopChoiceFrom (*c.sample);
        updateSampleInfoText();
        resized();
        repaint();
    };

    card->onExportIncludeChanged = [this] (SampleCardComponent& c, bool included)
    {
        if (! included && playbackEngine.source.playing.load())
        {
            bool playingThis = false;
            {
                // The lock covers just the pointer comparison and is released before stopPreview:
                // std::mutex is not recursive, so a call that took it again would hang.
                std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
                playingThis = playbackEngine.source.previewSample == c.sample;
            }
            if (playingThis)
                playbackEngine.stopPreview();
        }
        layoutSampleCards(); // the estimate too
        cardsViewport.repaint();
        updatePlayModeControls();
    };

    card->onTrimPreviewChanged = [this] (SampleCardComponent&) { refreshExportEstimate(); };

    card->onRootNoteChanged = [this] (SampleCardComponent&)
    {
        cardsViewport.repaint();
        updateSampleInfoText();
    };

    card->onEditGesture = [this] (SampleCardComponent& c, bool starting)
    {
        if (const int index = indexOfSample (c.sample); index >= 0)
            focusedIndex = index;
        // The snapshot is taken at the start of the gesture only, so a whole drag becomes one undo
        // step; the end just clears the edit flag in the engine.
        if (starting)
            pushUndoSnapshot();
        playbackEngine.setEditInProgress (starting);
    };

    card->onTrimPanelToggle = [this]
    {
        // The choice belongs to the editor, not to one card: all cards switch together, and cards
        // made or reused later read the same flag.
        cardTrimPanelsVisible = ! cardTrimPanelsVisible;
        for (size_t i = 0; i < cards.size(); ++i)
            if (auto* other = sampleCardAt ((int) i))
                other->setTrimPanelVisible (cardTrimPanelsVisible);
        layoutSampleCards();
    };

    card->setTrimPanelVisible (cardTrimPanelsVisible);

    card->onNudgeLoop = [this] (SampleCardComponent& c, int startDelta, int endDelta)
    {
        // A nudge of zero on both sides would leave an undo step that changes nothing.
        if (startDelta != 0 || endDelta != 0)
            pushUndoSnapshot();
        nudgeLoop (*c.sample, startDelta, endDelta);
        c.rebuildLoopPreview();
        c.refreshFromModel();
    };

    card->onApplyStartTrim = [this] (SampleCardComponent& c, int frames, bool batch) { applyStartTrim (c, frames, batch); };
    card->onApplyEndTrim = [this] (SampleCardComponent& c, int frames, bool batch) { applyEndTrim (c, frames, batch); };

    // Copies one card's batch switch to all cards for the side named. The toggles are set without
    // notification; otherwise each card's change would call back in here.
    const auto mirrorBatch = [this] (bool startSide, bool state)
    {
        for (size_t i = 0; i < cards.size(); ++i)
            if (auto* other = sampleCardAt ((int) i))
            {
                (startSide ? other->startBatchAllButton : other->endBatchAllButton).setToggleState (state, juce::dontSendNotification);
                other->startBatchAllButton.repaint();
                other->endBatchAllButton.repaint();
            }
        refreshExportEstimate();
    };
    card->onStartTrimBatchChanged = [mirrorBatch] (SampleCardComponent&, bool state) { mirrorBatch (true, state); };
    card->onEndTrimBatchChanged = [mirrorBatch] (SampleCardComponent&, bool state) { mirrorBatch (false, state); };

    card->onPlay = [this] (SampleCardComponent& c, PlaybackMode mode) { playCardSample (c, mode); };

    card->setTextScale (cardTextScale (settingsStore));
    card->applyThemeColours();
    return card;
}

// The editor's loop choice follows a restored sample: Helix with its amount
// and blend, else Flux or X-ray.
void MainComponent::adoptLoopChoiceFrom (const SampleModel& s)
{
    // A pending manual Helix counts as Helix. Stored values are brought into range first, so an
    // amount of 130 is taken as 100 and a blend of 0 as 1.
    if (s.helixMode || s.helixManualPending)
    {
        selectedLoopAlgorithm = 2;
        selectedHelixAssistPercent = juce::jlimit (0, 100, s.helixAssistPercent);
        selectedHelixBlendPreset = juce::jlimit (1, 4, s.helixBlendPreset);
        helixAmountSlider.setValue (selectedHelixAssistPercent, juce::dontSendNotification);
        globalCrossfadeSlider.setValue (0.0, juce::dontSendNotification);
    }
    else
    {
        // Amount and blend are left alone here, so the last Helix settings are still there when
        // Helix is chosen again.
        selectedLoopAlgorithm = s.fluxMode ? 0 : 1;
    }
    updateCrossfadeControls();
    updateCrossfadeShapeControls();
}

void MainComponent::rebuildSampleCards()
{
    rebuildSampleCardsInSlices ({}, {});
}

void MainComponent::rebuildSampleCardsInSlices (std::function<void (SampleCardComponent&)> prepareCard,
                                                std::function<void()> whenBuilt,
                                                std::vector<std::unique_ptr<juce::Component>> reusable)
{
    // prepareCard runs for each card, also in later slices; whenBuilt runs once after the last
    // card. For a set that fits the first slice that is before this method returns, and a build
    // given up halfway never calls it. Entries in reusable are matched by index, the old card at 5
    // serving sample 5.
    cardBuild.stop();
    retireSampleCards();
    cardBuild.reusable = std::move (reusable);
    splitDivider.reset();
    splitDividerIndex = -1;

    cards.reserve (samples.size());
    // Records the Helix and smoothing state the new cards are built with; onReleaseTailToggled
    // keeps it up to date afterwards.
    cardModeState = { true, selectedLoopAlgorithm == 2, releaseTailToggle.getToggleState() && selectedLoopAlgorithm != 0 };

    refreshExportAudioFormatBox (0);

    if (keyboardSplitNote (samples).has_value())
    {
        dualLayerSplitActive = true;
        // A layer already focused survives the rebuild if the new set is split too; any other
        // value falls back to layer 1.
        if (focusedLayer != 1 && focusedLayer != 2)
            focusedLayer = 1;
    }
    else
    {
        dualLayerSplitActive = false;
        focusedLayer = 1;
    }

    updateLayerButtons();
    rebuildEditorSplitDivider();

    cardBuild.pending = true;
    // Address and size identify the set this build belongs to. They must be in place before the
    // first slice, which compares them with the current samples and gives up on a mismatch.
    cardBuild.setData = samples.data();
    cardBuild.setSize = samples.size();
    cardBuild.prepareCard = std::move (prepareCard);
    cardBuild.whenBuilt = std::move (whenBuilt);

    // The first slice fills the window at once; the rest follow between messages.
    if (buildNextSampleCardSlice())
        scheduleNextSampleCardSlice();

    // Covers the first slice; a build that needs more slices is laid out again when its last one
    // is done.
    layoutSampleCards();
    updateUndoRedoButtons();
    updateRoundRobinToggle();
    updatePlayModeControls();
}

SampleCardComponent& MainComponent::addSampleCard (size_t index)
{
    std::unique_ptr<SampleCardComponent> card;
    auto& reusable = cardBuild.reusable;
    // An index past the end, an emptied slot or a component of another type gives null here, and a
    // new card is made instead.
    if (auto* kept = index < reusable.size() ? dynamic_cast<SampleCardComponent*> (reusable[index].get()) : nullptr)
    {
        // The list holds plain component pointers, so ownership moves by hand: release gives the
        // card up without deleting it and reset takes it over.
        reusable[index].release();
        card.reset (kept);
        // What createSampleCardForSample gives a new card from the editor's state.
        card->showSample (samples[index]);
        const bool wavetable = exportTargetBox.getSelectedId() == wavetableExportTargetId;
        // Assigned both ways, unlike for a new card, since a reused one may still be in wavetable
        // mode from its earlier sample.
        card->wavetableMode = wavetable;
        card->waveform.wavetableMode = wavetable;
        card->setTrimPanelVisible (cardTrimPanelsVisible);
        // A card kept waiting for a later slice may have missed a switch of
        // the text size or the theme; refreshFromModel restyles the rest.
        if (const float scale = cardTextScale (settingsStore); card->textScale != scale)
            card->setTextScale (scale);
        if (card->themeApplied != (darkThemeEnabled ? 1 : 0))
            card->applyThemeColours();
    }
    else
    {
        card = createSampleCardForSample (samples[index]);
    }
    card->setVisible (true);
    cardsContainer.addAndMakeVisible (*card);
    // These flags come before refreshFromModel, so the refresh sees the editor's current mode.
    // prepareCard follows the refresh, so its changes are not overwritten by it.
    card->expertMode = expertMode;
    card->helixModeActive = selectedLoopAlgorithm == 2;
    card->refreshFromModel();
    if (cardBuild.prepareCard)
        cardBuild.prepareCard (*card);
    // The card that was to render it is gone; this one renders it instead.
    if (card->sample->renderedLoopOutdated && ! card->previewRebuildPending)
        card->schedulePreviewRebuild();
    // Taken before the move, after which card is null. The vector holds pointers, so the reference
    // stays good even when the vector grows.
    auto& added = *card;
    cards.push_back (std::move (card));
    return added;
}

bool MainComponent::buildNextSampleCardSlice()
{
    if (! cardBuild.pending)
        return false;

    // The set was replaced without a rebuild: whoever replaced it rebuilds.
    if (samples.data() != cardBuild.setData || samples.size() != cardBuild.setSize || cards.size() > samples.size())
    {
        cardBuild.stop();
        return false;
    }

    // Enough cards to fill any window first, then slices short enough for the
    // message loop to paint and answer the mouse between them.
    constexpr size_t firstSlice = 24;
    constexpr double sliceMilliseconds = 8.0;
    // The first slice goes by count, later ones by time, but each later one adds at least one
    // card. With 100 samples the first slice builds 24; if a card then takes 3 ms, a slice stops
    // after three, at 9 ms.
    const size_t first = cards.size();
    const double started = juce::Time::getMillisecondCounterHiRes();
    while (cards.size() < samples.size()
           && (first == 0 ? cards.size() < firstSlice
                          : cards.size() == first || juce::Time::getMillisecondCounterHiRes() - started < sliceMilliseconds))
        addSampleCard (cards.size());

    placeSampleCards (first);
    if (cards.size() < samples.size())
        return true;

    // Moved out before the build is stopped, so the callback is kept whatever happens to
    // cardBuild. It may even start another rebuild, which fills these fields anew.
    auto whenBuilt = std::move (cardBuild.whenBuilt);
    cardBuild.stop();
    // Comes before whenBuilt, so after a sliced build the callback finds the cards in their final
    // places.
    if (first > 0)
        layoutSampleCards();
    if (whenBuilt)
        whenBuilt();
    return false;
}

// The cards of the set being replaced leave the view at once; destroying a
// thousand of them takes longer than a frame, so they go between messages,
// a few milliseconds at a time.
void MainComponent::retireSampleCards()
{
    for (auto& card : cards)
    {
        card->setVisible (false);
        if (auto* sampleCard = dynamic_cast<SampleCardComponent*> (card.get()))
        {
            // A retired card stays alive for a while, and its sample may be gone by then; a timer
            // or pending update must not wake it.
            sampleCard->stopTimer();
            sampleCard->cancelPendingUpdate();
        }
        cardBuild.retired.push_back (std::move (card));
    }
    cards.clear();
    // A budget of 0 destroys nothing now, as the elapsed time is never below zero; it just posts
    // the first pass. If one is already queued, it will pick up these cards as well, and a second
    // chain is not started.
    if (! cardBuild.retiredDestructionQueued)
        destroyRetiredSampleCards (0.0);
}

void MainComponent::destroyRetiredSampleCards (double milliseconds)
{
    const double started = juce::Time::getMillisecondCounterHiRes();
    auto& retired = cardBuild.retired;
    while (! retired.empty() && juce::Time::getMillisecondCounterHiRes() - started < milliseconds)
        retired.pop_back();

    // Kept true as long as a pass is due, which is what stops retireSampleCards from posting
    // another.
    cardBuild.retiredDestructionQueued = ! retired.empty();
    if (retired.empty())
        return;
    // The editor may be deleted before the message arrives; the SafePointer then gives null and
    // the pass does nothing.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (this)]
    {
        if (auto* editor = safe.getComponent())
            editor->destroyRetiredSampleCards (4.0);
    });
}

void MainComponent::scheduleNextSampleCardSlice()
{
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<MainComponent> (this), generation = cardBuild.generation]
        {
            // A message from an earlier build finds another generation number and ends there, so
            // it never adds cards to the newer build. Each slice posts the next one, leaving room
            // for other messages in between.
            auto* editor = safe.getComponent();
            if (editor != nullptr && editor->cardBuild.generation == generation && editor->buildNextSampleCardSlice())
                editor->scheduleNextSampleCardSlice();
        });
}

//==============================================================================
void MainComponent::showCardsPlaybackState()
{
    const int mode = playbackEngine.source.mode.load();
    const bool playing = playbackEngine.source.playing.load();
    const SampleModel* current = nullptr;
    {
        // Read once into a local, so the lock is not held while the cards are restyled.
        std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
        current = playbackEngine.source.previewSample;
    }

    // Only cards whose state changes are restyled: with hundreds of cards the
    // rest would only repeat what they show.
    for (size_t i = 0; i < cards.size(); ++i)
        if (auto* card = sampleCardAt ((int) i))
        {
            const bool cardPlaying = playing && card->sample == current;
            // A playing card is updated on each call even if nothing changed; a silent one only
            // when its mode or playing flag differs.
            if (card->playbackMode != mode || card->playing != cardPlaying || cardPlaying)
                card->setPlaybackState (mode, cardPlaying);
        }
}

bool MainComponent::reportAudioOutputUnavailable()
{
    // A timeout counts like a failure. Other states return false, and the caller goes on to play.
    const auto state = playbackEngine.getInitState();
    if (state != AudioInitState::Failed && state != AudioInitState::TimedOut)
        return false;

    // Nothing would sound: say why instead of lighting Play up.
    const auto error = playbackEngine.getLastError();
    statusLabel.setText (error.isNotEmpty() ? error : juce::String ("Audio device initialisation failed."),
                         juce::dontSendNotification);
    return true;
}

void MainComponent::playCardSample (SampleCardComponent& card, PlaybackMode mode)
{
    if (importRunning.load() || findLoopRunning.load())
    {
        statusLabel.setText ("Please wait until loop finding finishes before playing.", juce::dontSendNotification);
        return;
    }

    // Focus moves to the card even if one of the checks below then refuses to play it.
    if (const int index = indexOfSample (card.sample); index >= 0)
        focusedIndex = index;

    auto& sample = *card.sample;
    if (! sample.includeInExport)
    {
        statusLabel.setText ("Export is off - no sound preview for this card.", juce::dontSendNotification);
        return;
    }

    if (reportAudioOutputUnavailable())
        return;

    // Read before setPreviewSample, so it describes what was sounding when the button was pressed.
    // Pressing the running mode again means stop; a different mode goes on to the switch.
    const bool wasPlayingMode = playbackEngine.source.playing.load() && playbackEngine.source.mode.load() == (int) mode;
    playbackEngine.setPreviewSample (&sample);

    if (wasPlayingMode)
    {
        playbackEngine.stopPreview();
        // Clears the playing mark wherever it is shown and brings all cards to the same mode,
        // skipping those that already match.
        for (size_t i = 0; i < cards.size(); ++i)
            if (auto* c = sampleCardAt ((int) i); c != nullptr && (c->playing || c->playbackMode != (int) mode))
                c->setPlaybackState ((int) mode, false);
        return;
    }

    switch (mode)
    {
        case PlaybackMode::Loop:
            // A one-shot has no loop to play: Loop plays it in full.
            if (sample.oneShot)
                playbackEngine.playFull();
            else
                playbackEngine.playLoop();
            break;
        case PlaybackMode::FromStart:
            if (! sample.oneShot)
                playbackEngine.playFromStart();
            break;
        case PlaybackMode::Full:
            playbackEngine.playFull();
            break;
        default:
        {
            // The transition is started on the source directly, not through an engine method, so
            // the lock has to be taken here.
            std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
            playbackEngine.source.startPlaybackMode (PlaybackMode::Transition);
            break;
        }
    }

    // The cards show what the engine reports after the request, not what was asked for.
    showCardsPlaybackState();
}

//==============================================================================
void MainComponent::applyStartTrim (SampleCardComponent& card, int frames, bool batch)
{
    applyTrim (card, true, frames, batch);
}

void MainComponent::applyEndTrim (SampleCardComponent& card, int frames, bool batch)
{
    applyTrim (card, false, frames, batch);
}

void MainComponent::applyTrim (SampleCardComponent& card, bool startSide, int frames, bool batch)
{
    // A trim that changes nothing takes its undo point back and keeps redo.
    const bool undoPushed = undoSuppressDepth == 0 && ! samples.empty();
    // Copied before pushUndoSnapshot, so the redo steps can be put back exactly if no sample
    // changes.
    auto savedRedo = redoSnapshots;
    pushUndoSnapshot();

    const auto& own = *card.sample;
    TrimReport report;
    report.startSide = startSide;
    report.batch = batch;
    // The larger of the request and the card's own preview wins: 0 frames with a preview of 480
    // trims 480. These values are copied into the report now because the card's own sample is
    // among those changed below.
    report.requested = juce::jmax (frames, startSide ? own.trimStartPreview : own.trimEndPreview);
    report.fade = startSide ? own.trimStartUseFade : own.trimEndUseFade;
    report.allowed = allowedTrimFrames (own, startSide);

    const auto split = keyboardSplitNote (samples);
    const int layer = split.has_value() ? sampleLayer (own, split) : 0;

    // A batch trim covers the whole set, or only the card's own layer when the keyboard is split.
    // The pointers stay valid because nothing below adds or removes samples.
    std::vector<SampleModel*> targets;
    if (! batch)
        targets.push_back (card.sample);
    else
        for (auto& s : samples)
            if (! (split.has_value() && layer != 0) || sampleLayer (s, split) == layer)
                targets.push_back (&s);
    if (batch && split.has_value() && layer != 0)
        report.layer = layer;

    std::vector<int> changed;
    for (auto* target : targets)
    {
        // Trimmed on a copy; the audition reads the sample under the source
        // lock, so the finished state is swapped in under it.
        SampleModel trimmed = *target;
        // The leading :: picks the free function; without it the member of the same name would
        // hide it.
        const auto outcome = ::applyTrim (trimmed, startSide, report.requested, report.fade);
        if (! outcome.changed)
            continue;
        {
            std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
            // The swap keeps the lock short: the old state ends up in the copy and is freed after
            // the lock is released. The sample's address does not change, so its card and
            // indexOfSample still find it.
            std::swap (*target, trimmed);
        }
        // In a batch these hold the figures of the last sample changed, while changedCount covers
        // them all.
        report.appliedFrames = outcome.appliedFrames;
        report.newLength = outcome.newLength;
        ++report.changedCount;
        const int index = indexOfSample (target);
        changed.push_back (index);

        // The header's batch slots hold loops of this sample too: a cut moves
        // them with the audio, so restoring one never lands outside it.
        if (! report.fade)
            for (size_t k = 0; k < batchLoopSnapshotSlots.size(); ++k)
                if (batchLoopSnapshotFilled[k] && index >= 0 && (size_t) index < batchLoopSnapshotSlots[k].size())
                    shiftLoopSnapshotForTrim (batchLoopSnapshotSlots[k][(size_t) index], startSide, outcome.appliedFrames,
                                              outcome.newLength);
    }

    // Only the cards of trimmed samples show anything new.
    for (int index : changed)
        if (auto* c = sampleCardAt (index))
        {
            // A trimmed sample whose card has not been built yet is skipped here; its card will
            // read the trimmed data when it is added.
            c->rebuildLoopPreview();
            c->refreshFromModel();
        }
    refreshExportEstimate();

    if (report.changedCount == 0)
    {
        // Only a snapshot pushed by this call may be removed. With undo suppressed the last entry
        // belongs to an earlier edit and must stay.
        if (undoPushed && ! undoSnapshots.empty())
        {
            undoSnapshots.pop_back();
            redoSnapshots = std::move (savedRedo);
        }
        updateUndoRedoButtons();
    }
    statusLabel.setText (trimStatusText (report), juce::dontSendNotification);
}

//==============================================================================
void MainComponent::applyModeToCards()
{
    for (size_t i = 0; i < cards.size(); ++i)
        if (auto* card = sampleCardAt ((int) i))
        {
            card->expertMode = expertMode;
            card->refreshFromModel();
            // Called by hand because JUCE calls it only when the size changes, and switching the
            // mode leaves the card's bounds as they are.
            card->resized();
        }
}

void MainComponent::onReleaseTailToggled()
{
    // Every preview is rendered again with or without the tailored seam; the
    // cards then know the state, so the next crossfade refresh leaves them be.
    const bool smoothing = releaseTailToggle.getToggleState() && selectedLoopAlgorithm != 0;
    for (size_t i = 0; i < cards.size(); ++i)
        if (auto* card = sampleCardAt ((int) i))
        {
            card->rebuildLoopPreview();
            card->refreshFromModel();
        }
    // A state no rebuild has recorded stays unknown; only a known one is brought in line with the
    // previews just rendered.
    if (cardModeState.known)
        cardModeState.smoothing = smoothing;
    repaint();
}

void MainComponent::applyThemeToCards()
{
    // Reaches built cards only. New ones get their colours in createSampleCardForSample, and
    // addSampleCard compares reused ones with the current theme.
    for (size_t i = 0; i < cards.size(); ++i)
        if (auto* card = sampleCardAt ((int) i))
            card->applyThemeColours();
}

void MainComponent::applyTextScaleToCards()
{
    // Read from the settings here, so a new text size must be stored before this is called.
    const float scale = cardTextScale (settingsStore);
    for (size_t i = 0; i < cards.size(); ++i)
        if (auto* card = sampleCardAt ((int) i))
            card->setTextScale (scale);
}
