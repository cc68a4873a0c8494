#pragma once

#include "model/SampleModel.h"

#include <functional>

namespace juce
{
class Component;
}
class MainComponent;

// The "--stress-editor-undo" self-test: focus changes, loop nudges, undo and
// redo through the operations the editor's own buttons use, on a started
// editor whose window is hidden.
namespace EditorUndoStressTest
{
inline constexpr int rounds = 120;
inline constexpr int sampleCount = 2;

// Why the test cannot run in this process (no display to build the editor
// on), or empty. Without DISPLAY, JUCE would fall back to whatever server
// answers at ":0".
juce::String displayProblem();

// Prints why the test did not run, then the report line; returns 1.
int reportNotRun (const juce::String& reason);
} // namespace EditorUndoStressTest

// Synthetic sample n (0 or 1): a 3 s stereo sine at 48 kHz with a loop that
// differs per sample. Made in memory; nothing is written to disk.
SampleModel makeStressTestSample (int n);

// Replaces the editor's samples with the two synthetic ones and runs the
// rounds. Passes only when every round ran on both samples and every loop
// stayed inside its sample. Prints the result line and "Brindlex
// --stress-editor-undo: OK (exit 0)" (or FAIL, exit 1) to the error stream and
// returns the exit code. afterStep, for tests, runs once the samples are
// loaded (round -1) and after each round, before the checks.
int runEditorUndoRedoStressTest (MainComponent& editor,
                                 const std::function<void (MainComponent&, int round)>& afterStep = {});

// The same for the main window's content; content that is no editor fails
// with a line saying so.
int runEditorUndoRedoStressTestOn (juce::Component* windowContent);
