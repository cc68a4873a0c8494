// The real program under a window manager (openbox), on this test's X server,
// from fresh home folders, clicked as a user clicks (xdotool): one click on
// File opens its menu window right after a start, after the privacy question
// and after the About box, start after start. Screenshots of each open menu
// are kept in test-artefacts.
#include "LaunchSupport.h"
#include "MenuWindows.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using namespace launch_support;
using namespace menu_windows;
using Clock = std::chrono::steady_clock;

void sleepMs (int ms)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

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
