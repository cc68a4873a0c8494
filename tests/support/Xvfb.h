#pragma once

#include <string>
#include <sys/types.h>

namespace testing_support
{
// A private X server for tests that need a display (CI has none). Started with
// -displayfd so parallel test processes never race for a display number.
class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer();

    // Starts Xvfb with one 1920x1080 screen; returns false when it cannot.
    bool start (std::string& error);
    void stop();

    const std::string& display() const noexcept { return displayName; }

private:
    void announceDesktopAtoms();

    pid_t pid = -1;
    std::string displayName;
};
} // namespace testing_support
