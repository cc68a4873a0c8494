// The editor self-test in process: its synthetic samples, a passing run on an
// editor that held other work, and the runs it must not call OK.
#include "settings/AppSettings.h"
#include "editor/EditorUndoStressTest.h"
#include "editor/MainComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace
{
// Outputs are compared whole, so one extra or missing line on the error stream fails a test.
constexpr const char* finishedLine = "runEditorUndoRedoStressTest: finished OK (120 rounds, 2 samples).\n";
constexpr const char* okReport = "Brindlex --stress-editor-undo: OK (exit 0)\n";
constexpr const char* failReport = "Brindlex --stress-editor-undo: FAIL (exit 1)\n";

// The error stream without the sound library's complaints about the missing
// MIDI sequencer (the editor looks for MIDI inputs as it goes).
std::string withoutAlsaNoise (const std::string& text)
{
    std::string kept, line;
    std::istringstream lines (text);
    // A line is dropped only when it starts with the prefix. getline takes the line end off and
    // each kept line gets one back, so a last line without one gains it.
    while (std::getline (lines, line))
        if (line.rfind ("ALSA lib ", 0) != 0)
            kept += line + "\n";
    return kept;
}

// The end may equal the length, as it lies one past the last looped frame, but the loop may not be
// empty: 500..500 fails.
bool loopInside (const SampleModel& s)
{
    return 0 <= s.loopStart && s.loopStart < s.loopEnd && s.loopEnd <= s.length;
}

class EditorUndoStress : public ::testing::Test
{
protected:
    void TearDown() override { appProperties().closeFiles(); }

    // The exit code and the error stream of one run.
    std::pair<int, std::string> run (const std::function<void (MainComponent&, int)>& afterStep = {})
    {
        // The capture is closed by GetCapturedStderr below. Only one can be open at a time, so
        // each run has to reach that call.
        testing::internal::CaptureStderr();
        const int code = runEditorUndoRedoStressTest (editor, afterStep);
        return { code, withoutAlsaNoise (testing::internal::GetCapturedStderr()) };
    }

    // One editor serves all runs of a test, so each run starts on what the run before left in it.
    MainComponent editor;
};
} // namespace

TEST (StressTestSample, TwoDistinctSynthesisedNotesMadeInMemory)
{
    // The second note is shifted from the first: root 60 + n, loop start 9000 + 200 n, loop end
    // 26000 + 400 n.
    const struct
    {
        int n, root;
        juce::int64 loopStart, loopEnd;
    } cases[] = { { 0, 60, 9000, 26000 }, { 1, 61, 9200, 26400 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.n);
        const auto s = makeStressTestSample (c.n);
        EXPECT_EQ (s.fileName, "stress-" + juce::String (c.n) + ".wav");
        EXPECT_EQ (s.format, "WAV");
        EXPECT_EQ (s.sampleRate, 48000.0);
        EXPECT_EQ (s.numberOfChannels, 2);
        EXPECT_EQ (s.length, 144000);
        EXPECT_EQ (s.rootNote, c.root);
        EXPECT_TRUE (s.hasExistingLoop);
        EXPECT_EQ (s.loopStart, c.loopStart);
        EXPECT_EQ (s.loopEnd, c.loopEnd);
        EXPECT_EQ (s.crossfadeSamples, 0);
        EXPECT_FALSE (s.fluxMode || s.helixMode || s.helixManualPending || s.oneShot);
        EXPECT_TRUE (s.alreadyNormalizedToMinus3Db);
        EXPECT_EQ (s.audioFile, juce::File()); // comes from no file

        // These stop the test on a mismatch, since the reads below go up to frame 143999 of both
        // channels.
        ASSERT_EQ (s.audio.getNumChannels(), 2);
        ASSERT_EQ (s.audio.getNumSamples(), 144000);
        const auto* left = s.audio.getReadPointer (0);
        const auto* right = s.audio.getReadPointer (1);
        // Both ends, a few frames between, and 78, where 0.02 * 78 = 1.56 is close to the first
        // peak of the sine.
        for (int i : { 0, 1, 78, 9000, 100000, 143999 })
        {
            // The tolerance leaves room for rounding to float, which is below 4e-9 at this level.
            // The right channel can be compared exactly, as it is the same float product.
            EXPECT_NEAR (left[i], std::sin (0.02 * i) * 0.12, 1e-8) << i;
            EXPECT_EQ (right[i], left[i] * 0.98f) << i;
        }
    }

    // Nothing was written where a file could have gone.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Searches the home folder with its subfolders, so a sample file saved anywhere below it would
    // be found.
    EXPECT_TRUE (home.findChildFiles (juce::File::findFiles, true, "stress-*").isEmpty());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("stress-0.wav").exists());
}

TEST_F (EditorUndoStress, PassesOnAnEditorThatHeldOtherWork)
{
    // Work the test replaces: another sample, focused, with undo history.
    auto other = makeStressTestSample (0);
    other.fileName = "other.wav";
    other.loopStart = 100;
    other.loopEnd = 400;
    editor.samples.push_back (other);
    editor.rebuildSampleCards();
    editor.focusSample (0);
    editor.pushUndoSnapshot();
    // Set so that the check after the run shows the mode being switched off, not merely left at
    // its default.
    editor.expertMode = true;

    const auto [code, output] = run();
    EXPECT_EQ (code, 0);
    EXPECT_EQ (output, std::string (finishedLine) + okReport);

    // Stops the test on a mismatch, because both samples are indexed below.
    ASSERT_EQ (editor.samples.size(), 2u);
    EXPECT_EQ (editor.cards.size(), 2u);
    for (const auto& s : editor.samples)
    {
        EXPECT_TRUE (s.fileName.startsWith ("stress-")) << s.fileName;
        EXPECT_TRUE (loopInside (s)) << s.loopStart << ".." << s.loopEnd;
    }
    // The rounds moved the loops through the editor's own nudges.
    EXPECT_TRUE (editor.samples[0].loopStart != 9000 || editor.samples[1].loopStart != 9200
                 || editor.samples[0].loopEnd != 26000 || editor.samples[1].loopEnd != 26400);
    // After 120 rounds the history still holds at most five snapshots, so it does not grow with
    // the number of edits.
    EXPECT_LE (editor.undoSnapshots.size(), 5u);
    EXPECT_FALSE (editor.expertMode);
    EXPECT_FALSE (editor.playbackEngine.source.playing.load());

    // The playback source is shared with the audio thread, so its sample pointer is read under its
    // mutex.
    const std::lock_guard lock (editor.playbackEngine.source.mutex);
    // The source must point at the editor's own list, not at a copy or at the work replaced by the
    // run.
    EXPECT_EQ (editor.playbackEngine.source.liveSamples, &editor.samples);
}

TEST_F (EditorUndoStress, RunsThatDidNotReallyPassFail)
{
    // Each hook spoils the editor after a chosen step, and the run has to notice it and name it in
    // exactly this line.
    const struct
    {
        const char* name;
        std::function<void (MainComponent&, int)> afterStep;
        const char* line; // the line before the report
    } cases[] = {
        { "samples never came up",
          [] (MainComponent& e, int round) {
              // Round -1 is the call made after loading, before the numbered rounds.
              if (round == -1)
              {
                  e.cards.clear();
                  e.samples.clear();
              }
          },
          "runEditorUndoRedoStressTest: FAIL (after loading: 2 samples expected, found 0)" },
        { "cards never came up", [] (MainComponent& e, int round) { if (round == -1) e.cards.clear(); },
          "runEditorUndoRedoStressTest: FAIL (0 cards for 2 samples after loading)" },
        { "a sample went away",
          [] (MainComponent& e, int round) {
              if (round == 2)
              {
                  e.cards.clear();
                  e.samples.pop_back();
                  // Moves the focus to the sample that remains, so that the missing sample is what
                  // the run reports and not a stale index.
                  e.focusSample (0);
              }
          },
          "runEditorUndoRedoStressTest: FAIL (round 2: 2 samples expected, found 1)" },
        { "a loop ran past its sample's end",
          [] (MainComponent& e, int round) {
              if (round == 7)
              {
                  // The rounds before may have nudged this edge, so it is set as well to make the
                  // reported numbers certain. The end is one frame past the 144000 allowed.
                  e.samples[1].loopStart = 9200;
                  e.samples[1].loopEnd = 144001;
              }
          },
          "runEditorUndoRedoStressTest: FAIL (round 7: sample 1's loop 9200..144001 is not inside its 144000 frames)" },
        { "a loop became empty",
          [] (MainComponent& e, int round) {
              if (round == 5)
              {
                  // Both edges lie inside the sample, so only the rule that the start is below the
                  // end can catch this.
                  e.samples[0].loopStart = 500;
                  e.samples[0].loopEnd = 500;
              }
          },
          "runEditorUndoRedoStressTest: FAIL (round 5: sample 0's loop 500..500 is not inside its 144000 frames)" },
        { "an exception", [] (MainComponent&, int round) { if (round == 3) throw std::runtime_error ("boom"); },
          "runEditorUndoRedoStressTest std::exception: boom" },
        { "something else thrown", [] (MainComponent&, int round) { if (round == 3) throw 42; },
          "runEditorUndoRedoStressTest: unknown exception" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto [code, output] = run (c.afterStep);
        EXPECT_EQ (code, 1);
        // The output is the reason and the report only; a failed run must not print the finished
        // line as well.
        EXPECT_EQ (output, std::string (c.line) + "\n" + failReport);
    }
}

TEST (EditorUndoStressWindow, ContentThatIsNoEditorFails)
{
    // A valid component of the wrong type must be refused just as a null pointer is, with the same
    // message and exit code.
    juce::Component notAnEditor;
    testing::internal::CaptureStderr();
    const int code = runEditorUndoRedoStressTestOn (&notAnEditor);
    EXPECT_EQ (code, 1);
    EXPECT_EQ (withoutAlsaNoise (testing::internal::GetCapturedStderr()),
               std::string ("runEditorUndoRedoStressTest: FAIL (the main window holds no editor)\n") + failReport);

    testing::internal::CaptureStderr();
    EXPECT_EQ (runEditorUndoRedoStressTestOn (nullptr), 1);
    EXPECT_EQ (withoutAlsaNoise (testing::internal::GetCapturedStderr()),
               std::string ("runEditorUndoRedoStressTest: FAIL (the main window holds no editor)\n") + failReport);
}
