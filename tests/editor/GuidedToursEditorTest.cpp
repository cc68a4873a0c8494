// The guided tours in the real editor: the ? button on each screen, every
// step's spotlight at a large and at the smallest window, the keyboard step,
// the Expert tabs and trim panels, and the post-hand-off tour after a real
// autosample import.
#include "EditorTestDriving.h"

#include "editor/SampleCardComponent.h"
#include "support/CapturedNotes.h"
#include "tours/GuidedTours.h"

#include <set>

namespace
{
using editor_test::pump;
using editor_test::pumpUntil;

class GuidedToursEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        freshHome = std::make_unique<editor_test::FreshHome> ("tours-home");
        // These tests start the tours themselves.
        getUserSettings()->setValue ("firstRunGuidedToursNeverAutoShow", true);
        window = editor_test::showEditorWindow (editor);
        pump (100);
    }

    void TearDown() override
    {
        window.reset();
        pump (50);
        freshHome.reset();
    }

    GuidedTours& tours() { return *editor->guidedTours; }
    OnboardingOverlayComponent& overlay() { return *tours().overlay(); }

    // Six notes: looped ones first, then one-shots as asked.
    void loadNotes (int looped, int oneShots = 0)
    {
        auto notes = captured_notes::run (6, 48, 3, { .seconds = 0.4 });
        for (int i = 0; i < 6; ++i)
        {
            auto& s = notes[(size_t) i];
            s.hasExistingLoop = i < looped;
            s.loopStart = 1000;
            s.loopEnd = i < looped ? 9000 : 0;
            s.oneShot = i >= 6 - oneShots;
        }
        editor->samples = std::move (notes);
        editor->focusedIndex = 0;
        editor->rebuildSampleCards();
        ASSERT_TRUE (pumpUntil ([this] { return editor->cards.size() == 6; }, 20000));
        editor->resized();
        pump (50);
    }

    void setWindowSize (int width, int height)
    {
        window->setResizeLimits (100, 100, 4000, 4000);
        window->setSize (width + window->getWidth() - editor->getWidth(), height + window->getHeight() - editor->getHeight());
        pump (100);
        editor->resized();
    }

    void next()
    {
        overlay().nextButton.triggerClick();
        pump (5);
    }

    // Walks the running tour from its first step and notes the steps whose
    // spotlight is missing or lies outside the window.
    std::set<int> stepsWithoutSpotlight (const juce::String& what)
    {
        std::set<int> missing;
        if (! tours().isOverlayVisible())
        {
            ADD_FAILURE() << what << " did not start";
            return { -1 };
        }
        const auto window = editor->getLocalBounds();
        const int count = (int) overlay().getSteps().size();
        for (int step = 0; step < count; ++step)
        {
            EXPECT_EQ (overlay().currentStep, step) << what;
            pump (5);
            overlay().refreshSpotlight();
            const auto lit = overlay().spotlight;
            if (lit.isEmpty() || lit.reduced (8).getIntersection (window).isEmpty())
                missing.insert (step);
            else
                EXPECT_FALSE (lit.intersects (overlay().cardBounds) && overlay().cardAtBottom == false
                              && overlay().useCardArea == false && overlay().cardCentred == false)
                    << what << " step " << step << ": the card covers its spotlight";
            if (step + 1 < count)
                next();
        }
        overlay().skipButton.triggerClick();
        pump (5);
        return missing;
    }

    std::unique_ptr<editor_test::FreshHome> freshHome;
    std::unique_ptr<juce::DocumentWindow> window;
    MainComponent* editor = nullptr;
};

GuidedTourKind afterButton (MainComponent& editor)
{
    editor.tourHelpButton.triggerClick();
    pump (20);
    return editor.guidedTours->activeTourKind;
}
} // namespace

TEST_F (GuidedToursEditor, TheButtonPicksTheTourOfTheScreen)
{
    EXPECT_TRUE (editor->tourHelpButton.isEnabled());
    EXPECT_EQ (afterButton (*editor), GuidedTourKind::Landing) << "the empty start screen";
    overlay().skipButton.triggerClick();
    pump (5);

    editor->startNewAutosample();
    pump (20);
    ASSERT_TRUE (editor->autosamplerOpen.load());
    EXPECT_EQ (afterButton (*editor), GuidedTourKind::EasyAutosampler) << "the panel in its Easy workflow";
    overlay().skipButton.triggerClick();
    editor->autosampler->setEasyWorkflowMode (false);
    EXPECT_EQ (afterButton (*editor), GuidedTourKind::ExpertAutosampler) << "the panel in its Expert workflow";
    overlay().skipButton.triggerClick();
    editor->closeAutosampler();

    loadNotes (6);
    EXPECT_EQ (afterButton (*editor), GuidedTourKind::EasyEditor) << "the Easy editor";
    overlay().skipButton.triggerClick();
    editor->selectExpertMode();
    EXPECT_EQ (afterButton (*editor), GuidedTourKind::ExpertEditor) << "the Expert editor";
    overlay().skipButton.triggerClick();

    // Samples and the panel open: the Easy autosampler tour (rule 4).
    editor->selectEasyMode();
    editor->openAutosampler();
    pump (20);
    EXPECT_EQ (afterButton (*editor), GuidedTourKind::EasyAutosampler);
    overlay().skipButton.triggerClick();
    pump (5);
    EXPECT_FALSE (tours().isOverlayVisible());
}

// Every tour on every screen it applies to: each step with an anchor has a
// spotlight in the window, at 1920 x 1080 and at the editor's smallest size.
TEST_F (GuidedToursEditor, EveryStepHasItsSpotlightAtLargeAndSmallestSize)
{
    const auto minimum = [this]
    {
        const auto limits = editorWindowLimits (editor->getTextScale(), editor->computeMinimumHeight(), std::nullopt);
        return juce::Point<int> (limits.minWidth, limits.minHeight);
    };

    for (const bool smallest : { false, true })
    {
        SCOPED_TRACE (smallest ? "smallest size" : "1920 x 1080");
        const auto resize = [&]
        {
            if (smallest)
                setWindowSize (minimum().x, minimum().y);
            else
                setWindowSize (1920, 1080);
        };

        // The start screen: the landing tour's intro has no spotlight by design.
        editor->startNewSession();
        editor->closeAutosampler();
        resize();
        tours().showLandingOnboardingTour();
        EXPECT_EQ (stepsWithoutSpotlight ("landing"), (std::set<int> { 0 }));
        // The Easy autosampler tour from the start screen: it opens the panel
        // at step 1. The stand-in panel locates none of its elements (steps 1
        // to 12 wait for the real panel's tour bounds; the header's mode
        // buttons, step 1's fallback, are hidden while the panel is open).
        tours().showEasyOnboardingTour (false, false);
        std::set<int> panelSteps { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
        EXPECT_EQ (stepsWithoutSpotlight ("Easy autosampler"), panelSteps);
        ASSERT_TRUE (editor->autosamplerOpen.load());
        // The Expert autosampler tour: its intro has no spotlight.
        editor->autosampler->setEasyWorkflowMode (false);
        tours().showExpertAutosamplerOnboardingTour();
        EXPECT_EQ (stepsWithoutSpotlight ("Expert autosampler"), (std::set<int> { 0 }));
        editor->closeAutosampler();

        for (const int looped : { 6, 0 })
        {
            SCOPED_TRACE (looped == 6 ? "loops" : "one-shots");
            editor->selectEasyMode();
            loadNotes (looped, looped == 6 ? 0 : 6);
            resize();
            tours().handoffLoopsMajority = looped == 6;
            // Shown once: each run here ends it, which stores the dismissed version.
            getUserSettings()->removeValue ("easyPostHandoffEditorGuidanceDismissedVersion");
            tours().showEasyPostHandoffEditorOnboardingTour();
            EXPECT_EQ (stepsWithoutSpotlight ("post-hand-off"), std::set<int> {});
            tours().showEasyEditorOnboardingTour();
            EXPECT_EQ (stepsWithoutSpotlight ("Easy editor"), std::set<int> {});
            editor->selectExpertMode();
            resize();
            tours().showExpertEditorOnboardingTour();
            EXPECT_EQ (overlay().getSteps().size(), looped == 6 ? 18u : 17u);
            EXPECT_EQ (stepsWithoutSpotlight ("Expert editor"), std::set<int> {});
        }
        editor->expertHeaderLayoutVersion = 1;
        editor->resized();
        tours().showExpertEditorOnboardingTour();
        EXPECT_EQ (overlay().getSteps().size(), 8u);
        EXPECT_EQ (stepsWithoutSpotlight ("classic Expert editor"), std::set<int> {});
        editor->expertHeaderLayoutVersion = 2;
        editor->selectEasyMode();
        editor->startNewSession();
    }
}

TEST_F (GuidedToursEditor, KeyboardStepOpensTheCallOutOnTheFocusedCardAndBackClosesIt)
{
    loadNotes (6);
    editor->focusedIndex = 1;
    tours().showEasyEditorOnboardingTour();
    ASSERT_EQ (overlay().getSteps().size(), 11u);
    while (overlay().currentStep < tours().tourKeyboardStep)
        next();
    pump (50);
    EXPECT_NE (editor->screenKeyboardCallOut.getComponent(), nullptr) << "the keyboard step opens the call-out";
    EXPECT_TRUE (tours().easyEditorTourOpenedKeyboard);
    EXPECT_TRUE (overlay().useCardArea);
    overlay().backButton.triggerClick();
    pump (50);
    EXPECT_EQ (editor->screenKeyboardCallOut.getComponent(), nullptr) << "Back closes it";
    overlay().skipButton.triggerClick();
    pump (5);
}

TEST_F (GuidedToursEditor, ExpertTourSwitchesTabsExpandsTrimPanelsAndRestoresTheTab)
{
    loadNotes (6);
    editor->selectExpertMode();
    editor->selectExpertHeaderTab (2);
    tours().showExpertEditorOnboardingTour();
    std::vector<int> tabs;
    std::vector<bool> trims;
    while (overlay().currentStep + 1 < (int) overlay().getSteps().size())
    {
        next();
        tabs.push_back (editor->expertHeaderTabIndex);
        trims.push_back (editor->cardTrimPanelsVisible);
    }
    // Steps 1..17.
    const std::vector<int> expectedTabs { 2, 0, 0, 0, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ (tabs, expectedTabs);
    for (size_t i = 0; i < trims.size(); ++i)
        EXPECT_EQ (trims[i], i + 1 == 13 || i + 1 == 14) << "step " << i + 1;
    EXPECT_EQ (editor->expertTabs.getCurrentTabIndex(), 0);
    next(); // Done
    EXPECT_FALSE (tours().isOverlayVisible());
    EXPECT_EQ (editor->expertHeaderTabIndex, 2) << "the tab shown before the tour returns";
    EXPECT_EQ (editor->expertTabs.getCurrentTabIndex(), 2);
}

TEST_F (GuidedToursEditor, AFirstRunEasyTourThenAnAutosampleImportShowsThePostHandoffTour)
{
    editor->startNewAutosample();
    pump (20);
    tours().showEasyOnboardingTour (false, true);
    while (overlay().currentStep + 1 < (int) overlay().getSteps().size())
        next();
    next(); // Done
    ASSERT_TRUE (tours().postHandoffTourPending);

    editor->autosampler->onAutosamplingComplete (captured_notes::run (4, 48, 4, { .seconds = 1.2 }), true, "helix");
    ASSERT_TRUE (pumpUntil ([this] { return ! editor->importRunning.load(); }, 120000));
    ASSERT_TRUE (pumpUntil ([this] { return tours().isRunning (GuidedTourKind::PostHandoffEditor); }, 5000));
    EXPECT_FALSE (tours().postHandoffTourPending);
    EXPECT_EQ (overlay().cardCentreOffsetY, tours().handoffLoopsMajority ? -92 : 0);
    overlay().skipButton.triggerClick();
    pump (5);
    EXPECT_EQ (getUserSettings()->getIntValue ("easyPostHandoffEditorGuidanceDismissedVersion"), 6);
}
