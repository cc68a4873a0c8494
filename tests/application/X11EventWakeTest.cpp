// Events that JUCE's own round trips read into Xlib's queue wait there until
// the X connection's socket wakes again. With the wake running they are taken
// at once: a click reaches the component under it.
#include "application/X11EventWake.h"

// gtest before Xlib: Xlib's macros would break its templates.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace
{
struct Target : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkgrey);
    }
    void mouseDown (const juce::MouseEvent&) override { ++presses; }

    int paints = 0, presses = 0;
};

void pumpInX11EventWake (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// A second connection, as another program (the user's pointer, a window
// manager) talks to the server.
struct OtherClient
{
    OtherClient() : display (XOpenDisplay (nullptr)) {}
    ~OtherClient()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    Display* display;
};

// Makes JUCE's connection ask the server something while events for it are
// on their way: the reply and those events land in Xlib's queue together.
void juceRoundTrip()
{
    for (int i = 0; i < 3; ++i)
        juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    juce::ComponentPeer::getCurrentModifiersRealtime();
}

class X11EventWakeTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam())
            wake = std::make_unique<X11EventWake>();
        target.setBounds (100, 100, 300, 200);
        target.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
        target.setVisible (true);
        pumpInX11EventWake (400);
        ASSERT_TRUE (target.isShowing());
        ASSERT_NE (other.display, nullptr);
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        ASSERT_TRUE (XTestQueryExtension (other.display, &eventBase, &errorBase, &major, &minor));
    }

    void TearDown() override
    {
        target.removeFromDesktop();
        wake.reset();
    }

    std::unique_ptr<X11EventWake> wake;
    Target target;
    OtherClient other;
};
} // namespace

TEST_P (X11EventWakeTest, AClickReadDuringARoundTripArrives)
{
    XTestFakeMotionEvent (other.display, -1, 250, 200, CurrentTime);
    XSync (other.display, False);
    pumpInX11EventWake (100);
    target.presses = 0;

    XTestFakeButtonEvent (other.display, 1, True, CurrentTime);
    XTestFakeButtonEvent (other.display, 1, False, CurrentTime);
    XSync (other.display, False);
    // The server has sent the click; JUCE's next request reads it with its reply.
    juceRoundTrip();
    pumpInX11EventWake (300);

    // Without the wake the click waits for the next event on the socket:
    // the test sees the fault it guards against, so the case proves itself.
    EXPECT_EQ (target.presses, GetParam() ? 1 : 0);
    if (GetParam())
    {
        EXPECT_GT (wake->wakeUpsSent(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (WakeRunning, X11EventWakeTest, ::testing::Values (true, false),
                          [] (const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });
