#pragma once

// The microphone permission as the test scripts it: a status it sets, and
// requests that wait until the test answers them (from any thread it likes).
#include "platform/MicrophonePermission.h"

#include <mutex>
#include <vector>

class ScriptedMicrophonePermission : public platform::MicrophonePermission
{
public:
    platform::MicrophonePermissionStatus current = platform::MicrophonePermissionStatus::undetermined;
    int requests = 0;

    platform::MicrophonePermissionStatus status() override
    {
        const std::lock_guard lock (mutex);
        return current;
    }
    void request (std::function<void()> onAnswer) override
    {
        const std::lock_guard lock (mutex);
        ++requests;
        waiting.push_back (std::move (onAnswer));
    }

    // Gives the answer and calls every waiting request once.
    void answer (platform::MicrophonePermissionStatus answer)
    {
        std::vector<std::function<void()>> calls;
        {
            const std::lock_guard lock (mutex);
            current = answer;
            calls.swap (waiting);
        }
        for (auto& call : calls)
            call();
    }

private:
    std::mutex mutex;
    std::vector<std::function<void()>> waiting;
};
