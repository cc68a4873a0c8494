/*
 * Finds out where the menu bar's items should lie by measuring them with the program's own look in
 * this process, then clicks those points with xdotool and watches the X server for the result.
 * Nothing is asked of the running program: a menu counts as open when a popup window turns up
 * under the bar, and as closed when no popup is left. The geometry holds only while the main
 * window stays at the bounds it was built from.
 */
#include "MenuWindows.h"

#include "editor/BrindlexMenuBar.h"
#include "looks/MenuBarLookAndFeel.h"
#include "editor/EditorTestDriving.h"

#include "LaunchSupport.h"
#include "support/TestEnvironment.h"

#include <X11/Xlib.h>

#include <chrono>
#include <sys/wait.h>
#include <thread>

namespace menu_windows
{
namespace
{
using Clock = std::chrono::steady_clock;

void sleepMs (int ms)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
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
    // Only direct children of the root are listed, so the positions read below are already screen
    // coordinates.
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
} // namespace

BarGeometry::BarGeometry (juce::Rectangle<int> window)
{
    MenuBarLookAndFeel look;
    juce::MenuBarComponent bar;
    bar.setLookAndFeel (&look);
    bar.setBounds (0, 0, window.getWidth(), look.getDefaultMenuBarHeight());
    const auto names = BrindlexMenuBar::getMenuBarNames();
    // Items sit edge to edge from the window's left side: with x at 100 and widths of 50 and 60,
    // the centres fall at 125 and 180.
    int x = window.getX();
    for (int i = 0; i < names.size(); ++i)
    {
        const int w = look.getMenuBarItemWidth (bar, i, names[i]);
        itemCentres.push_back ({ x + w / 2, window.getY() + bar.getHeight() / 2 });
        x += w;
    }
    barBottom = window.getY() + bar.getHeight();
    int itemWidth = 0;
    // Only the height is kept; the width is needed just as an output argument.
    look.getIdealPopupMenuItemSize ("About Brindlex", false, -1, itemWidth, firstItemHeight);
    menuBorder = look.getPopupMenuBorderSize();
    bar.setLookAndFeel (nullptr);
}

juce::Point<int> BarGeometry::item (const juce::String& name) const
{
    // The name must match one of the bar's names exactly, as its index there picks the centre.
    return itemCentres[(size_t) BrindlexMenuBar::getMenuBarNames().indexOf (name)];
}

bool run (const juce::String& program, const juce::StringArray& args)
{
    const auto pid = launch_support::spawnProgram (
        program, args,
        { "DISPLAY=" + testing_support::testDisplay(), "HOME=" + testing_support::testHome().getFullPathName(),
          "PATH=/usr/bin:/bin" },
        testing_support::testHome().getChildFile ("tool-stderr.txt"));
    int status = 0;
    // The pid is checked first because waitpid with -1 would wait for any child, such as the
    // program under test.
    return pid > 0 && waitpid (pid, &status, 0) == pid && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

bool clickAt (juce::Point<int> p)
{
    return run ("/usr/bin/xdotool", { "mousemove", juce::String (p.x), juce::String (p.y), "click", "1" });
}

std::optional<juce::Rectangle<int>> waitForMenuBelow (juce::Point<int> item, int barBottom)
{
    const auto deadline = Clock::now() + std::chrono::seconds (3);
    while (Clock::now() < deadline)
    {
        // The menu's top may be up to 12 pixels off the bar's bottom: for 124, tops from 112 to
        // 136 pass. It must also span the item's x, which rules out a menu elsewhere along the
        // bar.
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

void keepScreenshot (const juce::String& name)
{
    Display* d = XOpenDisplay (nullptr);
    ASSERT_NE (d, nullptr);
    const auto root = DefaultRootWindow (d);
    // The root's id stays valid after this connection closes, so the capture can use it.
    XCloseDisplay (d);
    EXPECT_TRUE (editor_test::saveTestArtefact (editor_test::captureX11WindowImage ((unsigned long) root),
                                                "menu-click-through-" + name));
}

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
    // This click closes the menu, so it has to follow the screenshot; the wait below judges
    // whether it worked.
    clickAt (file);
    if (! waitUntilNoPopup())
        return ::testing::AssertionFailure() << "the menu stayed open " << stage;
    return ::testing::AssertionSuccess();
}
} // namespace menu_windows
