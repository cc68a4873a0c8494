// The real program under openbox on this test's X server, from a fresh
// settings folder, as a user clicks (xdotool): New Upload, two notes, "Find
// new loop" and X-ray in the import's question; Expert; the Wavetable target
// from the export target's list (its hint closed); "?" starts the Expert
// editor tour, clicked through with Next to Done. The wavetable panel stands
// above the cards: the steps about the card's own tools (Helix assist, Zoom,
// Trim; the loop region) must light them on the card, so the panel gives way
// to the cards for those two steps and comes back after. Where things lie and
// what each step should show come from an editor in this process sized as the
// program's window, with the same notes, target and tour (the shadow): the same
// code lays out and draws both, and each step's spotlight in the program's
// window looks as the shadow draws it. Every step's screenshot is kept in
// test-artefacts as editor-tour-click-through-*.
#include "editor/EditorTestDriving.h"
#include "editor/ImportDialogWindow.h"
#include "editor/ImportModeDialog.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "editor/WavetableViewComponent.h"
#include "tours/GuidedTours.h"

#include "../editor/TourCardAreas.h"

#include "ClickThroughSupport.h"
#include "LaunchSupport.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using namespace launch_support;
using namespace std::chrono_literals;
using click_through::waitFor;
using editor_test::pump;


// Where "Find new loop" and then, with the algorithms unfolded, X-ray lie in
// the import's question, from the same question opened here.
std::pair<juce::Point<int>, juce::Point<int>> importFindLoopSpots()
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

bool importedSetSettled (MainComponent& editor, size_t count)
{
    return editor.samples.size() == count && ! editor.isBusy() && ! editor.findLoopBatch.active
           && ! editor.isProgressTimerRunning();
}

bool wavetableBankShown (MainComponent& editor)
{
    return ! editor.wavetableSourceRebuildPending && editor.wavetableShownGeneration == editor.wavetableBuildGeneration;
}


// The pointer where it lights nothing.
void movePointerAway()
{
    click_through::xdotool ({ "mousemove", "1900", "1070" });
}

// Next (Done on the last step) clicked in the program, again only while its
// tour card did not change from `shown`, then in the shadow.
::testing::AssertionResult nextInBoth (TourWindow& window, OnboardingOverlayComponent& overlay, const juce::Image& shown)
{
    const auto button = window.onScreen (overlay.nextButton).getCentre();
    const auto cardArea = window.onScreen (overlay.cardBounds);
    bool changed = false;
    for (int attempt = 0; attempt < 4 && ! changed; ++attempt)
    {
        window.clickAt (button);
        changed = waitFor ([&] { return click_through::changedPixels (window.capture(), shown, cardArea) > 200; }, 5s);
    }
    if (! changed)
        return ::testing::AssertionFailure() << "the click on " << overlay.nextButton.getButtonText() << " changed nothing";
    // The pointer over Next would light it in the program only.
    movePointerAway();
    overlay.nextButton.triggerClick();
    pump (10);
    return ::testing::AssertionSuccess();
}

// Expert clicked, then its Export tab, which holds the target's list; the
// shadow follows.
::testing::AssertionResult expertOnItsExportTabInBoth (TourWindow& window)
{
    auto& shadow = window.shadow;
    window.clickAt (window.onScreen (shadow.expertModeButton).getCentre());
    shadow.selectExpertMode();
    window.follow();
    if (shadow.expertTabs.getTabButton (2) == nullptr)
        return ::testing::AssertionFailure() << "no Export tab";
    window.clickAt (window.onScreen (*shadow.expertTabs.getTabButton (2)).getCentre());
    shadow.selectExpertHeaderTab (2);
    window.follow();
    return ::testing::AssertionSuccess();
}

// The notes imported the same way by the shadow first (before the program
// shows its question: a question shown here would have the same title), then
// by the program: New Upload, every note in its chooser (Ctrl+A, Return),
// "Find new loop" with X-ray. True once the program's cards look as the shadow's.
::testing::AssertionResult importInBoth (TourWindow& window, const juce::Array<juce::File>& notes)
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
::testing::AssertionResult chooseTargetInBoth (TourWindow& window, const juce::String& text)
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

// The cards scrolled down to their end with the wheel, as a user looks at the
// last notes before asking for the tour; the shadow's view goes there too.
::testing::AssertionResult scrollCardsToTheEndInBoth (TourWindow& window)
{
    auto& shadow = window.shadow;
    const auto view = window.onScreen (shadow.cardsViewport);
    click_through::xdotool ({ "mousemove", "--window", juce::String ((juce::int64) window.id), juce::String (view.getCentreX()),
                              juce::String (view.getCentreY()) });
    std::this_thread::sleep_for (200ms);
    click_through::xdotool ({ "click", "--repeat", "40", "--delay", "30", "5" });
    shadow.cardsViewport.setViewPosition (0, shadow.cardsContainer.getHeight());
    movePointerAway();
    window.follow();
    const auto cards = shadow.cardsViewport.getBounds();
    if (shadow.cardsViewport.getViewPositionY() == 0)
        return ::testing::AssertionFailure() << "the cards are not taller than their view";
    if (! waitFor ([&] { return window.differingFromShadow (window.capture(), cards) < cards.getWidth() * cards.getHeight() / 50; }, 20s))
        return ::testing::AssertionFailure() << "the program's cards did not scroll to their end";
    return ::testing::AssertionSuccess();
}

// "?" starts the editor tour of the mode shown, in the program and in the
// shadow, and Next is clicked to Done. On every step the tour's card and the
// spotlight look as the shadow's; on the steps about the cards each area the
// step describes lies whole in the spotlight, the cards view and the window,
// under neither the tour's card nor the wavetable panel, and the program's
// window shows it as the shadow draws it. Each step is kept as
// editor-tour-click-through-<name>-step-NN.
void walkEditorTour (TourWindow& window, GuidedTourKind kind, const juce::String& name, int expectedSteps, int expectedCardSteps)
{
    auto& shadow = window.shadow;
    const auto keep = [&] (const juce::String& what)
    {
        const auto image = click_through::settledCapture (window.id);
        EXPECT_TRUE (image.isValid() && editor_test::saveTestArtefact (image, "editor-tour-click-through-" + name + "-" + what)) << what;
        return image;
    };
    window.follow();
    window.clickAt (window.onScreen (shadow.tourHelpButton).getCentre());
    auto& tours = *shadow.guidedTours;
    tours.showTourForCurrentScreen();
    ASSERT_TRUE (tours.isRunning (kind));
    auto& overlay = *tours.overlay();
    window.follow();
    const int steps = (int) overlay.getSteps().size();
    ASSERT_EQ (steps, expectedSteps);
    const auto cardShown = [&] (const juce::Image& image)
    {
        const auto card = window.onScreen (overlay.cardBounds);
        return click_through::tourCardPixelsIn (image, card.withWidth (16).translated (2, 0).reduced (0, 20)) > 100;
    };
    ASSERT_TRUE (waitFor ([&] { return cardShown (window.capture()); }, 20s)) << "\"?\" started no tour";

    int cardSteps = 0;
    for (int step = 0; step < steps; ++step)
    {
        const auto& title = overlay.getSteps()[(size_t) step].title;
        SCOPED_TRACE (name + " step " + juce::String (step) + " \"" + title + "\"");
        window.follow();
        // A step that scrolled the cards shows "Sample n of 6" over them for
        // a second: the picture is taken once it has gone, in both.
        editor_test::pumpUntil ([&] { return ! shadow.scrollIndexToast.isVisible(); }, 5000);
        const auto lit = overlay.spotlight;
        ASSERT_FALSE (lit.isEmpty());
        const auto litAsInTheShadow = [&] (const juce::Image& shown)
        { return window.differingFromShadow (shown, lit) < juce::jmax (40, lit.getWidth() * lit.getHeight() / 50); };
        waitFor ([&] { return litAsInTheShadow (click_through::settledCapture (window.id)); }, 10s);
        const auto image = keep ("step-" + juce::String (step).paddedLeft ('0', 2));
        EXPECT_TRUE (cardShown (image));
        const auto nextArea = overlay.getLocalArea (&overlay.nextButton, overlay.nextButton.getLocalBounds());
        EXPECT_LT (window.differingFromShadow (image, overlay.cardBounds) - window.differingFromShadow (image, nextArea),
                   overlay.cardBounds.getWidth() * overlay.cardBounds.getHeight() / 100);
        EXPECT_TRUE (litAsInTheShadow (image)) << window.differingFromShadow (image, lit) << " pixels of the spotlight "
                                               << lit.toString() << " differ from the shadow's";

        const auto described = tour_card_areas::describedAreas (shadow, tours);
        cardSteps += described.empty() ? 0 : 1;
        EXPECT_EQ (tour_card_areas::problems (shadow, tours).joinIntoString ("; "), "");
        for (const auto& [what, area] : described)
        {
            if (! area.isEmpty())
            {
                EXPECT_LT (window.differingFromShadow (image, area), juce::jmax (20, area.getWidth() * area.getHeight() / 50))
                    << what << " " << area.toString() << " does not show in the program as in the shadow";
            }
        }

        ASSERT_TRUE (nextInBoth (window, overlay, image));
    }
    EXPECT_EQ (cardSteps, expectedCardSteps);
    EXPECT_FALSE (tours.isOverlayVisible());
    movePointerAway();
    window.follow();
    const auto after = keep ("done");
    EXPECT_FALSE (cardShown (after));
    const auto body = shadow.cardsViewport.getBounds().getUnion (shadow.wavetableView != nullptr && shadow.wavetableView->isVisible()
                                                                    ? shadow.wavetableView->getBounds()
                                                                    : juce::Rectangle<int>());
    EXPECT_TRUE (waitFor ([&] { return window.differingFromShadow (window.capture(), body) < body.getWidth() * body.getHeight() / 50; }, 10s))
        << "after the tour the cards and the panel do not look as the shadow's";
}

// The header's theme switch clicked in the program (the sun on its left half,
// the moon on its right) and switched alike in the shadow.
void switchThemeInBoth (TourWindow& window, bool dark)
{
    const auto area = window.onScreen (window.shadow.themeToggleButton);
    window.clickAt ({ area.getX() + area.getWidth() * (dark ? 3 : 1) / 4, area.getCentreY() });
    window.shadow.onThemeToggle (dark);
    movePointerAway();
    window.follow();
    const auto whole = window.shadow.getLocalBounds();
    EXPECT_TRUE (waitFor ([&] { return window.differingFromShadow (window.capture(), whole) < whole.getWidth() * whole.getHeight() / 50; }, 20s))
        << "the window did not take the " << (dark ? "dark" : "light") << " theme";
}

// Six notes in a fresh home, the program started on it at 1600 x 1000 with no
// tour starting by itself, and the notes imported in it and in the shadow.
struct SixNotes
{
    SixNotes()
    {
        EXPECT_TRUE (windowManager.running());
        EXPECT_TRUE (click_through::writeFirstLaunchSettings (home, true));
        for (const auto& [note, frequency] : { std::pair { "Glass C2.wav", 65.41 }, { "Glass G2.wav", 98.0 }, { "Glass C3.wav", 130.81 },
                                               { "Glass G3.wav", 196.0 }, { "Glass C4.wav", 261.63 }, { "Glass G4.wav", 392.0 } })
            notes.add (editor_test::writeSteadyNote (home, note, frequency));
    }

    testing_support::WindowManager windowManager;
    juce::File home = testing_support::makeTempFolder ("editor-tours-home");
    juce::File stderrFile = testing_support::makeTempFolder ("editor-tours-logs").getChildFile ("stderr.txt");
    juce::Array<juce::File> notes;
};
} // namespace

TEST (EditorTourClickThrough, TheExpertTourWithTheWavetableTargetLightsTheCardsOwnToolsOnTheCard)
{
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile())
        << "scripts/install-deps.sh installs openbox and xdotool";
    testing_support::WindowManager windowManager;
    ASSERT_TRUE (windowManager.running());

    const auto home = testing_support::makeTempFolder ("editor-tour-home");
    const auto logs = testing_support::makeTempFolder ("editor-tour-logs");
    // The tours never start by themselves: "?" starts this one.
    ASSERT_TRUE (click_through::writeFirstLaunchSettings (home, true));
    const juce::Array<juce::File> notes { editor_test::writeSteadyNote (home, "Glass C2.wav", 65.41),
                                          editor_test::writeSteadyNote (home, "Glass C4.wav", 261.63) };
    ASSERT_TRUE (notes[0].existsAsFile() && notes[1].existsAsFile());
    const auto stderrFile = logs.getChildFile ("stderr.txt");
    AppProcess app (home, {}, stderrFile);
    ASSERT_TRUE (app.started());
    const auto id = click_through::settledMainWindow();
    ASSERT_TRUE (id.has_value()) << stderrFile.loadFileAsString();
    TourWindow window (*id);
    auto& shadow = window.shadow;
    const auto pointerAway = [] { click_through::xdotool ({ "mousemove", "1900", "1070" }); };
    const auto keep = [&] (const juce::String& name)
    {
        const auto image = click_through::settledCapture (*id);
        EXPECT_TRUE (image.isValid() && editor_test::saveTestArtefact (image, "editor-tour-click-through-" + name)) << name;
        return image;
    };
    keep ("1-landing");

    // 1. and 2. The notes imported in the shadow and in the program.
    ASSERT_TRUE (importInBoth (window, notes));
    const auto cards = shadow.cardsViewport.getBounds();
    EXPECT_TRUE (window.statusReads (keep ("2-imported"), "Find loop (Batch): complete - all samples updated."));

    // 3. Expert, the Export tab, then the Wavetable target from the target's
    // list (keys from the chosen item, as the list opens on it), its hint closed.
    ASSERT_TRUE (expertOnItsExportTabInBoth (window));
    auto& target = shadow.exportTargetBox;
    ASSERT_TRUE (target.isShowing() || target.isVisible());
    int downs = 0, wavetableItem = -1;
    for (int i = target.getSelectedItemIndex() + 1; i < target.getNumItems() && wavetableItem < 0; ++i)
        if (target.isItemEnabled (target.getItemId (i)))
        {
            ++downs;
            if (target.getItemText (i) == "Wavetable")
                wavetableItem = i;
        }
    ASSERT_GE (wavetableItem, 0) << "no Wavetable below the chosen target";
    window.clickAt (window.onScreen (target).getCentre());
    std::this_thread::sleep_for (800ms);
    for (int i = 0; i < downs; ++i)
        click_through::xdotool ({ "key", "Down" });
    click_through::xdotool ({ "key", "Return" });
    target.setSelectedItemIndex (wavetableItem, juce::sendNotificationSync);
    ASSERT_EQ (shadow.currentExportTargetKey(), "tonverk_wt");
    ASSERT_TRUE (editor_test::pumpUntil ([&] { return wavetableBankShown (shadow); }, 30000));
    window.follow();
    ASSERT_TRUE (shadow.exportHintOverlay.isVisible());
    const auto hintClose = window.onScreen (shadow.exportHintOverlay.closeButton).getCentre();
    keep ("3-wavetable-hint");
    window.clickAt (hintClose);
    shadow.exportHintOverlay.closeButton.triggerClick();
    pointerAway();
    window.follow();
    auto& panel = *shadow.wavetableView;
    ASSERT_TRUE (panel.isVisible());
    const auto panelArea = panel.getBounds();
    ASSERT_TRUE (waitFor ([&] { return window.differingFromShadow (window.capture(), panelArea.getUnion (cards))
                                           < panelArea.getUnion (cards).getWidth() * panelArea.getUnion (cards).getHeight() / 50; },
                          30s))
        << "the wavetable panel and the cards do not look as the shadow's";
    EXPECT_TRUE (window.statusReads (keep ("4-wavetable"), "Export defaults switched to Wavetable."));

    // 4. "?" starts the Expert editor tour.
    window.clickAt (window.onScreen (shadow.tourHelpButton).getCentre());
    auto& tours = *shadow.guidedTours;
    tours.showExpertEditorOnboardingTour();
    ASSERT_TRUE (tours.isRunning (GuidedTourKind::ExpertEditor));
    auto& overlay = *tours.overlay();
    window.follow();
    const int steps = (int) overlay.getSteps().size();
    ASSERT_EQ (steps, 18) << "the tour of looped notes";
    const int helixZoom = tours.tourHelixZoomStep, loopRegion = tours.tourLoopRegionStep;
    ASSERT_EQ (helixZoom, 13);
    ASSERT_EQ (loopRegion, 14);
    const auto cardShown = [&] (const juce::Image& image)
    {
        const auto card = window.onScreen (overlay.cardBounds);
        return click_through::tourCardPixelsIn (image, card.withWidth (16).translated (2, 0).reduced (0, 20)) > 100;
    };
    ASSERT_TRUE (waitFor ([&] { return cardShown (window.capture()); }, 20s)) << "\"?\" started no tour";

    juce::Image beforeCardTools;
    for (int step = 0; step < steps; ++step)
    {
        const auto& title = overlay.getSteps()[(size_t) step].title;
        SCOPED_TRACE ("step " + std::to_string (step + 1) + " \"" + title.toStdString() + "\"");
        window.follow();
        const auto image = keep (juce::String (step + 5) + "-step-" + juce::String (step + 1));
        EXPECT_TRUE (cardShown (image));
        // The card's texts and buttons as the shadow holds them, drawn alike
        // (Next aside: the program may still draw it under the pointer that clicked it).
        EXPECT_EQ (overlay.nextButton.getButtonText(), step + 1 < steps ? "Next" : "Done");
        EXPECT_EQ (overlay.backButton.isVisible() && overlay.backButton.isEnabled(), step > 0);
        const auto nextArea = overlay.getLocalArea (&overlay.nextButton, overlay.nextButton.getLocalBounds());
        EXPECT_LT (window.differingFromShadow (image, overlay.cardBounds) - window.differingFromShadow (image, nextArea),
                   overlay.cardBounds.getWidth() * overlay.cardBounds.getHeight() / 100);

        // The spotlight: lit, shown in the program as in the shadow, and on
        // the card's own tools for the two steps about them.
        const auto lit = overlay.spotlight;
        ASSERT_FALSE (lit.isEmpty());
        const int litPixels = lit.getWidth() * lit.getHeight();
        EXPECT_LT (window.differingFromShadow (image, lit), juce::jmax (40, litPixels / 50)) << lit.toString();
        const bool cardTools = step == helixZoom || step == loopRegion;
        EXPECT_EQ (panel.isVisible(), ! cardTools);
        if (step >= 10 && step != tours.tourKeyboardStep)
        {
            const auto shown = shadow.getLocalArea (&shadow.cardsViewport, shadow.cardsViewport.getLocalBounds());
            const auto anchor = lit.reduced (8);
            EXPECT_EQ (anchor.getIntersection (shown), anchor) << anchor.toString() << " outside the cards " << shown.toString();
            if (panel.isVisible())
            {
                EXPECT_FALSE (anchor.intersects (panel.getBounds())) << anchor.toString();
            }
        }
        if (step == helixZoom)
        {
            auto* card = shadow.sampleCardAt (tours.chooseTourCardIndex());
            ASSERT_NE (card, nullptr);
            for (auto* tool : { (juce::Component*) &card->zoomSlider, (juce::Component*) &card->trimToggleButton })
                EXPECT_TRUE (lit.contains (shadow.getLocalArea (tool, tool->getLocalBounds()))) << lit.toString();
        }
        // Where the panel stood, the program shows the cards on those two
        // steps and the panel again after them.
        if (step == helixZoom - 1)
            beforeCardTools = image;
        else if (cardTools)
            EXPECT_GT (click_through::changedPixels (image, beforeCardTools, window.onScreen (panelArea)),
                       panelArea.getWidth() * panelArea.getHeight() / 20);
        else if (step == loopRegion + 1)
        {
            EXPECT_LT (window.differingFromShadow (image, panelArea), panelArea.getWidth() * panelArea.getHeight() / 50);
        }

        ASSERT_TRUE (nextInBoth (window, overlay, image));
    }

    // 5. Done: the tour is closed and the panel stands above the cards again.
    EXPECT_FALSE (tours.isOverlayVisible());
    pointerAway();
    window.follow();
    ASSERT_TRUE (panel.isVisible());
    const auto after = keep (juce::String (steps + 5) + "-done");
    EXPECT_TRUE (window.statusReads (after, "Export defaults switched to Wavetable.")) << "the tour changed nothing the editor holds";
    EXPECT_FALSE (cardShown (after));
    EXPECT_LT (window.differingFromShadow (after, panelArea), panelArea.getWidth() * panelArea.getHeight() / 50);

    const auto exitStatus = click_through::quitDiscardingChanges (app, *id);
    EXPECT_EQ (exitStatus.value_or (-1), 0) << stderrFile.loadFileAsString();
}

namespace
{
// Six looped notes, the cards scrolled to their end before each tour: the
// editor tour of the mode with the SFZ target, then with the Wavetable target,
// whose panel stands above the cards; Easy takes the SFZ target in the light
// theme and the Wavetable target in the dark one, Expert the other way round.
void walkTheEditorTourWithBothTargets (bool expert)
{
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile() && juce::File ("/usr/bin/xdotool").existsAsFile())
        << "scripts/install-deps.sh installs openbox and xdotool";
    SixNotes fixture;
    AppProcess app (fixture.home, {}, fixture.stderrFile);
    ASSERT_TRUE (app.started());
    const auto id = click_through::settledMainWindow();
    ASSERT_TRUE (id.has_value()) << fixture.stderrFile.loadFileAsString();
    TourWindow window (*id);
    auto& shadow = window.shadow;
    ASSERT_TRUE (importInBoth (window, fixture.notes));

    if (expert)
    {
        ASSERT_TRUE (expertOnItsExportTabInBoth (window));
    }
    const auto kind = expert ? GuidedTourKind::ExpertEditor : GuidedTourKind::EasyEditor;
    const juce::String mode (expert ? "expert-" : "easy-");
    const int steps = expert ? 18 : 11, cardSteps = expert ? 7 : 6;
    for (const juce::String target : { "SFZ", "Wavetable" })
    {
        const bool dark = expert == (target == "SFZ");
        if (dark != darkThemeEnabled)
            switchThemeInBoth (window, dark);
        ASSERT_TRUE (chooseTargetInBoth (window, target));
        ASSERT_TRUE (scrollCardsToTheEndInBoth (window));
        walkEditorTour (window, kind, mode + target.toLowerCase() + (dark ? "-dark" : ""), steps, cardSteps);
    }

    const auto exitStatus = click_through::quitDiscardingChanges (app, *id);
    EXPECT_EQ (exitStatus.value_or (-1), 0) << fixture.stderrFile.loadFileAsString();
    // The theme is this process's too.
    if (darkThemeEnabled)
        shadow.onThemeToggle (false);
}
} // namespace

TEST (EditorTourClickThrough, TheEasyTourShowsWhatEachCardStepDescribesWithTheSfzAndTheWavetableTargets)
{
    walkTheEditorTourWithBothTargets (false);
}

TEST (EditorTourClickThrough, TheExpertTourShowsWhatEachCardStepDescribesWithTheSfzAndTheWavetableTargets)
{
    walkTheEditorTourWithBothTargets (true);
}
