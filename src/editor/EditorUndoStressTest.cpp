#include "editor/EditorUndoStressTest.h"

#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"

#include <cmath>
#include <cstdio>
#include <exception>

namespace
{
using namespace EditorUndoStressTest;

int printReport (bool passed)
{
    const int code = passed ? 0 : 1;
    std::fprintf (stderr, "Brindlex --stress-editor-undo: %s (exit %d)\n", passed ? "OK" : "FAIL", code);
    std::fflush (stderr);
    return code;
}

void printFailure (const juce::String& reason)
{
    juce::Logger::outputDebugString ("runEditorUndoRedoStressTest: FAIL (" + reason + ")");
}

// Preview stopped, every live voice off at once, every card shown stopped.
void stopPlayback (MainComponent& editor)
{
    auto& engine = editor.playbackEngine;
    engine.stopPreview();
    {
        const std::lock_guard lock (engine.source.mutex);
        engine.source.clearVoicesLocked();
    }

    const int mode = engine.source.mode.load();
    for (auto& card : editor.cards)
        if (auto* sampleCard = dynamic_cast<SampleCardComponent*> (card.get()))
            sampleCard->setPlaybackState (mode, false);
    editor.updateLivePlayStatus (false);
}

void emptyEditor (MainComponent& editor)
{
    stopPlayback (editor);

    editor.waveformView.setSample (nullptr);
    editor.playbackEngine.setPreviewSample (nullptr);
    {
        const std::lock_guard lock (editor.playbackEngine.source.mutex);
        editor.playbackEngine.source.liveSamples = nullptr;
    }

    editor.clearUndoHistory (editor.undoSnapshots);
    editor.clearUndoHistory (editor.redoSnapshots);
    editor.updateUndoRedoButtons();

    // Cards point into the samples: they go first.
    while (! editor.cards.empty())
        editor.cards.pop_back();
    while (! editor.samples.empty())
        editor.samples.pop_back();
    editor.focusedIndex = -1;
}

void loadStressSamples (MainComponent& editor)
{
    for (int n = 0; n < sampleCount; ++n)
        editor.samples.push_back (makeStressTestSample (n));

    editor.focusedIndex = 0;
    editor.loopModeEnabled = true;
    editor.expertMode = false;
    editor.autosamplerOpen = false;
    if (editor.autosampler != nullptr)
        editor.autosampler->setVisible (false);

    editor.setSize (1600, 900);
    editor.resized();
    editor.rebuildSampleCards();
    editor.focusSample (0);

    const std::lock_guard lock (editor.playbackEngine.source.mutex);
    editor.playbackEngine.source.liveSamples = &editor.samples;
}

void runRound (MainComponent& editor, int round)
{
    editor.focusSample (round % 2);

    editor.pushUndoSnapshot();
    editor.nudgeFocusedLoop (13, 0);
    editor.pushUndoSnapshot();
    editor.nudgeFocusedLoop (0, -17);
    editor.pushUndoSnapshot();
    editor.nudgeFocusedLoop (-5, 0);

    if (round % 2 == 0 && ! editor.undoSnapshots.empty())
        editor.undo();
    if (round % 4 == 0 && ! editor.redoSnapshots.empty())
        editor.redo();

    if (round % 3 == 0)
    {
        for (int i = 0; i < 3 && ! editor.undoSnapshots.empty(); ++i)
            editor.undo();
        for (int i = 0; i < 2 && ! editor.redoSnapshots.empty(); ++i)
            editor.redo();
    }
}

// Why the set no longer is two samples with their loops inside them, or empty.
juce::String setProblem (const MainComponent& editor)
{
    if ((int) editor.samples.size() != sampleCount)
        return juce::String (sampleCount) + " samples expected, found " + juce::String ((int) editor.samples.size());

    for (size_t i = 0; i < editor.samples.size(); ++i)
    {
        const auto& s = editor.samples[i];
        if (s.loopStart < 0 || s.loopStart >= s.loopEnd || s.loopEnd > s.length)
            return "sample " + juce::String ((int) i) + "'s loop " + juce::String (s.loopStart) + ".."
                   + juce::String (s.loopEnd) + " is not inside its " + juce::String (s.length) + " frames";
    }
    return {};
}

// Empty when every round ran on both samples, else what went wrong.
juce::String runStress (MainComponent& editor, const std::function<void (MainComponent&, int)>& afterStep)
{
    emptyEditor (editor);
    loadStressSamples (editor);
    if (afterStep)
        afterStep (editor, -1);

    if (auto problem = setProblem (editor); problem.isNotEmpty())
        return "after loading: " + problem;
    if (editor.cards.size() != editor.samples.size())
        return juce::String ((int) editor.cards.size()) + " cards for " + juce::String ((int) editor.samples.size())
               + " samples after loading";

    for (int round = 0; round < rounds; ++round)
    {
        runRound (editor, round);
        if (afterStep)
            afterStep (editor, round);
        if (auto problem = setProblem (editor); problem.isNotEmpty())
            return "round " + juce::String (round) + ": " + problem;
        if (editor.focusedIndex != round % 2)
            return "round " + juce::String (round) + " could not focus sample " + juce::String (round % 2);
    }

    stopPlayback (editor);
    return {};
}
} // namespace

namespace EditorUndoStressTest
{
juce::String displayProblem()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return "DISPLAY is not set, so there is no display to run the editor on";
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return "the X server that DISPLAY names does not answer";
    return {};
}

int reportNotRun (const juce::String& reason)
{
    printFailure (reason);
    return printReport (false);
}
} // namespace EditorUndoStressTest

SampleModel makeStressTestSample (int n)
{
    constexpr int frames = 144000;

    SampleModel s;
    s.fileName = "stress-" + juce::String (n) + ".wav";
    s.format = "WAV";
    s.sampleRate = 48000.0;
    s.numberOfChannels = 2;
    s.length = frames;
    s.audio.setSize (2, frames);
    auto* left = s.audio.getWritePointer (0);
    auto* right = s.audio.getWritePointer (1);
    for (int i = 0; i < frames; ++i)
    {
        left[i] = (float) (std::sin (0.02 * i) * 0.12);
        right[i] = left[i] * 0.98f;
    }
    s.rootNote = 60 + n;
    s.hasExistingLoop = true;
    s.loopStart = 9000 + 200 * n;
    s.loopEnd = 26000 + 400 * n;
    s.crossfadeSamples = 0;
    s.fluxMode = false;
    s.helixMode = false;
    s.helixManualPending = false;
    s.oneShot = false;
    s.alreadyNormalizedToMinus3Db = true;
    return s;
}

int runEditorUndoRedoStressTest (MainComponent& editor, const std::function<void (MainComponent&, int)>& afterStep)
{
    bool passed = false;
    try
    {
        const auto problem = runStress (editor, afterStep);
        passed = problem.isEmpty();
        if (passed)
            juce::Logger::outputDebugString ("runEditorUndoRedoStressTest: finished OK (" + juce::String (rounds)
                                             + " rounds, " + juce::String (sampleCount) + " samples).");
        else
            printFailure (problem);
    }
    catch (const std::exception& e)
    {
        juce::Logger::outputDebugString ("runEditorUndoRedoStressTest std::exception: " + juce::String (e.what()));
    }
    catch (...)
    {
        juce::Logger::outputDebugString ("runEditorUndoRedoStressTest: unknown exception");
    }
    return printReport (passed);
}

int runEditorUndoRedoStressTestOn (juce::Component* windowContent)
{
    if (auto* editor = dynamic_cast<MainComponent*> (windowContent))
        return runEditorUndoRedoStressTest (*editor);
    return EditorUndoStressTest::reportNotRun ("the main window holds no editor");
}
