// The header's audition buttons and the hidden loop-edit group: the crossfade
// curve box, the zoom slider, the sample chooser and the editor's own
// waveform view.
#include "settings/AppSettings.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "support/FakeAudioDevice.h"

#include <gtest/gtest.h>

namespace
{
using editor_test::loopedNote;
using editor_test::pump;
using editor_test::pumpUntil;

// Both the current position and the press position are p, and no button or modifier flags are set.
// Drag offsets taken from such an event are therefore zero, so a view driven with it has to follow
// the positions themselves.
juce::MouseEvent mouseAt (juce::Component& c, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> p (x, y);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, p, now, 1, false);
}

// Holds an editor with three looped notes and the middle one focused, so that a test can tell the
// focused sample from its neighbours on both sides. The tests read and write the editor's and the
// engine's members directly.
class HeaderAudition : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = std::make_unique<MainComponent>();
        editor->setSize (1400, 900);
        // The list is filled before the calls below, because cards, choosers and focus are all
        // derived from it and index 1 has to exist before it can be focused.
        editor->samples = { loopedNote (48), loopedNote (60), loopedNote (72) };
        editor->rebuildSampleCards();
        editor->refillSampleChoosers();
        editor->focusSample (1);
    }

    void TearDown() override
    {
        // The editor is destroyed before the settings files are closed, so whatever it does with
        // them on its way out still finds them open.
        editor.reset();
        appProperties().closeFiles();
    }

    // The editor's own output attempt settles first (no device here, or the
    // machine's), then the engine is moved to a device the test controls.
    void openFakeOutput()
    {
        auto& engine = editor->playbackEngine;
        ASSERT_TRUE (pumpUntil ([&]
        {
            // Idle counts as unsettled as well as Starting: the first attempt may not have begun
            // yet, and a device switch at that moment could collide with it.
            const auto s = engine.getInitState();
            return s != AudioInitState::Starting && s != AudioInitState::Idle;
        }));
        // The device type shares the script with the fixture, which is how renderABlock() can
        // later pull audio through the engine on the test's own thread of control.
        engine.addAudioDeviceType (std::make_unique<fake_audio::FakeAudioDeviceType> (script));
        engine.setCurrentAudioDeviceType ("Fake", false);
        engine.reconnectAudio();
        // The helper returns void because gtest's ASSERT macros leave the function with a plain
        // return.
        ASSERT_TRUE (pumpUntil ([&] { return engine.getInitState() == AudioInitState::Running; }));
    }

    bool playing() const { return editor->playbackEngine.source.playing.load(); }

    // One block of the output: a stopped audition fades out there.
    void renderABlock()
    {
        // Stereo, 512 frames. Without a rendered block a stopped audition stays in its fade, and
        // playing() would go on reporting true.
        juce::AudioBuffer<float> out (2, 512);
        ASSERT_TRUE (script->renderBlock (out));
    }
    int mode() const { return editor->playbackEngine.source.mode.load(); }

    // Declared before the editor, so it is destroyed after it. The shared ownership also keeps it
    // alive for the device type registered in openFakeOutput().
    std::shared_ptr<fake_audio::FakeDeviceScript> script = std::make_shared<fake_audio::FakeDeviceScript>();
    std::unique_ptr<MainComponent> editor;
};
} // namespace

TEST_F (HeaderAudition, EachButtonStartsItsModeOnTheFocusedSampleAndASecondClickStopsIt)
{
    openFakeOutput();

    struct Case
    {
        // A pointer to member names the button without needing an editor; it is bound to the
        // fixture's editor inside the loop.
        juce::TextButton MainComponent::*button;
        PlaybackMode mode;
    };
    const Case cases[] = { { &MainComponent::playFullButton, PlaybackMode::Full },
                           { &MainComponent::playFromStartButton, PlaybackMode::FromStart },
                           { &MainComponent::loopPreviewButton, PlaybackMode::Transition } };

    for (const auto& c : cases)
    {
        auto& button = (*editor).*(c.button);
        SCOPED_TRACE (button.getButtonText());
        ASSERT_TRUE (button.isEnabled());

        // A card played another sample last: the header plays the focused one.
        editor->playbackEngine.setPreviewSample (&editor->samples[0]);
        // triggerClick() only posts the click, so the message loop has to be pumped before the
        // result can be checked.
        button.triggerClick();
        pump();
        EXPECT_TRUE (playing());
        EXPECT_EQ (mode(), (int) c.mode);
        // The engine was pointed at sample 0 just before the click, so this passes only if the
        // click itself switched it to the focused sample.
        EXPECT_EQ (editor->playbackEngine.source.previewSample, &editor->samples[1]);
        EXPECT_TRUE (editor->sampleCardAt (1)->playing);
        EXPECT_FALSE (editor->sampleCardAt (0)->playing);
        // The playing mode's button turns red.
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff991b1b));

        // The same button again, while its own mode is playing: this is the stopping case.
        button.triggerClick();
        pump();
        // Shown stopped at once, silent after the output's fade.
        EXPECT_FALSE (editor->sampleCardAt (1)->playing);
        // The card's flag drops with the click, but the engine's flag drops only once the fade has
        // been rendered. The block therefore has to come between the click and the check of
        // playing().
        renderABlock();
        EXPECT_FALSE (playing());
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff166534));
    }

    // Another mode's button switches over instead of stopping.
    editor->playFullButton.triggerClick();
    // The loop above ended with playback stopped, so this click starts Full and the next one meets
    // a different mode in progress.
    pump();
    editor->loopPreviewButton.triggerClick();
    pump();
    EXPECT_TRUE (playing());
    EXPECT_EQ (mode(), (int) PlaybackMode::Transition);

    // A one-shot has no loop to start into: From Start is disabled and does nothing.
    editor->playbackEngine.stopPreview();
    // Finishes the fade of the stopped preview. Otherwise the last check could see the old
    // audition still playing and blame From Start for it.
    renderABlock();
    editor->samples[1].oneShot = true;
    // The flag was written straight into the model, which tells no control about it, so the
    // buttons are refreshed by hand.
    editor->updatePlayModeControls();
    EXPECT_FALSE (editor->playFromStartButton.isEnabled());
    // Called directly, past the disabled button, to show that the audition function refuses a
    // one-shot by itself.
    editor->auditionFocusedSample (PlaybackMode::FromStart);
    EXPECT_FALSE (playing());
}

TEST_F (HeaderAudition, WithoutAnOutputTheButtonsSayWhyAndStayOff)
{
    auto& engine = editor->playbackEngine;
    // openFakeOutput() is not used here; the editor's own attempt to open a device is left to run
    // to its end.
    ASSERT_TRUE (pumpUntil ([&]
    {
        const auto s = engine.getInitState();
        return s != AudioInitState::Starting && s != AudioInitState::Idle;
    }));
    // The test process's ALSA configuration defines no device (TestMain).
    ASSERT_EQ (engine.getInitState(), AudioInitState::Failed);

    for (auto* b : { &editor->playFullButton, &editor->playFromStartButton, &editor->loopPreviewButton })
    {
        // Cleared before each click, so a message left by the previous button cannot satisfy the
        // check.
        editor->statusLabel.setText ({}, juce::dontSendNotification);
        b->triggerClick();
        pump();
        EXPECT_EQ (editor->statusLabel.getText(), engine.getLastError()) << b->getButtonText();
        EXPECT_FALSE (playing());
    }
}

TEST_F (HeaderAudition, CurveBoxWritesTheFocusedSampleOnlyAsOneUndoStep)
{
    struct Case
    {
        int id;
        const char* curve;
    };
    // From the default curve, each choice is a change.
    const Case cases[] = { { 3, "smooth" }, { 4, "late" }, { 1, "equal" }, { 2, "linear" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.curve);
        // Taken anew in each round, since every choice is expected to add its own step.
        const auto depth = editor->undoSnapshots.size();
        editor->crossfadeCurveBox.setSelectedId (c.id, juce::sendNotificationSync);
        EXPECT_EQ (editor->samples[1].crossfadeCurve, c.curve);
        // A fresh SampleModel supplies the default curve, so the neighbour is compared with the
        // default and not with a name repeated here.
        EXPECT_EQ (editor->samples[0].crossfadeCurve, SampleModel().crossfadeCurve);
        EXPECT_TRUE (editor->sampleInfoLabel.getText().contains (juce::String ("(") + c.curve + ")"));
        // The history holds at most five steps. With 2 before the change it has 3 after it; with 5
        // it stays at 5, so a plain depth + 1 would not hold at the limit.
        EXPECT_EQ (editor->undoSnapshots.size(), juce::jmin<size_t> (depth + 1, 5));
    }

    // The choices ran smooth, late, equal, linear. One step back from linear is equal.
    editor->undo();
    EXPECT_EQ (editor->samples[1].crossfadeCurve, "equal");

    // Without a focused sample nothing changes and nothing is recorded.
    editor->focusSample (-1);
    // A full copy of the list, so a write to any of the samples would show up in the comparison.
    const auto before = editor->samples;
    const auto depth = editor->undoSnapshots.size();
    editor->crossfadeCurveBox.setSelectedId (3, juce::sendNotificationSync);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (editor->samples[i].crossfadeCurve, before[i].crossfadeCurve);
    EXPECT_EQ (editor->undoSnapshots.size(), depth);
}

TEST_F (HeaderAudition, ZoomSliderAndSampleChooserReachTheView)
{
    auto& zoom = editor->waveformZoomSlider;
    EXPECT_EQ (zoom.getMinimum(), 1.0);
    EXPECT_EQ (zoom.getMaximum(), 40.0);
    EXPECT_EQ (zoom.getValue(), 1.0);
    EXPECT_EQ (zoom.getTextFromValue (12.0), "12x");
    // Pairs of the value set and the zoom expected in the view. 100 is cut to the maximum 40 and 0
    // is raised to 1. Each result differs from the one before, so the slider has a change to
    // report every time.
    for (const auto& [value, shown] : { std::pair { 12.0, 12.0f }, { 100.0, 40.0f }, { 0.0, 1.0f } })
    {
        zoom.setValue (value, juce::sendNotificationSync);
        EXPECT_EQ (editor->waveformView.zoom, shown) << value;
    }

    // Item ids start at 1 because a ComboBox keeps 0 for "nothing selected"; id 3 is therefore
    // index 2.
    editor->sampleSelector.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (editor->focusedIndex, 2);
    EXPECT_EQ (editor->waveformView.getSample(), &editor->samples[2]);
    EXPECT_EQ (editor->sampleList.getSelectedRow(), 2);
    // Clearing the chooser is not a request to drop the focus, which stays on index 2.
    editor->sampleSelector.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (editor->focusedIndex, 2);
}

TEST_F (HeaderAudition, ADragInTheEditorsViewIsOneUndoStepAndRendersOnceAtTheEnd)
{
    auto& view = editor->waveformView;
    // A fixed size gives the pixel distances below a known scale.
    view.setBounds (0, 0, 1000, 160);
    auto& s = editor->samples[1];
    const auto before = std::make_pair (s.loopStart, s.loopEnd);
    const auto depth = editor->undoSnapshots.size();
    int renders = 0;
    auto& card = *editor->sampleCardAt (1);
    // Wraps the card's hook to count the renders that consult it. The earlier function is captured
    // before the assignment replaces it, and its answer is passed on, so the rendering decision
    // stays as it was; an empty hook counts as false.
    card.shouldSmoothLoopSeam = [&renders, old = card.shouldSmoothLoopSeam] (const SampleModel& m)
    {
        ++renders;
        return old ? old (m) : false;
    };

    // The press has to land on the loop start marker, so its x is computed from the sample
    // position.
    const float x = view.sampleToX ((double) s.loopStart);
    view.mouseDown (mouseAt (view, x, 50.0f));
    for (int step = 1; step <= 4; ++step)
    {
        view.mouseDrag (mouseAt (view, x + 20.0f * (float) step, 50.0f));
        // The label follows each step of the drag, while the count of renders has to stay at zero
        // until the button is released.
        EXPECT_TRUE (editor->sampleInfoLabel.getText().contains ("Loop Start: " + juce::String (s.loopStart)));
        EXPECT_EQ (renders, 0) << step;
    }
    // Released where the last move ended (4 * 20 = 80 pixels), so the release adds no movement of
    // its own.
    view.mouseUp (mouseAt (view, x + 80.0f, 50.0f));

    // Makes sure that the drag really moved the marker. If the press had missed it, the undo check
    // at the end would hold without proving anything.
    ASSERT_NE (s.loopStart, before.first);
    EXPECT_EQ (editor->undoSnapshots.size(), depth + 1);
    EXPECT_EQ (renders, 1);
    EXPECT_TRUE (editor->undoButton.isEnabled());

    editor->undo();
    // Both points are read through the editor's list again, so the check does not depend on the
    // reference s still standing for the current sample after the undo.
    EXPECT_EQ (std::make_pair (editor->samples[1].loopStart, editor->samples[1].loopEnd), before);
}
