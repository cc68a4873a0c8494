#pragma once

// Helpers of the click-throughs that drive the real program: outside programs
// (xdotool) run for their output, and where the buttons of a box the program
// shows lie in its window, from the same box shown in the test's own process.
#include "LaunchSupport.h"
#include "MenuWindows.h"
#include "editor/BrindlexMenuBar.h"
#include "looks/MenuBarLookAndFeel.h"
#include "editor/EditorFileChooser.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "editor/UnsavedChanges.h"
#include "support/OutsidePrograms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace click_through
{
// How far apart two colours are: the sum of their channel differences.
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// How many pixels of the area in a window capture differ clearly from a
// drawing of the same area.
inline int differingPixels (const juce::Image& capture, juce::Rectangle<int> area, const juce::Image& drawing)
{
    int count = 0;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            if (colourDistance (capture.getPixelAt (area.getX() + x, area.getY() + y), drawing.getPixelAt (x, y)) > 90)
                ++count;
    return count;
}

// How many pixels of an area differ clearly between two captures.
inline int changedPixels (const juce::Image& now, const juce::Image& before, juce::Rectangle<int> area)
{
    area = area.getIntersection (now.getBounds()).getIntersection (before.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourDistance (now.getPixelAt (x, y), before.getPixelAt (x, y)) > 90)
                ++count;
    return count;
}

// Runs a program to its end and returns its output, trimmed.
inline juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! testing_support::startProgram (process, command, juce::ChildProcess::wantStdOut))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (20000);
    return output.trim();
}

// xdotool with these arguments, to its end.
inline void xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command ("xdotool");
    command.addArray (arguments);
    run (command);
}

// Where a button of an alert lies, from the same alert shown in this process.
// JUCE lays an alert's buttons out centred across it and ending at 95 % of its
// height; kept relative to that, the spot holds for the program's box also when
// it was laid out at another size than the copy here.
struct AlertButtonSpot
{
    juce::Point<int> centre;   // in the copy
    juce::Point<int> copySize; // the copy's width and height
    bool found() const { return copySize != juce::Point<int>(); }
    juce::String toString() const { return centre.toString() + " in " + copySize.toString(); }

    juce::Point<int> in (juce::Point<int> size) const
    {
        return { size.x / 2 + (centre.x - copySize.x / 2),
                 (int) ((float) size.y * 0.95f) - ((int) ((float) copySize.y * 0.95f) - centre.y) };
    }
};

// The size of a window on the screen, as xdotool reports it.
inline juce::Point<int> windowSize (const juce::String& window)
{
    const auto geometry = run ({ "xdotool", "getwindowgeometry", window }).fromFirstOccurrenceOf ("Geometry:", false, false).trim();
    return { geometry.upToFirstOccurrenceOf ("x", false, false).getIntValue(),
             geometry.fromFirstOccurrenceOf ("x", false, false).getIntValue() };
}

// The spot in the program's box as it is shown now.
inline juce::Point<int> placedIn (const juce::String& window, const AlertButtonSpot& spot)
{
    return spot.in (windowSize (window));
}

// Where a button of the alert now shown in this process lies; the alert is
// then closed unanswered.
inline AlertButtonSpot buttonInShownAlert (const juce::String& text)
{
    editor_test::pump (100);
    AlertButtonSpot spot;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
        {
            if (auto* b = editor_test::findTextButton (*alert, text))
                spot = { alert->getLocalPoint (b, b->getLocalBounds().getCentre()), { alert->getWidth(), alert->getHeight() } };
            alert->exitModalState (0);
        }
    editor_test::pump (100);
    return spot;
}
// The main window once it has its size and has stopped moving; none after 90 s.
inline std::optional<unsigned long> settledMainWindow()
{
    if (const auto placed = launch_support::settledWindow ("Brindlex", { 401, 0 }))
        return placed->first;
    return std::nullopt;
}

// Waits up to the limit for the condition; true once it holds.
inline bool waitFor (const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    return condition();
}

// The box a slider shows its value in (typed into as a user does).
inline juce::Component* sliderTextBox (juce::Slider& slider)
{
    juce::Component* box = nullptr;
    for (auto* child : slider.getChildren())
        if (dynamic_cast<juce::Label*> (child) != nullptr)
            box = child;
    return box;
}

// A click as a user makes it, at a point of a window.
inline void clickInWindow (unsigned long window, juce::Point<int> at)
{
    menu_windows::run ("/usr/bin/xdotool", { "mousemove", "--window", juce::String ((juce::int64) window), juce::String (at.x),
                                              juce::String (at.y), "click", "1" });
}

// Two equal captures in a row: nothing is still being drawn.
inline juce::Image settledCapture (unsigned long window)
{
    auto previous = editor_test::captureX11WindowImage (window);
    for (int attempt = 0; attempt < 40; ++attempt)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (250));
        auto next = editor_test::captureX11WindowImage (window);
        if (next.isValid() && previous.isValid() && next.getBounds() == previous.getBounds())
        {
            bool same = true;
            for (int y = 0; y < next.getHeight() && same; y += 3)
                for (int x = 0; x < next.getWidth() && same; x += 3)
                    same = next.getPixelAt (x, y) == previous.getPixelAt (x, y);
            if (same)
                return next;
        }
        previous = next;
    }
    return previous;
}

// The guided tours' card fill, and how many of its pixels lie inside an area
// of a capture.
constexpr juce::uint32 tourCardFill = 0xFF1E1E22;

inline int tourCardPixelsIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getARGB() == tourCardFill ? 1 : 0;
    return count;
}

// A dialog opens over the window it belongs to: on the screen, the dialog's
// window lies inside the main window's (or, when it is the larger, its
// centre lies there).
inline ::testing::AssertionResult liesOver (unsigned long dialog, unsigned long window, const juce::String& what)
{
    const auto shown = launch_support::windowBoundsOnScreen (dialog);
    const auto owner = launch_support::windowBoundsOnScreen (window);
    const bool over = shown.getWidth() <= owner.getWidth() && shown.getHeight() <= owner.getHeight() ? owner.contains (shown)
                                                                                                   : owner.contains (shown.getCentre());
    if (over && ! shown.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " opened at " << shown.toString() << ", not over the window at " << owner.toString();
}

// Answers the program's box titled `title` by clicking the spot found in the
// same box shown here. A busy machine maps the box before it has its size: its
// size is read again until it holds the spot and stays, and the click is
// repeated while the box is still there. `keepQuestion` gets the box as it
// was first shown.
inline ::testing::AssertionResult answerShownAlert (const std::string& title, const AlertButtonSpot& spot,
                                                    const std::function<void (const juce::Image&)>& keepQuestion = {})
{
    const auto sizedToHoldTheAnswer = [&]
    {
        juce::Rectangle<int> last;
        int steady = 0;
        return waitFor ([&]
                        {
                            const auto shown = launch_support::findViewableWindow (title);
                            const auto size = shown ? launch_support::windowBoundsOnScreen (*shown).withZeroOrigin() : juce::Rectangle<int>();
                            steady = ! size.isEmpty() && size.contains (spot.in ({ size.getWidth(), size.getHeight() })) && size == last
                                         ? steady + 1
                                         : 0;
                            last = size;
                            return steady >= 3;
                        },
                        std::chrono::seconds (10));
    };
    sizedToHoldTheAnswer();
    if (const auto shown = launch_support::findViewableWindow (title); shown && keepQuestion)
        keepQuestion (editor_test::captureX11WindowImage (*shown));
    for (int attempt = 0; attempt < 6 && launch_support::findViewableWindow (title); ++attempt)
    {
        sizedToHoldTheAnswer();
        if (const auto shown = launch_support::findViewableWindow (title))
        {
            const auto size = launch_support::windowBoundsOnScreen (*shown);
            clickInWindow (*shown, spot.in ({ size.getWidth(), size.getHeight() }));
        }
        waitFor ([&] { return ! launch_support::findViewableWindow (title).has_value(); }, std::chrono::seconds (5));
    }
    if (const auto shown = launch_support::findViewableWindow (title))
        return ::testing::AssertionFailure() << "the click at " << spot.toString() << " did not answer \"" << title
                                             << "\", its window at " << launch_support::windowBoundsOnScreen (*shown).toString();
    return ::testing::AssertionSuccess();
}

// Closes the main window as a window manager does, answering "Don't Save"
// when the program asks about unsaved changes; the exit status. A repeated
// request wakes a program whose event was queued unseen.
inline std::optional<int> quitDiscardingChanges (launch_support::AppProcess& program, unsigned long window)
{
    // The button's spot, where the same question lays it out here.
    showUnsavedChangesAlert (nullptr, makeUnsavedChangesQuestion ({}, "quitting"), [] (UnsavedChangesChoice) {});
    const auto dontSave = buttonInShownAlert ("Don't Save");
    EXPECT_TRUE (dontSave.found());
    std::optional<int> exitStatus;
    for (int attempt = 0; attempt < 30 && ! exitStatus; ++attempt)
    {
        if (launch_support::findViewableWindow ("Save changes?"))
            EXPECT_TRUE (answerShownAlert ("Save changes?", dontSave));
        else
            launch_support::requestWindowClose (window);
        exitStatus = program.waitForExit (std::chrono::seconds (1));
    }
    return exitStatus;
}

// The centre of a menu's item, in the menu shown at `menu` on the screen:
// items and separators take the heights the program's look gives them.
inline juce::Point<int> menuItemCentre (juce::Rectangle<int> menu, const juce::String& menuName, const juce::String& itemText)
{
    MenuBarLookAndFeel look;
    int y = menu.getY() + look.getPopupMenuBorderSize();
    const auto items = BrindlexMenuBar::getMenuForIndex (BrindlexMenuBar::getMenuBarNames().indexOf (menuName), nullptr);
    for (juce::PopupMenu::MenuItemIterator it (items); it.next();)
    {
        const auto& item = it.getItem();
        int width = 0, height = 0;
        look.getIdealPopupMenuItemSize (item.text, item.isSeparator, -1, width, height);
        if (! item.isSeparator && item.text == itemText)
            return { menu.getX() + 30, y + height / 2 };
        y += height;
    }
    ADD_FAILURE() << "no item \"" << itemText << "\" in " << menuName;
    return {};
}

// Menu > item in the program's menu bar, again while the chooser titled
// `title` it opens has not shown.
inline std::optional<unsigned long> openChooserFromMenu (unsigned long window, const juce::String& menuName,
                                                         const juce::String& itemText, const std::string& title)
{
    std::optional<unsigned long> chooser;
    for (int attempt = 0; attempt < 3 && ! chooser; ++attempt)
    {
        const menu_windows::BarGeometry bar (launch_support::windowBoundsOnScreen (window));
        const auto barItem = bar.item (menuName);
        menu_windows::clickAt (barItem);
        if (const auto menu = menu_windows::waitForMenuBelow (barItem, bar.barBottom))
        {
            // A menu takes an item only from a pointer it has seen arrive over it.
            const auto item = menuItemCentre (*menu, menuName, itemText);
            menu_windows::run ("/usr/bin/xdotool", { "mousemove", juce::String (item.x), juce::String (item.y) });
            std::this_thread::sleep_for (std::chrono::milliseconds (400));
            menu_windows::run ("/usr/bin/xdotool", { "click", "1" });
            menu_windows::waitUntilNoPopup();
        }
        waitFor ([&] { return (chooser = launch_support::findViewableWindow (title)).has_value(); }, std::chrono::seconds (10));
    }
    return chooser;
}

// Where the file name box of a chooser lies, measured from the dialog's
// bottom-left corner (JUCE keeps the box at the bottom), from the same
// chooser opened by the shadow's menu command and closed unanswered.
inline juce::Point<int> fileNameBoxFromBottomLeft (MainComponent& shadow, int command)
{
    shadow.handleMenuCommand (command);
    editor_test::pump (100);
    juce::Point<int> spot;
    auto* dialog = juce::Component::getCurrentlyModalComponent();
    if (auto* browser = shownFileBrowser(); browser != nullptr && dialog != nullptr)
        for (auto* child : browser->getChildren())
            if (auto* box = dynamic_cast<juce::TextEditor*> (child))
            {
                const auto centre = dialog->getLocalPoint (box, box->getLocalBounds().getCentre());
                spot = { centre.x, dialog->getHeight() - centre.y };
            }
    if (dialog != nullptr)
        dialog->exitModalState (0);
    editor_test::pump (100);
    return spot;
}

// The window that holds the keyboard focus, as xdotool reports it; 0 for none.
inline unsigned long focusedWindow()
{
    return (unsigned long) run ({ "xdotool", "getwindowfocus" }).getLargeIntValue();
}

// A chooser answered as a user does: the file's whole path typed into the
// name box, Return to go to its folder, Return to take it. Each key waits on
// what the last one did: the chooser placed and holding still, the box
// clicked and the chooser holding the focus, the typed path shown, the name
// alone shown once the folder was taken. `keepShown` gets the chooser in the
// file's folder with its name typed.
inline ::testing::AssertionResult answerFileChooser (unsigned long chooser, const std::string& title, juce::Point<int> nameBox,
                                                     const juce::File& file,
                                                     const std::function<void (const juce::Image&)>& keepShown)
{
    const auto xdotool = [] (const juce::StringArray& args) { menu_windows::run ("/usr/bin/xdotool", args); };
    // The chooser is found again by its title once it holds still.
    juce::ignoreUnused (chooser);
    bool kept = false;
    for (int attempt = 0; attempt < 3 && launch_support::findViewableWindow (title); ++attempt)
    {
        // Its spots once the window manager has placed it and it holds still.
        const auto placed = launch_support::settledWindow (title, { 1, 1 });
        if (! placed)
            break;
        const auto window = placed->first;
        const auto size = placed->second;
        const juce::Point<int> box { nameBox.x, size.getHeight() - nameBox.y };
        // The box's row, where a typed text shows.
        const juce::Rectangle<int> row { 0, box.y - 5, size.getWidth(), 10 };
        clickInWindow (window, box);
        waitFor ([&] { return focusedWindow() == window; }, std::chrono::seconds (5));
        xdotool ({ "key", "ctrl+a", "BackSpace" });
        const auto cleared = settledCapture (window);
        xdotool ({ "type", "--delay", "20", file.getFullPathName() });
        const auto typed = [&] { return changedPixels (editor_test::captureX11WindowImage (window), cleared, row) > 20; };
        if (! waitFor (typed, std::chrono::seconds (5)))
            continue;
        const auto withPath = settledCapture (window);
        xdotool ({ "key", "Return" });
        if (! waitFor ([&] { return changedPixels (editor_test::captureX11WindowImage (window), withPath, row) > 20; },
                       std::chrono::seconds (5)))
            continue;
        if (! kept && keepShown)
            keepShown (settledCapture (window));
        kept = true;
        xdotool ({ "key", "Return" });
        waitFor ([&] { return ! launch_support::findViewableWindow (title).has_value(); }, std::chrono::seconds (8));
    }
    if (launch_support::findViewableWindow (title))
        return ::testing::AssertionFailure() << "\"" << title << "\" did not take " << file.getFullPathName();
    return ::testing::AssertionSuccess();
}

// Settings of a first launch in a home folder: the privacy question
// answered and a 1600 x 1000 window; the guided tours never start when
// `toursOff` (their overlay would take the clicks), else nothing about them.
inline ::testing::AssertionResult writeFirstLaunchSettings (const juce::File& home, bool toursOff = false)
{
    const auto settingsFile = home.getChildFile (".config/Brindlex/Brindlex.settings");
    const juce::String tours (toursOff ? "  <VALUE name=\"firstRunGuidedToursNeverAutoShow\" val=\"1\"/>\n" : "");
    if (settingsFile.getParentDirectory().createDirectory()
        && settingsFile.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                         "  <VALUE name=\"sentryConsentAsked\" val=\"1\"/>\n" + tours
                                         + "  <VALUE name=\"mainWindowBounds\" val=\"20,20,1600,1000\"/>\n"
                                         "</PROPERTIES>\n"))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cannot write " << settingsFile.getFullPathName();
}

// The test plug-ins, as a user installs them in a home folder.
inline ::testing::AssertionResult installTestPlugins (const juce::File& home, juce::File& clap, juce::File& vst3)
{
    clap = home.getChildFile (".clap/BrindlexTest.clap");
    vst3 = home.getChildFile (".vst3/BrindlexTestVst3.vst3");
    if (clap.getParentDirectory().createDirectory() && vst3.getParentDirectory().createDirectory()
        && juce::File (BRINDLEX_TEST_CLAP).copyFileTo (clap) && juce::File (BRINDLEX_TEST_VST3).copyDirectoryTo (vst3))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cannot install the test plug-ins in " << home.getFullPathName();
}

// The plain test effect (no GUI, no parameters) beside the test plug-ins.
inline bool installPlainTestEffect (const juce::File& home)
{
    const auto target = home.getChildFile (".clap/BrindlexTestPlain.clap");
    return target.getParentDirectory().createDirectory() && juce::File (BRINDLEX_TEST_CLAP_PLAIN).copyFileTo (target);
}

// Settings > Preferences..., clicked in the menu bar.
inline void choosePreferences (const menu_windows::BarGeometry& bar)
{
    const auto settings = bar.item ("Settings");
    ASSERT_TRUE (menu_windows::clickAt (settings));
    const auto menu = menu_windows::waitForMenuBelow (settings, bar.barBottom);
    ASSERT_TRUE (menu.has_value());
    // A menu takes an item only from a pointer it has seen arrive over it.
    const juce::Point<int> item { menu->getX() + 30, menu->getY() + bar.menuBorder + bar.firstItemHeight / 2 };
    menu_windows::run ("/usr/bin/xdotool", { "mousemove", juce::String (item.x), juce::String (item.y) });
    std::this_thread::sleep_for (std::chrono::milliseconds (400));
    menu_windows::run ("/usr/bin/xdotool", { "click", "1" });
    ASSERT_TRUE (menu_windows::waitUntilNoPopup());
}

// The program's main window with an editor in this process (the shadow)
// laid out as its content: where to click and what to expect come from it.
class ShadowedWindow
{
public:
    explicit ShadowedWindow (unsigned long windowId) : id (windowId) { followSize(); }

    // A busy machine can still be resizing the window: its size is read again
    // before each judgement.
    void followSize()
    {
        const auto bounds = launch_support::windowBoundsOnScreen (id);
        if (shadow.getWidth() != bounds.getWidth() || shadow.getHeight() != bounds.getHeight() - top)
            shadow.setSize (bounds.getWidth(), bounds.getHeight() - top);
        shadow.resized();
        editor_test::pump (20);
    }

    juce::Rectangle<int> onScreen (const juce::Component& c) const
    {
        return shadow.getLocalArea (&c, c.getLocalBounds()).translated (0, top);
    }

    juce::Image capture() const { return editor_test::captureX11WindowImage (id); }

    unsigned long id;
    const int top = juce::LookAndFeel_V4().getDefaultMenuBarHeight();
    MainComponent shadow;
};
} // namespace click_through
