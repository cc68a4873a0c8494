#pragma once

#include "autosampler/runtime/NotePreviews.h"
#include "platform/MicrophonePermission.h"

#include <functional>
#include <memory>

// The one way the autosampler asks for the microphone permission: requests
// made while the question is open join it, so the user sees one prompt, and
// every waiting handler is answered in the order it asked, on the message
// thread (never inside the request, even when the answer is known).
//
// It is a permission provider itself: whoever holds a
// platform::MicrophonePermission (the source switch) asks through the same
// round. Any thread may request; an answer arriving after this object is gone
// is dropped with its handlers.
class MicrophoneAccess : public platform::MicrophonePermission
{
public:
    explicit MicrophoneAccess (platform::MicrophonePermission& system, PostToMessageThread post = postWithMessageManager());

    platform::MicrophonePermissionStatus status() override;
    // Joins the round; `onAnswer` runs on the message thread.
    void request (std::function<void()> onAnswer) override;

    // `onAnswer` gets true when the permission is granted. An empty handler
    // queues nothing and asks nothing.
    void requestMicrophoneAccess (std::function<void (bool granted)> onAnswer);

private:
    struct Round;
    platform::MicrophonePermission& system;
    std::shared_ptr<Round> round;
};
