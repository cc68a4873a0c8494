/*
 * Runs the editor's loop jobs (a single search, a batch, Helix to all and apply to all) on
 * synthetic sine notes, and checks what reaches the samples, the cards and the status line. A test
 * loads its samples, picks an algorithm by index, starts a job and then runs the message loop,
 * where results are applied, until findLoopRunning drops. Changes made between the start and that
 * loop are certain to come before the result, which is how stale and cancelled jobs are staged.
 * The algorithm has to be chosen before the start.
 */
#include "settings/AppSettings.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "jobs/LoopFindingFunctions.h"
#include "jobs/LoopJobSteps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A steady periodic note: every algorithm finds a loop in it.
SampleModel noteSample (const juce::String& name, int frames = 24000, double period = 109.0)
{
    SampleModel s;
    s.fileName = name;
    s.numberOfChannels = 1;
    s.length = frames;
    s.sampleRate = 48000.0;
    // The root stays 60 whatever the period is. The default of 109 frames at 48 kHz is about 440
    // Hz, not middle C, so a test that needs pitch and root to agree passes its own period.
    s.rootNote = 60;
    s.audio.setSize (1, frames);
    for (int i = 0; i < frames; ++i)
        s.audio.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * i / period));
    // The loop begins halfway and is 4000 frames long: 12000 to 16000 in the default note. A note
    // needs at least 8000 frames for the loop to fit.
    s.loopStart = frames / 2;
    s.loopEnd = frames / 2 + 4000;
    s.hasExistingLoop = true;
    return s;
}

// Each test has an editor of its own, never put in a window. The helpers replace its samples
// directly and drive the message loop by hand.
class LoopJobs : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The editor goes before the settings are closed, so it can still use them while it shuts
        // down. A test may have reset it already, which does no harm here.
        editor.reset();
        appProperties().closeFiles();
    }

    // Runs the message loop until the loop job ends (bounded).
    bool waitUntilIdle (int maxMs = 20000)
    {
        // Counts slices of 20 ms, not real time. A slice runs before the first look at the flag,
        // so messages are handled even if the job has ended already.
        for (int waited = 0; waited < maxMs; waited += 20)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            if (! editor->findLoopRunning.load())
                return true;
        }
        return false;
    }

    void setSamples (std::vector<SampleModel> set)
    {
        editor->samples = std::move (set);
        // The cards point at their samples, so they are rebuilt as soon as the vector is replaced.
        // The focus then goes to the first sample, the one the jobs for the selection use.
        editor->rebuildSampleCards();
        editor->focusedIndex = 0;
    }

    juce::String status() const { return editor->statusLabel.getText(); }

    // Every card shows its sample as idle again: no "Finding...", and its
    // search, lock and Helix buttons usable.
    void expectEveryCardIdle()
    {
        for (size_t i = 0; i < editor->cards.size(); ++i)
        {
            SCOPED_TRACE (i);
            auto* card = editor->sampleCardAt ((int) i);
            // A failure here leaves only this helper; the calling test continues.
            ASSERT_NE (card, nullptr);
            EXPECT_EQ (card->findLoopButton.getButtonText(), "Find loop");
            // A locked sample keeps its search button disabled when idle, while its lock button
            // must stay usable so that it can be unlocked.
            EXPECT_EQ (card->findLoopButton.isEnabled(), ! card->sample->loopResultLocked);
            EXPECT_TRUE (card->lockButton->isEnabled());
            if (card->applyHelixButton.isVisible())
            {
                EXPECT_TRUE (card->applyHelixButton.isEnabled());
            }
        }
    }

    std::unique_ptr<MainComponent> editor = std::make_unique<MainComponent>();
};
} // namespace

TEST_F (LoopJobs, SingleFindLoopAppliesOnTheMessageThreadWithRating)
{
    setSamples ({ noteSample ("a.wav") });
    editor->selectedLoopAlgorithm = 1;
    editor->expertMode = true;
    editor->runFindLoopForSelected();
    // The flag is set before the starting call returns, so it can be checked before a single
    // message has run.
    EXPECT_TRUE (editor->findLoopRunning.load());
    EXPECT_TRUE (editor->isBusy());
    EXPECT_EQ (editor->getFindLoopProgressText(), "Find loop: a.wav");
    ASSERT_TRUE (waitUntilIdle());

    EXPECT_EQ (status(), "Loop found for selected sample.");
    EXPECT_TRUE (editor->matchRatingLabel.getText().startsWith ("Seamless Match: "));
    EXPECT_TRUE (editor->seamlessMatchValid);
    EXPECT_FALSE (editor->samples[0].findLoopInProgress);
    EXPECT_FALSE (editor->samples[0].helixMode);
    // -1.0 is the progress value while no job runs, together with an empty text.
    EXPECT_EQ (editor->getFindLoopProgress(), -1.0);
    EXPECT_TRUE (editor->getFindLoopProgressText().isEmpty());
}

// The rating belongs to the loop as the algorithm that found it made it, not
// to whatever is selected when the result arrives.
TEST_F (LoopJobs, SeamlessMatchRatesTheResultByTheAlgorithmThatFoundIt)
{
    // The period is about 183.5 frames. The rating takes the root note into account, so the tone
    // really has to be at that pitch.
    setSamples ({ noteSample ("a.wav", 24000, 48000.0 / 261.6255653) }); // at its root, middle C
    editor->selectedLoopAlgorithm = 0; // Flux
    editor->expertMode = true;
    editor->runFindLoopForSelected();
    editor->selectedLoopAlgorithm = 1; // X-ray chosen while the search runs
    ASSERT_TRUE (waitUntilIdle());

    const auto& s = editor->samples[0];
    ASSERT_TRUE (s.fluxMode);
    // The two calls differ in one argument, the flag that selects the Flux rating. The loop and
    // crossfade are read after the job ended, so they are the ones the search applied.
    const auto asFlux = computeSeamlessMatchScore (s.audio, (int) s.loopStart, (int) s.loopEnd, s.rootNote, s.crossfadeSamples, true, s.sampleRate);
    const auto asXray = computeSeamlessMatchScore (s.audio, (int) s.loopStart, (int) s.loopEnd, s.rootNote, s.crossfadeSamples, false, s.sampleRate);
    ASSERT_NE (asFlux, asXray) << "the two ratings must differ for this test to tell them apart";
    EXPECT_TRUE (editor->seamlessMatchValid);
    // The function rates up to 100 while the editor keeps a fraction: a rating of 87 is stored as
    // 0.87.
    EXPECT_DOUBLE_EQ (editor->seamlessMatchScore, asFlux / 100.0);
}

// A job that ends after a newer one has started leaves the newer one running.
TEST_F (LoopJobs, AnOutdatedApplyHelixToAllLeavesTheNewerJobRunning)
{
    setSamples ({ noteSample ("a.wav", 24000), noteSample ("b.wav", 48000), noteSample ("c.wav", 48000) });
    editor->selectedLoopAlgorithm = 2;
    editor->expertMode = true;
    editor->runHelixApplyFromSelectedRange (MainComponent::ApplyToAllRegionPolicy::UseFocusedSample);
    ASSERT_TRUE (editor->findLoopRunning.load());

    // Cancelled at once: its completion is now queued on the message thread.
    editor->stopLoopJobs();
    // A newer job owns the editor's job state from here.
    const int newer = ++editor->findLoopGeneration;
    editor->findLoopRunning = true;

    // Time for the cancelled job's completion to be delivered. It carries a lower generation than
    // the counter, so it may clear neither the flag nor the count.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (editor->findLoopRunning.load());
    EXPECT_EQ (editor->findLoopGeneration.load(), newer);
    // Cleared by hand, as the imitated job never ends by itself and the editor would be destroyed
    // while still marked busy.
    editor->findLoopRunning = false;
}

TEST_F (LoopJobs, RefusalsChangeNothingButTheStatusLine)
{
    setSamples ({ noteSample ("a.wav") });
    editor->samples[0].loopResultLocked = true;
    editor->runFindLoopForSelected();
    EXPECT_FALSE (editor->findLoopRunning.load());
    EXPECT_EQ (status(), "Sample is locked. Unlock it to run Find loop.");

    auto& s = editor->samples[0];
    s.loopResultLocked = false;
    s.helixManualPending = true;
    // The bounds of the last Helix action equal the present loop, which means the user has not
    // moved it since. Together with the pending flag this makes the search refuse.
    s.helixLastActionLoopStart = s.loopStart;
    s.helixLastActionLoopEnd = s.loopEnd;
    editor->expertMode = true;
    editor->selectedLoopAlgorithm = 2;
    const auto before = std::make_pair (s.loopStart, s.loopEnd);
    editor->runFindLoopForSelected();
    EXPECT_FALSE (editor->findLoopRunning.load());
    EXPECT_EQ (status(), "Helix: move loop start or end before running Find loop again.");
    EXPECT_EQ (std::make_pair (s.loopStart, s.loopEnd), before);

    // Helix to all without a loop on the reference.
    s.hasExistingLoop = false;
    editor->runHelixApplyFromSelectedRange (MainComponent::ApplyToAllRegionPolicy::UseFocusedSample);
    EXPECT_EQ (status(), "Helix: set a loop range first, then click Apply Helix.");
    EXPECT_FALSE (editor->findLoopRunning.load());
}

// Three ways for a result to arrive too late: the loop was edited, the samples changed places, or
// the job belongs to an older generation.
TEST_F (LoopJobs, StaleResultsNeverLandOnAnotherSample)
{
    // Loop edited during the search: dropped with the message.
    setSamples ({ noteSample ("a.wav"), noteSample ("b.wav") });
    editor->selectedLoopAlgorithm = 1;
    editor->runFindLoopForSelected();
    // The end moves from 16000 to 16007 before any message runs. The result remembers the loop it
    // was launched with, sees the difference and is dropped.
    editor->samples[0].loopEnd += 7;
    const auto edited = editor->samples[0].loopEnd;
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (status(), "Find loop: result not applied - loop points changed while searching.");
    EXPECT_EQ (editor->samples[0].loopEnd, edited);

    // The set re-sorted during the search (two samples with the same loop
    // points): the result follows its sample, not its old index.
    editor->focusedIndex = 0;
    // The identity travels with the sample when the vector is reordered, so it can still be found
    // when its index is wrong.
    const auto first = editor->samples[0].jobIdentity;
    editor->runFindLoopForSelected();
    std::swap (editor->samples[0], editor->samples[1]);
    // After the swap this is the other sample, whose loop of 12000 to 16000 must not change. The
    // focus has to follow the searched sample to index 1.
    const auto otherLoop = std::make_pair (editor->samples[0].loopStart, editor->samples[0].loopEnd);
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (editor->samples[1].jobIdentity, first);
    EXPECT_EQ (editor->focusedIndex, 1);
    EXPECT_EQ (std::make_pair (editor->samples[0].loopStart, editor->samples[0].loopEnd), otherLoop);

    // An old generation's result changes nothing.
    FindLoopJobResult old;
    // Identity, index and launch loop all match the sample, so the generation is the one thing
    // left to reject the result. A loop of 1 to 5 would be obvious if it were applied.
    old.sampleIdentity = editor->samples[0].jobIdentity;
    old.sampleIndex = 0;
    old.launchLoopStart = (int) editor->samples[0].loopStart;
    old.launchLoopEnd = (int) editor->samples[0].loopEnd;
    old.search.loopStart = 1;
    old.search.loopEnd = 5;
    editor->applyFindLoopResult (old, editor->findLoopGeneration.load() - 1);
    EXPECT_EQ (std::make_pair (editor->samples[0].loopStart, editor->samples[0].loopEnd), otherLoop);
}

TEST_F (LoopJobs, BatchShowsItsProgressAppliesInOrderAndRestoresTheSelection)
{
    setSamples ({ noteSample ("a.wav"), noteSample ("b.wav"), noteSample ("c.wav"), noteSample ("d.wav") });
    editor->samples[3].loopResultLocked = true; // filtered out
    // The focus is on the locked sample, which takes no part in the batch, so finding it there at
    // the end shows that the selection was put back.
    editor->focusedIndex = 3;
    editor->selectedLoopAlgorithm = 1;

    std::vector<juce::String> seen;
    editor->startSequentialPostBatchFindLoopForSampleIndices ({ 0, 1, 2, 3 }, 0);
    // One snapshot covers the whole batch, so a single undo takes back the searches of all its
    // samples.
    EXPECT_EQ (editor->undoSnapshots.size(), 1u);
    // Slices of 5 ms catch the status lines as they change, and repeats are skipped. Lines that
    // replace each other within one slice can be missed, so only the first and the last batch line
    // are compared.
    for (int waited = 0; waited < 20000 && editor->findLoopRunning.load(); waited += 5)
    {
        const auto text = status();
        if (seen.empty() || seen.back() != text)
            seen.push_back (text);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    seen.push_back (status());
    ASSERT_FALSE (editor->findLoopRunning.load());

    std::vector<juce::String> batchLines;
    for (const auto& t : seen)
        if (t.startsWith ("Find loop (Batch): "))
            batchLines.push_back (t);
    ASSERT_FALSE (batchLines.empty());
    // The total is 3 although four indices were passed, because the locked sample is filtered out
    // before counting.
    EXPECT_EQ (batchLines.front(), "Find loop (Batch): 1/3 - a.wav");
    EXPECT_EQ (batchLines.back(), "Find loop (Batch): complete - all samples updated.");
    EXPECT_EQ (editor->focusedIndex, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (editor->samples[(size_t) i].findLoopInProgress);
    expectEveryCardIdle();
}

TEST_F (LoopJobs, BatchStoppedEarlyLeavesNoCardSearching)
{
    std::vector<SampleModel> set;
    for (int i = 0; i < 6; ++i)
        set.push_back (noteSample ("n" + juce::String (i) + ".wav"));
    setSamples (std::move (set));
    editor->selectedLoopAlgorithm = 1;

    editor->startSequentialPostBatchFindLoopForSampleIndices ({ 0, 1, 2, 3, 4, 5 }, 0);
    // The second sample's loop moves while its search runs: the batch stops
    // there and drops the searches still in flight.
    editor->samples[1].loopEnd -= 100;
    ASSERT_TRUE (waitUntilIdle());

    EXPECT_EQ (status(), "Find loop: result not applied - loop points changed while searching.");
    // The samples after the second never get a result, yet their searching flags and their cards
    // have to be reset too.
    for (const auto& s : editor->samples)
        EXPECT_FALSE (s.findLoopInProgress);
    expectEveryCardIdle();
}

TEST_F (LoopJobs, BatchRequestedWhileBusyRetriesThenRuns)
{
    setSamples ({ noteSample ("a.wav"), noteSample ("b.wav") });
    editor->selectedLoopAlgorithm = 1;
    editor->runFindLoopForSelected();
    // The second argument is the number of retries while the editor is busy. At steps of 250 ms,
    // 40 of them leave about 10 seconds for the first search to end.
    editor->startSequentialPostBatchFindLoopForSampleIndices ({ 0, 1 }, 40);
    ASSERT_TRUE (waitUntilIdle());
    // The retry fires within 250 ms steps and starts the batch.
    bool started = false;
    for (int waited = 0; waited < 2000 && ! started; waited += 10)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        // The batch may start and finish between two looks, so its status line counts as a start
        // as well as the running flag.
        started = editor->findLoopRunning.load() || status().startsWith ("Find loop (Batch)");
    }
    EXPECT_TRUE (started);
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (status(), "Find loop (Batch): complete - all samples updated.");

    // Without retries a busy editor drops the request.
    editor->runFindLoopForSelected();
    editor->startSequentialPostBatchFindLoopForSampleIndices ({ 0, 1 }, 0);
    ASSERT_TRUE (waitUntilIdle());
    // Longer than one retry step, so a retry queued in spite of the count of 0 would have started
    // by now.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_FALSE (editor->findLoopRunning.load());
}

TEST_F (LoopJobs, UndoIsRefusedWhileALoopJobRuns)
{
    setSamples ({ noteSample ("a.wav") });
    editor->pushUndoSnapshot();
    // Edited before the launch, so the search starts from this loop and its result is not taken
    // for stale.
    editor->samples[0].loopEnd -= 10;
    editor->runFindLoopForSelected();
    EXPECT_FALSE (editor->canUndo());
    editor->undo();
    // The refused undo must leave the snapshot in place. It becomes usable again when the job
    // ends.
    EXPECT_EQ (editor->undoSnapshots.size(), 1u);
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_TRUE (editor->canUndo());
}

TEST_F (LoopJobs, ApplyHelixToAllMapsThenTunesEverySample)
{
    setSamples ({ noteSample ("a.wav", 24000), noteSample ("b.wav", 48000), noteSample ("c.wav", 12000) });
    // 2400 to 4800 of 24000 frames is 10 to 20 percent, which maps to 4800 to 9600 in the sample
    // of 48000 frames.
    editor->samples[0].loopStart = 2400;
    editor->samples[0].loopEnd = 4800;
    editor->samples[0].loopBoundsAuthority = 1; // drawn by the user: kept exactly
    // A locked sample is left out of both the mapping and the tuning, so its loop is compared
    // unchanged at the end.
    editor->samples[2].loopResultLocked = true;
    const auto lockedLoop = std::make_pair (editor->samples[2].loopStart, editor->samples[2].loopEnd);
    editor->selectedLoopAlgorithm = 2;
    editor->expertMode = true;
    editor->runHelixApplyFromSelectedRange (MainComponent::ApplyToAllRegionPolicy::UseFocusedSample);
    EXPECT_TRUE (editor->findLoopRunning.load());
    // Mapping and tuning share one snapshot, taken when the job starts.
    EXPECT_EQ (editor->undoSnapshots.size(), 1u);
    ASSERT_TRUE (waitUntilIdle());

    EXPECT_EQ (status(), "Helix applied to all (proportional from selected sample; Find loop like button per note).");
    // The job covers several samples, so no single rating is shown afterwards.
    EXPECT_EQ (editor->matchRatingLabel.getText(), "Seamless Match: --");
    EXPECT_EQ (std::make_pair (editor->samples[0].loopStart, editor->samples[0].loopEnd), (std::pair<juce::int64, juce::int64> { 2400, 4800 }));
    EXPECT_TRUE (editor->samples[0].helixMode);
    // The mark of a loop drawn by hand is used up by the job: the bounds stay exact while the
    // authority returns to 0.
    EXPECT_EQ (editor->samples[0].loopBoundsAuthority, 0);
    EXPECT_TRUE (editor->samples[1].helixMode);
    // Tuned within its margin (a tenth of the loop) around 4800..9600 of the longer sample.
    EXPECT_NEAR ((double) editor->samples[1].loopStart, 4800.0, 480.0);
    EXPECT_NEAR ((double) editor->samples[1].loopEnd, 9600.0, 480.0);
    EXPECT_EQ (std::make_pair (editor->samples[2].loopStart, editor->samples[2].loopEnd), lockedLoop);
}

TEST_F (LoopJobs, ApplyToAllCarriesFractionsAndSkipsOneShots)
{
    setSamples ({ noteSample ("a.wav", 24000), noteSample ("b.wav", 48000), noteSample ("c.wav", 48000) });
    // A quarter to three quarters of the file, which is 12000 to 36000 in the second sample. That
    // loop is 24000 long, hence the tolerance of 2400 below.
    editor->samples[0].loopStart = 6000;
    editor->samples[0].loopEnd = 18000;
    editor->samples[0].loopBoundsAuthority = 1;
    // A one-shot has no loop, so its bounds are both 0 and must still be so after the job.
    editor->samples[2].oneShot = true;
    editor->samples[2].hasExistingLoop = false;
    editor->samples[2].loopStart = editor->samples[2].loopEnd = 0;
    editor->selectedLoopAlgorithm = 1;
    editor->expertMode = true;
    // The first argument is the index of the reference sample whose fractions are carried over.
    editor->applySelectedToAll (0, MainComponent::ApplyToAllRegionPolicy::UseFocusedSample);
    EXPECT_TRUE (editor->findLoopRunning.load());
    ASSERT_TRUE (waitUntilIdle());

    EXPECT_EQ (status(), "Apply To All: reference file fractions on all cards, then Find loop (same as button) per sample.");
    EXPECT_EQ (std::make_pair (editor->samples[0].loopStart, editor->samples[0].loopEnd), (std::pair<juce::int64, juce::int64> { 6000, 18000 }));
    // Planned at 12000..36000, then searched within a tenth of the loop around it.
    EXPECT_NEAR ((double) editor->samples[1].loopStart, 12000.0, 2400.0);
    EXPECT_NEAR ((double) editor->samples[1].loopEnd, 36000.0, 2400.0);
    EXPECT_FALSE (editor->samples[2].hasExistingLoop); // one-shot untouched
    EXPECT_EQ (editor->samples[2].loopEnd, 0);
}

// Closing the editor while each kind of job runs: no crash, no hang, and no
// message touches the gone editor (the leak detector checks the rest).
TEST_F (LoopJobs, ClosingTheEditorDuringEachJobIsClean)
{
    // Notes of 96000 frames, four times the default, give the searches enough work to be still
    // running when the editor is closed.
    const auto set = [] {
        std::vector<SampleModel> v;
        for (int i = 0; i < 6; ++i)
            v.push_back (noteSample ("n" + juce::String (i) + ".wav", 96000));
        return v;
    };

    for (int kind = 0; kind < 4; ++kind)
    {
        // The previous round left the pointer null. In the first round this replaces the fixture's
        // own editor, which is idle.
        editor = std::make_unique<MainComponent>();
        setSamples (set());
        // Helix to all is started with algorithm 2, the other kinds with 1.
        editor->selectedLoopAlgorithm = kind == 2 ? 2 : 1;
        switch (kind)
        {
            case 0: editor->runFindLoopForSelected(); break;
            case 1: editor->startSequentialPostBatchFindLoopForSampleIndices ({ 0, 1, 2, 3, 4, 5 }, 0); break;
            case 2: editor->runHelixApplyFromSelectedRange (MainComponent::ApplyToAllRegionPolicy::UseFocusedSample); break;
            default: editor->applySelectedToAll (0, MainComponent::ApplyToAllRegionPolicy::UseFocusedSample); break;
        }
        // Without a job under way the close below would test nothing.
        ASSERT_TRUE (editor->findLoopRunning.load()) << kind;
        // A short run lets the workers get going and possibly deliver first results, so the editor
        // is closed in the middle of the job and not before it began.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        editor.reset();
        // Late messages of the gone editor's workers are dropped.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }
    // The editors' delayed start-up calls (300 ms) fire into nothing; one still
    // pending at exit would be reported as a leak.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
}
