// The real program under a window manager (openbox), on this test's X server,
// from a settings folder nobody has used, clicked as a user clicks (xdotool):
// the privacy question's "No thanks", then Settings > Preferences... and each
// of its four tabs. Escape closes the window; choosing the command twice keeps
// one window and the Loop values it shows unsaved. Screenshots of each step
// are kept in test-artefacts as preferences-click-through-*.
//
// Where the tabs and the Loop slider lie comes from the same tab control and
// the page's own layout rules (the Loop page's slider band starts 200 px below
// the top of the window's content: 28 px of tabs and the page's column).
#include "editor/EditorTestDriving.h"

#include "LaunchSupport.h"
#include "MenuWindows.h"
#include "ClickThroughSupport.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using namespace launch_support;
using namespace menu_windows;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void sleepMsInPreferencesClickThrough (int ms)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

// How many shown windows carry exactly this title.
int shownWindowsTitled (const juce::String& title)
{
    const auto ids = click_through::run ({ "/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + title + "$" });
    return juce::StringArray::fromLines (ids).size() - (ids.isEmpty() ? 1 : 0);
}

void clickInWindowInPreferencesClickThrough (unsigned long window, juce::Point<int> at)
{
    run ("/usr/bin/xdotool", { "mousemove", "--window", juce::String ((juce::int64) window), juce::String (at.x),
                               juce::String (at.y), "click", "1" });
}

// The pointer rests on an empty spot of the window first, so no hover
// highlight differs between two pictures of the same state.
juce::Image keepInPreferencesClickThrough (unsigned long window, const juce::String& name)
{
    run ("/usr/bin/xdotool", { "mousemove", "--window", juce::String ((juce::int64) window), "280", "590" });
    sleepMsInPreferencesClickThrough (300);
    auto image = editor_test::captureX11WindowImage (window);
    EXPECT_TRUE (editor_test::saveTestArtefact (image, "preferences-click-through-" + name)) << name;
    return image;
}

// Two pictures of the same state: a few pixels may differ where a control
// draws its hover or focus look (the pointer came from elsewhere).
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return differing < 100;
}

using click_through::choosePreferences;

// The centre of each tab of the Preferences window at this content size.
std::vector<juce::Point<int>> tabCentres (juce::Point<int> size)
{
    juce::TabbedComponent tabs (juce::TabbedButtonBar::TabsAtTop);
    tabs.setOutline (0);
    tabs.setIndent (0);
    tabs.setTabBarDepth (28);
    for (const auto* name : { "Audio & MIDI", "UI scale", "Loop", "Privacy" })
        tabs.addTab (name, juce::Colours::black, new juce::Component(), true);
    tabs.setBounds (0, 0, size.x, size.y);
    std::vector<juce::Point<int>> centres;
    for (int i = 0; i < tabs.getNumTabs(); ++i)
        centres.push_back (tabs.getTabbedButtonBar().getTabButton (i)->getBounds().getCentre());
    return centres;
}
} // namespace

TEST (PreferencesClickThrough, FromTheLandingScreenThroughEveryTab)
{
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile())
        << "scripts/install-deps.sh installs openbox and xdotool";
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());

    const auto home = testing_support::makeTempFolder ("preferences-home");
    run ("/usr/bin/xdotool", { "mousemove", "5", "1075" });
    AppProcess app (home, {}, home.getChildFile ("stderr.txt"));
    ASSERT_TRUE (app.started());
    const auto errors = [&home] { return home.getChildFile ("stderr.txt").loadFileAsString(); };

    // Fresh settings: the privacy question comes first; "No thanks" is the
    // left button of the row along its bottom.
    const auto privacy = settledWindow ("Privacy", { 540, 320 });
    ASSERT_TRUE (privacy.has_value()) << errors();
    clickAt (privacy->second.getTopLeft() + juce::Point<int> (140, privacy->second.getHeight() - 39));
    for (int i = 0; i < 100 && findViewableWindow ("Privacy"); ++i)
        sleepMsInPreferencesClickThrough (50);
    ASSERT_FALSE (findViewableWindow ("Privacy").has_value());

    const auto main = settledWindow ("Brindlex", { 1200, 740 });
    ASSERT_TRUE (main.has_value()) << errors();
    const BarGeometry bar (main->second);

    choosePreferences (bar);
    const auto prefs = settledWindow ("Preferences", { 400, 380 });
    ASSERT_TRUE (prefs.has_value()) << errors();
    EXPECT_EQ (prefs->second.getWidth(), 560);
    EXPECT_EQ (prefs->second.getHeight(), 600);
    EXPECT_EQ (shownWindowsTitled ("Preferences"), 1);
    const auto window = prefs->first;
    sleepMsInPreferencesClickThrough (300);
    keepInPreferencesClickThrough (window, "audio-midi");

    const auto tabs = tabCentres ({ prefs->second.getWidth(), prefs->second.getHeight() });
    const juce::StringArray names { "audio-midi", "ui-scale", "loop", "privacy" };
    std::vector<juce::Image> shots;
    for (int i = 1; i < 4; ++i)
    {
        clickInWindowInPreferencesClickThrough (window, tabs[(size_t) i]);
        sleepMsInPreferencesClickThrough (500);
        shots.push_back (keepInPreferencesClickThrough (window, names[i]));
    }
    // Each tab shows its own page.
    EXPECT_FALSE (sameImage (shots[0], shots[1]));
    EXPECT_FALSE (sameImage (shots[1], shots[2]));

    // The Loop page: a click near the left end of the slider moves the start
    // thumb there, which is not saved.
    clickInWindowInPreferencesClickThrough (window, tabs[2]);
    sleepMsInPreferencesClickThrough (400);
    clickInWindowInPreferencesClickThrough (window, { 14 + 24, 218 });
    sleepMsInPreferencesClickThrough (500);
    const auto unsaved = keepInPreferencesClickThrough (window, "loop-unsaved");
    EXPECT_FALSE (sameImage (unsaved, shots[1])) << "the click changed nothing on the Loop page";

    // The command again: the same one window, showing the same values.
    choosePreferences (bar);
    sleepMsInPreferencesClickThrough (800);
    EXPECT_EQ (shownWindowsTitled ("Preferences"), 1);
    ASSERT_EQ (findViewableWindow ("Preferences"), window);
    const auto again = keepInPreferencesClickThrough (window, "loop-after-second-command");
    EXPECT_TRUE (sameImage (again, unsaved)) << "the window or its Loop values changed";

    // Escape closes it.
    clickInWindowInPreferencesClickThrough (window, { 300, 60 });
    sleepMsInPreferencesClickThrough (200);
    run ("/usr/bin/xdotool", { "key", "Escape" });
    for (int i = 0; i < 100 && findViewableWindow ("Preferences"); ++i)
        sleepMsInPreferencesClickThrough (50);
    EXPECT_FALSE (findViewableWindow ("Preferences").has_value());
    keepInPreferencesClickThrough (main->first, "main-after-escape");

    // Opened again: the stored (default) Loop values, not the discarded ones.
    choosePreferences (bar);
    const auto reopened = settledWindow ("Preferences", { 400, 380 });
    ASSERT_TRUE (reopened.has_value());
    clickInWindowInPreferencesClickThrough (reopened->first, tabs[2]);
    sleepMsInPreferencesClickThrough (500);
    EXPECT_TRUE (sameImage (keepInPreferencesClickThrough (reopened->first, "loop-reopened"), shots[1]));

    requestWindowClose (main->first);
    const auto status = app.waitForExit (30s);
    ASSERT_TRUE (status.has_value());
    EXPECT_EQ (*status, 0) << errors();
}
