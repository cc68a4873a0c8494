/*
 * Starts the program as a child process with an environment built for the test, finds and measures
 * its windows through X11, and closes it as a window manager would. AppProcess owns the child from
 * start to exit. The window helpers share one recursive walk of the window tree, which the lookups
 * by title build on. The public functions open a connection of their own for each call and hand
 * out plain window ids, which stay valid between connections because the X server assigns them.
 * runAndClose joins it all: start, wait until the window rests, let the test act, request the
 * close and check the exit code.
 */
#include "LaunchSupport.h"

#include "support/ScreenCapture.h"
#include "support/OutsidePrograms.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace launch_support
{
namespace
{
using Clock = std::chrono::steady_clock;

// Windows come and go while the tree is walked; the default handler would
// end the test process on the resulting BadWindow.
int ignoreXErrors (Display*, XErrorEvent*)
{
    // Xlib ignores this value. What counts is that the handler returns, so the failed request
    // comes back to its caller as a failure status.
    return 0;
}
} // namespace

juce::File brindlexBinary()
{
    return juce::File (BRINDLEX_BINARY_DIR).getChildFile ("bin/Brindlex");
}

// Returns the child's process id, or -1 when mayStart refuses the command line or the spawn fails.
// The program needs a path, since posix_spawn does not search PATH, and the child sees the given
// environment alone, with nothing inherited from the test.
pid_t spawnProgram (const juce::String& program, const juce::StringArray& args,
                    const juce::StringArray& environment, const juce::File& stderrFile)
{
    std::vector<std::string> argStrings { program.toStdString() }, envStrings;
    for (auto& a : args)
        argStrings.push_back (a.toStdString());
    if (! testing_support::mayStart (argStrings))
        return -1;
    for (auto& e : environment)
        envStrings.push_back (e.toStdString());

    // These arrays point into the strings above, so both string vectors must be complete first: a
    // later push_back could move the strings and leave the pointers dangling.
    std::vector<char*> argv, envp;
    for (auto& s : argStrings) argv.push_back (s.data());
    for (auto& s : envStrings) envp.push_back (s.data());
    // posix_spawn finds the end of each array by its null entry.
    argv.push_back (nullptr);
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Standard output is dropped. Standard error goes to the file, emptied at each start, so that
    // a failing test can print what this run wrote.
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, stderrFile.getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno, and pid has no defined value
    // after a failure, hence the reset.
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    return pid;
}

AppProcess::AppProcess (const juce::File& home, const juce::StringArray& args, const juce::File& stderrFile,
                        const juce::StringArray& extraEnvironment)
    : AppProcess (brindlexBinary(), home, args, stderrFile, extraEnvironment)
{
}

AppProcess::AppProcess (const juce::File& program, const juce::File& home, const juce::StringArray& args,
                        const juce::File& stderrFile, const juce::StringArray& extraEnvironment)
{
    // Both folders lie under the test's home: for a home of /tmp/h, settings are looked up in
    // /tmp/h/.config, away from the user's own.
    juce::StringArray environment { "HOME=" + home.getFullPathName(),
                                    "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                    "DISPLAY=" + testing_support::testDisplay(),
                                    "PATH=/usr/bin:/bin" };
    // The program sees the test's own ALSA configuration (TestMain's, which
    // lists no device), not the machine's, unless the test gives one.
    const auto alsa = juce::SystemStats::getEnvironmentVariable ("ALSA_CONFIG_PATH", {});
    // An entry from the test suppresses the inherited one, so the variable is not listed twice
    // with two values.
    bool alsaGiven = false;
    for (const auto& entry : extraEnvironment)
        alsaGiven = alsaGiven || entry.startsWith ("ALSA_CONFIG_PATH=");
    if (alsa.isNotEmpty() && ! alsaGiven)
        environment.add ("ALSA_CONFIG_PATH=" + alsa);
    environment.addArray (extraEnvironment);
    pid = spawnProgram (program.getFullPathName(), args, environment, stderrFile);
}

// Here the environment is passed on exactly as given; not even HOME or DISPLAY is added.
AppProcess::AppProcess (const juce::StringArray& args, const juce::StringArray& environment, const juce::File& stderrFile)
    : pid (spawnProgram (brindlexBinary().getFullPathName(), args, environment, stderrFile))
{
}

AppProcess::~AppProcess()
{
    // The test for a positive id matters: kill with -1 would signal every process the user may
    // signal.
    if (pid > 0)
    {
        kill (pid, SIGKILL);
        // Collects the killed child so that it does not stay behind as a zombie.
        waitpid (pid, nullptr, 0);
    }
}

// Polls every 50 ms without blocking. An empty result means the child was still running at the
// limit; it is left running, so a caller may ask again.
std::optional<int> AppProcess::waitForExit (std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline)
    {
        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
        {
            // Once collected, the id may be given to another process. Clearing it keeps the
            // destructor from killing that one.
            pid = -1;
            // A death by signal is told apart as the shell does it: SIGSEGV, number 11, gives 139.
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    return std::nullopt;
}

namespace
{
// Holds one connection for its scope. The display is null when the server cannot be reached, so
// users test it before any Xlib call.
struct XConnection
{
    XConnection()
    {
        // The error handler belongs to the whole process, not to one connection.
        XSetErrorHandler (ignoreXErrors);
        display = XOpenDisplay (nullptr);
    }

    ~XConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* display = nullptr;
};

// JUCE stores the title as UTF8_STRING, which XFetchName does not return.
juce::Rectangle<int> rootBounds (Display* d, Window w);

std::string windowName (Display* d, Window w)
{
    std::string result;
    XTextProperty property {};
    if (XGetWMName (d, w, &property) && property.value != nullptr)
    {
        // The bytes are taken unconverted and by their count, so a title stored as UTF-8 compares
        // directly with a UTF-8 std::string. An untitled window gives an empty string.
        result.assign (reinterpret_cast<const char*> (property.value), property.nitems);
        XFree (property.value);
    }
    return result;
}

// Calls visit with every viewable window and its title, the whole tree
// searched (without a window manager JUCE's windows are children of the
// root), topmost last among siblings.
void forEachViewableWindow (Display* d, Window parent, const std::function<void (Window, const std::string&)>& visit)
{
    Window root = 0, parentOut = 0, *children = nullptr;
    unsigned int count = 0;
    // Fails when the parent has gone since it was listed; that branch is then skipped.
    if (! XQueryTree (d, parent, &root, &parentOut, &children, &count))
        return;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attrs {};
        // IsViewable also demands that all ancestors are mapped, so a mapped child of a hidden
        // window is not reported.
        if (XGetWindowAttributes (d, children[i], &attrs) && attrs.map_state == IsViewable)
            visit (children[i], windowName (d, children[i]));
        forEachViewableWindow (d, children[i], visit);
    }
    if (children != nullptr)
        XFree (children);
}

// The viewable windows with this title.
void findViewableWindows (Display* d, Window parent, const std::string& title, std::vector<Window>& found)
{
    forEachViewableWindow (d, parent, [&] (Window w, const std::string& name)
    {
        if (name == title)
            found.push_back (w);
    });
}

// The process that made the window, as it says in _NET_WM_PID; -1 when it does not say.
pid_t windowProcess (Display* d, Window w)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t process = -1;
    if (XGetWindowProperty (d, w, XInternAtom (d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                            &data) == Success
        && data != nullptr && format == 32 && count == 1)
        process = (pid_t) *reinterpret_cast<const unsigned long*> (data);
    // Format 32 data arrives as an array of longs, 64 bits wide on 64-bit Linux, which is why the
    // value is read as unsigned long.
    if (data != nullptr)
        XFree (data);
    return process;
}

// Several windows can share a title, so the largest wins: 1200x740 beats 128x128. On equal areas
// the first found stays. A window that vanishes meanwhile measures zero and is not chosen. With a
// process given, windows that name no process are dropped too.
std::optional<Window> findMainWindow (Display* d, const std::string& title, pid_t process = -1)
{
    std::vector<Window> found;
    findViewableWindows (d, DefaultRootWindow (d), title, found);
    if (process > 0)
        found.erase (std::remove_if (found.begin(), found.end(), [&] (Window w) { return windowProcess (d, w) != process; }),
                     found.end());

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

// Waits for the window to appear, then for three readings in a row, 300 ms apart, that match the
// one before. If the limit passes while it still moves, the window is returned all the same.
std::optional<Window> waitForWindow (Display* d, const std::string& title, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline)
    {
        if (auto first = findMainWindow (d, title))
        {
            // Let start-up finish (dialogs, menu bar, the first placement) before
            // judging the window: on a busy machine a fresh window can still show
            // its initial size half a second later, so wait until it stops moving.
            auto last = rootBounds (d, *first);
            for (int steady = 0; steady < 3 && Clock::now() < deadline;)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (300));
                auto w = findMainWindow (d, title);
                // The window vanished, perhaps a start-up one; the outer loop begins again.
                if (! w)
                    break;
                const auto now = rootBounds (d, *w);
                // A peer is mapped at 128x128 at the origin before the window
                // places itself; a starved program can sit there for seconds.
                const bool unplaced = now == juce::Rectangle<int> (0, 0, 128, 128);
                // A different window of the same title restarts the count, even with equal bounds.
                steady = (now == last && *w == *first && ! unplaced) ? steady + 1 : 0;
                last = now;
                first = w;
            }
            if (auto w = findMainWindow (d, title))
                return w;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    return std::nullopt;
}

juce::Rectangle<int> rootBounds (Display* d, Window w)
{
    // Zeroed first, so a window that has gone yields a zero size instead of stray values.
    XWindowAttributes attrs {};
    XGetWindowAttributes (d, w, &attrs);
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be the window manager's
    // frame. A window at (4, 24) in a frame at (100, 50) lies at (104, 74) on the screen.
    XTranslateCoordinates (d, w, DefaultRootWindow (d), 0, 0, &x, &y, &child);
    return { x, y, attrs.width, attrs.height };
}

// Sends the message a window manager sends for its close button, so the program runs its own
// shutdown and can exit with a code.
void requestClose (Display* d, Window w)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom (d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (d, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (d, w, False, NoEventMask, &event);
    // runAndClose keeps its connection open while it waits, so an unflushed event could stay in
    // the buffer.
    XFlush (d);
}

// The viewable windows with a title, as "title at bounds".
void listTitledWindows (Display* d, juce::StringArray& found)
{
    forEachViewableWindow (d, DefaultRootWindow (d), [&] (Window w, const std::string& name)
    {
        if (! name.empty())
            found.add ("\"" + juce::String::fromUTF8 (name.c_str()) + "\" at " + rootBounds (d, w).toString());
    });
}

// What the screen showed when the program did not exit: its titled windows,
// with the whole screen kept as test-artefacts/<artefact>.png.
juce::String describeScreen (Display* d, const juce::String& artefact)
{
    juce::StringArray windows;
    listTitledWindows (d, windows);
    juce::String text = "windows on the screen: " + windows.joinIntoString (", ");

    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    if (! captureX11Window ((unsigned long) DefaultRootWindow (d), width, height, pixels))
        return text + "; the screen could not be read";
    juce::Image image (juce::Image::RGB, width, height, false);
    // Pixels lie row by row: at a width of 1920, (5, 2) is entry 3845.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour (pixels[(size_t) (y * width + x)]));
    const auto folder = testing_support::binaryDir().getChildFile ("test-artefacts");
    folder.createDirectory();
    const auto file = folder.getChildFile (artefact + ".png");
    // JUCE's FileOutputStream appends to an existing file, so an older picture must go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        return text + "; the screenshot could not be written";
    return text + "; the screen is kept as " + file.getFullPathName();
}
} // namespace

void requestWindowClose (unsigned long window)
{
    XConnection x;
    if (x.display != nullptr)
        requestClose (x.display, (Window) window);
}

// Looks once without waiting. No match and no reachable server give the same empty result.
std::optional<unsigned long> findViewableWindow (const std::string& title)
{
    XConnection x;
    if (x.display == nullptr)
        return std::nullopt;
    if (auto w = findMainWindow (x.display, title))
        return (unsigned long) *w;
    return std::nullopt;
}

// Finds only windows that state this process in _NET_WM_PID; a process of zero or less turns that
// filter off.
std::optional<unsigned long> findViewableWindowOf (pid_t process, const std::string& title)
{
    XConnection x;
    if (x.display == nullptr)
        return std::nullopt;
    if (auto w = findMainWindow (x.display, title, process))
        return (unsigned long) *w;
    return std::nullopt;
}

juce::Rectangle<int> windowBoundsOnScreen (unsigned long window)
{
    XConnection x;
    return x.display != nullptr ? rootBounds (x.display, (Window) window) : juce::Rectangle<int>();
}

unsigned long rootWindow()
{
    XConnection x;
    return x.display != nullptr ? (unsigned long) DefaultRootWindow (x.display) : 0;
}

// Wants four repeats of the same bounds, 100 ms apart, within 90 seconds. The minimum size keeps a
// first, unplaced window from counting: with { 401, 0 }, one 128 wide never settles.
std::optional<std::pair<unsigned long, juce::Rectangle<int>>> settledWindow (const std::string& title,
                                                                             juce::Point<int> minimumSize)
{
    juce::Rectangle<int> last;
    int steady = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (90);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (auto w = findViewableWindow (title))
        {
            const auto bounds = windowBoundsOnScreen (*w);
            const bool sized = bounds.getWidth() >= minimumSize.x && bounds.getHeight() >= minimumSize.y;
            steady = sized && bounds == last ? steady + 1 : 0;
            last = bounds;
            if (steady >= 4)
                return std::make_pair (*w, bounds);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    return std::nullopt;
}

// Returns the bounds measured before whileOpen runs, so changes made there do not show. Without a
// server or a window the result is empty and the test has a recorded failure.
std::optional<juce::Rectangle<int>> runAndClose (const juce::File& home,
                                                 const std::function<void (unsigned long window)>& whileOpen,
                                                 const juce::StringArray& extraEnvironment)
{
    XConnection x;
    EXPECT_NE (x.display, nullptr);
    if (x.display == nullptr)
        return std::nullopt;

    AppProcess app (home, {}, home.getChildFile ("stderr.txt"), extraEnvironment);
    EXPECT_TRUE (app.started());

    auto window = waitForWindow (x.display, "Brindlex", std::chrono::seconds (30));
    EXPECT_TRUE (window.has_value()) << "the main window did not appear: "
                                     << home.getChildFile ("stderr.txt").loadFileAsString();
    // Leaving here destroys app, which kills the program.
    if (! window)
        return std::nullopt;

    const auto bounds = rootBounds (x.display, *window);
    if (whileOpen)
        whileOpen (*window);

    // JUCE reads X events only when the connection's socket wakes it; an event
    // that Xlib queued during another round trip waits for the next one. A
    // repeated request (as an impatient user would click again) wakes it.
    std::optional<int> status;
    // Up to 30 requests, one second apart. One sent to a window already closed raises an X error
    // that the handler swallows.
    for (int attempt = 0; attempt < 30 && ! status; ++attempt)
    {
        requestClose (x.display, *window);
        status = app.waitForExit (std::chrono::seconds (1));
    }
    // With no status the program is still running, since app is destroyed only on return, so the
    // screen described still shows what held it open.
    EXPECT_EQ (status, std::optional<int> (0))
        << home.getChildFile ("stderr.txt").loadFileAsString()
        << (status ? juce::String() : describeScreen (x.display, "launch-did-not-exit-" + home.getFileName()));
    return bounds;
}} // namespace launch_support
