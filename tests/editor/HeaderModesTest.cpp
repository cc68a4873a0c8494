// The Loop Detection row, Loop / One Shot, batch snapshots, New Session and
// Home, and the autosampler hand-back, driven through the editor's controls.
#include "settings/AppSettings.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using editor_test::loopedNote;

// A panel that records what the editor hands it.
struct HeaderModesRecordingPanel : AutosamplerPanel
{
    // The setters here store or count what they receive and the getters return plain fields, so a
    // test can both inspect what the editor sent and choose what it reads back.
    void setCaptureLoopMode (bool loop) override { captureLoop = loop; }
    bool isCaptureLoopMode() const override { return captureLoop; }
    // Appended and not overwritten, so that repeated hand-overs can be counted.
    void setLoopFindAlgorithmFromName (const juce::String& name) override { algorithmNames.add (name); }
    int getLoopAlgorithmChoiceId() const override { return choiceId; }
    void setHelixBlendPreset (int preset) override { blend = preset; }
    int getHelixBlendPreset() const override { return blend; }
    void setEasyWorkflowMode (bool easy) override { easyModes.push_back (easy); }
    void updateLoopAlgorithmButtons() override {}
    void updateSustainAndTailControls() override {}
    void updateCaptureSummary() override { ++summaryUpdates; }
    void setPreviewGains (std::atomic<float>* a, std::atomic<float>* b) override { gains = { a, b }; }
    void setUiScale (float) override {}
    void applyThemeColours() override {}
    void resetStartButton() override { ++resets; }
    void adoptSingleAutosampledNote (const std::vector<SampleModel>& s) override { adopted = (int) s.size(); }
    void attachPreviewAudio() override { ++attaches; }
    bool handleLiveNote (int, float, bool) override { return false; }
    bool isLoopBackActive() const override { return false; }
    int getMinimumContentHeight() const override { return 200; }

    bool captureLoop = true;
    juce::StringArray algorithmNames;
    // choiceId starts at 1 where the editor's algorithm index starts at 0, so 3 matches algorithm
    // 2. adopted begins at -1 to tell "not called" from a call with an empty list.
    int choiceId = 3, blend = 3, summaryUpdates = 0, resets = 0, attaches = 0, adopted = -1;
    std::vector<bool> easyModes;
    std::pair<std::atomic<float>*, std::atomic<float>*> gains {};
};

// Three looped notes with the first one focused. Questions are answered by the fixture and their
// titles are kept, so a test can count how often the editor asked.
class HeaderModes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = std::make_unique<MainComponent>();
        editor->setSize (1400, 900);
        editor->samples = { loopedNote (48), loopedNote (60), loopedNote (72) };
        editor->rebuildSampleCards();
        editor->focusSample (0);
        // Replaces the dialog with an immediate answer taken from confirm at the moment of asking.
        // A test can therefore change confirm between two clicks.
        editor->askToConfirm = [this] (const juce::String& title, const juce::String&, const juce::String&,
                                       std::function<void (bool)> answer)
        {
            questions.add (title);
            answer (confirm);
        };
        editor->askToSaveChanges = [this] (const UnsavedChangesQuestion& q, std::function<void (UnsavedChangesChoice)> answer)
        {
            questions.add (q.title);
            // A yes means going on without saving, so no test ends up in a save dialog.
            answer (confirm ? UnsavedChangesChoice::dontSave : UnsavedChangesChoice::cancel);
        };
    }

    void TearDown() override
    {
        // The editor goes before the settings files are closed. Its question hooks point back at
        // this fixture, which is still complete at this moment.
        editor.reset();
        appProperties().closeFiles();
    }

    // Clicks arrive through the message loop, as a user's do.
    static void click (juce::Button& b)
    {
        b.triggerClick();
        editor_test::pump();
    }

    // Returns a reference, so the index has to belong to an existing card.
    SampleCardComponent& card (int i) { return *editor->sampleCardAt (i); }

    // Counts the loop previews each card renders from now on.
    std::shared_ptr<std::vector<int>> countRenders()
    {
        // Shared between the test and the hooks, because the hooks live on in the cards until the
        // editor is destroyed, after the test body has ended.
        auto counts = std::make_shared<std::vector<int>> (editor->cards.size(), 0);
        for (size_t i = 0; i < editor->cards.size(); ++i)
        {
            auto& c = card ((int) i);
            // Only the cards present now are wrapped. Cards built by a later rebuildSampleCards()
            // would not be counted. The former hook still decides the answer.
            c.shouldSmoothLoopSeam = [counts, i, old = c.shouldSmoothLoopSeam] (const SampleModel& s)
            {
                ++(*counts)[i];
                return old ? old (s) : false;
            };
        }
        return counts;
    }

    std::unique_ptr<MainComponent> editor;
    juce::StringArray questions;
    bool confirm = true;
};
} // namespace

TEST_F (HeaderModes, XrayHalvesEveryUnlockedLoopAndUndoRestoresIt)
{
    // The locked sample carries a crossfade of 7, a value neither algorithm would be likely to
    // produce by chance, to show that it is skipped.
    editor->samples[2].loopResultLocked = true;
    editor->samples[2].crossfadeSamples = 7;
    editor->samples[0].loopEnd = 6005; // a 5-frame loop
    editor->expertMode = true;

    // Flux comes first, so that undoing X-ray has algorithm flags to bring back as well as
    // crossfades.
    click (editor->fluxButton);
    const auto afterFlux = editor->samples;
    const auto undoDepth = editor->undoSnapshots.size();

    click (editor->xrayButton);
    // Half of 5 frames is 2.5, limited to 5 / 2 = 2 whole frames. The next sample loops over 12000
    // frames and gets 6000.
    EXPECT_EQ (editor->samples[0].crossfadeSamples, 2);
    EXPECT_EQ (editor->samples[1].crossfadeSamples, 6000);
    EXPECT_EQ (editor->samples[2].crossfadeSamples, 7);
    EXPECT_FALSE (editor->samples[2].fluxMode);
    EXPECT_EQ (editor->globalCrossfadeSlider.getValue(), 50.0);
    EXPECT_EQ (editor->statusLabel.getText(), "Loop creator set to X-ray.");
    // All samples change together, yet the history grows by a single step.
    EXPECT_EQ (editor->undoSnapshots.size(), undoDepth + 1);

    editor->undo();
    for (size_t i = 0; i < afterFlux.size(); ++i)
    {
        EXPECT_EQ (editor->samples[i].crossfadeSamples, afterFlux[i].crossfadeSamples) << i;
        EXPECT_EQ (editor->samples[i].fluxMode, afterFlux[i].fluxMode) << i;
    }

    // Choosing the same algorithm again changes nothing and records nothing.
    editor->redo();
    // Taken after the redo, with X-ray in force again, so the click below repeats the current
    // choice.
    const auto depth = editor->undoSnapshots.size();
    click (editor->xrayButton);
    EXPECT_EQ (editor->undoSnapshots.size(), depth);
}

TEST_F (HeaderModes, GlobalCrossfadeDragIsOneUndoStepAndSparesLockedSamples)
{
    // Set directly, without the button, so that no undo step or crossfade change comes from
    // choosing the algorithm.
    editor->selectedLoopAlgorithm = 1;
    editor->samples[1].loopResultLocked = true;
    editor->samples[1].crossfadeSamples = 9;
    const auto depth = editor->undoSnapshots.size();

    auto& slider = editor->globalCrossfadeSlider;
    // The drag callbacks are called by hand to frame the value changes the way a real drag does.
    // Three changes inside the frame have to share one undo step.
    slider.onDragStart();
    for (int v : { 10, 20, 30 })
        slider.setValue (v, juce::sendNotificationSync);
    slider.onDragEnd();

    EXPECT_EQ (editor->undoSnapshots.size(), depth + 1);
    // 30 % of the 12000-frame loop is 3600, the value of the last step.
    EXPECT_EQ (editor->samples[0].crossfadeSamples, 3600);
    EXPECT_EQ (editor->samples[1].crossfadeSamples, 9);
    EXPECT_EQ (editor->statusLabel.getText(), "Global crossfade updated: 30%");

    editor->selectedLoopAlgorithm = 2;
    // The slider itself still moves in Helix mode, but the samples and the history stay as they
    // were and the status line gives the reason.
    slider.setValue (40, juce::sendNotificationSync);
    EXPECT_EQ (editor->statusLabel.getText(), "Global crossfade is disabled in Helix mode.");
    EXPECT_EQ (editor->samples[0].crossfadeSamples, 3600);
    EXPECT_EQ (editor->undoSnapshots.size(), depth + 1);
}

TEST_F (HeaderModes, HelixAmountDragMovesCardsEveryStepAndRendersOnceAtTheEnd)
{
    for (auto& s : editor->samples)
        s.helixMode = true;
    // A locked sample is no target even though its helixMode is set.
    editor->samples[2].loopResultLocked = true; // not a Helix target
    // Counting begins after the flags are set up, so just the drag is measured.
    const auto renders = countRenders();

    auto& slider = editor->helixAmountSlider;
    slider.onDragStart();
    for (int v = 90; v >= 20; v -= 10)
    {
        slider.setValue (v, juce::sendNotificationSync);
        // Each step reaches the cards' own slider and label at once; only the costly rendering
        // waits for the end of the drag.
        EXPECT_EQ (card (0).helixAmountSlider.getValue(), v);
        EXPECT_EQ (card (1).helixAmountValueLabel.getText(), juce::String (v) + "%");
    }
    EXPECT_EQ (*renders, (std::vector<int> { 0, 0, 0 }));
    slider.onDragEnd();

    // One render for each unlocked card, whatever the number of steps, and none for the locked
    // one.
    EXPECT_EQ (*renders, (std::vector<int> { 1, 1, 0 }));
    EXPECT_EQ (editor->samples[0].helixAssistPercent, 20);
    // The locked sample keeps the percentage it had before the drag.
    EXPECT_EQ (editor->samples[2].helixAssistPercent, 40);
    EXPECT_EQ (editor->selectedHelixAssistPercent, 20);
}

TEST_F (HeaderModes, EnvelopeAndBlendWriteUnlockedSamplesOnly)
{
    editor->samples[1].loopResultLocked = true;
    // A pending sample counts as a Helix target like one with helixMode set. Sample 1 is a target
    // too but locked, and sample 2 is neither, so the blend button should reach sample 0 alone.
    editor->samples[0].helixManualPending = true;
    editor->samples[1].helixMode = true;

    // Spaces and capitals are dropped from the name before it is stored.
    editor->setCrossfadeEnvelope (" Smooth ");
    EXPECT_EQ (editor->samples[0].crossfadeCurve, "smooth");
    EXPECT_EQ (editor->samples[1].crossfadeCurve, "linear");
    EXPECT_TRUE (editor->curveSmoothButton.getToggleState());
    EXPECT_EQ (editor->statusLabel.getText(), "Crossfade envelope: smooth");

    // An unknown name lights none of the four curve buttons.
    editor->setCrossfadeEnvelope ("wavy");
    for (auto* b : { &editor->curveEqualButton, &editor->curveSmoothButton, &editor->curveLateButton,
                     &editor->curveLinearButton })
        EXPECT_FALSE (b->getToggleState());

    // Button 0 stands for preset 1; the presets are counted from 1.
    click (editor->helixBlendButtons[0]);
    EXPECT_EQ (editor->samples[0].helixBlendPreset, 1);
    EXPECT_EQ (editor->samples[1].helixBlendPreset, 3);
    EXPECT_EQ (editor->samples[2].helixBlendPreset, 3);
}

TEST_F (HeaderModes, LoopGivesFirstLoopsAsOneUndoStepAndOneShotKeepsThem)
{
    editor->samples[1].hasExistingLoop = false;
    editor->samples[1].loopStart = editor->samples[1].loopEnd = 0;
    // Reads the engine's live play mode under the source's mutex, since the field is shared state
    // there.
    const auto livePlayMode = [this]
    {
        const std::lock_guard lock (editor->playbackEngine.source.mutex);
        return editor->playbackEngine.source.livePlayMode;
    };
    // One Shot sets the flag but leaves the loop points in place, which is what lets Loop bring
    // them back below.
    click (editor->oneShotModeButton);
    EXPECT_TRUE (editor->samples[0].oneShot);
    EXPECT_EQ (editor->samples[0].loopEnd, 18000);
    EXPECT_EQ (livePlayMode(), 2); // live play follows: "One shot once"

    // Measured after One Shot, so the count covers the Loop click alone.
    const auto depth = editor->undoSnapshots.size();
    click (editor->loopModeButton);
    EXPECT_FALSE (editor->samples[0].oneShot);
    EXPECT_EQ (livePlayMode(), 0);
    EXPECT_EQ (editor->samples[0].loopStart, 6000); // kept
    // Sample 1 had no loop, so Loop gives it one of more than one frame, while sample 0 keeps its
    // own.
    EXPECT_TRUE (editor->samples[1].hasExistingLoop);
    EXPECT_GT (editor->samples[1].loopEnd, editor->samples[1].loopStart + 1);
    EXPECT_EQ (editor->undoSnapshots.size(), depth + 1);

    // Again: nothing left to give, so no step is recorded.
    click (editor->loopModeButton);
    EXPECT_EQ (editor->undoSnapshots.size(), depth + 1);

    // Takes back the step in which the first loops were given, so sample 1 is without a loop
    // again.
    editor->undo();
    EXPECT_FALSE (editor->samples[1].hasExistingLoop);
}

// Locked with no loop, One Shot, then Loop: Loop's first loops skip it.
TEST_F (HeaderModes, LoopGivesNoFirstLoopToALockedSample)
{
    auto& locked = editor->samples[1];
    locked.hasExistingLoop = false;
    locked.loopStart = locked.loopEnd = 0;
    locked.loopResultLocked = true;
    // An unlocked sample without a loop serves as the counterpart: if it gets one and the locked
    // sample does not, the lock made the difference.
    editor->samples[2].hasExistingLoop = false;

    click (editor->oneShotModeButton);
    click (editor->loopModeButton);
    EXPECT_FALSE (editor->samples[1].hasExistingLoop);
    EXPECT_EQ (editor->samples[1].loopEnd, 0);
    EXPECT_TRUE (editor->samples[2].hasExistingLoop); // unlocked: given one
}

TEST_F (HeaderModes, BatchSlotsStoreRestoreAndClearOnCountChange)
{
    // Sample 2 is stored without a loop and sample 1 is locked, so the restore below has one
    // reason to skip each of them and none to skip sample 0.
    editor->samples[2].hasExistingLoop = false;
    editor->samples[1].loopResultLocked = true;
    // The same button does both jobs: on an empty slot a click stores, on a filled one it
    // restores.
    click (editor->batchSnapshotButtons[0]);
    EXPECT_TRUE (editor->batchLoopSnapshotFilled[0]);
    EXPECT_EQ (editor->batchSnapshotButtons[0].findColour (juce::TextButton::buttonColourId), juce::Colour (0xff3a7bd5));

    for (auto& s : editor->samples)
    {
        // Moves every loop away from the stored bounds, so a restored sample can be told from a
        // skipped one.
        s.loopStart = 100;
        s.loopEnd = 200;
    }
    click (editor->batchSnapshotButtons[0]);
    EXPECT_EQ (editor->samples[0].loopStart, 6000);
    EXPECT_EQ (editor->samples[0].loopBoundsAuthority, 1);
    EXPECT_EQ (editor->samples[1].loopStart, 100); // locked
    EXPECT_EQ (editor->samples[2].loopStart, 100); // stored without a loop
    // The restore is an undo step of its own: sample 0 returns to the bounds it had just before
    // the click.
    editor->undo();
    EXPECT_EQ (editor->samples[0].loopStart, 100);

    // The slot was stored for three samples and there are now four. A click then neither restores
    // nor stores; it empties the slot, and the click after it stores afresh.
    editor->samples.push_back (loopedNote (84));
    editor->rebuildSampleCards();
    click (editor->batchSnapshotButtons[0]);
    EXPECT_FALSE (editor->batchLoopSnapshotFilled[0]);
    EXPECT_EQ (editor->statusLabel.getText(), "Batch snapshots: layer count changed; slot cleared.");
    EXPECT_EQ (editor->batchSnapshotButtons[0].findColour (juce::TextButton::buttonColourId), juce::Colour (0xff2a2a2e));
    click (editor->batchSnapshotButtons[0]);
    EXPECT_TRUE (editor->batchLoopSnapshotFilled[0]);
}

TEST_F (HeaderModes, RestoreTakesTheLoopChoiceFromTheFocusedSample)
{
    editor->samples[0].helixMode = true;
    // Both values are out of range on purpose. Taken over from the focused sample, 150 is limited
    // to 100 and the preset 0 is raised to 1.
    editor->samples[0].helixAssistPercent = 150;
    editor->samples[0].helixBlendPreset = 0;
    // The first call finds the slot empty and fills it. The second call restores, after the
    // algorithm has been changed in between to make the effect visible.
    editor->applyBatchLoopSnapshotSlot (2);
    editor->selectedLoopAlgorithm = 0;
    editor->applyBatchLoopSnapshotSlot (2);
    EXPECT_EQ (editor->selectedLoopAlgorithm, 2);
    EXPECT_EQ (editor->selectedHelixAssistPercent, 100);
    EXPECT_EQ (editor->selectedHelixBlendPreset, 1);
}

TEST_F (HeaderModes, AutosamplerHandBackWithARecordingPanel)
{
    auto owned = std::make_unique<HeaderModesRecordingPanel>();
    // The editor takes over the ownership below. The plain pointer keeps access to the records and
    // stays good as long as the editor holds this panel.
    auto* panel = owned.get();
    editor->installAutosamplerPanel (std::move (owned));
    EXPECT_EQ (panel->gains.first, &editor->editorPreviewGain);

    editor->expertMode = false;
    editor->selectedLoopAlgorithm = 0;
    // Out of range: the panel has to receive 4, the highest preset.
    editor->selectedHelixBlendPreset = 9;
    editor->headerCollapsed = false;
    editor->openAutosampler();
    // Opening twice hands the settings over twice, but the header state must be remembered from
    // the first call. By the second the header is already collapsed, and storing that would leave
    // it collapsed after closing.
    editor->openAutosampler();
    EXPECT_EQ (panel->algorithmNames, juce::StringArray ({ "helix", "helix" }));
    EXPECT_EQ (panel->blend, 4);
    // Opening selects Helix in the editor too, although algorithm 0 was set before.
    EXPECT_EQ (editor->selectedLoopAlgorithm, 2);
    EXPECT_TRUE (editor->autosamplerOpen);
    EXPECT_TRUE (editor->headerCollapsed);
    EXPECT_FALSE (editor->headerCollapseBeforeAutosampler); // remembered once, before the first call

    // Pairs of the preset the panel reports and the one the editor adopts: 0 is raised to 1 and 7
    // is cut to 4.
    for (auto [panelBlend, expected] : { std::pair { 0, 1 }, std::pair { 7, 4 } })
    {
        editor->samples[1].helixMode = true;
        // Unlike the blend buttons, the hand-back writes its preset to a locked Helix sample as
        // well.
        editor->samples[1].loopResultLocked = true;
        // Set without notification, so no crossfades are applied; closing with Helix chosen has to
        // bring the slider back to 0.
        editor->globalCrossfadeSlider.setValue (30, juce::dontSendNotification);
        editor->openAutosampler();
        // Changed after opening, because opening writes the editor's own preset into the panel.
        panel->blend = panelBlend;
        panel->choiceId = 3;
        editor->closeAutosampler();
        EXPECT_EQ (editor->selectedHelixBlendPreset, expected);
        EXPECT_EQ (editor->samples[1].helixBlendPreset, expected);
        EXPECT_EQ (editor->globalCrossfadeSlider.getValue(), 0.0);
        EXPECT_FALSE (editor->headerCollapsed);
        EXPECT_FALSE (editor->autosamplerOpen);
    }

    panel->choiceId = 1;
    editor->openAutosampler();
    editor->closeAutosampler();
    // Choice 1 in the panel is algorithm 0 in the editor.
    EXPECT_EQ (editor->selectedLoopAlgorithm, 0);

    // The panel's back action and Easy switch reach the editor.
    editor->expertMode = true;
    editor->openAutosampler();
    // Switching to Easy turns expert mode off and sets the Helix percentage to 100 while the panel
    // stays open; closing is a separate request.
    panel->onEasyModeChanged (true);
    EXPECT_FALSE (editor->expertMode);
    EXPECT_EQ (editor->selectedHelixAssistPercent, 100);
    EXPECT_TRUE (editor->autosamplerOpen);
    panel->onCloseRequested();
    EXPECT_FALSE (editor->autosamplerOpen);
    EXPECT_EQ (editor->samples.size(), 3u);
}

TEST (PluginWindowPlacement, StaysInsideTheEditorAndTheDisplay)
{
    const juce::Rectangle<int> editor { 100, 50, 800, 600 };
    const juce::Rectangle<int> anchor { 300, 100, 200, 24 };
    const juce::Rectangle<int> display { 0, 0, 1920, 1000 };
    struct Case
    {
        // Window size first, then the expected top left corner.
        int w, h, x, y;
    };
    // The anchor ends at y = 124, and the window goes 2 px below it at 126. A height of 950 would
    // pass the display's bottom, so y becomes 1000 - 950 - 4 = 46. A height of 1200 would give
    // -204, which is raised to 4.
    const Case cases[] = {
        { 400, 300, 300, 126 },    // centred below the anchor
        { 1000, 300, 104, 126 },   // wider than the editor: x + 4
        { 400, 950, 300, 46 },     // too tall: bottom 4 px above the user area
        { 400, 1200, 300, 4 },     // never above the user area's top + 4
    };
    for (const auto& c : cases)
    {
        const auto p = placePluginWindow (anchor, editor, display, c.w, c.h);
        EXPECT_EQ (p.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ (p.y, c.y) << c.w << "x" << c.h;
    }
    // With no display known there is no vertical limit, and even the tallest window stays just
    // below the anchor.
    EXPECT_EQ (placePluginWindow (anchor, editor, std::nullopt, 400, 1200).y, 126);
}

TEST_F (HeaderModes, NewSessionAsksFirstAndKeepsSamplesWhenThePanelIsOpen)
{
    // First the refusal: the question is asked once and the samples stay.
    confirm = false;
    click (editor->newSessionButton);
    EXPECT_EQ (questions.size(), 1);
    EXPECT_EQ (editor->samples.size(), 3u);

    editor->openAutosampler();
    click (editor->newSessionButton);
    // With the panel open the same button just closes it. The count stays at 1, so no question was
    // asked, even though confirm is still false.
    EXPECT_EQ (questions.size(), 1);
    EXPECT_FALSE (editor->autosamplerOpen);
    EXPECT_EQ (editor->samples.size(), 3u);

    confirm = true;
    // Fills a batch slot, and the next line adds an undo step, so the checks below prove that both
    // are emptied by the new session.
    click (editor->batchSnapshotButtons[1]);
    editor->pushUndoSnapshot();
    // The menu command starts the new session too, this time with the answer yes.
    editor->handleMenuCommand (1001);
    EXPECT_TRUE (editor->samples.empty());
    EXPECT_TRUE (editor->cards.empty());
    EXPECT_TRUE (editor->undoSnapshots.empty());
    EXPECT_FALSE (editor->batchLoopSnapshotFilled[1]);
    EXPECT_EQ (editor->namePrefixEditor.getText(), "record");
    EXPECT_FALSE (editor->hasUnsavedChanges());
    EXPECT_TRUE (MainComponent::isMenuCommandAvailable (1001));
    EXPECT_TRUE (MainComponent::isMenuCommandAvailable (1006));
}

TEST_F (HeaderModes, StartNewSessionEndsEveryJobBeforeTheWorkFolderGoes)
{
    // Kept by value, so the path can still be checked after the session has let go of the folder.
    const auto folder = editor->getTempWorkFolder();
    ASSERT_TRUE (folder.isDirectory());

    // Atomic, because two job threads write what the test thread reads. The job captures these
    // locals by reference, so both jobs have to end before the test returns.
    std::atomic<int> ended { 0 };
    std::atomic<bool> folderThereAtEnd { true };
    auto work = [&] (const std::shared_ptr<JobProgress>& progress)
    {
        // The job ends only when it is cancelled. A session that waited without asking for
        // cancellation would never come back from here.
        while (! progress->cancelRequested.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        // Lingers after the cancel request. If the folder were removed after merely asking,
        // without waiting for the threads, the check in the next line would find it gone.
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
        folderThereAtEnd = folderThereAtEnd.load() && folder.isDirectory();
        ++ended;
    };
    editor->startImportJob (work, "Importing");
    // The flag is set by hand because the thread is started directly in the next line.
    editor->findLoopRunning = true;
    editor->findLoopThread.start (work);

    editor->startNewSession();
    // Checked without pumping messages, so both jobs must have ended inside the call itself.
    EXPECT_EQ (ended.load(), 2);
    EXPECT_TRUE (folderThereAtEnd.load());
    EXPECT_FALSE (folder.isDirectory());
    EXPECT_FALSE (editor->importRunning.load());
    EXPECT_FALSE (editor->findLoopRunning.load());
    EXPECT_EQ (editor->statusLabel.getText(), "New session. Load WAV/AIFF/FLAC/SFZ or use drag and drop.");
}

TEST_F (HeaderModes, HomeAsksAndGoesToTheStartScreen)
{
    // Home is tried from expert mode, with the layout refreshed for it.
    editor->selectExpertMode();
    editor->resized();
    confirm = false;
    click (editor->homeButton);
    EXPECT_EQ (questions.size(), 1);
    EXPECT_EQ (editor->samples.size(), 3u);

    confirm = true;
    // Just a path; no file is written. It gives the session something to forget when Home is
    // confirmed.
    editor->currentSessionFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("x.brindlex");
    click (editor->homeButton);
    EXPECT_TRUE (editor->samples.empty());
    EXPECT_EQ (editor->currentSessionFile, juce::File());
    EXPECT_EQ (editor->statusLabel.getText(),
               "Start screen - import WAV, AIFF, FLAC, SFZ, ELMULTI, or use New Autosample.");

    // Nothing loaded: Home has nothing to do.
    click (editor->homeButton);
    // The refusal and the confirmation make two questions. The third click finds no samples and
    // asks nothing.
    EXPECT_EQ (questions.size(), 2);
}

TEST_F (HeaderModes, ExpertTabsKeepTheirStateInStep)
{
    editor->selectExpertMode();
    // The click goes to the tab bar's own button, so the change travels through the bar as it does
    // for a user.
    click (*editor->expertTabs.getTabButton (2));
    EXPECT_EQ (editor->expertHeaderTabIndex, 2);
    EXPECT_FALSE (editor->livePlayTabSelected);
    EXPECT_TRUE (editor->loopFindTabButton.getToggleState()); // the segmented pair is left alone
    EXPECT_EQ (editor->expertTabs.getTabBackgroundColour (2), juce::Colour (0xff354a62));
    EXPECT_EQ (editor->expertTabs.getTabBackgroundColour (1), juce::Colour (0xff24242c));

    // The two segmented buttons drive the tab index as well: live play selects tab 0 and loop find
    // tab 1, and the flag and toggle state follow.
    click (editor->livePlayTabButton);
    EXPECT_EQ (editor->expertHeaderTabIndex, 0);
    EXPECT_TRUE (editor->livePlayTabSelected);
    EXPECT_FALSE (editor->loopFindTabButton.getToggleState());
    click (editor->loopFindTabButton);
    EXPECT_EQ (editor->expertHeaderTabIndex, 1);
    EXPECT_FALSE (editor->livePlayTabSelected);
}
