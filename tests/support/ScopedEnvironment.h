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
// inherit them. Each goes back to its earlier value (or away) at the end:
// the test main sets some (DISPLAY keeps a headless test off ":0").
class ScopedEnvironment
{
public:
    explicit ScopedEnvironment (const std::map<std::string, std::string>& values)
    {
        for (const auto& [name, value] : values)
        {
            const char* earlier = std::getenv (name.c_str());
            saved.push_back ({ name, earlier != nullptr, earlier != nullptr ? earlier : "" });
            setenv (name.c_str(), value.c_str(), 1);
        }
    }
    ~ScopedEnvironment()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        {
            if (it->existed)
                setenv (it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv (it->name.c_str());
        }
    }
    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    struct Saved
    {
        std::string name;
        bool existed;
        std::string value;
    };
    std::vector<Saved> saved;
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
