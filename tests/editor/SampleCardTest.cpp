// The card's controls acting on its sample and what they report; no window
// is shown.
#include "looks/ThemePalette.h"
#include "editor/SampleCardComponent.h"
#include "editor/SampleCardLookAndFeels.h"

#include "EditorTestDriving.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Drives a real SampleCardComponent through its controls and checks what it writes to the sample,
// shows in its labels and reports through its callbacks. The fixture owns the sample and both
// engines, and the card works on that same sample, so a test can change the model behind the card
// and read the card's edits back. Tests either set the model before build() or call
// refreshFromModel() afterwards. Clicks are mostly made by calling a button's onClick directly,
// and deferred work by calling its handler, so few tests need the message loop. The loop of 1000
// frames keeps the crossfade numbers round.
SampleModel loopedSample (int frames = 48000)
{
    SampleModel s;
    s.sampleRate = 48000.0;
    s.numberOfChannels = 1;
    s.audio.setSize (1, frames);
    for (int i = 0; i < frames; ++i)
        s.audio.setSample (0, i, 0.5f * std::sin ((float) i * 0.05f));
    s.length = frames;
    s.hasExistingLoop = true;
    s.loopStart = 10000;
    s.loopEnd = 11000;
    s.fileName = "Piano_consolidated.wav";
    s.audioFile = juce::File ("/tmp/Piano_consolidated.wav");
    return s;
}

// The card is declared last because it refers to the sample and the engines above it, and so has
// to be destroyed before them.
class Card : public ::testing::Test
{
protected:
    // Can be called again within one test: the new card is made first, then the old one is
    // destroyed. The card is made visible explicitly because some of its area queries return
    // nothing for a hidden card.
    void build()
    {
        card = std::make_unique<SampleCardComponent> (sample, loopEngine, playbackEngine);
        card->setBounds (0, 0, 1200, 420);
        card->setVisible (true);
    }

    void TearDown() override
    {
        card.reset();
        // The look-and-feels are shared between cards, so a scale set by one test would otherwise
        // carry over into the fonts of the next.
        cardLookAndFeels().setTextScale (1.0f);
    }

    SampleModel sample = loopedSample();
    LoopEngine loopEngine;
    PlaybackEngine playbackEngine;
    std::unique_ptr<SampleCardComponent> card;
};
} // namespace

// The synchronous notification runs the card's handler inside setValue, so the model and label are
// up to date on the next line. Rendering the preview is costlier and is only marked as pending,
// which lets a fast drag end in one render.
TEST_F (Card, CrossfadeSliderWritesTheSquareLawAndDefersThePreview)
{
    build();
    card->crossfadeSlider.setValue (100.0, juce::sendNotificationSync);
    EXPECT_EQ (sample.crossfadeSamples, 500);
    EXPECT_EQ (card->crossfadeValueLabel.getText(), "500 smp");
    EXPECT_TRUE (card->previewRebuildPending);

    card->crossfadeSlider.setValue (50.0, juce::sendNotificationSync);
    EXPECT_EQ (sample.crossfadeSamples, 125);
    // Called directly in place of the message loop. It clears the pending flag and renders a
    // preview as long as the whole sample, not just the loop.
    card->handleAsyncUpdate();
    EXPECT_FALSE (card->previewRebuildPending);
    EXPECT_EQ (sample.renderedLoop.getNumSamples(), sample.audio.getNumSamples());

    struct Refusal
    {
        const char* what;
        std::function<void (SampleModel&)> set;
    };
    // In each of these states the slider must not write. The third one sets Helix with a crossfade
    // of 0, where a slider move must not bring a crossfade back.
    for (const auto& r : { Refusal { "flux", [] (SampleModel& s) { s.fluxMode = true; } },
                           Refusal { "no loop", [] (SampleModel& s) { s.hasExistingLoop = false; } },
                           Refusal { "helix without crossfade", [] (SampleModel& s) { s.helixMode = true; s.crossfadeSamples = 0; } } })
    {
        sample = loopedSample();
        r.set (sample);
        build();
        // Read after build(), so the comparison covers the slider move alone and not anything the
        // card set up while it was built.
        const int before = sample.crossfadeSamples;
        const auto label = card->crossfadeValueLabel.getText();
        card->crossfadeSlider.setValue (80.0, juce::sendNotificationSync);
        EXPECT_EQ (sample.crossfadeSamples, before) << r.what;
        EXPECT_EQ (card->crossfadeValueLabel.getText(), label) << r.what;
        EXPECT_FALSE (card->previewRebuildPending) << r.what;
    }
}

// The first move is ignored because Helix is neither on nor pending, so the assist stays at 40. A
// pending manual Helix is enough to unlock the slider, and 49.6 is rounded to 50 for both the
// model and the label.
TEST_F (Card, HelixAmountNeedsHelixAndALoop)
{
    build();
    card->helixAmountSlider.setValue (70.0, juce::sendNotificationSync);
    EXPECT_EQ (sample.helixAssistPercent, 40);

    sample.helixManualPending = true;
    card->helixAmountSlider.setValue (49.6, juce::sendNotificationSync);
    EXPECT_EQ (sample.helixAssistPercent, 50);
    EXPECT_EQ (card->helixAmountValueLabel.getText(), "50%");
}

TEST_F (Card, FindLoopRespectsTheLockButApplyActionsDoNot)
{
    build();
    int find = 0, all = 0, helix = 0;
    card->onFindLoop = [&] (SampleCardComponent&) { ++find; };
    card->onApplyToAll = [&] (SampleCardComponent&) { ++all; };
    card->onApplyHelix = [&] (SampleCardComponent&) { ++helix; };

    // The state is set silently and the handler is then called by hand, so the handler has to take
    // the lock from the button's toggle state.
    card->lockButton->setToggleState (true, juce::dontSendNotification);
    card->lockButton->onClick();
    EXPECT_TRUE (sample.loopResultLocked);
    EXPECT_FALSE (card->findLoopButton.isEnabled());
    EXPECT_TRUE (card->lockButton->getTooltip().startsWith ("Unlock"));

    // Calling onClick goes past the disabled state of the button, so a count of 0 shows that the
    // handler checks the lock itself. The two apply actions still get through.
    card->findLoopButton.onClick();
    card->applyToAllButton.onClick();
    card->applyHelixButton.onClick();
    EXPECT_EQ (find, 0);
    EXPECT_EQ (all, 1);
    EXPECT_EQ (helix, 1);
}

// One button does both jobs: a click on an empty slot stores the loop, a click on a filled slot
// restores it. Only a restore calls onSnapshotRestored, and the accent colour marks a filled slot.
TEST_F (Card, SnapshotSlotsStoreRestoreAndReset)
{
    build();
    int restored = 0;
    card->onSnapshotRestored = [&] (SampleCardComponent&) { ++restored; };

    sample.crossfadeSamples = 100;
    sample.crossfadeCurve = "smooth";
    card->snapshotSlotButtons[1].onClick(); // stores
    EXPECT_TRUE (sample.loopSnapshots[1].valid);
    EXPECT_EQ (restored, 0);
    EXPECT_EQ (card->snapshotSlotButtons[1].findColour (juce::TextButton::buttonColourId),
               juce::Colour (cardLightColours::accent));
    EXPECT_EQ (card->snapshotSlotButtons[0].findColour (juce::TextButton::buttonColourId),
               juce::Colour (cardLightColours::buttonBackground));

    // Bounds, crossfade and curve are all moved away from the stored values, so the restore has to
    // bring back every one of them.
    sample.loopStart = 12000;
    sample.loopEnd = 15000;
    sample.crossfadeSamples = 0;
    sample.crossfadeCurve = "late";
    card->snapshotSlotButtons[1].onClick(); // restores, every time
    EXPECT_EQ (sample.loopStart, 10000);
    EXPECT_EQ (sample.loopEnd, 11000);
    EXPECT_EQ (sample.crossfadeSamples, 100);
    EXPECT_EQ (sample.crossfadeCurve, "smooth");
    // A restored loop counts as chosen by hand, like a nudged or dragged one.
    EXPECT_EQ (sample.loopBoundsAuthority, 1);
    EXPECT_EQ (restored, 1);
    EXPECT_TRUE (card->infoLabel.getText().startsWith ("Loopstart 10000 samples"));

    card->snapshotResetButton.onClick();
    EXPECT_FALSE (sample.loopSnapshots[1].valid);
    // The reset emptied the slot, so this click stores 2000..11000 and the restore count stays at
    // 1.
    sample.loopStart = 2000;
    card->snapshotSlotButtons[1].onClick(); // stores again
    EXPECT_EQ (sample.loopSnapshots[1].loopStart, 2000);
    EXPECT_EQ (restored, 1);

    // A slot whose loop no longer fits the sample does not restore.
    sample.loopSnapshots[1].loopEnd = 999999;
    // 999999 lies beyond the 48000 frames, so the slot is refused: the loop end stays at 11000 and
    // no callback is sent.
    card->snapshotSlotButtons[1].onClick();
    EXPECT_EQ (sample.loopEnd, 11000);
    EXPECT_EQ (restored, 1);

    // Without a loop there is nothing to store, and the slot stays empty.
    sample.hasExistingLoop = false;
    card->snapshotSlotButtons[3].onClick();
    EXPECT_FALSE (sample.loopSnapshots[3].valid);
}

TEST_F (Card, TrimSlidersPreviewAndApplySendsTheSliderValue)
{
    // Set before build(), because the slider ranges are taken from the model: 20000 frames before
    // the loop, and 48000 - 30000 - 32 = 17968 after it.
    sample.loopStart = 20000;
    sample.loopEnd = 30000;
    build();
    int previews = 0, applied = -1;
    bool batch = false;
    card->onTrimPreviewChanged = [&] (SampleCardComponent&) { ++previews; };
    card->onApplyStartTrim = [&] (SampleCardComponent&, int frames, bool b) { applied = frames; batch = b; };

    EXPECT_EQ (card->startTrimSlider.getMaximum(), 20000.0);
    EXPECT_EQ (card->endTrimSlider.getMaximum(), 48000.0 - 30000.0 - 32.0);
    card->startTrimSlider.setValue (123.0, juce::sendNotificationSync);
    EXPECT_EQ (sample.trimStartPreview, 123);
    EXPECT_EQ (card->startTrimValueLabel.getText(), "123");
    EXPECT_EQ (previews, 1);

    // Switching between cut and fade changes what the preview shows, so it is reported as a
    // preview change although the frame count stays at 123.
    card->startFadeButton.onClick();
    EXPECT_TRUE (sample.trimStartUseFade);
    EXPECT_EQ (previews, 2);

    // With the model at 5 and the slider at 123, the value passed to the callback tells which of
    // the two was used.
    sample.trimStartPreview = 5; // the slider, not the stored preview, is sent
    card->startBatchAllButton.setToggleState (true, juce::dontSendNotification);
    card->startApplyButton.onClick();
    EXPECT_EQ (applied, 123);
    EXPECT_TRUE (batch);
}

// A valid note updates the model, the export name and its label, then sends one callback. The
// label adds ".wav", which is not part of the stored name.
TEST_F (Card, RootNoteCommitRewritesTheExportName)
{
    sample.rootNote = 60;
    sample.exportName = "Piano C3 mf rr2";
    build();
    int changed = 0;
    card->onRootNoteChanged = [&] (SampleCardComponent&) { ++changed; };

    card->rootEditor.setText ("D3");
    card->commitRootNoteText();
    EXPECT_EQ (sample.rootNote, 62);
    EXPECT_EQ (sample.exportName, "Piano d3 mf rr2");
    EXPECT_EQ (card->exportNameLabel.getText(), "Piano d3 mf rr2.wav");
    EXPECT_EQ (changed, 1);

    // Text that is no note is dropped: the box returns to the last committed note and the callback
    // is not sent.
    card->rootEditor.setText ("not a note");
    card->commitRootNoteText();
    EXPECT_EQ (sample.rootNote, 62);
    EXPECT_EQ (card->rootEditor.getText(), "d3");
    EXPECT_EQ (changed, 1);

    // Escape puts the old text back without committing, so the model keeps 62.
    card->rootEditor.setText ("c#4");
    card->textEditorEscapeKeyPressed (card->rootEditor.getEditor());
    EXPECT_EQ (card->rootEditor.getText(), "d3");
    EXPECT_EQ (sample.rootNote, 62);
    EXPECT_EQ (changed, 1);

    // An empty box is valid input and clears the root to -1, unlike unreadable text, which keeps
    // the old note.
    card->rootEditor.setText ("");
    card->commitRootNoteText();
    EXPECT_EQ (sample.rootNote, -1);
    EXPECT_TRUE (card->infoLabel.getText().contains ("Root ?"));
}

// The box paints through a shared editor until the user first clicks it; the
// editor it builds then must draw exactly the same pixels.
TEST_F (Card, RootNoteBoxLooksTheSameBeforeAndAfterItsEditorIsBuilt)
{
    struct Look
    {
        const char* what;
        int rootNote;
        bool dark;
        float textScale;
    };
    for (const auto& look : { Look { "named root", 60, false, 1.0f }, Look { "no root, hint text", -1, false, 1.0f },
                              Look { "dark theme", 67, true, 1.0f }, Look { "dark, no root", -1, true, 1.0f },
                              Look { "larger text", 61, false, 1.25f } })
    {
        SCOPED_TRACE (look.what);
        // Restores the global theme flag at the end of each round, also when a fatal assertion
        // leaves the test early.
        const juce::ScopedValueSetter<bool> theme (darkThemeEnabled, look.dark);
        sample = loopedSample();
        sample.rootNote = look.rootNote;
        build();
        card->setTextScale (look.textScale);
        card->applyThemeColours();
        card->refreshFromModel();

        const auto box = card->getRootNoteBoundsIn (*card);
        const auto painted = card->createComponentSnapshot (box, true, 1.0f);
        // If painting had already built the editor, both pictures would show the same editor and
        // the comparison would prove nothing.
        ASSERT_FALSE (card->rootEditor.hasEditor());
        card->rootEditor.getEditor();
        const auto edited = card->createComponentSnapshot (box, true, 1.0f);

        int different = 0;
        for (int y = 0; y < box.getHeight(); ++y)
            for (int x = 0; x < box.getWidth(); ++x)
                different += painted.getPixelAt (x, y) != edited.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (different, 0);
    }
}

// The user's way: a click on the box, typing, Return commits; Escape puts the
// old note back; leaving the box commits.
TEST_F (Card, RootNoteIsEditedByClickingAndTypingInTheBox)
{
    sample.rootNote = 60;
    sample.exportName = "Piano C3 mf";
    build();
    int changed = 0;
    card->onRootNoteChanged = [&] (SampleCardComponent&) { ++changed; };
    // Keyboard focus and native mouse events need a peer, which a component gets by being placed
    // on the desktop.
    card->addToDesktop (0);
    editor_test::pump();

    auto* peer = card->getPeer();
    ASSERT_NE (peer, nullptr);
    // 30 pixels right of the centre falls behind the short text, so the caret lands after "c3" at
    // index 2.
    const auto at = card->getRootNoteBoundsIn (*card).getCentre().toFloat().translated (30.0f, 0.0f);
    const auto now = juce::Time::currentTimeMillis();
    // Press and release are two events: the first carries the left-button modifier, the second, 10
    // ms later, carries none. The press has to build the editor that the next assertion looks for.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(), 0.0f, 0.0f,
                            now + 10);
    ASSERT_TRUE (card->rootEditor.hasEditor());
    auto& box = card->rootEditor.getEditor();
    EXPECT_TRUE (box.hasKeyboardFocus (true));
    EXPECT_EQ (box.getText(), "c3");
    EXPECT_EQ (box.getCaretPosition(), 2); // the click lands right of the text

    // Selecting everything first makes the first typed character replace the old note instead of
    // extending it.
    const auto type = [&] (const juce::String& text)
    {
        box.selectAll();
        for (auto c : text)
            box.keyPressed (juce::KeyPress (0, {}, c));
    };
    type ("E3");
    box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    editor_test::pump (50); // the editor reports Return and its focus loss through the message loop
    // Return and the focus loss it brings both reach the card, but the second finds the note
    // unchanged and must not count as another change.
    EXPECT_EQ (changed, 1);
    EXPECT_EQ (sample.rootNote, 64);
    EXPECT_EQ (sample.exportName, "Piano e3 mf");
    EXPECT_FALSE (box.hasKeyboardFocus (true));

    box.grabKeyboardFocus();
    type ("c#4");
    box.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    editor_test::pump (50);
    // Escape comes before any commit, so "c#4" is discarded and neither the model nor the callback
    // count moves.
    EXPECT_EQ (box.getText(), "e3");
    EXPECT_EQ (sample.rootNote, 64);
    EXPECT_EQ (changed, 1);

    box.grabKeyboardFocus();
    type ("G2");
    // Losing focus is the only trigger here, with no Return before it, and it commits G2 as 55.
    box.giveAwayKeyboardFocus();
    editor_test::pump (50);
    EXPECT_EQ (sample.rootNote, 55);
    EXPECT_EQ (changed, 2);
    EXPECT_EQ (card->rootEditor.getText(), "g2");
    card->removeFromDesktop();
}

// The first drag callback opens the gesture and later ones join it, so a whole drag can be treated
// as one edit. The end of the drag closes the gesture, takes the bounds and renders the preview.
TEST_F (Card, WaveformDragIsOneEditGesture)
{
    build();
    std::vector<bool> gestures;
    card->onEditGesture = [&] (SampleCardComponent&, bool starting) { gestures.push_back (starting); };

    card->waveform.onLoopPointsDragged();
    card->waveform.onLoopPointsDragged();
    EXPECT_EQ (gestures, std::vector<bool> { true });
    EXPECT_EQ (sample.renderedLoop.getNumSamples(), 0); // no render while dragging
    card->waveform.onLoopDragEnded();
    // The extra parentheses keep the comma in the list from being read as a macro argument
    // separator.
    EXPECT_EQ (gestures, (std::vector<bool> { true, false }));
    EXPECT_EQ (sample.loopBoundsAuthority, 1);
    EXPECT_GT (sample.renderedLoop.getNumSamples(), 0);

    // A press without movement starts no gesture but still takes the bounds.
    sample.loopBoundsAuthority = 0;
    card->waveform.onLoopDragEnded();
    EXPECT_EQ (gestures.size(), 2u);
    EXPECT_EQ (sample.loopBoundsAuthority, 1);
}

// The scale is held between 1.0 and 1.25, so 2.0 gives 13 * 1.25 = 16.25 for the name label. The
// shared look-and-feels follow the same factor: 10 becomes 12.5 and 12 becomes 15.
TEST_F (Card, TextScaleIsClampedAndShared)
{
    build();
    card->setTextScale (0.9f);
    EXPECT_EQ (card->textScale, 1.0f);
    card->setTextScale (2.0f);
    EXPECT_EQ (card->textScale, 1.25f);
    EXPECT_FLOAT_EQ (card->exportNameLabel.getFont().getHeight(), 16.25f);
    EXPECT_FLOAT_EQ (cardLookAndFeels().sized10.fontHeight, 12.5f);
    EXPECT_FLOAT_EQ (cardLookAndFeels().helixCallToAction.fontHeight, 15.0f);
}

TEST_F (Card, PlaybackStateAndTrimToggleText)
{
    build();
    // With 0 as the first argument the card stays idle, whatever the second one says.
    card->setPlaybackState (0, true);
    EXPECT_FALSE (card->isTimerRunning());
    EXPECT_FALSE (card->waveform.playheadVisible);

    // Not the engine's audition sample: the timer runs, the playhead stays hidden.
    card->setPlaybackState (3, true);
    EXPECT_TRUE (card->isTimerRunning());
    EXPECT_FALSE (card->waveform.playheadVisible);
    EXPECT_EQ (card->playLoopButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff4a95e5));
    // Going back to 0 has to stop the timer, or the card would keep polling a playback that has
    // ended.
    card->setPlaybackState (0, false);
    EXPECT_FALSE (card->isTimerRunning());

    card->setTrimPanelVisible (true);
    EXPECT_EQ (card->trimToggleButton.getButtonText(), "^ Trim");
    card->setTrimPanelVisible (false);
    EXPECT_EQ (card->trimToggleButton.getButtonText(), "v Trim");
}

// The steps build on one another, so each state keeps what the earlier ones set unless it is
// reset. Empty bounds mean that the layout gave a control no place in the current state.
TEST_F (Card, LayoutByState)
{
    // Expert card with a loop: action row, crossfade group and Seamless row.
    build();
    EXPECT_FALSE (card->actionPanelBounds.isEmpty());
    EXPECT_FALSE (card->crossfadeSlider.getBounds().isEmpty());
    EXPECT_FALSE (card->seamlessLabel.getBounds().isEmpty());
    EXPECT_TRUE (card->applyHelixButton.getBounds().isEmpty());
    EXPECT_TRUE (card->trimPanelBounds.isEmpty());
    EXPECT_EQ (card->waveform.getHeight(), 130);

    // Trim panel open: TRIM and NUDGE boxes.
    card->trimPanelVisible = true;
    card->resized();
    EXPECT_FALSE (card->trimPanelBounds.isEmpty());
    EXPECT_FALSE (card->nudgePanelBounds.isEmpty());
    EXPECT_TRUE (card->nudgeButtons[0].isVisible());

    // Helix apply pending: the Helix group replaces the crossfade group, the
    // left group widens for Apply Helix.
    sample.helixMode = true;
    sample.helixManualPending = true;
    card->refreshFromModel();
    EXPECT_TRUE (card->crossfadeSlider.getBounds().isEmpty());
    EXPECT_FALSE (card->helixAmountSlider.getBounds().isEmpty());
    EXPECT_FALSE (card->applyHelixButton.getBounds().isEmpty());
    EXPECT_TRUE (card->seamlessLabel.getBounds().isEmpty());

    // One-shot: play box and trim halves below the waveform, no snapshot row.
    sample.oneShot = true;
    card->refreshFromModel();
    EXPECT_FALSE (card->snapshotSlotButtons[0].isVisible());
    EXPECT_FALSE (card->trimDividerBounds.isEmpty());
    EXPECT_TRUE (card->nudgePanelBounds.isEmpty());
    EXPECT_TRUE (card->startTrimSlider.isVisible());
    EXPECT_FALSE (card->playFromStartButton.isEnabled());
    EXPECT_EQ (card->waveform.getHeight(), 155);

    // Excluded from export: the toggle, the name and the info line only.
    sample.oneShot = false;
    sample.includeInExport = false;
    card->setSize (1200, 48);
    card->refreshFromModel();
    EXPECT_FALSE (card->exportToggle.getToggleState());
    EXPECT_TRUE (card->waveform.getBounds().isEmpty());
    EXPECT_TRUE (card->findLoopButton.getBounds().isEmpty());
    EXPECT_FALSE (card->infoLabel.getBounds().isEmpty());
    EXPECT_FALSE (card->playFullButton.isEnabled());
}

// The play-button and loop-action areas are empty when the card is hidden, so a tour cannot point
// at something the user does not see. The waveform area does not depend on visibility and keeps
// its bounds.
TEST_F (Card, TourAreasAreEmptyForAHiddenCard)
{
    build();
    juce::Component target;
    target.setBounds (0, 0, 2000, 2000);
    EXPECT_FALSE (card->getPlayButtonsBoundsIn (target).isEmpty());
    EXPECT_FALSE (card->getWaveformLoopBoundsIn (target).isEmpty());
    card->setVisible (false);
    EXPECT_TRUE (card->getPlayButtonsBoundsIn (target).isEmpty());
    EXPECT_TRUE (card->getLoopActionBoundsIn (target).isEmpty());
    EXPECT_FALSE (card->getWaveformLoopBoundsIn (target).isEmpty());
}

TEST_F (Card, PreviewIsSwappedInUnderThePlaybackLock)
{
    build();
    // Building the card must not render the preview; otherwise the 0 seen by the thread would not
    // show that the swap waited.
    ASSERT_EQ (sample.renderedLoop.getNumSamples(), 0);

    // The audio thread's stand-in holds the source lock and looks at the
    // rendered loop while the card rebuilds it: it must not change under it.
    std::atomic<bool> locked { false };
    // Starts at -1, a value no buffer can report, so a thread that never got to its reading would
    // fail the check.
    int seenWhileLocked = -1;
    std::thread audio ([&]
    {
        std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
        locked = true;
        // Holding the lock for a while gives the card time to finish rendering and reach the swap,
        // where it has to wait.
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        seenWhileLocked = sample.renderedLoop.getNumSamples();
    });
    // The rebuild must not begin before the thread owns the mutex, or the swap could go through
    // first.
    while (! locked)
        std::this_thread::yield();

    card->rebuildLoopPreview();
    // The join comes before the reading of seenWhileLocked, which is a plain int and needs the
    // thread to be finished.
    audio.join();
    EXPECT_EQ (seenWhileLocked, 0);
    EXPECT_EQ (sample.renderedLoop.getNumSamples(), sample.audio.getNumSamples());
}

// A card gives its controls their colours in one go when it is built: every
// control ends up as if each colour had been set on its own, which a theme
// switched away and back (every colour set again, one by one) leaves as is.
TEST_F (Card, ColoursGivenWhenBuiltMatchColoursSetOneByOne)
{
    struct Control
    {
        juce::Component* component;
        // JUCE keeps colours set on a component among its properties, so comparing these sets
        // compares the colours as well.
        juce::NamedValueSet properties;
        bool opaque;
    };
    const auto controlsOf = [] (juce::Component& root)
    {
        std::vector<Control> found;
        // A named std::function, since a plain lambda could not call itself to walk down the
        // children.
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            found.push_back ({ &c, c.getProperties(), c.isOpaque() });
            for (auto* child : c.getChildren())
                visit (*child);
        };
        visit (root);
        return found;
    };

    for (const bool dark : { false, true })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        const juce::ScopedValueSetter<bool> theme (darkThemeEnabled, dark);
        sample = loopedSample();
        sample.rootNote = 60;
        build();
        card->applyThemeColours();
        const auto built = controlsOf (*card);
        const auto painted = card->createComponentSnapshot (card->getLocalBounds(), true, 1.0f);

        // Every colour is set twice, to the other theme and back, so a control that was given a
        // wrong or missing colour at the start would now differ. The scoped setter above still
        // restores the original flag.
        darkThemeEnabled = ! dark;
        card->applyThemeColours();
        darkThemeEnabled = dark;
        card->applyThemeColours();

        const auto again = controlsOf (*card);
        // The entries are compared by index, which is valid only if both walks found the same
        // tree.
        ASSERT_EQ (again.size(), built.size());
        for (size_t i = 0; i < built.size(); ++i)
        {
            EXPECT_TRUE (again[i].properties == built[i].properties) << built[i].component->getName() << " #" << i;
            EXPECT_EQ (again[i].opaque, built[i].opaque) << built[i].component->getName() << " #" << i;
        }
        // The pixels are compared too, because a colour can reach the screen through a
        // look-and-feel without showing up in a control's properties.
        const auto repainted = card->createComponentSnapshot (card->getLocalBounds(), true, 1.0f);
        int different = 0;
        for (int y = 0; y < painted.getHeight(); ++y)
            for (int x = 0; x < painted.getWidth(); ++x)
                different += painted.getPixelAt (x, y) != repainted.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (different, 0);
    }
}
