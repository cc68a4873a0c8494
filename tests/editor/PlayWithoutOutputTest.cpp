// Without an audio output device Play says why instead of lighting up, and
// every other way of making sound says so the same way.
#include "settings/AppSettings.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "editor/ScreenKeyboardFlyout.h"
#include "editor/WavetableViewComponent.h"

#include <gtest/gtest.h>

namespace
{
// An editor holding one silent note, built where no output device exists:
// whatever the machine has, the tests' private ALSA configuration lists none.
struct EditorWithoutOutput
{
    EditorWithoutOutput()
    {
        editor.setSize (1400, 900);
        SampleModel s;
        s.fileName = "note.wav";
        s.sampleRate = 48000.0;
        s.numberOfChannels = 2;
        s.length = 4800;
        s.audio.setSize (2, 4800);
        s.audio.clear();
        s.rootNote = 60;
        editor.samples = { s };
        editor.rebuildSampleCards();

        // The editor opens the output in the background when it is built.
        editor.playbackEngine.startAudioInitAsync();
        for (int i = 0; i < 500; ++i)
        {
            const auto state = editor.playbackEngine.getInitState();
            if (state != AudioInitState::Starting && state != AudioInitState::Idle)
                break;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
    }

    bool outputOpened() const { return editor.playbackEngine.getInitState() == AudioInitState::Running; }

    MainComponent editor;
};
} // namespace

TEST (PlayWithoutOutput, PlayShowsTheEnginesReasonAndStaysOff)
{
    {
        EditorWithoutOutput fixture;
        auto& editor = fixture.editor;
        // The test process's ALSA configuration defines no device (TestMain).
        ASSERT_FALSE (fixture.outputOpened());

        ASSERT_EQ (editor.playbackEngine.getInitState(), AudioInitState::Failed);
        EXPECT_EQ (editor.playbackEngine.getLastError(), "No audio output device is available.");

        auto& card = *editor.sampleCardAt (0);
        for (auto mode : { PlaybackMode::Loop, PlaybackMode::Full, PlaybackMode::FromStart })
        {
            editor.statusLabel.setText ({}, juce::dontSendNotification);
            card.onPlay (card, mode);
            EXPECT_EQ (editor.statusLabel.getText(), "No audio output device is available.");
            EXPECT_FALSE (editor.playbackEngine.source.playing.load());
            EXPECT_FALSE (card.playing);
        }
    }
    appProperties().closeFiles();
}

TEST (PlayWithoutOutput, EveryOtherWayOfMakingSoundSaysWhyTheSameWay)
{
    {
        EditorWithoutOutput fixture;
        auto& editor = fixture.editor;
        // The test process's ALSA configuration defines no device (TestMain).
        ASSERT_FALSE (fixture.outputOpened());
        const auto reason = editor.playbackEngine.getLastError();
        ASSERT_TRUE (reason.isNotEmpty());

        // A key of the screen keyboard.
        editor.showEditorScreenKeyboardForCard (*editor.sampleCardAt (0), std::nullopt, 0);
        auto* flyout = editor.screenKeyboardFlyout();
        ASSERT_NE (flyout, nullptr);
        editor.statusLabel.setText ({}, juce::dontSendNotification);
        flyout->keyboard.onNoteDown (60);
        EXPECT_EQ (editor.statusLabel.getText(), reason);
        flyout->keyboard.onNoteUp (60);
        editor.closeEditorScreenKeyboard();

        // Any other live note (MIDI, computer keyboard) starts the same way.
        editor.statusLabel.setText ({}, juce::dontSendNotification);
        editor.startLivePlayNote (62, 100);
        EXPECT_EQ (editor.statusLabel.getText(), reason);

        // Play morph does not start a sweep nobody hears.
        ASSERT_NE (editor.wavetableView, nullptr);
        editor.statusLabel.setText ({}, juce::dontSendNotification);
        editor.wavetableView->playMorphButton.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (editor.statusLabel.getText(), reason);
        EXPECT_FALSE (editor.wavetableView->sweepPlaying);
        EXPECT_FALSE (editor.playbackEngine.source.playing.load());
    }
    appProperties().closeFiles();
}
