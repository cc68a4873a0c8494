// The Find loop job: one sample, or a batch searched in parallel on the loop
// pool and applied in batch order on the message thread.
#include "editor/LoopJobRuntime.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"

#include <utility>

namespace
{
// 33 ms gives about 30 timer ticks a second while a search runs.
constexpr int jobTimerMs = 33;
// Pause between two attempts to start a batch while another search is running; four retries wait
// about one second in total.
constexpr int batchRetryDelayMs = 250;

// Gathers the editor's settings into one value on the message thread, so that a worker gets its
// own copy and reads no editor members.
LoopJobEditorChoice editorChoice (const MainComponent& e)
{
    return { e.expertMode, e.selectedLoopAlgorithm, e.selectedHelixAssistPercent, e.selectedHelixBlendPreset };
}

bool isSampleIndex (const MainComponent& e, int index)
{
    return index >= 0 && index < (int) e.samples.size();
}

// The sample a result belongs to: its launch index when the identity still
// matches there, else wherever the identity went (-1 when gone).
int indexOfIdentity (const MainComponent& e, juce::uint64 identity, int hint)
{
    if (isSampleIndex (e, hint) && e.samples[(size_t) hint].jobIdentity == identity)
        return hint;
    // The list may have shifted during the search: a sample launched at index 3 is found at 2 once
    // an earlier one is removed. The first match wins, which is why makeIdentityUnique has to run
    // before a search.
    for (size_t i = 0; i < e.samples.size(); ++i)
        if (e.samples[i].jobIdentity == identity)
            return (int) i;
    return -1;
}

// Copies share their identity; a sample searched now must be the only one with it.
void makeIdentityUnique (MainComponent& e, int index)
{
    // The sample about to be searched takes the new identity and the others keep theirs. This has
    // to happen before the worker's copy is made, because the result is matched to the sample by
    // identity.
    auto& s = e.samples[(size_t) index];
    for (size_t i = 0; i < e.samples.size(); ++i)
        if ((int) i != index && e.samples[i].jobIdentity == s.jobIdentity)
        {
            s.jobIdentity = nextSampleJobIdentity();
            return;
        }
}

void resetBatch (MainComponent::FindLoopBatch& batch)
{
    batch = {};
}

// Positions count from zero and the text from one: position 0 of 5 reads "1/5".
juce::String batchStatus (size_t position, size_t count, const juce::String& fileName)
{
    return "Find loop (Batch): " + juce::String ((int) position + 1) + "/" + juce::String ((int) count) + " - " + fileName;
}

// A batch goes on after applied and stops after the other two. With sampleGone the index is -1;
// with loopChanged the focus has already moved and the running flag is cleared, but the loop is
// untouched.
enum class CommitOutcome
{
    applied,
    sampleGone,
    loopChanged
};
} // namespace

// Declared ahead because the jobs submitted by the batch start call it, while its body, further
// down, calls back into the submission.
static void drainBatchResults (MainComponent& e);

// Ends a batch early: the searches still in flight are dropped, and every
// card that still showed one of them as running shows its sample again.
static void endBatch (MainComponent& e, int sampleIndex)
{
    // This replaces the batch that drainBatchResults holds by reference, so callers must copy the
    // index they need out of it beforehand.
    e.findLoopBatch = {};
    e.loopJobs->pool.dropQueued();
    e.loopJobs->waiting.clear();
    // The flags are cleared first and the cards refreshed last, after finishFindLoopJob has reset
    // the running state. The sample passed in is left out of the list because finishFindLoopJob
    // refreshes its card.
    std::vector<int> dropped;
    for (size_t i = 0; i < e.samples.size(); ++i)
        if (std::exchange (e.samples[i].findLoopInProgress, false) && (int) i != sampleIndex)
            dropped.push_back ((int) i);
    e.finishFindLoopJob (sampleIndex);
    for (const int i : dropped)
        if (auto* card = e.sampleCardAt (i))
            card->refreshFromModel();
}

//==============================================================================
void MainComponent::wireLoopJobHeaderButtons()
{
    // A second call keeps the existing pool and whatever it is working on.
    if (loopJobs == nullptr)
        loopJobs = std::make_unique<LoopJobRuntime>();

    // buildHeaderControls leaves this button and Apply To All disabled; attaching their handlers
    // here is what makes them usable.
    findLoopButton.onClick = [this] { runFindLoopForSelected(); };
    findLoopButton.setEnabled (true);

    auto applyToAll = [this]
    {
        if (isSampleIndex (*this, focusedIndex))
            promptApplyToAllRegionPolicyAndRun (focusedIndex);
    };
    applyToAllButton.onClick = applyToAll;
    applyToAllButton.setEnabled (true);
}

// The generation is raised before the joins, so results already posted to the message thread fail
// their generation check and are dropped. The pool may be null if the buttons were never wired.
void MainComponent::stopLoopJobs()
{
    // Workers waiting for the message thread see the cancel flag and give up;
    // searches in the pool finish their current sample and post into nothing.
    findLoopGeneration++;
    findLoopThread.stopAndJoinAll();
    if (loopJobs != nullptr)
        loopJobs->pool.cancelAndJoin();
}

void MainComponent::wireLoopJobCallbacks (SampleCardComponent& card)
{
    // The card is turned into an index at click time, since samples may have moved since the card
    // was wired. If the lookup fails, the focus stays where it was.
    card.onFindLoop = [this] (SampleCardComponent& c)
    {
        if (const int index = indexOfSample (c.sample); index >= 0)
            focusedIndex = index;
        runFindLoopForSelected();
    };

    card.onApplyHelix = [this] (SampleCardComponent& c)
    {
        if (const int index = indexOfSample (c.sample); index >= 0)
            focusedIndex = index;
        if (! isSampleIndex (*this, focusedIndex) || findLoopRunning.load())
            return;

        // Arming lasts for one click: the flag is cleared before anything runs. If no sample has a
        // loopBoundsAuthority of 1, there are no user loops to protect and the focused sample's
        // region is used without asking; otherwise the click ends in the prompt below.
        if (helixApplyToAllArmed)
        {
            helixApplyToAllArmed = false;
            const bool anyUserLoop = std::any_of (samples.begin(), samples.end(),
                                                  [] (const SampleModel& s) { return s.loopBoundsAuthority == 1; });
            if (! anyUserLoop)
            {
                runHelixApplyFromSelectedRange (ApplyToAllRegionPolicy::UseFocusedSample);
                return;
            }
        }
        promptApplyHelixRegionPolicyAndRun (focusedIndex);
    };

    card.onApplyToAll = [this] (SampleCardComponent& c)
    {
        const int index = indexOfSample (c.sample);
        if (index < 0)
            return;
        focusedIndex = index;
        const auto& s = samples[(size_t) index];
        // Algorithm numbers are 0 for Flux, 1 for X-ray and 2 for Helix, and Flux wins if both
        // flags are set. The crossfade controls are updated afterwards, so they follow this card's
        // algorithm and not the one selected before.
        selectedLoopAlgorithm = s.fluxMode ? 0 : (s.helixMode ? 2 : 1);
        updateCrossfadeControls();
        updateCrossfadeShapeControls();
        promptApplyToAllRegionPolicyAndRun (index);
    };
}

//==============================================================================
// Writes a result into its sample and refreshes what shows it.
static CommitOutcome commitFindLoopResult (MainComponent& e, const FindLoopJobResult& result, int& index)
{
    // The index goes back to the caller by reference. When the sample is gone it is -1, which
    // finishFindLoopJob and endBatch accept.
    index = indexOfIdentity (e, result.sampleIdentity, result.sampleIndex);
    if (index < 0)
        return CommitOutcome::sampleGone;

    e.focusedIndex = index;
    auto& s = e.samples[(size_t) index];
    // This sample's search is over whatever its result: the card refreshed
    // below must no longer show it as running.
    s.findLoopInProgress = false;
    // Compared before anything is written, so loop points edited during the search win over the
    // late result.
    if (! findLoopResultMatches (s, result))
        return CommitOutcome::loopChanged;

    applyFindLoopResultToSample (s, result, editorChoice (e));

    e.waveformView.repaint();
    if (auto* card = e.sampleCardAt (index))
    {
        card->rebuildLoopPreview();
        card->refreshFromModel();
    }

    // The score is on a scale of 100 and the stored value is a fraction: 87 becomes 0.87, and a
    // negative score becomes 0.
    const float score = findLoopSeamlessMatchScore (s, result, result.algorithm == 0);
    e.seamlessMatchValid = true;
    e.seamlessMatchScore = std::max ((double) score / 100.0, 0.0);
    e.matchRatingLabel.setText ("Seamless Match: " + seamlessMatchRating (score), juce::dontSendNotification);

    e.updateCrossfadeShapeControls();
    e.updateSampleInfoText();
    // In a batch this text is soon replaced by the next position or the completion message.
    e.statusLabel.setText ("Loop found for selected sample.", juce::dontSendNotification);
    return CommitOutcome::applied;
}

// The selector's item ids are one above the sample index because a ComboBox uses id 0 for no
// selection. It is set without notification, so its change handler does not run for a focus move
// made by the batch.
static void focusBatchSample (MainComponent& e, int index)
{
    e.focusedIndex = index;
    e.sampleList.selectRow (index, true, true);
    e.sampleSelector.setSelectedId (index + 1, juce::dontSendNotification);
    e.focusSample (index);
    e.updateCrossfadeShapeControls();
    e.updateSampleInfoText();
}

//==============================================================================
void MainComponent::runFindLoopForSelected()
{
    // Single searches and batches share this flag, so one excludes the other.
    if (findLoopRunning.load() || ! isSampleIndex (*this, focusedIndex))
        return;

    // A single search never continues a batch.
    resetBatch (findLoopBatch);

    auto& sample = samples[(size_t) focusedIndex];
    // Taken once and used for both the refusal test and the worker, so the search runs with the
    // settings that were checked.
    const auto choice = editorChoice (*this);
    if (const auto refusal = findLoopRefusalFor (sample, choice); refusal != FindLoopRefusal::none)
    {
        statusLabel.setText (findLoopRefusalText (refusal), juce::dontSendNotification);
        return;
    }

    makeIdentityUnique (*this, focusedIndex);
    // The worker's own copy: it shares the audio, which stays valid whatever
    // happens to the sample meanwhile.
    auto copy = std::make_shared<SampleModel> (sample);

    // Raised before the job is submitted and captured by it. A result carrying an older number is
    // ignored when it arrives.
    const int generation = ++findLoopGeneration;
    findLoopRunning = true;
    // A single search has no fraction to report, so -1 is passed; a batch passes its position
    // instead.
    setFindLoopProgress (-1.0, "Find loop: " + sample.fileName);
    startTimer (jobTimerMs);
    sample.findLoopInProgress = true;
    findLoopButton.setEnabled (false);
    updateUndoRedoButtons();
    if (auto* card = sampleCardAt (focusedIndex))
    {
        card->refreshFromModel();
        card->repaint();
    }
    repaint();

    // The focus may move while the search runs, so the job keeps the index it was launched with as
    // a hint for finding the sample again.
    const int index = focusedIndex;
    juce::WeakReference<MainComponent> weak (this);
    try
    {
        // The search runs on a pool thread and touches nothing but its copy. The editor is reached
        // in the posted callback, on the message thread, where the weak reference tells whether it
        // still exists.
        loopJobs->pool.submit ([weak, copy, choice, index, generation]
        {
            auto result = std::make_shared<FindLoopJobResult> (runFindLoopSearchOnCopy (*copy, index, choice));
            juce::MessageManager::callAsync ([weak, result, generation]
            {
                if (auto* editor = weak.get())
                    editor->applyFindLoopResult (*result, generation);
            });
        });
    }
    catch (const std::exception&)
    {
        // Nothing will arrive to end this job, so the running flag, progress, button and card are
        // reset here; the message comes after that.
        finishFindLoopJob (index);
        statusLabel.setText ("Find loop could not start: no worker thread is available.", juce::dontSendNotification);
    }
}

void MainComponent::applyFindLoopResult (const FindLoopJobResult& result, int generation)
{
    // A stale result leaves without calling finishFindLoopJob, because the running state may by
    // now belong to a newer search.
    if (findLoopGeneration.load() != generation)
        return;

    int index = -1;
    const auto outcome = commitFindLoopResult (*this, result, index);
    if (outcome == CommitOutcome::loopChanged)
        statusLabel.setText ("Find loop: result not applied - loop points changed while searching.", juce::dontSendNotification);
    finishFindLoopJob (index);
}

// Common end of single searches and batches. An index of -1 is allowed: the editor state is still
// reset, and just the card refresh is skipped.
void MainComponent::finishFindLoopJob (int sampleIndex)
{
    findLoopRunning = false;
    setFindLoopProgress (-1.0, {});

    if (isSampleIndex (*this, focusedIndex))
        samples[(size_t) focusedIndex].findLoopInProgress = false;
    if (isSampleIndex (*this, sampleIndex))
    {
        samples[(size_t) sampleIndex].findLoopInProgress = false;
        if (auto* card = sampleCardAt (sampleIndex))
        {
            card->refreshFromModel();
            card->repaint();
        }
    }

    findLoopButton.setEnabled (true);
    // Other work may depend on the same timer, so it keeps ticking while the editor is busy.
    if (! isBusy())
        stopTimer();
    updateUndoRedoButtons();
    repaint();
}

//==============================================================================
void MainComponent::startSequentialPostBatchFindLoopForSampleIndices (std::vector<int> indices, int retries)
{
    // Keeps valid indices whose loop is unlocked and longer than two samples: start 100 with end
    // 102 is left out, end 103 is taken.
    std::vector<int> eligible;
    for (const int i : indices)
        if (isSampleIndex (*this, i))
        {
            const auto& s = samples[(size_t) i];
            if (s.hasExistingLoop && s.loopEnd > s.loopStart + 2 && ! s.loopResultLocked)
                eligible.push_back (i);
        }

    // A caller may have announced a batch through the handoff flags. Leaving without a start has
    // to withdraw both, or the announcement would stay up.
    auto giveUp = [this]
    {
        if (findLoopBatch.handoffPending)
            findLoopBatch.handoffProgress = findLoopBatch.handoffPending = false;
    };

    if (eligible.empty())
        return giveUp();

    if (findLoopRunning.load())
    {
        if (retries <= 0)
            return giveUp();
        // The filtered list is passed on and filtered again on the next attempt, since samples can
        // change during the wait. Each attempt uses up one retry, and at zero the request is given
        // up.
        batchRetryCall.schedule (batchRetryDelayMs, [this, eligible, retries]
                                 { startSequentialPostBatchFindLoopForSampleIndices (eligible, retries - 1); });
        return;
    }

    // Done for the whole batch before the first copy is taken, so no two of its results can claim
    // the same sample.
    for (const int i : eligible)
        makeIdentityUnique (*this, i);

    auto& batch = findLoopBatch;
    batch.indices = eligible;
    batch.position = 0;
    // Must be read before focusBatchSample below moves the focus; the batch returns to this
    // selection when it completes.
    batch.savedSelection = focusedIndex;
    batch.active = true;
    batch.handoffPending = false;
    // One snapshot for the whole batch, taken before any result is written.
    pushUndoSnapshot();

    const int first = eligible.front();
    focusBatchSample (*this, first);
    const auto status = batchStatus (0, eligible.size(), samples[(size_t) first].fileName);
    statusLabel.setText (status, juce::dontSendNotification);

    const int generation = ++findLoopGeneration;
    findLoopRunning = true;
    setFindLoopProgress (1.0 / (double) eligible.size(), status);
    startTimer (jobTimerMs);
    findLoopButton.setEnabled (false);
    updateUndoRedoButtons();

    // Waiting results are keyed by batch position, which starts again at 0, so leftovers of an
    // earlier batch would be taken for results of this one.
    loopJobs->waiting.clear();
    loopJobs->nextToSubmit = 0;
    loopJobs->batchGeneration = generation;
    repaint();

    // Every sample of the batch is searched from the state at its submission;
    // later results only ever touch their own sample.
    const auto submitUpTo = [this, generation]
    {
        auto& rt = *loopJobs;
        auto& b = findLoopBatch;
        juce::WeakReference<MainComponent> weak (this);
        // Jobs are handed out through a window that moves with the applied position: at position 2
        // with a window of 4, positions up to 5 are submitted. This limits how many sample copies
        // are in flight.
        while (rt.nextToSubmit < b.indices.size() && rt.nextToSubmit < b.position + rt.submitWindow())
        {
            const size_t position = rt.nextToSubmit;
            const int index = b.indices[position];
            BatchFindLoopOutcome immediate;
            const auto choice = editorChoice (*this);
            // Only the copy is taken here; windows and options are worked out
            // on the worker, so the message thread never holds up the pool.
            std::shared_ptr<SampleModel> copy;
            if (isSampleIndex (*this, index))
            {
                auto& s = samples[(size_t) index];
                immediate.refusal = findLoopRefusalFor (s, choice);
                if (immediate.refusal == FindLoopRefusal::none)
                {
                    copy = std::make_shared<SampleModel> (s);
                    s.findLoopInProgress = true;
                }
            }

            // A refused or vanished sample launches no job. Its outcome is filed under its
            // position like any other and takes effect in its turn, after the earlier results have
            // been applied.
            if (copy == nullptr)
            {
                rt.waiting[position] = std::move (immediate);
                ++rt.nextToSubmit;
                continue;
            }

            try
            {
                rt.pool.submit ([weak, copy, choice, index, generation, position]
                {
                    auto outcome = std::make_shared<BatchFindLoopOutcome>();
                    outcome->result = runFindLoopSearchOnCopy (*copy, index, choice);
                    juce::MessageManager::callAsync ([weak, outcome, generation, position]
                    {
                        auto* editor = weak.get();
                        // The callback may arrive after the editor is gone or a newer search has
                        // begun; both are tested before the map is touched.
                        if (editor == nullptr || editor->findLoopGeneration.load() != generation || editor->loopJobs == nullptr)
                            return;
                        // Searches can finish in any order: position 3 waits here until 0, 1 and 2
                        // have been applied.
                        editor->loopJobs->waiting[position] = std::move (*outcome);
                        drainBatchResults (*editor);
                    });
                });
            }
            catch (const std::exception&)
            {
                // An outcome without a result makes the batch stop when it reaches this position.
                rt.waiting[position] = {};
            }
            ++rt.nextToSubmit;
        }
    };
    // Kept so that drainBatchResults can refill the window. The lambda captures this and the
    // generation by value, so it can outlive the call that made it.
    loopJobs->submitMore = submitUpTo;
    submitUpTo();
    // If the first position was refused at once, no job callback will come for it, so the map is
    // drained once by hand.
    drainBatchResults (*this);
}

//==============================================================================
// Applies the waiting results that are next in batch order.
static void drainBatchResults (MainComponent& e)
{
    auto& rt = *e.loopJobs;
    auto& batch = e.findLoopBatch;

    // The generation is tested on each round, so a stop or a newer search ends the loop.
    while (batch.active && rt.batchGeneration == e.findLoopGeneration.load())
    {
        // A gap means that this position is still being searched; its own callback will call this
        // function again.
        const auto it = rt.waiting.find (batch.position);
        if (it == rt.waiting.end())
            return;
        // Moved out and erased before use, because endBatch clears the whole map.
        auto outcome = std::move (it->second);
        rt.waiting.erase (it);
        const int expected = batch.indices[batch.position];

        if (outcome.refusal != FindLoopRefusal::none || ! outcome.result.has_value())
        {
            if (outcome.refusal != FindLoopRefusal::none)
                e.statusLabel.setText (findLoopRefusalText (outcome.refusal), juce::dontSendNotification);
            else
                e.statusLabel.setText ("Find loop (Batch): stopped - a search failed.", juce::dontSendNotification);
            endBatch (e, expected);
            return;
        }

        int index = -1;
        const auto commit = commitFindLoopResult (e, *outcome.result, index);
        if (commit != CommitOutcome::applied)
        {
            if (commit == CommitOutcome::loopChanged)
                e.statusLabel.setText ("Find loop: result not applied - loop points changed while searching.",
                                       juce::dontSendNotification);
            endBatch (e, index);
            return;
        }

        ++batch.position;
        if (batch.position >= batch.indices.size())
        {
            // resetBatch wipes the batch, so the saved selection has to be copied first.
            const int saved = batch.savedSelection;
            resetBatch (batch);
            if (isSampleIndex (e, saved))
                focusBatchSample (e, saved);
            e.finishFindLoopJob (index);
            e.statusLabel.setText ("Find loop (Batch): complete - all samples updated.", juce::dontSendNotification);
            e.repaint();
            return;
        }

        const int next = batch.indices[batch.position];
        // The indices were fixed at the start, and samples may have been removed since.
        if (! isSampleIndex (e, next))
        {
            endBatch (e, index);
            return;
        }
        focusBatchSample (e, next);
        const auto status = batchStatus (batch.position, batch.indices.size(), e.samples[(size_t) next].fileName);
        e.statusLabel.setText (status, juce::dontSendNotification);
        // Shows the position now starting: the second of four gives 0.5. The lower bound of 1
        // keeps the division valid for any size.
        e.setFindLoopProgress ((double) (batch.position + 1) / (double) std::max<size_t> (1, batch.indices.size()), status);
        e.repaint();
        // The position has moved on by one, so the window has room for another job. Submitting
        // files outcomes without draining them, so this loop does not call itself.
        if (rt.submitMore)
            rt.submitMore();
    }
}
