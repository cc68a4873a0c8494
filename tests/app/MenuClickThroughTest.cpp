// The real program under a window manager (openbox), on this test's X server,
// from fresh home folders, clicked as a user clicks (xdotool): one click on
// File opens its menu window right after a start, after the privacy question
// and after the About box, start after start. Screenshots of each open menu
// are kept in test-artefacts.
#include "app/BrindlexMenuBar.h"
#include "app/MenuBarLookAndFeel.h"
#include "editor/EditorTestDriving.h"

#include "LaunchSupport.h"
#include "ScreenCapture.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>

namespace
{
using namespace launch_support;
using Clock = std::chrono::steady_clock;

void sleepMs (int ms)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

juce::StringArray displayEnvironment()
{
    return { "DISPLAY=" + testing_support::testDisplay(), "HOME=" + testing_support::testHome().getFullPathName(),
             "PATH=/usr/bin:/bin" };
}

// Runs a program to its end; true when it exited 0.
bool run (const juce::String& program, const juce::StringArray& args)
{
    const auto pid = spawnProgram (program, args, displayEnvironment(),
                                   testing_support::testHome().getChildFile ("tool-stderr.txt"));
    int status = 0;
    return pid > 0 && waitpid (pid, &status, 0) == pid && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

bool clickAt (juce::Point<int> p)
{
    return run ("/usr/bin/xdotool", { "mousemove", juce::String (p.x), juce::String (p.y), "click", "1" });
}

// Menus are override-redirect windows the window manager does not frame.
std::vector<juce::Rectangle<int>> shownPopupWindows()
{
    std::vector<juce::Rectangle<int>> found;
    Display* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (d, DefaultRootWindow (d), &root, &parent, &children, &count))
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes a {};
            // openbox keeps a 1x1 window of its own mapped.
            if (XGetWindowAttributes (d, children[i], &a) && a.override_redirect && a.map_state == IsViewable
                && a.width > 20 && a.height > 20)
                found.push_back ({ a.x, a.y, a.width, a.height });
        }
    if (children != nullptr)
        XFree (children);
    XCloseDisplay (d);
    return found;
}

// Waits, without touching the pointer, for a popup whose top-left corner lies
// under the given point of the bar.
std::optional<juce::Rectangle<int>> waitForMenuBelow (juce::Point<int> item, int barBottom)
{
    const auto deadline = Clock::now() + std::chrono::seconds (3);
    while (Clock::now() < deadline)
    {
        for (const auto& r : shownPopupWindows())
            if (std::abs (r.getY() - barBottom) <= 12 && r.getX() <= item.x && r.getRight() > item.x)
                return r;
        sleepMs (20);
    }
    return std::nullopt;
}

bool waitUntilNoPopup()
{
    for (int i = 0; i < 100; ++i)
    {
        if (shownPopupWindows().empty())
            return true;
        sleepMs (20);
    }
    return false;
}

// The window once it has its size and has stopped moving: the window manager
// places it first, then the program moves it to its stored or centred bounds.
std::optional<std::pair<unsigned long, juce::Rectangle<int>>> settledWindow (const std::string& title,
                                                                             juce::Point<int> minimumSize)
{
    juce::Rectangle<int> last;
    int steady = 0;
    // A first start on a busy machine (every GUI test starting its own program)
    // can take well over half a minute to show and place its windows.
    const auto deadline = Clock::now() + std::chrono::seconds (90);
    while (Clock::now() < deadline)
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
        sleepMs (100);
    }
    return std::nullopt;
}

void keepScreenshot (const juce::String& name)
{
    Display* d = XOpenDisplay (nullptr);
    ASSERT_NE (d, nullptr);
    const auto root = DefaultRootWindow (d);
    XCloseDisplay (d);
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE (captureX11Window ((unsigned long) root, width, height, pixels));
    juce::Image image (juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour (pixels[(size_t) (y * width + x)]));
    EXPECT_TRUE (editor_test::saveTestArtefact (image, "menu-click-through-" + name));
}

// Where the bar's items and the menus' first items are, from the look the
// program gives them.
struct BarGeometry
{
    explicit BarGeometry (juce::Rectangle<int> window)
    {
        MenuBarLookAndFeel look;
        juce::MenuBarComponent bar;
        bar.setLookAndFeel (&look);
        bar.setBounds (0, 0, window.getWidth(), look.getDefaultMenuBarHeight());
        const auto names = BrindlexMenuBar::getMenuBarNames();
        int x = window.getX();
        for (int i = 0; i < names.size(); ++i)
        {
            const int w = look.getMenuBarItemWidth (bar, i, names[i]);
            itemCentres.push_back ({ x + w / 2, window.getY() + bar.getHeight() / 2 });
            x += w;
        }
        barBottom = window.getY() + bar.getHeight();
        int itemWidth = 0;
        look.getIdealPopupMenuItemSize ("About Brindlex", false, -1, itemWidth, firstItemHeight);
        menuBorder = look.getPopupMenuBorderSize();
        bar.setLookAndFeel (nullptr);
    }

    juce::Point<int> item (const juce::String& name) const
    {
        return itemCentres[(size_t) BrindlexMenuBar::getMenuBarNames().indexOf (name)];
    }

    std::vector<juce::Point<int>> itemCentres;
    int barBottom = 0, firstItemHeight = 0, menuBorder = 0;
};

juce::File freshHome (bool privacyAnswered)
{
    auto home = testing_support::makeTempFolder ("menu-home");
    if (privacyAnswered)
    {
        auto settings = home.getChildFile (".config/Brindlex/Brindlex.settings");
        settings.getParentDirectory().createDirectory();
        settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                  "  <VALUE name=\"sentryConsentAsked\" val=\"1\"/>\n</PROPERTIES>\n");
    }
    return home;
}

// One click on File opens its menu; a second click on File closes it.
::testing::AssertionResult fileOpensAtTheFirstClick (const BarGeometry& bar, const juce::String& stage)
{
    const auto file = bar.item ("File");
    if (! clickAt (file))
        return ::testing::AssertionFailure() << "xdotool failed";
    const auto menu = waitForMenuBelow (file, bar.barBottom);
    if (! menu)
    {
        keepScreenshot (stage + "-no-menu");
        return ::testing::AssertionFailure() << "no menu window after one click on File " << stage;
    }
    keepScreenshot (stage);
    clickAt (file);
    if (! waitUntilNoPopup())
        return ::testing::AssertionFailure() << "the menu stayed open " << stage;
    return ::testing::AssertionSuccess();
}
} // namespace

TEST (MenuClickThrough, FileOpensAtTheFirstClickAfterStartPrivacyQuestionAndAboutBox)
{
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile())
        << "scripts/install-deps.sh installs openbox and xdotool";
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());

    for (int start = 0; start < 4; ++start)
    {
        SCOPED_TRACE ("start " + std::to_string (start));
        // The first start asks the privacy question; the others have it answered.
        const bool asksPrivacy = start == 0;
        const auto home = freshHome (! asksPrivacy);
        // The pointer rests outside the window, as it does when a program starts from a launcher.
        run ("/usr/bin/xdotool", { "mousemove", "5", "1075" });
        AppProcess app (home, {}, home.getChildFile ("stderr.txt"));
        ASSERT_TRUE (app.started());

        if (asksPrivacy)
        {
            const auto privacy = settledWindow ("Privacy", { 540, 320 });
            ASSERT_TRUE (privacy.has_value()) << home.getChildFile ("stderr.txt").loadFileAsString();
            // "No thanks", the left button of the row along the bottom.
            clickAt (privacy->second.getTopLeft() + juce::Point<int> (140, privacy->second.getHeight() - 39));
            for (int i = 0; i < 100 && findViewableWindow ("Privacy"); ++i)
                sleepMs (50);
            ASSERT_FALSE (findViewableWindow ("Privacy").has_value());
        }

        const auto window = settledWindow ("Brindlex", { 1200, 740 });
        ASSERT_TRUE (window.has_value()) << home.getChildFile ("stderr.txt").loadFileAsString();
        const BarGeometry bar (window->second);
        const auto stage = juce::String (asksPrivacy ? "after-privacy-" : "after-start-") + juce::String (start);
        EXPECT_TRUE (fileOpensAtTheFirstClick (bar, stage));

        if (start == 1)
        {
            // Help > About Brindlex, its alert answered with Return, then File again.
            const auto help = bar.item ("Help");
            ASSERT_TRUE (clickAt (help));
            const auto menu = waitForMenuBelow (help, bar.barBottom);
            ASSERT_TRUE (menu.has_value());
            // A menu takes an item only from a pointer it has seen arrive over it.
            const juce::Point<int> about { menu->getX() + 30, menu->getY() + bar.menuBorder + bar.firstItemHeight / 2 };
            run ("/usr/bin/xdotool", { "mousemove", juce::String (about.x), juce::String (about.y) });
            sleepMs (400);
            run ("/usr/bin/xdotool", { "click", "1" });
            bool aboutShown = false;
            for (int i = 0; i < 100 && ! aboutShown; ++i, sleepMs (50))
                aboutShown = findViewableWindow ("About Brindlex").has_value();
            ASSERT_TRUE (aboutShown);
            keepScreenshot ("about-box");
            run ("/usr/bin/xdotool", { "key", "Return" });
            for (int i = 0; i < 100 && findViewableWindow ("About Brindlex"); ++i)
                sleepMs (50);
            ASSERT_FALSE (findViewableWindow ("About Brindlex").has_value());
            EXPECT_TRUE (fileOpensAtTheFirstClick (bar, "after-about-box"));
        }
    }
}
