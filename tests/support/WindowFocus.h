#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
// Brings the window in front and waits until it holds the focus. A window
// manager under load may not manage a new window yet when the first request
// arrives and then drops it, so the request is repeated. The window's own
// focus is asked for: JUCE's Process::isForegroundProcess() stays true once
// any window of the process had the focus, even after that window is gone, so
// in a process that ran other tests it answers before this window has it.
inline bool bringToFront (juce::Component& window, int timeoutMs = 20000)
{
    const auto focused = [&window]
    {
        auto* peer = window.getPeer();
        return peer != nullptr && peer->isFocused();
    };
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! focused())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        window.toFront (true);
        for (int i = 0; i < 50 && ! focused(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}
} // namespace testing_support
