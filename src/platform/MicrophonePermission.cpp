/*
 * Provides a permission that is granted from the start, so a request calls its callback at once,
 * on the caller's thread, before returning.
 */
#include "platform/MicrophonePermission.h"

namespace platform
{
namespace
{
class AlwaysGranted : public MicrophonePermission
{
public:
    MicrophonePermissionStatus status() override { return MicrophonePermissionStatus::granted; }
    void request (std::function<void()> onAnswer) override
    {
        // Calling an empty std::function would throw.
        if (onAnswer)
            onAnswer();
    }
};
} // namespace

std::unique_ptr<MicrophonePermission> makeSystemMicrophonePermission()
{
    return std::make_unique<AlwaysGranted>();
}
} // namespace platform
