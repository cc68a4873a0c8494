// A window manager answers a click in the main window (which asks to be
// activated) with a notice that the window lies where it already was. JUCE
// took any such notice for the title bar being dragged and closed the open
// menu, so File opened nothing. With the filter such a notice leaves the menu
// open; a notice of a move still closes it.
#include "application/X11EventWake.h"
#include "application/X11StillWindowNotices.h"
#include "editor/EditorTestDriving.h"

// gtest before Xlib: Xlib's macros would break its templates.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <memory>

namespace
{
void pumpInX11StillWindowNotices (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

bool menuOpen()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}

// A window with the system's title bar, as the program's main window has.
struct TitledWindow : juce::DocumentWindow
{
    TitledWindow() : juce::DocumentWindow ("Notices", juce::Colours::darkgrey, allButtons)
    {
        setUsingNativeTitleBar (true);
        auto* content = new juce::Component();
        content->setWantsKeyboardFocus (true);
        setContentOwned (content, false);
        setBounds (100, 80, 400, 300);
        setVisible (true);
        toFront (true);
        content->grabKeyboardFocus();
    }

    void closeButtonPressed() override {}
};

// What a window manager sends: where the window lies on the screen, sent
// from another connection as the manager does.
void sendNotice (unsigned long window, juce::Rectangle<int> area)
{
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    XEvent event {};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = (Window) window;
    event.xconfigure.window = (Window) window;
    event.xconfigure.x = area.getX();
    event.xconfigure.y = area.getY();
    event.xconfigure.width = area.getWidth();
    event.xconfigure.height = area.getHeight();
    event.xconfigure.above = None;
    XSendEvent (display, (Window) window, False, StructureNotifyMask, &event);
    XFlush (display);
    XCloseDisplay (display);
}
} // namespace

TEST (X11StillWindowNotices, ANoticeOfNoMoveLeavesTheMenuOpenAndAMoveClosesIt)
{
    struct Case
    {
        const char* name;
        bool filtered;
        int moveBy;
        bool staysOpen;
    };
    const Case cases[] = {
        { "notice of no move", true, 0, true },
        { "moved window", true, 30, false },
        // Without the filter JUCE closes the menu on a notice of no move.
        { "notice of no move, no filter", false, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Made once the window has its X connection, as the program makes it.
        TitledWindow window;
        // As in the program: events Xlib queued are taken at once, so the
        // window's own placing has reached it before the menu opens.
        X11EventWake wake;
        pumpInX11StillWindowNotices (300);
        auto notices = c.filtered ? std::make_unique<X11StillWindowNotices>() : nullptr;
        if (notices != nullptr)
        {
            ASSERT_TRUE (notices->active());
        }
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto id = (unsigned long) (juce::pointer_sized_int) peer->getNativeHandle();
        // A menu closes at once while the program is not the active one.
        ASSERT_TRUE (editor_test::bringToFront (window));
        ASSERT_TRUE (editor_test::waitUntilPlaced (window));
        const auto area = window.getScreenBounds();

        juce::PopupMenu menu;
        menu.addItem (1, "Save Session");
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (window.getContentComponent()));
        for (int i = 0; i < 50 && ! menuOpen(); ++i)
            pumpInX11StillWindowNotices (20);
        ASSERT_TRUE (menuOpen());
        pumpInX11StillWindowNotices (200);
        ASSERT_TRUE (menuOpen()) << "the menu closed by itself";

        const int droppedBefore = notices != nullptr ? notices->dropped() : 0;
        sendNotice (id, area.translated (c.moveBy, 0));
        pumpInX11StillWindowNotices (400);
        EXPECT_EQ (menuOpen(), c.staysOpen);
        if (notices != nullptr)
        {
            EXPECT_EQ (notices->dropped() - droppedBefore, c.staysOpen ? 1 : 0);
        }

        juce::PopupMenu::dismissAllActiveMenus();
        pumpInX11StillWindowNotices (100);
    }
}
