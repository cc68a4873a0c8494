// The editor's side of the autosample import: the hand-off from the panel,
// the job on importThread, the merge of its result, the cards built a slice
// per message-thread turn, and the report with its follow-up loop jobs.
#include "editor/MainComponent.h"
#include "tours/GuidedTours.h"

#include "editor/SampleCardComponent.h"
#include "editor/SampleCardRules.h"
#include "import/ImportFinish.h"
#include "import/RootNoteHint.h"
#include "jobs/AutoloopDiagnosticLog.h"
#include "jobs/AutosampleImportJob.h"
#include "jobs/AutosampleZoneSmoothing.h"
#include "jobs/LoopFindingFunctions.h"
#include "model/SampleMapping.h"

#include <algorithm>
#include <map>
#include <thread>
#include <utility>

namespace
{
// These values index selectedLoopAlgorithm and the job's algorithm field. runCardSlice also tests
// against a literal 0 and reportAutosampleImportComplete against the range 0 to 2, so renumbering
// them means changing those places too.
constexpr int fluxAlgorithm = 0, xrayAlgorithm = 1, helixAlgorithm = 2;
constexpr int cardsPerSlice = 2;
// Counts the 200 ms waits in retryApplyToAllFromReference: 75 of them give a running loop search
// about 15 seconds to end before Apply to all is given up.
constexpr int applyToAllAttempts = 75;
constexpr int batchFindLoopRetries = 40;

// Stricter than hasLoop: the loop must span more than two frames. With loopStart 100, a loopEnd of
// 102 is refused and 103 is accepted.
bool hasImportableLoop (const SampleModel& s)
{
    return s.hasExistingLoop && s.loopEnd > s.loopStart + 2;
}

// Accepts a loop of any positive length, so loopStart 100 with loopEnd 101 passes here but not in
// hasImportableLoop. The passes that rewrite loop state use this wider test.
bool hasLoop (const SampleModel& s)
{
    return s.hasExistingLoop && s.loopEnd > s.loopStart;
}

// The F#1 sample a Flux run refines first: the last note-42 sample whose name
// says F#1, else the last note-42 sample; both need a usable loop.
int fSharpOneSampleIndex (const std::vector<SampleModel>& samples)
{
    // Remembers the fallback. Because the scan runs from the end, the first index stored here is
    // already the last matching one, and the check for a negative value keeps earlier samples from
    // replacing it.
    int anyMatch = -1;
    for (int i = (int) samples.size() - 1; i >= 0; --i)
    {
        const auto& s = samples[(size_t) i];
        if (s.rootNote != 42 || ! hasImportableLoop (s))
            continue;
        // The name is lowered first because the three spellings below are lower case and
        // contains() is case-sensitive.
        const auto name = s.fileName.toLowerCase();
        if (name.contains ("f#1") || name.contains ("fsharp1") || name.contains ("f sharp 1"))
            return i;
        if (anyMatch < 0)
            anyMatch = i;
    }
    return anyMatch;
}
} // namespace

// What the final report needs from the job result, gathered before the samples are moved into the
// set. It names samples by import key instead of index, since the merge erases, appends and
// re-sorts.
struct MainComponent::AutosampleReportValues
{
    int n = 0;
    bool loopMode = true;
    int loopedCount = 0;
    int algorithm = helixAlgorithm;
    // Holds one entry per imported sample, duplicates included. The follow-up search counts how
    // often a key occurs here to decide how many samples it may take.
    std::vector<juce::String> newSampleKeys;
    juce::String referenceKey;
    bool pitchConflict = false;
};

// Progress of one batched card rebuild, shared by the queued message-thread callbacks through a
// shared_ptr, so it lives as long as a slice is still to come.
struct MainComponent::CardSliceState
{
    // Index of the next sample to get a card. Between slices it should equal cards.size();
    // runCardSlice uses a difference to notice that something else touched the cards.
    size_t next = 0;
    size_t total = 0;
    int sliceSize = 1;
    // The value of cardRebuildGeneration when this rebuild began. A later rebuild raises the
    // counter, which makes the slices still queued for this one return at once.
    juce::uint64 generation = 0;
    std::function<void()> onDone;
};

//==============================================================================
void MainComponent::onAutosamplesRendered (std::vector<SampleModel> newSamples, bool loopMode, juce::String algorithmName)
{
    if (autosampler != nullptr)
        selectedHelixBlendPreset = juce::jlimit (1, 4, autosampler->getHelixBlendPreset());

    // Filled in by autosampleAlgorithmFromName along with the returned index. It separates the
    // exact Helix choice, which forces the settings below, from a Helix run that keeps the user's
    // assist percentage.
    bool exactHelix = false;
    const int algorithm = autosampleAlgorithmFromName (algorithmName, exactHelix);
    selectedLoopAlgorithm = algorithm;
    if (exactHelix)
    {
        // The value and both sliders are set together. The sliders stay silent so that their
        // change callbacks do not act on the old set, which is still loaded at this point.
        selectedHelixAssistPercent = 100;
        helixAmountSlider.setValue (100.0, juce::dontSendNotification);
        globalCrossfadeSlider.setValue (0.0, juce::dontSendNotification);
    }

    // A keyboard split means two layers that may differ in loop mode, so the mode is read from the
    // focused layer and loopMode is not forced on the controls. Without a split, loopMode applies
    // to the whole set.
    if (keyboardSplitNote (newSamples).has_value())
    {
        dualLayerSplitActive = true;
        focusedLayer = 1;
        updateLayerButtons();
        syncLoopModeFromFocusedLayer();
    }
    else
    {
        dualLayerSplitActive = false;
        updateLayerButtons();
        captureModeLabel.setText ("MODE", juce::dontSendNotification);
        applyAutosampleLoopModeControls (loopMode);
    }
    updateCrossfadeControls();

    // Smoothing works on the vector in place and so has to come before the move into
    // importAutosampledSamples. Sets of one or two samples are left as they are.
    if (autosampler != nullptr && autosampler->isZoneSmoothingEnabled() && newSamples.size() >= 3)
    {
        const auto summary = applyZoneSmoothing (newSamples).summary();
        if (summary.isNotEmpty())
        {
            // Kept apart from the label because importAutosampledSamples soon writes its own text
            // to the status line.
            lastZoneSmoothingSummary = summary;
            statusLabel.setText (summary, juce::dontSendNotification);
        }
    }

    importAutosampledSamples (std::move (newSamples), loopMode, algorithm, true);
}

// Loop / One Shot of a set without a keyboard split, on the panel and in the editor.
void MainComponent::applyAutosampleLoopModeControls (bool loopMode)
{
    loopModeEnabled = loopMode;
    if (autosampler != nullptr)
    {
        autosampler->setCaptureLoopMode (loopMode);
        autosampler->repaint();
    }
    // Id 1 is the looping play mode and id 3 the one-shot mode. The box is changed without a
    // notification, so the new setting is applied by the explicit call that follows.
    livePlayModeBox.setSelectedId (loopMode ? 1 : 3, juce::dontSendNotification);
    applyLivePlaySettings();
    applyLoopModeToSamples();
    styleToggleButton (loopModeButton, loopMode);
    styleToggleButton (oneShotModeButton, ! loopMode);
    loopModeButton.repaint();
    oneShotModeButton.repaint();
}

//==============================================================================
void MainComponent::importAutosampledSamples (std::vector<SampleModel> newSamples, bool loopMode, int algorithm,
                                              bool fromAutosampler)
{
    // Only the panel's run has a sentence of its own to follow the import.
    if (! fromAutosampler)
        pendingAutosampleRunReport.clear();
    // Stays false when there is no panel, which also rules out the forced Helix assist further
    // down.
    bool easyWorkflow = false;
    if (autosampler != nullptr)
    {
        autosampler->silenceForAutosampleImport();
        easyWorkflow = autosampler->isEasyWorkflowMode();
    }

    stopAuditionForPanelSwitch();
    {
        // The reverb tail is cut under the source's mutex, and the inner braces release that mutex
        // before the next calls run.
        std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
        playbackEngine.source.reverbTailFrames = 0;
    }
    forgetLiveNotes();
    updateLivePlayStatus (false);

    // The undo history stays until the completion really changes the set: a
    // job that is cancelled or superseded leaves it usable.
    cardsViewport.setEnabled (false);
    sampleList.setEnabled (false);

    // An empty delivery gives the list and cards back and returns before the import thread is
    // stopped or importGeneration is raised, so the current set stays as it is.
    if (newSamples.empty())
    {
        cardsViewport.setEnabled (true);
        sampleList.setEnabled (true);
        statusLabel.setText ("Autosampling finished, but no valid samples were rendered.", juce::dontSendNotification);
        return;
    }

    // The old loop batch state and any earlier import job are ended before the new job is
    // prepared, so two imports do not compete for importThread.
    findLoopBatch = {};
    stopImportThread();
    if (playbackEngine.source.playing.load())
        playbackEngine.stopPreview();

    // The job works from these copies and not from the editor's members, which the message thread
    // may change while it runs. The samples sit behind a shared_ptr, so copying args into the
    // closure does not copy the sample vector.
    AutosampleJobArguments args;
    args.samples = std::make_shared<std::vector<SampleModel>> (std::move (newSamples));
    args.loopMode = loopMode;
    args.algorithm = algorithm;
    args.fromAutosampler = fromAutosampler;
    args.easyWorkflow = easyWorkflow;
    args.forceHelixAssist100 = autosampler != nullptr && easyWorkflow && algorithm == helixAlgorithm;
    args.expertMode = expertMode;
    args.helixAssistPercent = selectedHelixAssistPercent;
    args.helixBlendPreset = selectedHelixBlendPreset;
    // Counted from args because newSamples has been moved from by now and no longer says how many
    // samples there are.
    const int totalSteps = autosampleTotalSteps (
        chooseAutosamplePlan (loopMode, expertMode, algorithm, easyWorkflow), (int) args.samples->size(), algorithm);

    // Raised before the job starts. Messages still queued by an earlier import carry a lower
    // number and are dropped by the check in post.
    const auto generation = ++importGeneration;
    // The job holds no pointer to the editor: its messages go through a weak
    // reference and count only while this job is the editor's current import.
    auto work = [safe = juce::WeakReference<MainComponent> (this), args, totalSteps,
                 generation] (const std::shared_ptr<JobProgress>& job)
    {
        // Carries a step from the job to the message thread. The weak reference is resolved inside
        // the callback, on the thread that owns the editor, so an editor deleted in the meantime
        // is noticed there.
        auto post = [safe, job, generation] (std::function<void (MainComponent&)> step)
        {
            // During shutdown the MessageManager may be gone or stopping. Asking for it without
            // creating one avoids bringing it back from the job's thread, and the step is simply
            // dropped.
            auto* mm = juce::MessageManager::getInstanceWithoutCreating();
            if (mm == nullptr || mm->hasStopMessageBeenSent())
                return;
            juce::MessageManager::callAsync ([safe, job, generation, step = std::move (step)]
            {
                // The test is repeated when the message arrives, not when it is posted, because a
                // new import, a cancellation or an ended run can come between the two.
                // importRunning turns false once a run has ended, which silences its late
                // messages.
                auto* editor = safe.get();
                if (editor == nullptr || editor->importGeneration != generation || editor->importThread.current() != job
                    || ! editor->importRunning.load())
                    return;
                step (*editor);
            });
        };

        // Fraction and text are written straight into the shared job object, while the repaint
        // touches a component and therefore goes through post.
        AutosampleProgress progress (
            totalSteps,
            [job] (double fraction, const juce::String& text)
            {
                job->progress = fraction;
                job->setText (text);
            },
            [post] { post ([] (MainComponent& e) { e.repaint(); }); });

        // The job has three outcomes: an exception fills failure, an empty optional means it was
        // cancelled, and a value is a finished result. They are tested in that order because a
        // failed run leaves the optional empty as well.
        std::optional<AutosampleJobResult> result;
        juce::String failure;
        try
        {
            result = autosampleImportJob (args, job->cancelRequested, progress);
        }
        catch (const std::exception& e)
        {
            failure = juce::String ("Autosample import failed: ") + e.what();
        }

        if (failure.isNotEmpty())
        {
            post ([failure] (MainComponent& e)
            {
                e.endAutosampleImportWithoutResult();
                e.statusLabel.setText (failure, juce::dontSendNotification);
            });
            return;
        }
        if (! result.has_value())
        {
            post ([] (MainComponent& e) { e.onAutosampleImportCancelled(); });
            return;
        }
        // std::function needs a copyable callable, so the result travels behind a shared_ptr. The
        // samples are then moved out once, in the step that runs on the message thread.
        auto shared = std::make_shared<AutosampleJobResult> (std::move (*result));
        post ([shared] (MainComponent& e) { e.finishAutosampleImport (std::move (*shared)); });
    };

    startImportJob (std::move (work), "Importing autosamples...");
    updateUndoRedoButtons();
    statusLabel.setText ("Autosample import running...", juce::dontSendNotification);
    autosamplerOpen = false;
    resized();
    repaint();
}

// Common ending for a failed, cancelled or empty import. It leaves samples and the undo history
// untouched, and callers write their status text after it.
void MainComponent::endAutosampleImportWithoutResult()
{
    // Its samples did not arrive: what the run said of them is no longer so.
    pendingAutosampleRunReport.clear();
    cardsViewport.setEnabled (true);
    sampleList.setEnabled (true);
    importRunning = false;
    if (auto job = importThread.current())
        job->progress = 0.0;
    // The timer is left running while isBusy() still reports other work.
    if (! isBusy())
        stopTimer();
    updateUndoRedoButtons();
    repaint();
}

void MainComponent::onAutosampleImportCancelled()
{
    endAutosampleImportWithoutResult();
    statusLabel.setText ("Autosample import cancelled.", juce::dontSendNotification);
}

//==============================================================================
void MainComponent::finishAutosampleImport (AutosampleJobResult result)
{
    // A cancel can arrive after the job has finished but before this message is handled. Nothing
    // has been merged yet, so the old set can still be kept whole.
    if (auto job = importThread.current(); job != nullptr && job->cancelRequested.load())
    {
        endAutosampleImportWithoutResult();
        return;
    }
    if (result.samples.empty())
    {
        endAutosampleImportWithoutResult();
        statusLabel.setText ("Autosampling finished, but no valid samples were imported.", juce::dontSendNotification);
        return;
    }

    auto& incoming = result.samples;
    // Outside expert mode a looped Helix sample is made ready at once: Helix on, nothing pending,
    // no crossfade. In expert mode the samples keep the state the job gave them.
    if (result.loopMode && result.algorithm == helixAlgorithm && ! expertMode)
        for (auto& s : incoming)
            if (hasLoop (s))
            {
                s.fluxMode = false;
                s.helixMode = true;
                s.helixManualPending = false;
                s.crossfadeSamples = 0;
                s.crossfadeCurve = "linear";
                s.helixAssistPercent = result.forceHelixAssist100 ? 100 : selectedHelixAssistPercent;
                s.helixBlendPreset = selectedHelixBlendPreset;
            }

    AutosampleReportValues report;
    report.n = (int) incoming.size();
    report.loopMode = result.loopMode;
    report.loopedCount = result.loopedCount;
    report.algorithm = result.algorithm;
    // The reference index counts in the job's order, so it has to become a key before incoming is
    // sorted below. The range check also covers a negative index, meaning no reference.
    if (result.loopMode && result.referenceIndex >= 0 && result.referenceIndex < (int) incoming.size())
        report.referenceKey = importKey (incoming[(size_t) result.referenceIndex]);

    // The focus is remembered by key too, since focusedIndex means nothing after the merge. An
    // empty key stands for no valid focus.
    const auto focusKey = focusedIndex >= 0 && focusedIndex < (int) samples.size() ? importKey (samples[(size_t) focusedIndex])
                                                                                    : juce::String();
    // A set for quick lookup when old samples are erased; the vector in report keeps the
    // duplicates that this set folds together.
    std::set<juce::String> newKeys;
    for (const auto& s : incoming)
    {
        report.newSampleKeys.push_back (importKey (s));
        newKeys.insert (report.newSampleKeys.back());
    }

    sortSamplesByRootAndName (incoming);
    report.pitchConflict = detectFileNamePitchConflict (incoming);

    juce::StringArray log;
    log.add (autoloopDiagnosticHeader (juce::Time::getCurrentTime(), (int) incoming.size()));

    // The set is about to change: nothing may play from it, and the cards,
    // which refer to its samples, go first.
    detachSetForReplacement();
    splitDivider.reset();
    splitDividerIndex = -1;
    clearUndoHistory (undoSnapshots);
    clearUndoHistory (redoSnapshots);

    // An imported sample replaces the existing ones with the same key, so importing the same notes
    // again does not pile up copies. Samples with other keys stay.
    samples.erase (std::remove_if (samples.begin(), samples.end(),
                                   [&] (const SampleModel& s) { return newKeys.count (importKey (s)) > 0; }),
                   samples.end());

    for (auto& s : incoming)
    {
        // A sample routed to a layer, with a route above zero, keeps its own one-shot flag,
        // because the two layers may use different modes. The others take the mode of the run.
        if (s.autosampleDualLayerRoute <= 0)
            s.oneShot = ! result.loopMode;
        // At least 2, so that the percentages in the log are not computed against a zero or
        // one-frame length.
        const juce::int64 len = std::max<juce::int64> (s.length, 2);
        // The loop is remapped only for a sample with locked output samples, a loopBoundsAuthority
        // of 0, a valid loop and 800 frames or more; at 799 frames it keeps its bounds.
        const bool eligible = s.autosampleLockedOutputSamples > 0 && s.loopBoundsAuthority == 0 && hasLoop (s)
                           && s.length >= 800;
        // Taken before mapHelixReferenceRange can move the bounds, so the log line shows both
        // states. A sample that is not eligible gets the same text twice.
        const auto before = autoloopLoopPercentText (s.loopStart, s.loopEnd, len);
        if (eligible)
            mapHelixReferenceRange (s, (int) std::min<juce::int64> (len, INT_MAX));
        const auto after = eligible ? autoloopLoopPercentText (s.loopStart, s.loopEnd, len) : before;
        // The log line reads s and so must be made before the move into samples.
        log.add (autoloopDiagnosticLine (s, eligible, before, after));
        samples.push_back (std::move (s));
    }
    // A log that cannot be written costs the diagnostics only.
    appendAutoloopDiagnosticLog (log.joinIntoString ("\n"));

    sortSamplesByRootAndName (samples);
    restoreFocusedSample (focusKey);
    {
        // liveSamples points at the member vector itself, so it is set after the vector has its
        // final content and order, under the mutex that guards the source.
        std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
        playbackEngine.source.liveSamples = &samples;
    }

    // The text is written only when it differs, and without a change message.
    const auto prefix = namePrefixAfterImport (namePrefixEditor.getText(), samples);
    if (prefix != namePrefixEditor.getText())
        namePrefixEditor.setText (prefix, false);
    applyExportDeviceNaming();
    refillSampleChoosers();

    // The report is copied into the callback because the cards are finished in later message
    // turns, after this function has returned. The list and the card viewport stay disabled until
    // that callback runs.
    rebuildSampleCardsUiBatched (cardsPerSlice, [safe = juce::WeakReference<MainComponent> (this), report]
    {
        if (auto* editor = safe.get())
            editor->reportAutosampleImportComplete (report);
    });
}

//==============================================================================
void MainComponent::rebuildSampleCardsUiBatched (int sliceSize, std::function<void()> onDone)
{
    destroySampleCards();
    splitDivider.reset();
    splitDividerIndex = -1;

    auto state = std::make_shared<CardSliceState>();
    state->total = samples.size();
    // A slice holds at least one card. With zero or a negative size a slice would add nothing and
    // the rebuild would post itself again without end.
    state->sliceSize = sliceSize < 2 ? 1 : sliceSize;
    state->onDone = std::move (onDone);
    state->generation = ++cardRebuildGeneration;

    // Even the first slice is posted, so the caller returns before any card exists and must put
    // work that needs the cards into onDone.
    juce::MessageManager::callAsync ([safe = juce::WeakReference<MainComponent> (this), state]
    {
        if (auto* editor = safe.get())
            editor->runCardSlice (state);
    });
}

void MainComponent::runCardSlice (const std::shared_ptr<CardSliceState>& state)
{
    // A newer rebuild, or a change of the set, ends this one. Cards that
    // were all rebuilt meanwhile (for example after an export target change)
    // leave only the final steps.
    if (state->generation != cardRebuildGeneration)
        return;
    // The size is read again because the set may have changed since the last slice. With 10
    // samples and next at 4, finding 10 cards jumps to the final steps, while finding none
    // abandons this rebuild without calling onDone.
    state->total = samples.size();
    if (cards.size() != state->next)
    {
        if (cards.size() != state->total)
            return;
        state->next = state->total;
    }

    // With 5 samples and a slice size of 2, the slices cover indices 0 to 1, 2 to 3 and then 4
    // alone.
    const auto end = std::min (state->total, state->next + (size_t) state->sliceSize);
    for (; state->next < end; ++state->next)
    {
        auto card = createSampleCardForSample (samples[state->next]);
        card->setVisible (true);
        cardsContainer.addAndMakeVisible (*card);
        card->expertMode = expertMode;
        card->refreshFromModel();
        card->resized();
        cards.push_back (std::move (card));
    }

    if (auto job = importThread.current())
    {
        if (state->total > 0)
        {
            // Cards take the bar from 0.88 to 0.99: with 4 of 10 built it shows 0.88 + 0.11 * 0.4
            // = 0.924. The last step to 1.0 belongs to reportAutosampleImportComplete.
            job->progress = juce::jlimit (0.0, 1.0, 0.88 + 0.11 * (double) state->next / (double) state->total);
            job->setText ("Building UI: cards " + juce::String ((juce::int64) state->next) + "/"
                          + juce::String ((juce::int64) state->total));
        }
        else
        {
            job->progress = 1.0;
            job->setText ("Building UI");
        }
    }
    layoutSampleCards();
    repaint();

    if (state->next < state->total)
    {
        // Posting the next slice instead of looping lets the message thread handle input and
        // painting between slices.
        juce::MessageManager::callAsync ([safe = juce::WeakReference<MainComponent> (this), state]
        {
            if (auto* editor = safe.get())
                editor->runCardSlice (state);
        });
        return;
    }

    // The cards were built without knowing the Helix state, so they are refreshed once more now
    // that all of them exist.
    const bool helixActive = selectedLoopAlgorithm == helixAlgorithm;
    for (size_t i = 0; i < cards.size(); ++i)
        if (auto* card = sampleCardAt ((int) i))
        {
            card->helixModeActive = helixActive;
            card->refreshFromModel();
        }
    cardModeState = { true, helixActive, releaseTailToggle.getToggleState() && selectedLoopAlgorithm != 0 };
    refreshExportAudioFormatBox (0);
    // Judged from the whole merged set, since samples kept from before can make or break a split.
    // A focused layer other than 1 or 2 falls back to 1.
    dualLayerSplitActive = keyboardSplitNote (samples).has_value();
    if (! dualLayerSplitActive || (focusedLayer != 1 && focusedLayer != 2))
        focusedLayer = 1;
    updateLayerButtons();
    rebuildEditorSplitDivider();
    layoutSampleCards();
    updateRoundRobinToggle();
    updatePlayModeControls();
    refreshExportPackagingOptions();

    // The callback is taken out of the shared state before it runs, so it is called once and may
    // itself start another rebuild.
    auto onDone = std::move (state->onDone);
    state->onDone = nullptr;
    if (onDone)
        onDone();
}

//==============================================================================
// The editor-wide loop algorithm rewrites the loop state of every looped sample.
void MainComponent::applyLoopAlgorithmToLoopedSamples()
{
    for (auto& s : samples)
    {
        if (! hasLoop (s))
            continue;

        s.crossfadeCurve = "linear";
        if (selectedLoopAlgorithm == fluxAlgorithm)
        {
            s.fluxMode = true;
            s.helixMode = false;
            s.helixManualPending = false;
            s.crossfadeSamples = 0;
        }
        else if (selectedLoopAlgorithm == xrayAlgorithm)
        {
            s.fluxMode = false;
            s.helixMode = false;
            s.helixManualPending = false;
            // The crossfade becomes at least a fifth and at most half of the loop. For a loop of
            // 1000 frames, a crossfade of 50 grows to 200 and one of 800 shrinks to 500.
            const auto length = std::max<juce::int64> (1, s.loopEnd - s.loopStart);
            const auto wanted = std::max<juce::int64> (s.crossfadeSamples, std::llround (0.2 * (double) length));
            s.crossfadeSamples = (int) juce::jlimit<juce::int64> (0, length / 2, wanted);
        }
        else
        {
            s.fluxMode = false;
            s.crossfadeSamples = 0;
            s.helixAssistPercent = selectedHelixAssistPercent;
            s.helixBlendPreset = selectedHelixBlendPreset;
            // In expert mode a sample still waiting for its Helix to be applied by hand stays
            // pending with Helix off. Otherwise Helix is switched on and the pending mark cleared.
            const bool keepPending = expertMode && s.helixManualPending;
            s.helixMode = ! keepPending;
            s.helixManualPending = keepPending;
        }
    }

    if (selectedLoopAlgorithm == xrayAlgorithm)
    {
        // Id 2 is the linear curve that was just written to the samples. Sending a notification
        // would run setFocusedCrossfadeCurveFromBox, which opens an undo step for a change the
        // user did not make.
        crossfadeCurveBox.setSelectedId (2, juce::dontSendNotification);
        curveEqualButton.setToggleState (false, juce::dontSendNotification);
        curveSmoothButton.setToggleState (false, juce::dontSendNotification);
        curveLateButton.setToggleState (false, juce::dontSendNotification);
        curveLinearButton.setToggleState (true, juce::dontSendNotification);
    }
}

void MainComponent::selectAutosampleFollowUpSample (int index)
{
    focusedIndex = index;
    sampleList.selectRow (index, true, true);
    // Chooser ids are the index plus one, because JUCE reserves id 0 for no selection. The box
    // stays silent since focusSample is called directly below.
    sampleSelector.setSelectedId (index + 1, juce::dontSendNotification);
    focusSample (index);
    updateCrossfadeShapeControls();
}

// Follows the reference by its identity: a re-sort meanwhile must not spread
// another sample's loop over the set.
void MainComponent::retryApplyToAllFromReference (juce::uint64 referenceIdentity, int attemptsLeft)
{
    const auto it = std::find_if (samples.begin(), samples.end(),
                                  [&] (const SampleModel& s) { return s.jobIdentity == referenceIdentity; });
    // The retries end quietly if the reference has left the set or no longer has a usable loop to
    // spread.
    if (it == samples.end() || ! hasImportableLoop (*it))
        return;
    if (! findLoopRunning.load())
    {
        applySelectedToAll ((int) (it - samples.begin()), ApplyToAllRegionPolicy::UseFocusedSample);
        return;
    }
    // While a search runs, the call comes back after 200 ms with one attempt fewer. At zero
    // nothing more is scheduled.
    if (attemptsLeft > 0)
        autosampleApplyToAllCall.schedule (200, [this, referenceIdentity, attemptsLeft]
        { retryApplyToAllFromReference (referenceIdentity, attemptsLeft - 1); });
}

//==============================================================================
void MainComponent::reportAutosampleImportComplete (const AutosampleReportValues& report)
{
    const auto split = keyboardSplitNote (samples);
    if (split.has_value())
    {
        dualLayerSplitActive = true;
        if (focusedLayer != 1 && focusedLayer != 2)
            focusedLayer = 1;
        updateLayerButtons();
        syncLoopModeFromFocusedLayer();
        if (autosampler != nullptr)
            autosampler->adoptSingleAutosampledNote (samples);
        // The branch without a split gets this call through applyAutosampleLoopModeControls; here
        // it has to be made directly.
        applyLivePlaySettings();
    }
    else
    {
        dualLayerSplitActive = false;
        applyAutosampleLoopModeControls (report.loopMode);
    }

    updateCrossfadeControls();
    // Must come before the previews are rebuilt, because it changes the mode and crossfade of the
    // looped samples.
    applyLoopAlgorithmToLoopedSamples();
    for (size_t i = 0; i < cards.size() && i < samples.size(); ++i)
        if (auto* card = sampleCardAt ((int) i); card != nullptr && hasLoop (samples[i]))
            card->rebuildLoopPreview();

    cardsViewport.setEnabled (true);
    sampleList.setEnabled (true);
    focusSample (focusedIndex);
    updateCrossfadeShapeControls();
    updateSampleInfoText();

    // Round robin is switched on when the merged set contains alternatives, but it is not switched
    // off here when there are none.
    if (! roundRobinPlay && ! samples.empty() && samplesHaveRoundRobins (samples.data(), samples.data() + samples.size()))
    {
        roundRobinPlay = true;
        roundRobinToggle.setToggleState (true, juce::dontSendNotification);
        roundRobinToggle.repaint();
    }

    if (auto job = importThread.current())
        job->progress = 1.0;
    finishImportJob();

    // A loop import outside expert mode announces that a loop search will follow. The mark is
    // withdrawn below if Apply to all from the reference takes the place of that search.
    if (expertMode || ! report.loopMode)
        findLoopBatch.handoffProgress = findLoopBatch.handoffPending = false;
    else
        findLoopBatch.handoffProgress = findLoopBatch.handoffPending = report.n > 0;

    // The reference is found again by its key, as its index changed in the merge. It stays -1 when
    // there was no reference or its sample is not in the set.
    int referenceIndex = -1;
    if (report.loopMode && report.referenceKey.isNotEmpty())
        for (size_t i = 0; i < samples.size() && referenceIndex < 0; ++i)
            if (importKey (samples[i]) == report.referenceKey)
                referenceIndex = (int) i;

    // A Flux run first starts a search on the F#1 sample. If the reference branch below follows,
    // its Apply to all waits in retryApplyToAllFromReference until that search has ended.
    if (report.loopMode && report.algorithm == fluxAlgorithm && ! findLoopRunning.load() && ! samples.empty())
        if (const int index = fSharpOneSampleIndex (samples); index >= 0)
        {
            selectAutosampleFollowUpSample (index);
            runFindLoopForSelected();
        }

    const bool anyLooping = std::any_of (samples.begin(), samples.end(), [] (const SampleModel& s) { return ! s.oneShot; });
    if (anyLooping && report.n > 0 && referenceIndex >= 0 && hasImportableLoop (samples[(size_t) referenceIndex])
        && report.algorithm >= 0 && report.algorithm <= 2)
    {
        selectAutosampleFollowUpSample (referenceIndex);
        // The identity, not the index, goes into the delayed call, since the order of the samples
        // may change within the 150 ms.
        const auto identity = samples[(size_t) referenceIndex].jobIdentity;
        autosampleApplyToAllCall.schedule (150, [this, identity]
        { retryApplyToAllFromReference (identity, applyToAllAttempts); });
        if (findLoopBatch.handoffPending)
            findLoopBatch.handoffPending = findLoopBatch.handoffProgress = false;
    }
    else if (report.loopMode && report.n > 0)
    {
        // Each key finds as many samples as it occurs among the new ones.
        std::map<juce::String, int> wanted;
        for (const auto& key : report.newSampleKeys)
            ++wanted[key];
        std::vector<int> indices;
        for (size_t i = 0; i < samples.size(); ++i)
            if (auto it = wanted.find (importKey (samples[i])); it != wanted.end() && it->second > 0)
            {
                // A key imported twice claims the first two samples that carry it and passes over
                // any further one.
                --it->second;
                indices.push_back ((int) i);
            }
        if (! indices.empty())
            startSequentialPostBatchFindLoopForSampleIndices (indices, batchFindLoopRetries);
    }

    resized();
    repaint();

    const int m = std::min (report.n, (int) samples.size());
    int usable = 0;
    for (int i = (int) samples.size() - m; i < (int) samples.size(); ++i)
        usable += hasImportableLoop (samples[(size_t) i]) ? 1 : 0;
    guidedTours->autosampleImportCompleted (report.loopMode && report.n > 0 && ! samples.empty() && 2 * usable >= m);

    // Armed only for an expert Helix import with loops, where the user applies Helix by hand; the
    // status line then says so instead of giving the number of loops found.
    helixApplyToAllArmed = report.loopMode && expertMode && report.algorithm == helixAlgorithm;
    juce::String status = "Autosampling import complete: " + juce::String (report.n) + " sample(s)";
    if (helixApplyToAllArmed)
        status << ", use Apply Helix on the card (or tweak the loop) when ready.";
    else if (report.loopMode)
        status << ", " << report.loopedCount << " loop-finds in sustain region.";
    else
        status << ", one-shot mode (no loops).";
    statusLabel.setText (status, juce::dontSendNotification);
    resumeLivePlay (true); // the report stays in the status line
    showAutosampleRunReportAfterLoopAnalysis();

    // The conflict was detected before the merge, so the rows of the new samples are looked up by
    // key in the present order.
    if (report.pitchConflict)
    {
        std::vector<int> newIndices;
        std::set<juce::String> keys (report.newSampleKeys.begin(), report.newSampleKeys.end());
        for (size_t i = 0; i < samples.size(); ++i)
            if (keys.count (importKey (samples[i])) > 0)
                newIndices.push_back ((int) i);
        offerRootNotesFromFileNames (newIndices);
    }

    // The history was already emptied at the merge. Emptying it again drops whatever the steps
    // since then recorded, so Undo cannot lead back into a half-finished import.
    clearUndoHistory (undoSnapshots);
    clearUndoHistory (redoSnapshots);
    updateUndoRedoButtons();
}

// The run's sentence comes after the loop analysis's last line, or that
// line would hide it: the searches and Apply to all the import set going
// (some only after a delay) are waited for.
void MainComponent::showAutosampleRunReportAfterLoopAnalysis()
{
    if (pendingAutosampleRunReport.isEmpty())
        return;
    // Pending delayed calls count as work too. Without them the gap before Apply to all or a batch
    // retry starts would look idle and the report would appear too early.
    if (isBusy() || findLoopBatch.active || autosampleApplyToAllCall.isPending() || batchRetryCall.isPending())
    {
        autosampleRunReportCall.schedule (100, [this] { showAutosampleRunReportAfterLoopAnalysis(); });
        return;
    }
    // The exchange empties the stored sentence as it is handed over, so it is shown once.
    reportOnStatusLineOrInBox ("Autosampling", std::exchange (pendingAutosampleRunReport, {}),
                               juce::MessageBoxIconType::WarningIcon);
}
