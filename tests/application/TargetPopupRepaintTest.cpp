// Every export target chosen through the TARGET box's own list, in a window on
// the X server: once the list is closed the window shows what a fresh repaint
// shows, with no piece of the list left over the header or the first card.
#include "application/ClosedPopupRepaint.h"
#include "editor/EditorTestDriving.h"
#include "editor/MainComponent.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

namespace
{
using editor_test::captureWindowImage;
using editor_test::pump;

juce::Component* shownMenuWindow()
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i);
            peer != nullptr && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0
            && peer->getComponent().isVisible())
            return &peer->getComponent();
    return nullptr;
}

// Where two window captures differ clearly inside area (empty when they
// agree). A piece of the list is its light fill or its text over the dark
// header or a card; a control drawn a shade apart (its hover or focus look
// after the list closed) is not.
juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    const auto apart = [] (juce::Colour p, juce::Colour q)
    {
        return std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                           std::abs (p.getBlue() - q.getBlue()) })
             > 48;
    };
    juce::Rectangle<int> found;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (apart (a.getPixelAt (x, y), b.getPixelAt (x, y)))
                found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });
    return found;
}
} // namespace

TEST (TargetPopupRepaint, EveryTargetLeavesTheHeaderAsAFreshRepaintDrawsIt)
{
    // Under a window manager, as users run it: the program's windows get the focus.
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running()) << "scripts/install-deps.sh installs openbox";
    editor_test::FreshHome home ("target-popups");
    ClosedPopupRepaint closedPopupRepaint;
    auto window = std::make_unique<juce::DocumentWindow> ("Brindlex", juce::Colours::black,
                                                          juce::DocumentWindow::allButtons);
    window->setUsingNativeTitleBar (true);
    auto* editor = new MainComponent();
    window->setContentOwned (editor, true);
    window->setBounds (0, 0, 1400, 900);
    window->setVisible (true);
    editor->samples = { editor_test::loopedNote (48), editor_test::loopedNote (60) };
    editor->rebuildSampleCards();
    editor->headerCollapsed = false;
    editor->resized();
    ASSERT_TRUE (editor_test::waitUntilPlaced (*window));

    auto& box = editor->exportTargetBox;
    ASSERT_TRUE (box.isShowing()) << "expert " << editor->expertMode << " tab " << editor->expertHeaderTabIndex << " visible " << box.isVisible();
    for (int index = 0; index < box.getNumItems(); ++index)
    {
        const auto name = box.getItemText (index);
        SCOPED_TRACE (name.toStdString());
        // A list closes at once while the program is not the one in front.
        ASSERT_TRUE (editor_test::bringToFront (*window));
        box.showPopup();
        ASSERT_TRUE (editor_test::pumpUntil ([] { return shownMenuWindow() != nullptr; }, 3000));
        pump (150);
        auto* list = shownMenuWindow();
        ASSERT_NE (list, nullptr) << "the list closed by itself";
        const auto listArea = editor->getLocalArea (nullptr, list->getScreenBounds())
                                  .getIntersection (editor->getLocalBounds());
        ASSERT_FALSE (listArea.isEmpty());

        // The choice, then the list closes as after a click on its item.
        box.setSelectedItemIndex (index, juce::sendNotificationSync);
        juce::PopupMenu::dismissAllActiveMenus();
        pump (1000);
        ASSERT_EQ (shownMenuWindow(), nullptr);

        const auto shown = captureWindowImage (*window);
        editor->repaint();
        pump (300);
        const auto fresh = captureWindowImage (*window);
        ASSERT_TRUE (shown.isValid() && fresh.isValid());

        const auto inWindow = listArea + editor->getScreenPosition() - window->getScreenPosition();
        const auto differing = differingArea (shown, fresh, inWindow.getIntersection (shown.getBounds()));
        EXPECT_TRUE (differing.isEmpty()) << "pieces of the list stay drawn at " << differing.toString()
                                          << " in the list's area " << inWindow.toString();
        if (index == 0 || index == box.getNumItems() - 1)
        {
            EXPECT_TRUE (editor_test::saveTestArtefact (shown, "target-popup-closed-" + juce::String (index)));
        }
    }
    window.reset();
    pump (50);
}
