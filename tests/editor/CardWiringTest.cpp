// The editor's side of the cards: building them, audition requests, nudges,
// trims with undo and status texts, the batch and trim-panel toggles, and the
// header refreshers the cards drive.
#include "settings/AppSettings.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"

#include <gtest/gtest.h>

namespace
{
using editor_test::loopedNote;

// Each test gets an editor of its own that is sized but not put in a window. The tests call the
// cards' callbacks directly and then read the editor's fields, so no real mouse input is involved.
class CardWiring : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = std::make_unique<MainComponent>();
        editor->setSize (1400, 900);
    }

    void TearDown() override
    {
        // The editor goes before the settings files are closed, so whatever it still does while
        // being destroyed finds them open.
        editor.reset();
        // A scale stored by one test would otherwise change the cards of the next.
        if (auto* settings = appProperties().getUserSettings())
            settings->removeValue ("uiTextScalePct");
        appProperties().closeFiles();
    }

    // Replaces the whole set. The cards point into the samples vector, so they have to be rebuilt
    // right after it is moved in; card references taken earlier must not be used afterwards.
    void load (std::vector<SampleModel> set)
    {
        editor->samples = std::move (set);
        editor->rebuildSampleCards();
    }

    // Looked up anew on each call, so it follows a rebuild. The index must lie within the loaded
    // set, as the result is dereferenced unchecked.
    SampleCardComponent& card (int i) { return *editor->sampleCardAt (i); }
    juce::String status() const { return editor->statusLabel.getText(); }

    std::unique_ptr<MainComponent> editor;
};
} // namespace

TEST_F (CardWiring, OneCardPerSampleInOrderAndRebuiltAfterUndo)
{
    load ({ loopedNote (48), loopedNote (60), loopedNote (72) });
    ASSERT_EQ (editor->cards.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        // Compares addresses, not contents: a card works on the editor's own sample and not on a
        // copy.
        EXPECT_EQ (card (i).sample, &editor->samples[(size_t) i]);
        EXPECT_EQ (card (i).getParentComponent(), &editor->cardsContainer);
    }

    // The snapshot is taken while there are still three samples. The rebuild after pop_back leaves
    // two cards, so the undo has to bring the third one back itself; no rebuild is called after
    // it.
    editor->pushUndoSnapshot();
    editor->samples.pop_back();
    editor->rebuildSampleCards();
    editor->undo();
    ASSERT_EQ (editor->cards.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (card (i).sample, &editor->samples[(size_t) i]) << "card " << i << " points into the restored set";
}

TEST_F (CardWiring, TextScaleFromSettingsAndWavetableTarget)
{
    // 112 and 113 lie on either side of 112.5, halfway between 100 and 125, so one stays at 1.0
    // and the other goes to 1.25. The last row checks that the scale also comes back down.
    for (auto [pct, scale] : { std::pair<int, float> { 112, 1.0f }, { 113, 1.25f }, { 100, 1.0f } })
    {
        appProperties().getUserSettings()->setValue ("uiTextScalePct", pct);
        load ({ loopedNote (60) });
        EXPECT_EQ (card (0).textScale, scale) << pct;
    }

    // Chosen without a notification, so the cards must pick up the target from the rebuild in
    // load.
    editor->exportTargetBox.setSelectedId (12, juce::dontSendNotification);
    load ({ loopedNote (60), loopedNote (62) });
    EXPECT_TRUE (card (0).wavetableMode);
    EXPECT_TRUE (card (1).waveform.wavetableMode);
    EXPECT_FALSE (card (1).playLoopButton.isVisible());
}

TEST_F (CardWiring, PlayRequestsRefuseStartAndStop)
{
    auto excluded = loopedNote (62);
    excluded.includeInExport = false;
    load ({ loopedNote (60), excluded });

    // Set by hand to stand for a running import, and cleared below because the later requests use
    // the same editor.
    editor->importRunning = true;
    card (0).onPlay (card (0), PlaybackMode::Loop);
    EXPECT_EQ (status(), "Please wait until loop finding finishes before playing.");
    EXPECT_FALSE (editor->playbackEngine.source.playing.load());
    editor->importRunning = false;

    card (1).onPlay (card (1), PlaybackMode::Full);
    EXPECT_EQ (status(), "Export is off - no sound preview for this card.");
    // The refused request still moves the focus to its card.
    EXPECT_EQ (editor->focusedIndex, 1);
    EXPECT_FALSE (editor->playbackEngine.source.playing.load());

    card (0).onPlay (card (0), PlaybackMode::Loop);
    EXPECT_TRUE (editor->playbackEngine.source.playing.load());
    EXPECT_EQ (editor->playbackEngine.source.mode.load(), (int) PlaybackMode::Loop);
    EXPECT_TRUE (card (0).playing);
    EXPECT_EQ (card (0).playbackMode, 3);
    EXPECT_FALSE (card (1).playing);

    // The mode that already plays stops the audition.
    card (0).onPlay (card (0), PlaybackMode::Loop);
    // The card's flag is checked here rather than the engine's, which may stay set while the
    // audition fades out.
    EXPECT_FALSE (card (0).playing);
}

TEST_F (CardWiring, OneShotPlayModes)
{
    auto oneShot = loopedNote (60);
    oneShot.oneShot = true;
    load ({ oneShot });
    // A one-shot refuses to play from its loop start, while a request for Loop is turned into
    // Full.
    card (0).onPlay (card (0), PlaybackMode::FromStart);
    EXPECT_FALSE (editor->playbackEngine.source.playing.load());
    card (0).onPlay (card (0), PlaybackMode::Loop);
    EXPECT_EQ (editor->playbackEngine.source.mode.load(), (int) PlaybackMode::Full);
}

TEST_F (CardWiring, NudgePushesOneUndoPointAndRefreshesOnlyThatCard)
{
    load ({ loopedNote (60), loopedNote (62) });
    editor->samples[0].crossfadeSamples = 100;
    // A nudge by nothing must not leave an undo point, or the next undo would appear to do
    // nothing.
    card (0).onNudgeLoop (card (0), 0, 0);
    EXPECT_TRUE (editor->undoSnapshots.empty());

    // The two numbers are offsets for loop start and loop end: 6000 - 5 gives 5995.
    card (0).onNudgeLoop (card (0), -5, 0);
    EXPECT_EQ (editor->samples[0].loopStart, 5995);
    EXPECT_EQ (editor->undoSnapshots.size(), 1u);
    EXPECT_TRUE (card (0).infoLabel.getText().startsWith ("Loopstart 5995 samples"));
    EXPECT_GT (editor->samples[0].renderedLoop.getNumSamples(), 0);
    // The neighbour's preview is still empty, which shows that the nudge rendered just the sample
    // it moved.
    EXPECT_EQ (editor->samples[1].renderedLoop.getNumSamples(), 0);

    editor->undo();
    EXPECT_EQ (editor->samples[0].loopStart, 6000);
}

TEST_F (CardWiring, TrimApplyStatusUndoAndLayers)
{
    load ({ loopedNote (60), loopedNote (62) });
    // The slider is set silently and the button's handler called by hand. The note has 24000
    // samples, so cutting 1000 leaves 23000, and its loop start moves from 6000 to 5000.
    card (0).startTrimSlider.setValue (1000.0, juce::dontSendNotification);
    card (0).startApplyButton.onClick();
    EXPECT_EQ (status(), "Start trim applied: 1000 samples (new len 23000).");
    EXPECT_EQ (editor->samples[0].loopStart, 5000);
    EXPECT_EQ (editor->samples[1].loopStart, 6000);
    EXPECT_EQ (editor->undoSnapshots.size(), 1u);

    // A stored batch slot of the trimmed sample moves with the cut.
    editor->batchLoopSnapshotFilled[2] = true;
    // A slot holds one snapshot per sample, in the order of the set, so two entries are needed
    // here.
    editor->batchLoopSnapshotSlots[2].assign (2, LoopSnapshot {});
    for (auto& slot : editor->batchLoopSnapshotSlots[2])
    {
        slot.valid = true;
        slot.loopStart = 5000;
        slot.loopEnd = 17000;
    }
    card (0).startTrimSlider.setValue (500.0, juce::dontSendNotification);
    card (0).startApplyButton.onClick();
    EXPECT_EQ (editor->samples[0].loopStart, 4500);
    // Entry 0 belongs to the trimmed sample and moves by 500, from 5000 to 4500 and from 17000 to
    // 16500. Entry 1 belongs to the other sample and stays.
    EXPECT_EQ (editor->batchLoopSnapshotSlots[2][0].loopStart, 4500);
    EXPECT_EQ (editor->batchLoopSnapshotSlots[2][0].loopEnd, 16500);
    EXPECT_EQ (editor->batchLoopSnapshotSlots[2][1].loopStart, 5000);

    // Nothing to trim: reported with the card's own maximum, undo point taken back.
    auto& end = editor->samples[1];
    // Leaves 10 samples behind the loop end, too few for any cut.
    end.loopEnd = 23990;
    // The model was changed directly, so the card must read it again before its limits count.
    card (1).refreshFromModel();
    card (1).endTrimSlider.setValue (0.0, juce::dontSendNotification);
    editor->applyEndTrim (card (1), 50, false);
    EXPECT_EQ (status(), "End trim not applied (requested 50, max allowed 0).");
    // Still the two points of the start trims: the refused trim adds none.
    EXPECT_EQ (editor->undoSnapshots.size(), 2u);

    // Batch over a keyboard split trims only the card's layer.
    std::vector<SampleModel> split { loopedNote (48), loopedNote (50), loopedNote (72) };
    for (size_t i = 0; i < split.size(); ++i)
    {
        split[i].autosampleDualLayerSplitMidi = 60;
        // Notes 48 and 50 go to layer 1 and note 72 to layer 2, so a batch started from card 2
        // reaches one sample.
        split[i].autosampleDualLayerRoute = i < 2 ? 1 : 2;
        // A fade keeps the length, so index 23999 is still the last sample and can be read below.
        split[i].trimEndUseFade = true;
    }
    load (split);
    editor->applyEndTrim (card (2), 100, true);
    EXPECT_EQ (status(), "End fade-out applied to 1 sample(s) (Layer 2 only).");
    EXPECT_EQ (editor->samples[2].audio.getSample (0, 23999), 0.0f);
    EXPECT_NE (editor->samples[0].audio.getSample (0, 23999), 0.0f);
}

TEST_F (CardWiring, BatchAndTrimPanelTogglesReachEveryCard)
{
    load ({ loopedNote (60), loopedNote (62), loopedNote (64) });
    // The state is set silently and the handler then called, as a click would do both. Starting
    // from the middle card checks that the change spreads in both directions.
    card (1).startBatchAllButton.setToggleState (true, juce::dontSendNotification);
    card (1).startBatchAllButton.onClick();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (card (i).startBatchAllButton.getToggleState());
        EXPECT_FALSE (card (i).endBatchAllButton.getToggleState());
    }

    card (2).trimToggleButton.onClick();
    EXPECT_TRUE (editor->cardTrimPanelsVisible);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (card (i).trimToggleButton.getButtonText(), "^ Trim");
}

TEST_F (CardWiring, ExcludingThePlayingSampleStopsTheAudition)
{
    load ({ loopedNote (60), loopedNote (62) });
    card (0).onPlay (card (0), PlaybackMode::Full);
    ASSERT_TRUE (editor->playbackEngine.source.playing.load());

    // Excluding a card that is not playing must leave the audition alone.
    card (1).exportToggle.setToggleState (false, juce::dontSendNotification);
    card (1).exportToggle.onClick();
    EXPECT_TRUE (editor->playbackEngine.source.playing.load());

    card (0).exportToggle.setToggleState (false, juce::dontSendNotification);
    card (0).exportToggle.onClick();
    // Runs the message loop for 50 ms so that work posted by the handler is done before the check.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // The audition fades out over its declick ramp; without a device the ramp
    // never renders, so the fade itself is what is checked.
    std::lock_guard<std::mutex> lock (editor->playbackEngine.source.mutex);
    // Either outcome counts as stopped: already silent, or marked to stop once the ramp is
    // through. The lock is held because the marker belongs to the state shared with rendering.
    EXPECT_TRUE (! editor->playbackEngine.source.playing.load() || editor->playbackEngine.source.stopAfterDeclick);
}

TEST_F (CardWiring, SelectionRefreshers)
{
    auto s = loopedNote (60);
    s.crossfadeSamples = 1500;
    s.loopStart = 6000;
    s.loopEnd = 9000;
    s.crossfadeCurve = "Equal";
    // 140 and the preset 0 below are out of range on purpose; focusing the sample must bring them
    // to 100 and 1.
    s.helixAssistPercent = 140;
    s.helixBlendPreset = 0;
    load ({ s, loopedNote (64) });

    editor->focusSample (0);
    // The loop is 3000 samples long, and a crossfade of half of it, 1500, stands at the slider's
    // upper end.
    EXPECT_EQ (editor->crossfadeAmountSlider.getValue(), 100.0);
    EXPECT_EQ (editor->crossfadeValueLabel.getText(), "1500 samples");
    EXPECT_EQ (editor->crossfadeCurveBox.getSelectedId(), 1);
    EXPECT_EQ (editor->selectedHelixAssistPercent, 100);
    EXPECT_EQ (editor->selectedHelixBlendPreset, 1);
    EXPECT_EQ (editor->waveformView.getSample(), &editor->samples[0]);
    EXPECT_TRUE (editor->sampleInfoLabel.getText().startsWith ("File: note60.wav\n"));
    EXPECT_TRUE (editor->sampleInfoLabel.getText().endsWith ("Seamless Match: --"));

    editor->samples[0].crossfadeSamples = 375;
    editor->focusSample (0);
    // The slider is not linear in samples: 375 is a quarter of 1500 but stands at 50, as the
    // square root of 0.25 is 0.5. Focusing the same index again must still refresh it.
    EXPECT_NEAR (editor->crossfadeAmountSlider.getValue(), 50.0, 1.0e-9);

    editor->seamlessMatchValid = true;
    // The scores probe the edges of the ratings: 0.2949 is still Poor while 0.3 is Fair, and a
    // negative score counts as Poor.
    for (auto [score, text] : { std::pair<double, const char*> { 0.795, "Great" }, { 0.495, "Good" }, { 0.2949, "Poor" },
                                { -0.5, "Poor" }, { 0.3, "Fair" } })
    {
        editor->seamlessMatchScore = score;
        editor->updateSampleInfoText();
        EXPECT_TRUE (editor->sampleInfoLabel.getText().endsWith (juce::String ("Seamless Match: ") + text)) << score;
    }

    // An index of -1 clears the selection. The waveform view must let go of its sample too, since
    // it holds a pointer into the set.
    editor->focusSample (-1);
    EXPECT_EQ (editor->sampleInfoLabel.getText(), "No sample selected.");
    EXPECT_EQ (editor->waveformView.getSample(), nullptr);
}

TEST_F (CardWiring, HeaderPlayButtonColoursFollowTheAudition)
{
    auto oneShot = loopedNote (62);
    oneShot.oneShot = true;
    load ({ loopedNote (60), oneShot });
    editor->focusSample (0);
    card (0).onPlay (card (0), PlaybackMode::FromStart);
    // Called by hand, so the colours do not depend on when the editor refreshes them itself.
    editor->updatePlayModeControls();
    EXPECT_EQ (editor->playFromStartButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff991b1b));
    EXPECT_EQ (editor->playFullButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff166534));

    // Sets the index alone, leaving the audition of card 0 as it is. The focused one-shot has no
    // play from start, so that button is disabled and loses its active colour although this very
    // mode was started on the other card.
    editor->focusedIndex = 1;
    editor->updatePlayModeControls();
    EXPECT_EQ (editor->playFromStartButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff3d3d44));
    EXPECT_FALSE (editor->playFromStartButton.isEnabled());
}
