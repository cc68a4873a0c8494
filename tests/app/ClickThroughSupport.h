#pragma once

// Helpers of the click-throughs that drive the real program: outside programs
// (xdotool) run for their output, and where the buttons of a box the program
// shows lie in its window, from the same box shown in the test's own process.
#include "LaunchSupport.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

// Runs a program to its end and returns its output, trimmed.
inline juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (20000);
    return output.trim();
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
