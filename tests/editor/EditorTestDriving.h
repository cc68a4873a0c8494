#pragma once

// Small helpers the editor tests share: running the message loop, finding the
// open import mode dialog, and a looped test note.
#include "editor/ImportModeDialog.h"
#include "model/SampleModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>

namespace editor_test
{
inline void pump (int ms = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Runs the message loop until the condition holds or the time is up.
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 60000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pump (10);
    }
    return true;
}

// The open import mode dialog, found on the desktop as a user would see it.
inline ImportModeDialogComponent* openImportDialog()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (auto* dialog = dynamic_cast<ImportModeDialogComponent*> (window->getContentComponent());
                dialog != nullptr && window->isVisible())
                return dialog;
    return nullptr;
}

// A mono sine note "note<root>.wav" looped over 6000..18000.
inline SampleModel loopedNote (int root, int frames = 24000)
{
    SampleModel s;
    s.fileName = "note" + juce::String (root) + ".wav";
    s.sampleRate = 48000.0;
    s.numberOfChannels = 1;
    s.length = frames;
    s.audio.setSize (1, frames);
    for (int i = 0; i < frames; ++i)
        s.audio.setSample (0, i, 0.4f * std::sin ((float) i * 0.03f));
    s.hasExistingLoop = true;
    s.loopStart = 6000;
    s.loopEnd = 18000;
    s.rootNote = root;
    return s;
}
} // namespace editor_test
