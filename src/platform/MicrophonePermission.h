#pragma once

#include <functional>
#include <memory>

namespace platform
{
enum class MicrophonePermissionStatus
{
    granted,
    denied,
    undetermined, // never asked: a request shows the system's question
};

// Whether the program may record from an audio input. macOS asks the user
// once; Linux has no such gate, so the system provider always answers
// granted. Tests script the answers.
class MicrophonePermission
{
public:
    virtual ~MicrophonePermission() = default;
    virtual MicrophonePermissionStatus status() = 0;
    // Asks for access. `onAnswer` is called once, when the answer is known,
    // on any thread (possibly before request returns); it reads the answer
    // through status().
    virtual void request (std::function<void()> onAnswer) = 0;
};

std::unique_ptr<MicrophonePermission> makeSystemMicrophonePermission();
} // namespace platform
