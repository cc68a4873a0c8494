#pragma once

// Helpers for tests that start child processes and wait for their answers on
// the message thread.
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testing_support
{
// Sets environment variables for its lifetime; children started meanwhile
// inherit them.
class ScopedEnvironment
{
public:
    explicit ScopedEnvironment (const std::map<std::string, std::string>& values)
    {
        for (const auto& [name, value] : values)
        {
            setenv (name.c_str(), value.c_str(), 1);
            names.push_back (name);
        }
    }
    ~ScopedEnvironment()
    {
        for (const auto& name : names)
            unsetenv (name.c_str());
    }
    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    std::vector<std::string> names;
};

// Runs the message loop until `condition` holds or `seconds` have passed;
// the condition's last answer.
inline bool pumpMessagesUntil (const std::function<bool()>& condition, double seconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        if (condition())
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return condition();
}
} // namespace testing_support
