#pragma once

// Helpers of the click-throughs that drive the real program: outside programs
// (xdotool) run for their output, and where the buttons of a box the program
// shows lie in its window, from the same box shown in the test's own process.
#include "editor/EditorTestDriving.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace click_through
{
// Runs a program to its end and returns its output, trimmed.
inline juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (20000);
    return output.trim();
}

// Where a button of the alert now shown in this process lies in its window;
// the alert is then closed unanswered.
inline juce::Point<int> buttonInShownAlert (const juce::String& text)
{
    editor_test::pump (100);
    juce::Point<int> spot;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
        {
            if (auto* b = editor_test::findTextButton (*alert, text))
                spot = alert->getLocalPoint (b, b->getLocalBounds().getCentre());
            alert->exitModalState (0);
        }
    editor_test::pump (100);
    return spot;
}
} // namespace click_through
