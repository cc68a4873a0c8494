// Starts the real Brindlex program on this test's private X server with a
// private HOME, and checks window placement, quitting, stored bounds and the
// once-only legacy clean-up across two starts.
#include "app/WindowSizing.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

juce::File brindlexBinary()
{
    return juce::File (BRINDLEX_BINARY_DIR).getChildFile ("bin/Brindlex");
}

// Owns one child process. pid is positive from a successful spawn until waitForExit has reaped the
// child; whatever still runs when the object goes out of scope, for example after a failed
// assertion, is killed and reaped.
class AppProcess
{
public:
    AppProcess (const juce::File& home, const juce::StringArray& args, const juce::File& stderrFile)
    {
        std::vector<std::string> argStrings { brindlexBinary().getFullPathName().toStdString() };
        for (auto& a : args)
            argStrings.push_back (a.toStdString());

        // The child gets these four variables and nothing else from the test's own environment.
        // HOME and XDG_CONFIG_HOME both point into the given folder, which is where storedBounds
        // looks for the settings.
        std::vector<std::string> envStrings {
            "HOME=" + home.getFullPathName().toStdString(),
            "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName().toStdString(),
            "DISPLAY=" + testing_support::testDisplay().toStdString(),
            "PATH=/usr/bin:/bin",
        };

        // The pointers refer to the buffers of the strings above, so both string vectors must be
        // complete before this point and outlive the spawn. Each list has to end with a null
        // pointer.
        std::vector<char*> argv, envp;
        for (auto& s : argStrings) argv.push_back (s.data());
        for (auto& s : envStrings) envp.push_back (s.data());
        argv.push_back (nullptr);
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        // The file is truncated on each start, so after two starts in one home it holds the output
        // of the second alone.
        posix_spawn_file_actions_addopen (&actions, 2, stderrFile.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // posix_spawn returns an error number and may leave pid undefined on failure. Setting it
        // to -1 makes started() false and keeps the destructor from signalling an unrelated
        // process.
        if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~AppProcess()
    {
        if (pid > 0)
        {
            // SIGKILL cannot be caught or ignored, so the blocking waitpid that follows does not
            // depend on the program's cooperation.
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }

    // The exit status, or nothing when it did not end in time.
    std::optional<int> waitForExit (std::chrono::seconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline)
        {
            int status = 0;
            // With WNOHANG the call returns 0 while the child still runs, which leads to another
            // round after the sleep.
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                // Once reaped, the number may be given to another process, so the destructor must
                // no longer use it.
                pid = -1;
                // A death by signal is reported as in a shell: SIGKILL, number 9, gives 137. It
                // can therefore not be mistaken for exit status 0.
                return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        // pid stays set after a timeout, so the caller may wait again, as runAndClose does, or
        // leave the child to the destructor.
        return std::nullopt;
    }

private:
    pid_t pid = -1;
};

// Windows come and go while the tree is walked; the default handler would
// end the test process on the resulting BadWindow.
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

struct XConnection
{
    XConnection()
    {
        // The handler belongs to the whole process, not to this connection, and stays installed
        // after the object is gone.
        XSetErrorHandler (ignoreXErrors);
    }

    ~XConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // Opened before the constructor body runs, and null on failure, which the user of the object
    // must check. A null name means the DISPLAY of the test process, which must be the server
    // testDisplay() names for the child, or its windows are not found.
    Display* display = XOpenDisplay (nullptr);
};

// JUCE stores the title as UTF8_STRING, which XFetchName does not return.
std::string windowName (Display* d, Window w)
{
    std::string result;
    XTextProperty property {};
    if (XGetWMName (d, w, &property) && property.value != nullptr)
    {
        // nitems counts items of the property's format, which are bytes for 8-bit text. The copy
        // has to come before XFree releases the buffer.
        result.assign (reinterpret_cast<const char*> (property.value), property.nitems);
        XFree (property.value);
    }
    return result;
}

juce::Rectangle<int> rootBounds (Display* d, Window w);

// Searches the whole tree (without a window manager JUCE's windows are
// children of the root) for the largest viewable window with this title.
void findViewableWindows (Display* d, Window parent, const std::string& title, std::vector<Window>& found)
{
    Window root = 0, parentOut = 0, *children = nullptr;
    unsigned int count = 0;
    // Fails when the window vanished after its parent was listed; that branch then adds nothing
    // and the search goes on elsewhere.
    if (! XQueryTree (d, parent, &root, &parentOut, &children, &count))
        return;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attrs {};
        if (XGetWindowAttributes (d, children[i], &attrs) && attrs.map_state == IsViewable
            && windowName (d, children[i]) == title)
            found.push_back (children[i]);
        // Descends whether or not this window matched, since a titled window may sit inside an
        // untitled one.
        findViewableWindows (d, children[i], title, found);
    }
    if (children != nullptr)
        XFree (children);
}

// Picks the largest match, as several windows can carry the same title. The area must exceed 0, so
// a window that vanished since the search, which rootBounds reports as 0 by 0, is not chosen. Of
// equal areas the first found stays.
std::optional<Window> findMainWindow (Display* d, const std::string& title)
{
    std::vector<Window> found;
    findViewableWindows (d, DefaultRootWindow (d), title, found);

    std::optional<Window> largest;
    int largestArea = 0;
    for (auto w : found)
    {
        const auto area = rootBounds (d, w);
        if (area.getWidth() * area.getHeight() > largestArea)
        {
            largestArea = area.getWidth() * area.getHeight();
            largest = w;
        }
    }
    return largest;
}

std::optional<Window> waitForWindow (Display* d, const std::string& title, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline)
    {
        if (findMainWindow (d, title))
        {
            // Let start-up finish (dialogs, menu bar) before judging the window.
            std::this_thread::sleep_for (std::chrono::milliseconds (500));
            // Searches again because the window seen before the pause may have been closed or
            // replaced meanwhile. If nothing is left, polling continues until the deadline.
            if (auto w = findMainWindow (d, title))
                return w;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    return std::nullopt;
}

juce::Rectangle<int> rootBounds (Display* d, Window w)
{
    XWindowAttributes attrs {};
    XGetWindowAttributes (d, w, &attrs);
    int x = 0, y = 0;
    Window child = 0;
    // attrs.x and attrs.y are relative to the parent window, so the window's own origin is
    // translated to root coordinates instead. This stays right when the window is nested in a
    // frame.
    XTranslateCoordinates (d, w, DefaultRootWindow (d), 0, 0, &x, &y, &child);
    return { x, y, attrs.width, attrs.height };
}

// What a window manager sends when the user clicks the close button.
void requestClose (Display* d, Window w)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom (d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (d, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, here the started program.
    XSendEvent (d, w, False, NoEventMask, &event);
    // XSendEvent only fills Xlib's output buffer. The caller goes on to wait for the process
    // without further X calls, so without the flush the request could stay unsent.
    XFlush (d);
}

// Gives an empty string when the file cannot be parsed or has no such entry, so a comparison with
// expected bounds fails instead of crashing.
juce::String storedBounds (const juce::File& home)
{
    auto xml = juce::parseXML (home.getChildFile (".config/Brindlex/Brindlex.settings"));
    if (xml == nullptr)
        return {};
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "mainWindowBounds")
            return value->getStringAttribute ("val");
    return {};
}

// Changes the entry a former start has stored and adds none, so it must follow a completed run in
// the same home. The ASSERT macros need a void function and leave this function alone, not the
// calling test.
void writeStoredBounds (const juce::File& home, const juce::String& bounds)
{
    auto file = home.getChildFile (".config/Brindlex/Brindlex.settings");
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "mainWindowBounds")
            value->setAttribute ("val", bounds);
    ASSERT_TRUE (xml->writeTo (file));
}

// Runs one normal start: waits for the main window, returns its bounds, then
// closes it the way a window manager would and expects a clean exit.
std::optional<juce::Rectangle<int>> runAndClose (const juce::File& home)
{
    XConnection x;
    // ASSERT macros cannot be used in a function that returns a value, hence the EXPECT followed
    // by an explicit return.
    EXPECT_NE (x.display, nullptr);
    if (x.display == nullptr)
        return std::nullopt;

    AppProcess app (home, {}, home.getChildFile ("stderr.txt"));
    EXPECT_TRUE (app.started());

    auto window = waitForWindow (x.display, "Brindlex", std::chrono::seconds (30));
    EXPECT_TRUE (window.has_value()) << "the main window did not appear: "
                                     << home.getChildFile ("stderr.txt").loadFileAsString();
    if (! window)
        return std::nullopt;

    // Read before the close request, as the window no longer exists afterwards.
    const auto bounds = rootBounds (x.display, *window);

    // JUCE reads X events only when the connection's socket wakes it; an event
    // that Xlib queued during another round trip waits for the next one. A
    // repeated request (as an impatient user would click again) wakes it.
    std::optional<int> status;
    // Each round waits up to a second, which allows about 30 seconds in all. A request that
    // arrives after the window is gone raises an X error, which ignoreXErrors swallows.
    for (int attempt = 0; attempt < 30 && ! status; ++attempt)
    {
        requestClose (x.display, *window);
        status = app.waitForExit (std::chrono::seconds (1));
    }
    // An empty status, meaning the program never ended, fails here just as a non-zero exit or a
    // death by signal does.
    EXPECT_EQ (status, std::optional<int> (0)) << home.getChildFile ("stderr.txt").loadFileAsString();
    return bounds;
}
} // namespace

TEST (AppLaunch, FirstStartPlacesWindowStoresBoundsAndCleansUpOnce)
{
    auto home = testing_support::makeTempFolder ("launch-home");
    auto desktop = home.getChildFile ("Desktop");
    desktop.createDirectory();
    auto legacyLog = desktop.getChildFile ("Brindlex-offline-render.log");
    auto legacyReport = desktop.getChildFile ("brindlex-exs-slice-report-1.txt");
    auto keep = desktop.getChildFile ("notes.txt");
    for (auto* f : { &legacyLog, &legacyReport, &keep })
        f->create();

    // Xvfb's single 1920x1080 screen is the primary display, all of it usable.
    const auto expected = WindowSizing::initialBoundsFor ({ 0, 0, 1920, 1080 }, 1200, 740);
    // Pins the numbers before the program starts, so a change in the sizing rule shows up here and
    // not as a placement failure. The window is centred: (1920 - 1574) / 2 = 173 and (1080 - 994)
    // / 2 = 43.
    ASSERT_EQ (expected, juce::Rectangle<int> (173, 43, 1574, 994));

    auto first = runAndClose (home);
    ASSERT_TRUE (first.has_value());
    EXPECT_EQ (*first, expected);
    EXPECT_EQ (storedBounds (home), "173,43,1574,994");
    EXPECT_TRUE (home.getChildFile (".config/Brindlex/.legacy-desktop-cleanup-done").existsAsFile());
    EXPECT_FALSE (legacyLog.exists());
    EXPECT_FALSE (legacyReport.exists());
    EXPECT_TRUE (keep.exists());

    // Second start: the stored bounds are restored and the clean-up does not run again.
    legacyLog.create();
    // Needs the settings file the first start wrote. The new bounds differ from the initial ones
    // in all four values, so a match after the second start can only come from the file.
    writeStoredBounds (home, "100,60,1300,800");

    auto second = runAndClose (home);
    ASSERT_TRUE (second.has_value());
    EXPECT_EQ (*second, juce::Rectangle<int> (100, 60, 1300, 800));
    EXPECT_EQ (storedBounds (home), "100,60,1300,800");
    // The log has the name the first start deleted; it survives because the marker file checked
    // above is already in this home.
    EXPECT_TRUE (legacyLog.exists());
}

TEST (AppLaunch, StoredBoundsBelowTheMinimumAreIgnored)
{
    auto home = testing_support::makeTempFolder ("launch-small");
    auto settings = home.getChildFile (".config/Brindlex/Brindlex.settings");
    settings.getParentDirectory().createDirectory();
    // Written by hand, so this home has settings before its first start. The width of 1300 is
    // large enough and only the height of 500 is too small, yet the test expects the stored
    // position to be dropped too, giving the full initial bounds.
    settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                              "  <VALUE name=\"mainWindowBounds\" val=\"100,60,1300,500\"/>\n"
                              "  <VALUE name=\"sentryConsentAsked\" val=\"1\"/>\n"
                              "</PROPERTIES>\n");

    auto bounds = runAndClose (home);
    ASSERT_TRUE (bounds.has_value());
    EXPECT_EQ (*bounds, juce::Rectangle<int> (173, 43, 1574, 994));
}

TEST (AppLaunch, WorkerRolesWriteTheScanProgramsFiles)
{
    // OUT and CMD are placeholders replaced by real paths below. The expected text is a prefix,
    // ending at "heartbeatMs=" where a value that varies follows. The scan role exits with 0
    // although its file says fail, so the result has to be read from the file.
    const struct
    {
        const char* args;
        int status;
        const char* file; // how the written file begins
    } roles[] = {
        { "--scan-plugin /nowhere/Old.vst --scan-output OUT", 0, "status=fail\r\nreason=no-matching-format" },
        { "--runtime-host-plugin /nowhere/Old.vst --runtime-host-state OUT", 1,
          "status=fail\r\nreason=no-matching-format\r\nheartbeatMs=" },
        { "--runtime-host-plugin /nowhere/Synth.clap --runtime-host-state OUT --runtime-host-command CMD", 1,
          "status=fail\r\nreason=no-types-found\r\nheartbeatMs=" },
    };

    for (const auto& role : roles)
    {
        auto home = testing_support::makeTempFolder ("launch-role");
        // A folder with a space: each argument reaches the role whole.
        auto folder = home.getChildFile ("role files");
        folder.createDirectory();
        auto out = folder.getChildFile ("out.txt");
        // Split before the paths go in: the folder name contains a space, and splitting afterwards
        // would break the path into two arguments.
        auto args = juce::StringArray::fromTokens (role.args, " ", "");
        args.set (args.indexOf ("OUT"), out.getFullPathName());
        // Only the last row has CMD; without the check indexOf would give -1 for the others.
        if (args.contains ("CMD"))
            args.set (args.indexOf ("CMD"), folder.getChildFile ("command.txt").getFullPathName());

        AppProcess app (home, args, home.getChildFile ("stderr.txt"));
        ASSERT_TRUE (app.started());
        const auto status = app.waitForExit (std::chrono::seconds (30));
        ASSERT_TRUE (status.has_value()) << role.args;
        EXPECT_EQ (*status, role.status) << role.args;
        EXPECT_TRUE (out.loadFileAsString().startsWith (role.file)) << out.loadFileAsString();
    }
}

TEST (AppLaunch, PlaybackSelfTestNotInThisBuildFailsLoudly)
{
    auto home = testing_support::makeTempFolder ("launch-role");
    auto stderrFile = home.getChildFile ("stderr.txt");
    AppProcess app (home, { "--stress-playback-engine" }, stderrFile);
    ASSERT_TRUE (app.started());
    const auto status = app.waitForExit (std::chrono::seconds (30));
    ASSERT_TRUE (status.has_value());
    EXPECT_NE (*status, 0);
    // A crash would give a non-zero status too, so the output must also name the rejected
    // argument.
    EXPECT_TRUE (stderrFile.loadFileAsString().contains ("--stress-playback-engine")) << stderrFile.loadFileAsString();
}
