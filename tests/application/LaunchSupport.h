#pragma once

// Starts the real Brindlex program on the test's private X server with a
// private HOME, finds its main window and closes it as a window manager would.
#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace launch_support
{
juce::File brindlexBinary();

// Starts program with exactly this environment ("NAME=value" entries), its
// output to /dev/null and its errors to stderrFile. -1 when it cannot start.
pid_t spawnProgram (const juce::String& program, const juce::StringArray& args,
                    const juce::StringArray& environment, const juce::File& stderrFile);

class AppProcess
{
public:
    // extraEnvironment: more "NAME=value" entries (TMPDIR, say).
    AppProcess (const juce::File& home, const juce::StringArray& args, const juce::File& stderrFile,
                const juce::StringArray& extraEnvironment = {});
    // Another build of the program (one on fake devices, say), as above.
    AppProcess (const juce::File& program, const juce::File& home, const juce::StringArray& args,
                const juce::File& stderrFile, const juce::StringArray& extraEnvironment = {});
    // With exactly this environment ("NAME=value" entries).
    AppProcess (const juce::StringArray& args, const juce::StringArray& environment, const juce::File& stderrFile);
    ~AppProcess();

    bool started() const { return pid > 0; }
    pid_t processId() const { return pid; }

    // The exit status, or nothing when it did not end in time.
    std::optional<int> waitForExit (std::chrono::seconds limit);

private:
    pid_t pid = -1;
};

// Asks the window to close, as a window manager's close button does.
void requestWindowClose (unsigned long window);

// The largest viewable window with this title, if any.
std::optional<unsigned long> findViewableWindow (const std::string& title);

// The same among the windows of one process (their _NET_WM_PID): a window of
// an earlier run that the X server has not dropped yet is never taken.
std::optional<unsigned long> findViewableWindowOf (pid_t process, const std::string& title);

// A window's area on the screen (the root window's coordinates).
juce::Rectangle<int> windowBoundsOnScreen (unsigned long window);

// The screen's root window (a capture of it shows every window where it lies).
unsigned long rootWindow();

// The window with this title once it has at least the given size and its
// place has held still for four looks 100 ms apart (the window manager places
// it first, then the program moves it); none after 90 s, as a first start on a
// busy machine can take well over half a minute to show its windows.
std::optional<std::pair<unsigned long, juce::Rectangle<int>>> settledWindow (const std::string& title,
                                                                             juce::Point<int> minimumSize);

// Runs one normal start: waits for the main window, returns its bounds, then
// closes it the way a window manager would and expects a clean exit. Checks
// on the open window (an X11 Window id) go in whileOpen.
std::optional<juce::Rectangle<int>> runAndClose (const juce::File& home,
                                                 const std::function<void (unsigned long window)>& whileOpen = {},
                                                 const juce::StringArray& extraEnvironment = {});
} // namespace launch_support
