#include "settings/AppSettings.h"
#include "editor/EditorUndoStressTest.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
SampleModel sampleTagged (int tag, int frames = 16)
{
    SampleModel s;
    s.fileName = "s" + juce::String (tag) + ".wav";
    s.numberOfChannels = 1;
    s.length = frames;
    s.sampleRate = 48000.0;
    s.audio.setSize (1, frames);
    s.audio.clear();
    s.audio.setSample (0, 0, (float) tag);
    s.loopStart = 0;
    s.loopEnd = tag;
    return s;
}

// The set's identity for these tests: the loop end of its first sample and its size.
std::pair<juce::int64, size_t> state (const MainComponent& e)
{
    return { e.samples.empty() ? -1 : e.samples.front().loopEnd, e.samples.size() };
}

class UndoRedo : public ::testing::Test
{
protected:
    void TearDown() override { appProperties().closeFiles(); }

    // An edit as the editor makes one: record, then change.
    void edit (int tag)
    {
        editor.pushUndoSnapshot();
        editor.samples.front().loopEnd = tag;
    }

    MainComponent editor;
};
} // namespace

TEST_F (UndoRedo, KeepsAtMostFiveStates)
{
    editor.samples.push_back (sampleTagged (0));
    for (int tag = 1; tag <= 6; ++tag)
        edit (tag);
    EXPECT_EQ (editor.undoSnapshots.size(), 5u);

    std::vector<juce::int64> seen;
    for (int i = 0; i < 6; ++i)
    {
        editor.undo();
        seen.push_back (state (editor).first);
    }
    // State 0 fell off the front; the sixth undo does nothing.
    EXPECT_EQ (seen, (std::vector<juce::int64> { 5, 4, 3, 2, 1, 1 }));
    EXPECT_EQ (editor.redoSnapshots.size(), 5u);
}

TEST_F (UndoRedo, NewEditClearsRedo)
{
    editor.samples.push_back (sampleTagged (0));
    edit (1);
    edit (2);
    editor.undo();
    EXPECT_TRUE (editor.canRedo());

    edit (7);
    EXPECT_TRUE (editor.redoSnapshots.empty());
    EXPECT_FALSE (editor.canRedo());
    editor.redo();
    EXPECT_EQ (state (editor).first, 7);
}

TEST_F (UndoRedo, AlternatingUndoRedoSwapsTwoStates)
{
    editor.samples.push_back (sampleTagged (0));
    edit (1);
    for (int i = 0; i < 10; ++i)
    {
        editor.undo();
        EXPECT_EQ (state (editor).first, 0);
        editor.redo();
        EXPECT_EQ (state (editor).first, 1);
        EXPECT_LE (editor.undoSnapshots.size(), 5u);
    }
}

TEST_F (UndoRedo, IgnoredPushes)
{
    editor.pushUndoSnapshot(); // empty set
    EXPECT_TRUE (editor.undoSnapshots.empty());

    editor.samples.push_back (sampleTagged (0));
    editor.redoSnapshots.push_back ({ sampleTagged (9) });
    editor.undoSuppressDepth = 1;
    editor.pushUndoSnapshot();
    EXPECT_TRUE (editor.undoSnapshots.empty());
    EXPECT_EQ (editor.redoSnapshots.size(), 1u); // untouched

    editor.undoSuppressDepth = 0;
    editor.samples.clear();
    editor.pushUndoSnapshot();
    EXPECT_EQ (editor.redoSnapshots.size(), 1u);
}

TEST_F (UndoRedo, FocusIsClampedIntoTheRestoredSet)
{
    editor.samples = { sampleTagged (1), sampleTagged (2) };
    editor.pushUndoSnapshot();
    editor.samples = { sampleTagged (1), sampleTagged (2), sampleTagged (3), sampleTagged (4) };
    editor.focusSample (3);
    ASSERT_EQ (editor.focusedIndex, 3);

    editor.undo();
    EXPECT_EQ (editor.samples.size(), 2u);
    EXPECT_EQ (editor.focusedIndex, 1);

    // An empty restored set leaves no focus.
    editor.redoSnapshots.clear();
    editor.undoSnapshots.push_back ({});
    editor.undo();
    EXPECT_TRUE (editor.samples.empty());
    EXPECT_EQ (editor.focusedIndex, -1);
}

TEST_F (UndoRedo, RestoredCopiesAreIndependentOfTheLiveSet)
{
    editor.samples.push_back (sampleTagged (3));
    editor.pushUndoSnapshot();
    editor.samples.front().audio.setSample (0, 0, 42.0f);

    editor.undo();
    EXPECT_EQ (editor.samples.front().audio.getSample (0, 0), 3.0f);
    editor.redo();
    EXPECT_EQ (editor.samples.front().audio.getSample (0, 0), 42.0f);
}

namespace
{
bool samePreview (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
// What the card shows once the message loop ran: the preview of the last
// settings, exactly as a render made right away would give it.
void expectPreviewOfLastChange (MainComponent& e, const char* after)
{
    SCOPED_TRACE (after);
    auto* card = e.sampleCardAt (e.focusedIndex);
    ASSERT_NE (card, nullptr);
    EXPECT_TRUE (card->previewRebuildPending);
    card->handleUpdateNowIfNeeded();
    EXPECT_FALSE (card->sample->renderedLoopOutdated);
    const juce::AudioBuffer<float> shown (card->sample->renderedLoop.read());

    card->rebuildLoopPreview();
    const auto& direct = card->sample->renderedLoop.read();
    EXPECT_GT (shown.getNumSamples(), 0);
    EXPECT_TRUE (samePreview (shown, direct));
}

// The self-test's two samples on their cards, one of them focused.
void loadStressPair (MainComponent& e, int focused)
{
    e.samples = { makeStressTestSample (0), makeStressTestSample (1) };
    e.loopModeEnabled = true;
    e.setSize (1600, 900);
    e.rebuildSampleCards();
    e.focusSample (focused);
}
} // namespace

TEST_F (UndoRedo, LoopPreviewRendersOnceABurstOfChangesIsOver)
{
    loadStressPair (editor, 1);
    auto* card = editor.sampleCardAt (1);
    ASSERT_NE (card, nullptr);
    card->rebuildLoopPreview();
    const juce::AudioBuffer<float> before (editor.samples[1].renderedLoop.read());

    for (int step = 0; step < 3; ++step)
    {
        editor.pushUndoSnapshot();
        editor.nudgeFocusedLoop (13, -17);
    }
    // Nothing rendered yet: the held keys may still be nudging.
    EXPECT_TRUE (editor.samples[1].renderedLoopOutdated);
    EXPECT_TRUE (samePreview (editor.samples[1].renderedLoop.read(), before));
    expectPreviewOfLastChange (editor, "nudges");

    editor.undo();
    editor.undo();
    editor.redo();
    expectPreviewOfLastChange (editor, "undo, undo, redo");

    // Cards rebuilt before the message loop ran: the new card renders what the old one left.
    editor.nudgeFocusedLoop (-7, 0);
    editor.rebuildSampleCards();
    editor.focusSample (1);
    expectPreviewOfLastChange (editor, "nudge, then the cards rebuilt");
}

// A sample that never had a preview gets one at once when its snapshot comes
// back; one whose render was still due when the snapshot was taken renders
// once the undos are over, to what a render right away would give.
TEST_F (UndoRedo, ARenderDueInTheSnapshotIsDueAgain)
{
    loadStressPair (editor, 0);

    editor.pushUndoSnapshot();
    editor.nudgeFocusedLoop (13, 0);
    editor.pushUndoSnapshot(); // sample 0's render is due, sample 1 never had one
    editor.nudgeFocusedLoop (0, -17);
    ASSERT_EQ (editor.samples[0].renderedLoop.getNumSamples(), 0);
    ASSERT_TRUE (editor.samples[0].renderedLoopOutdated);

    editor.undo();
    EXPECT_EQ (editor.samples[0].renderedLoop.getNumSamples(), 0);
    EXPECT_TRUE (editor.samples[0].renderedLoopOutdated);
    EXPECT_GT (editor.samples[1].renderedLoop.getNumSamples(), 0);
    EXPECT_FALSE (editor.samples[1].renderedLoopOutdated);
    expectPreviewOfLastChange (editor, "undo to a snapshot with its render due");
}

TEST_F (UndoRedo, RefusedWhileAJobRuns)
{
    editor.samples.push_back (sampleTagged (0));
    edit (1);

    editor.findLoopRunning = true;
    EXPECT_FALSE (editor.canUndo());
    editor.undo();
    EXPECT_EQ (state (editor).first, 1);

    editor.findLoopRunning = false;
    editor.importRunning = true;
    editor.undo();
    EXPECT_EQ (state (editor).first, 1);

    editor.importRunning = false;
    EXPECT_TRUE (editor.canUndo());
    editor.undo();
    EXPECT_EQ (state (editor).first, 0);
}

TEST_F (UndoRedo, ControlZShortcut)
{
    editor.samples.push_back (sampleTagged (0));
    editor.rebuildSampleCards();
    editor.setSize (1400, 900);
    editor.resized();
    ASSERT_TRUE (editor.cardsViewport.isVisible());
    edit (1);

    editor.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (state (editor).first, 0);
    editor.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (state (editor).first, 1);

    editor.autosamplerOpen = true;
    editor.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (state (editor).first, 1);
}
