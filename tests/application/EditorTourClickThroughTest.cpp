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
#include "editor/SampleCardComponent.h"

#include "../editor/TourCardAreas.h"

#include "EditorWalkSupport.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using namespace editor_walk;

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
