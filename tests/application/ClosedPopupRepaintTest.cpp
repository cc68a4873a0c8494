// A window draws again the area a closed popup (here a menu, as a combo box
// shows its list) covered; without the repaint nothing asked it to.
#include "application/ClosedPopupRepaint.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        painted = painted.getUnion (g.getClipBounds());
        g.fillAll (juce::Colours::darkgrey);
    }
    juce::Rectangle<int> painted;
};

void pumpInClosedPopupRepaint (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace

TEST (ClosedPopupRepaint, TheAreaUnderAClosedMenuIsDrawnAgainOnlyWithTheRepaint)
{
    for (const bool repaintOn : { true, false })
    {
        SCOPED_TRACE (repaintOn ? "with the repaint" : "without it");
        auto repaint = repaintOn ? std::make_unique<ClosedPopupRepaint>() : nullptr;
        Backdrop backdrop;
        backdrop.setBounds (100, 100, 500, 400);
        backdrop.addToDesktop (0);
        backdrop.setVisible (true);
        backdrop.setWantsKeyboardFocus (true);
        pumpInClosedPopupRepaint (300);
        // A menu closes at once while none of the program's windows has the focus.
        backdrop.grabKeyboardFocus();
        pumpInClosedPopupRepaint (100);

        juce::PopupMenu menu;
        for (auto* name : { "Ableton Sampler", "Bento", "Decent Sampler", "SFZ" })
            menu.addItem (name, [] {});
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 200, 150, 160, 24 }));
        pumpInClosedPopupRepaint (300);
        ASSERT_EQ (juce::ComponentPeer::getNumPeers(), 2); // the backdrop and the menu
        backdrop.painted = {};

        juce::PopupMenu::dismissAllActiveMenus();
        pumpInClosedPopupRepaint (300);
        ASSERT_EQ (juce::ComponentPeer::getNumPeers(), 1);

        // The list hung below the box, over the backdrop's area from (100, 74) on.
        const juce::Rectangle<int> underTheList { 100, 74, 160, 60 };
        if (repaintOn)
        {
            EXPECT_TRUE (backdrop.painted.contains (underTheList)) << backdrop.painted.toString();
        }
        else
        {
            // The fault it guards against: the window is never asked.
            EXPECT_TRUE (backdrop.painted.isEmpty()) << backdrop.painted.toString();
        }
        backdrop.removeFromDesktop();
    }
}
