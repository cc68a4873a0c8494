// The real program under openbox on this test's X server, from a prepared
// settings folder, clicked as a user clicks (xdotool). Where to click comes
// from an editor in this process sized as the program's window: the same
// layout code places both. Screenshots are kept in test-artefacts as
// scan-click-through-*.
#include "app/ThemePalette.h"
#include "app/settings/AppSettings.h"
#include "editor/AutosamplerScanPanel.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"

#include "LaunchSupport.h"
#include "MenuWindows.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <utime.h>

namespace
{
using namespace launch_support;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using editor_test::pump;

bool installed (const char* program)
{
    return juce::File ("/usr/bin").getChildFile (program).existsAsFile();
}

void keep (const juce::Image& image, const juce::String& name)
{
    EXPECT_TRUE (editor_test::saveTestArtefact (image, "scan-click-through-" + name)) << name;
}

// Waits up to the limit for the condition; true once it holds.
bool waitFor (const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (100ms);
    }
    return condition();
}

void clickInWindow (unsigned long window, juce::Point<int> at)
{
    menu_windows::run ("/usr/bin/xdotool", { "mousemove", "--window", juce::String ((juce::int64) window), juce::String (at.x),
                                              juce::String (at.y), "click", "1" });
}

// One run of the program copy; killed if it is still there at the end.
class Program
{
public:
    Program (const juce::File& bin, const juce::File& home)
        : stderrFile (home.getChildFile ("stderr.txt")),
          pid (spawnProgram (bin.getChildFile ("Brindlex").getFullPathName(), {},
                             { "HOME=" + home.getFullPathName(),
                               "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                               "DISPLAY=" + testing_support::testDisplay(), "PATH=/usr/bin:/bin" },
                             stderrFile))
    {
    }

    ~Program()
    {
        if (pid > 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    // The main window once it has its size and has stopped moving.
    std::optional<unsigned long> settledWindow() const
    {
        juce::Rectangle<int> last;
        int steady = 0;
        const auto deadline = Clock::now() + 90s;
        while (Clock::now() < deadline)
        {
            if (auto w = findViewableWindow ("Brindlex"))
            {
                const auto bounds = windowBoundsOnScreen (*w);
                steady = bounds.getWidth() > 400 && bounds == last ? steady + 1 : 0;
                last = bounds;
                if (steady >= 4)
                    return w;
            }
            std::this_thread::sleep_for (100ms);
        }
        return std::nullopt;
    }

    // Closes the window as a window manager does; the exit status.
    std::optional<int> close (unsigned long window)
    {
        // A repeated request wakes a program whose event was queued unseen.
        for (int attempt = 0; attempt < 30; ++attempt)
        {
            requestWindowClose (window);
            for (int wait = 0; wait < 20; ++wait)
            {
                int status = 0;
                if (waitpid (pid, &status, WNOHANG) == pid)
                {
                    pid = -1;
                    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
                }
                std::this_thread::sleep_for (50ms);
            }
        }
        return std::nullopt;
    }

    juce::String errors() const { return stderrFile.loadFileAsString(); }

private:
    juce::File stderrFile;
    pid_t pid = -1;
};

// The program's main window with the shadow editor laid out as its content.
class Window
{
public:
    explicit Window (unsigned long windowId) : id (windowId) { followSize(); }

    // A busy machine can still be resizing the window: its size is read again
    // before each judgement.
    void followSize()
    {
        const auto bounds = windowBoundsOnScreen (id);
        if (shadow.getWidth() != bounds.getWidth() || shadow.getHeight() != bounds.getHeight() - top)
            shadow.setSize (bounds.getWidth(), bounds.getHeight() - top);
        shadow.resized();
        pump (20);
    }

    juce::Rectangle<int> onScreen (const juce::Component& c) const
    {
        return shadow.getLocalArea (&c, c.getLocalBounds()).translated (0, top);
    }

    juce::Image capture() const { return editor_test::captureX11WindowImage (id); }

    // Two equal captures in a row: nothing is still being drawn.
    juce::Image settled (const juce::String& name) const
    {
        auto previous = capture();
        for (int attempt = 0; attempt < 40; ++attempt)
        {
            std::this_thread::sleep_for (300ms);
            auto next = capture();
            if (next.isValid() && previous.isValid() && next.getBounds() == previous.getBounds()
                && same (next, previous, next.getBounds()))
                break;
            previous = next;
        }
        keep (previous, name);
        return previous;
    }

    static bool same (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        area = area.getIntersection (a.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    AutosamplerScanPanel* panel() { return dynamic_cast<AutosamplerScanPanel*> (shadow.autosampler.get()); }

    // New Autosample, clicked again only while the scan row has not shown.
    ::testing::AssertionResult openAutosampler (const juce::String& name)
    {
        followSize();
        const auto before = capture();
        const auto button = onScreen (shadow.autosampleButton).getCentre();
        shadow.startNewAutosample();
        followSize();
        if (panel() == nullptr)
            return ::testing::AssertionFailure() << "the shadow editor has no scan panel";
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            clickInWindow (id, button);
            if (waitFor ([&]
                         {
                             followSize();
                             return ! same (capture(), before, onScreen (panel()->scanRow.scanButton));
                         },
                         10s))
            {
                settled (name);
                return ::testing::AssertionSuccess();
            }
        }
        keep (capture(), name + "-no-scan-row");
        return ::testing::AssertionFailure() << "New Autosample did not show the scan row";
    }

    // The shadow editor's drawing of the area with the scan row showing status.
    juce::Image shadowDrawing (juce::Rectangle<int> areaOnScreen, const juce::String& status)
    {
        followSize();
        panel()->scanner.statusText = status;
        panel()->scanRow.refresh();
        pump (20);
        return shadow.createComponentSnapshot (areaOnScreen.translated (0, -top), true, 1.0f);
    }

    static int distance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }

    unsigned long id;
    const int top = juce::LookAndFeel_V4().getDefaultMenuBarHeight();
    MainComponent shadow;
};

// How many pixels of the area in the window capture differ clearly from the
// drawing of the same area.
int differingPixels (const juce::Image& capture, juce::Rectangle<int> area, const juce::Image& drawing)
{
    int count = 0;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            if (Window::distance (capture.getPixelAt (area.getX() + x, area.getY() + y), drawing.getPixelAt (x, y)) > 90)
                ++count;
    return count;
}

// The privacy question answered, the first-start size of a 1600 x 1000 area.
::testing::AssertionResult prepareSettings (const juce::File& data)
{
    if (data.createDirectory()
        && data.getChildFile ("Brindlex.settings")
               .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                 "  <VALUE name=\"sentryConsentAsked\" val=\"1\"/>\n"
                                 "  <VALUE name=\"mainWindowBounds\" val=\"20,20,1600,1000\"/>\n"
                                 "</PROPERTIES>\n"))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cannot write the settings in " << data.getFullPathName();
}
} // namespace

// A plug-in whose load was under way when the program last died: the next
// start marks it "warn" in the stability store, and the scan row's status line
// says so in the real window, exactly as the row draws that text.
TEST (ScanClickThrough, ACrashMarkerShowsItsRecoveryInTheScanRowAndMarksThePluginWarn)
{
    ASSERT_TRUE (installed ("openbox") && installed ("xdotool")) << "scripts/install-deps.sh installs openbox and xdotool";

    auto home = testing_support::makeTempFolder ("scan-crash-marker");
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());
    const auto data = home.getChildFile (".config/Brindlex");
    ASSERT_TRUE (prepareSettings (data));
    const auto crashed = home.getChildFile (".clap/Crashed.clap");
    ASSERT_TRUE (crashed.getParentDirectory().createDirectory() && crashed.replaceWithText ("not a real plug-in"));
    const auto marker = data.getChildFile ("plugin-runtime-state.txt");
    ASSERT_TRUE (marker.replaceWithText (crashed.getFullPathName()));
    const juce::String expected ("Recovered from previous plugin crash: Crashed.clap. Marked as warn.");

    Program program (brindlexBinary().getParentDirectory(), home);
    const auto id = program.settledWindow();
    ASSERT_TRUE (id.has_value()) << "the main window did not appear: " << program.errors();
    Window window (*id);
    ASSERT_TRUE (window.openAutosampler ("crash-marker-1-scan-row"));
    const auto shown = window.settled ("crash-marker-1-scan-row");

    const auto area = window.onScreen (window.panel()->scanRow.statusLabel).getIntersection (shown.getBounds());
    ASSERT_FALSE (area.isEmpty());
    const auto withText = differingPixels (shown, area, window.shadowDrawing (area, expected));
    const auto withoutText = differingPixels (shown, area, window.shadowDrawing (area, {}));
    const auto otherText = differingPixels (shown, area, window.shadowDrawing (area, expected.replace ("Crashed", "Another")));
    EXPECT_GT (withoutText, 100) << "the status line is empty (test-artefacts scan-click-through-crash-marker-1-scan-row)";
    EXPECT_LT (withText * 10, withoutText) << "the status line does not show \"" << expected << "\"";
    EXPECT_LT (withText * 3, otherText) << "the status line names another plug-in";

    EXPECT_EQ (program.close (*id), std::optional<int> (0)) << program.errors();
    EXPECT_FALSE (marker.exists()) << "the crash marker stayed";
    const auto stability = juce::parseXML (data.getChildFile ("plugin-stability.xml"));
    ASSERT_NE (stability, nullptr);
    bool warned = false;
    for (const auto* entry : stability->getChildIterator())
        warned = warned || (entry->getStringAttribute ("key") == crashed.getFullPathName()
                            && entry->getStringAttribute ("state") == "warn"
                            && entry->getStringAttribute ("reason") == "recovered-after-previous-host-crash");
    EXPECT_TRUE (warned) << data.getChildFile ("plugin-stability.xml").loadFileAsString();
}
