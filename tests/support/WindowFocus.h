#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
// Brings the window in front and waits until the program holds the focus. A
// window manager under load may not manage a new window yet when the first
// request arrives and then drops it, so the request is repeated.
inline bool bringToFront (juce::Component& window, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! juce::Process::isForegroundProcess())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        window.toFront (true);
        for (int i = 0; i < 50 && ! juce::Process::isForegroundProcess(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}
} // namespace testing_support
