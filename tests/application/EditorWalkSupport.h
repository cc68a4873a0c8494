#pragma once

// The walks that drive the editor of the real program beside an editor in
// this process laid out as the program's window (the shadow): the window, the
// notes imported the same way in both, and the export target chosen in both.
#include "editor/EditorTestDriving.h"
#include "editor/ImportDialogWindow.h"
#include "editor/ImportModeDialog.h"
#include "editor/MainComponent.h"
#include "editor/WavetableViewComponent.h"
#include "tours/GuidedTours.h"

#include "ClickThroughSupport.h"
#include "LaunchSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace editor_walk
{
using namespace launch_support;
using namespace std::chrono_literals;
using click_through::waitFor;
using editor_test::pump;

// Where "Find new loop" and then, with the algorithms unfolded, X-ray lie in
// the import's question, from the same question opened here.
inline std::pair<juce::Point<int>, juce::Point<int>> importFindLoopSpots()
{
    auto* shown = launchImportDialogWindow (std::make_unique<ImportModeDialogComponent> (false, 0, [] (ImportDialogSelection) {}),
                                            "Import Mode", nullptr);
    pump (100);
    auto* dialog = dynamic_cast<ImportModeDialogComponent*> (shown->getContentComponent());
    const auto centreOf = [shown] (juce::Component& c) { return shown->getLocalPoint (&c, c.getLocalBounds().getCentre()); };
    const auto findLoop = centreOf (dialog->findNewLoopButton);
    dialog->findNewLoopButton.triggerClick();
    pump (100);
    const auto xray = centreOf (dialog->xrayButton);
    shown->exitModalState (0);
    delete shown;
    pump (50);
    return { findLoop, xray };
}

// The program's window with the shadow: where to click, and how an area should look.
class TourWindow : public click_through::ShadowedWindow
{
public:
    using ShadowedWindow::ShadowedWindow;

    juce::Rectangle<int> onScreen (juce::Rectangle<int> inShadow) const { return inShadow.translated (0, top); }
    using ShadowedWindow::onScreen;

    void clickAt (juce::Point<int> at) const
    {
        click_through::clickInWindow (id, at);
        std::this_thread::sleep_for (300ms);
    }

    // The shadow's overlay follows its size, as the program's does.
    void follow()
    {
        followSize();
        if (auto* overlay = shadow.guidedTours->overlay(); overlay != nullptr && overlay->isVisible())
        {
            overlay->setBounds (shadow.getLocalBounds());
            overlay->refreshSpotlight();
        }
        pump (20);
    }

    // The status line says what the shadow's says, drawn alike.
    ::testing::AssertionResult statusReads (const juce::Image& capture, const juce::String& text)
    {
        const auto area = shadow.getLocalArea (&shadow.statusLabel, shadow.statusLabel.getLocalBounds());
        if (shadow.statusLabel.getText() != text)
            return ::testing::AssertionFailure() << "the status line reads \"" << shadow.statusLabel.getText() << "\"";
        if (const int differing = differingFromShadow (capture, area); differing > area.getWidth() * area.getHeight() / 50)
            return ::testing::AssertionFailure() << differing << " pixels of the status line differ from \"" << text << "\"";
        return ::testing::AssertionSuccess();
    }

    // How many pixels of an area (shadow coordinates) differ clearly between
    // the program's window and the shadow's drawing of it.
    int differingFromShadow (const juce::Image& capture, juce::Rectangle<int> area)
    {
        area = area.getIntersection (shadow.getLocalBounds());
        const auto drawing = shadow.createComponentSnapshot (area, true, 1.0f);
        return click_through::differingPixels (capture, onScreen (area), drawing);
    }
};

inline bool importedSetSettled (MainComponent& editor, size_t count)
{
    return editor.samples.size() == count && ! editor.isBusy() && ! editor.findLoopBatch.active
           && ! editor.isProgressTimerRunning();
}

inline bool wavetableBankShown (MainComponent& editor)
{
    return ! editor.wavetableSourceRebuildPending && editor.wavetableShownGeneration == editor.wavetableBuildGeneration;
}


// The pointer where it lights nothing.
inline void movePointerAway()
{
    click_through::xdotool ({ "mousemove", "1900", "1070" });
}

// The notes imported the same way by the shadow first (before the program
// shows its question: a question shown here would have the same title), then
// by the program: New Upload, every note in its chooser (Ctrl+A, Return),
// "Find new loop" with X-ray. True once the program's cards look as the shadow's.
inline ::testing::AssertionResult importInBoth (TourWindow& window, const juce::Array<juce::File>& notes)
{
    auto& shadow = window.shadow;
    const auto importButton = window.onScreen (shadow.importButton).getCentre();
    const auto [findLoopSpot, xraySpot] = importFindLoopSpots();
    shadow.launchImportChooser = [notes] (const juce::File&, std::function<void (const juce::Array<juce::File>&)> onChosen)
    { juce::MessageManager::callAsync ([notes, onChosen] { onChosen (notes); }); };
    shadow.importButton.triggerClick();
    if (! editor_test::pumpUntil ([] { return editor_test::openImportDialog() != nullptr; }, 20000))
        return ::testing::AssertionFailure() << "the shadow asked nothing";
    editor_test::openImportDialog()->findNewLoopButton.triggerClick();
    pump (20);
    editor_test::openImportDialog()->xrayButton.triggerClick();
    if (! editor_test::pumpUntil ([&] { return importedSetSettled (shadow, (size_t) notes.size()); }, 120000))
        return ::testing::AssertionFailure() << "the shadow's import did not end: " << shadow.statusLabel.getText();

    std::optional<unsigned long> chooser;
    for (int attempt = 0; attempt < 4 && ! chooser; ++attempt)
    {
        window.clickAt (importButton);
        waitFor ([&] { return (chooser = findViewableWindow ("Import audio files or folders")).has_value(); }, 10s);
    }
    if (! chooser)
        return ::testing::AssertionFailure() << "New Upload opened no chooser";
    const auto chooserSize = windowBoundsOnScreen (*chooser);
    click_through::clickInWindow (*chooser, { chooserSize.getWidth() / 2, chooserSize.getHeight() / 2 });
    click_through::xdotool ({ "key", "--window", juce::String ((juce::int64) *chooser), "ctrl+a", "Return" });
    std::optional<unsigned long> question;
    if (! waitFor ([&] { return (question = findViewableWindow ("Import Mode")).has_value(); }, 20s))
        return ::testing::AssertionFailure() << "no import question";
    std::this_thread::sleep_for (500ms);
    const int foldedHeight = windowBoundsOnScreen (*question).getHeight();
    for (int attempt = 0; attempt < 4 && windowBoundsOnScreen (*question).getHeight() == foldedHeight; ++attempt)
    {
        click_through::clickInWindow (*question, findLoopSpot);
        waitFor ([&] { return windowBoundsOnScreen (*question).getHeight() != foldedHeight; }, 5s);
    }
    std::this_thread::sleep_for (500ms);
    for (int attempt = 0; attempt < 4 && findViewableWindow ("Import Mode"); ++attempt)
    {
        click_through::clickInWindow (*question, xraySpot);
        waitFor ([&] { return ! findViewableWindow ("Import Mode").has_value(); }, 5s);
    }
    if (findViewableWindow ("Import Mode"))
        return ::testing::AssertionFailure() << "X-ray did not answer the import";
    movePointerAway();
    window.follow();
    const auto cards = shadow.cardsViewport.getBounds();
    if (! waitFor ([&] { return window.differingFromShadow (window.capture(), cards) < cards.getWidth() * cards.getHeight() / 50; },
                   90s))
        return ::testing::AssertionFailure() << "the cards do not look as the shadow's: "
                                             << window.differingFromShadow (window.capture(), cards);
    return ::testing::AssertionSuccess();
}

// The export target chosen as a user does: its list opened with a click and
// walked with the arrow keys from the chosen item (the list opens on it) to
// the target's, then Return; the shadow takes the same item. A hint the
// target brings up is closed with its button in both.
inline ::testing::AssertionResult chooseTargetInBoth (TourWindow& window, const juce::String& text)
{
    auto& shadow = window.shadow;
    auto& target = shadow.exportTargetBox;
    int wanted = -1;
    for (int i = 0; i < target.getNumItems(); ++i)
        if (target.getItemText (i) == text)
            wanted = i;
    if (wanted < 0 || ! target.isVisible())
        return ::testing::AssertionFailure() << "no visible target list holding " << text;
    const int from = target.getSelectedItemIndex();
    int keys = 0;
    // Down passes the items after the chosen one up to the wanted one, Up
    // those before it down to it; the disabled ones are skipped.
    const int first = wanted > from ? from + 1 : wanted, last = wanted > from ? wanted : from - 1;
    for (int i = first; i <= last; ++i)
        if (target.isItemEnabled (target.getItemId (i)))
            ++keys;
    window.clickAt (window.onScreen (target).getCentre());
    std::this_thread::sleep_for (800ms);
    for (int i = 0; i < keys; ++i)
        click_through::xdotool ({ "key", wanted > from ? "Down" : "Up" });
    click_through::xdotool ({ "key", "Return" });
    target.setSelectedItemIndex (wanted, juce::sendNotificationSync);
    if (text == "Wavetable" && ! editor_test::pumpUntil ([&] { return wavetableBankShown (shadow); }, 30000))
        return ::testing::AssertionFailure() << "the shadow's wavetable bank was not built";
    window.follow();
    if (shadow.exportHintOverlay.isVisible())
    {
        std::this_thread::sleep_for (500ms);
        window.clickAt (window.onScreen (shadow.exportHintOverlay.closeButton).getCentre());
        shadow.exportHintOverlay.closeButton.triggerClick();
    }
    movePointerAway();
    window.follow();
    const auto body = shadow.cardsViewport.getBounds().getUnion (shadow.wavetableView != nullptr && shadow.wavetableView->isVisible()
                                                                    ? shadow.wavetableView->getBounds()
                                                                    : juce::Rectangle<int>());
    if (! waitFor ([&] { return window.differingFromShadow (window.capture(), body) < body.getWidth() * body.getHeight() / 50; }, 30s))
        return ::testing::AssertionFailure() << "after choosing " << text << " the cards do not look as the shadow's";
    if (! window.statusReads (window.capture(), "Export defaults switched to " + text + "."))
        return ::testing::AssertionFailure() << "the status line does not tell the target " << text;
    return ::testing::AssertionSuccess();
}
} // namespace editor_walk
