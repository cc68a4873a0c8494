#include <gtest/gtest.h>
// JUCE's own display is synced before the plug-in's connection reads back.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "autosampler/panel/NativeViews.h"

namespace
{
// A top-level JUCE window and a second X connection that plays the plug-in,
// making windows inside it as a CLAP editor does.
struct HostWindowAndPlugin : public ::testing::Test
{
    void SetUp() override
    {
        host.setOpaque (true);
        host.addToDesktop (0);
        host.setBounds (100, 100, 300, 200);
        host.setVisible (true);
        pluginDisplay = XOpenDisplay (nullptr);

        ASSERT_NE (pluginDisplay, nullptr);
        ASSERT_NE (host.getPeer(), nullptr);
        hostWindow = getWindowContentView (host.getPeer()->getNativeHandle());
        ASSERT_NE (hostWindow, 0u);
    }

    void TearDown() override
    {
        syncHost();
        if (pluginDisplay != nullptr)
            XCloseDisplay (pluginDisplay);
        host.removeFromDesktop();
    }

    Window makeChild (int x, int y, unsigned w, unsigned h)
    {
        auto child = XCreateSimpleWindow (pluginDisplay, (Window)hostWindow, x, y, w, h, 0, 0, 0x336699);
        XSelectInput (pluginDisplay, child, ExposureMask);
        XMapWindow (pluginDisplay, child);
        XSync (pluginDisplay, False);
        return child;
    }

    // Requests on JUCE's connection are only flushed: wait until the server has them.
    static void syncHost() { XSync (juce::XWindowSystem::getInstance()->getDisplay(), False); }

    juce::Rectangle<int> geometry (Window window)
    {
        syncHost();
        XSync (pluginDisplay, False);
        Window root = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        XGetGeometry (pluginDisplay, window, &root, &x, &y, &w, &h, &border, &depth);
        return { x, y, (int)w, (int)h };
    }

    // Expose events the plug-in's connection received for the window.
    int exposuresOf (Window window)
    {
        syncHost();
        XSync (pluginDisplay, False);
        int count = 0;
        XEvent event;
        while (XCheckTypedWindowEvent (pluginDisplay, window, Expose, &event))
            ++count;
        return count;
    }

    juce::Component host;
    Display* pluginDisplay = nullptr;
    NativeView hostWindow = 0;
};
} // namespace

TEST_F (HostWindowAndPlugin, FitMovesEveryDirectChildToTheWindowsFullSize)
{
    const auto first = makeChild (10, 20, 50, 40);
    const auto second = makeChild (30, 5, 400, 10);
    // A grandchild is the plug-in's own business.
    const auto grandchild = XCreateSimpleWindow (pluginDisplay, first, 3, 4, 20, 10, 0, 0, 0);
    XMapWindow (pluginDisplay, grandchild);

    fitSubviewsToBounds (hostWindow);
    EXPECT_EQ (geometry (first), juce::Rectangle<int> (0, 0, 300, 200));
    EXPECT_EQ (geometry (second), juce::Rectangle<int> (0, 0, 300, 200));
    EXPECT_EQ (geometry (grandchild), juce::Rectangle<int> (3, 4, 20, 10));

    // Fitted again after the window changed size, as its resize does.
    host.setSize (420, 320);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    fitSubviewsToBounds (hostWindow);
    EXPECT_EQ (geometry (first), juce::Rectangle<int> (0, 0, 420, 320));
}

TEST_F (HostWindowAndPlugin, WithoutChildrenOrWindowNothingHappens)
{
    fitSubviewsToBounds (hostWindow);
    relayoutSubviews (hostWindow);
    fitSubviewsToBounds (0);
    relayoutSubviews (0);
    EXPECT_EQ (getWindowContentView (nullptr), 0u);
    EXPECT_EQ (host.getBounds(), juce::Rectangle<int> (100, 100, 300, 200));
}

TEST_F (HostWindowAndPlugin, RelayoutExposesTheChildrenAgain)
{
    const auto child = makeChild (0, 0, 300, 200);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    exposuresOf (child); // the first mapping's

    relayoutSubviews (hostWindow);
    EXPECT_GE (exposuresOf (child), 1);
    EXPECT_EQ (exposuresOf (child), 0) << "nothing more without another relayout";
}
