// Without an audio output device Play says why instead of lighting up.
#include "app/settings/AppSettings.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"

#include <gtest/gtest.h>

TEST (PlayWithoutOutput, PlayShowsTheEnginesReasonAndStaysOff)
{
    {
        MainComponent editor;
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
        if (editor.playbackEngine.getInitState() == AudioInitState::Running)
            GTEST_SKIP() << "this machine has an audio output device";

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
