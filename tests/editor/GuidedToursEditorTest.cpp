// The guided tours in the real editor: the ? button on each screen, every
// step's spotlight at a large and at the smallest window, the keyboard step,
// the Expert tabs and trim panels, and the post-hand-off tour after a real
// autosample import.
#include "EditorTestDriving.h"

#include "autosampler/panel/AutosamplerComponent.h"
#include "editor/SampleCardComponent.h"
#include "support/CapturedNotes.h"
#include "TourCardAreas.h"
#include "tours/GuidedTours.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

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
        // The Easy autosampler tour's scan step asks how to scan: left unanswered.
        closeScanQuestion();
    }

    AutosamplerComponent& panel()
    {
        auto* real = dynamic_cast<AutosamplerComponent*> (editor->autosampler.get());
        EXPECT_NE (real, nullptr);
        return *real;
    }

    // Switches "Second Layer" as its click does. Without a layer-1
    // instrument the switch is disabled while off, so the state is set first,
    // as a profile sets it.
    void switchSecondLayer (bool on)
    {
        auto& toggle = panel().pluginLayers.secondLayerToggle;
        toggle.setToggleState (on, juce::dontSendNotification);
        toggle.onClick();
    }

    // Closes the scan question as Cancel does; true when one was shown.
    static bool closeScanQuestion()
    {
        bool shown = false;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); alert != nullptr && alert->getName() == "Plugin Scan")
            {
                alert->exitModalState (0);
                shown = true;
            }
        if (shown)
            pump (20);
        return shown;
    }

    // The panel's source button clicked and the switch completed.
    ::testing::AssertionResult switchSource (bool hardware)
    {
        auto& p = panel();
        (hardware ? p.header.hardwareSourceButton : p.header.pluginSourceButton).triggerClick();
        if (! pumpUntil ([&] { return p.isHardwareSourceSelected() == hardware && ! p.sourceSwitch.sourceSwitchInProgress.load(); },
                         20000))
            return ::testing::AssertionFailure() << "the switch of the source did not complete";
        return ::testing::AssertionSuccess();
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
            else if (overlay().cardCentred)
                // A card kept in the centre moves off its spotlights where
                // the window leaves room above or below or between them.
                EXPECT_FALSE (cardCouldStayClear() && (lit.intersects (overlay().cardBounds)
                                                       || overlay().secondarySpotlight.intersects (overlay().cardBounds)))
                    << what << " step " << step << ": the card " << overlay().cardBounds.toString() << " covers its spotlight "
                    << lit.toString() << " / " << overlay().secondarySpotlight.toString();
            else
                EXPECT_FALSE (lit.intersects (overlay().cardBounds) && overlay().cardAtBottom == false
                              && overlay().useCardArea == false)
                    << what << " step " << step << ": the card covers its spotlight";
            if (step + 1 < count)
                next();
        }
        overlay().skipButton.triggerClick();
        pump (5);
        return missing;
    }

    // Whether the window has a free band above, below or between the
    // spotlights as high as the card and its margins.
    bool cardCouldStayClear()
    {
        const int H = editor->getHeight(), need = overlay().cardBounds.getHeight() + 36;
        std::vector<juce::Range<int>> taken;
        for (const auto& lit : { overlay().spotlight, overlay().secondarySpotlight })
            if (! lit.isEmpty())
                taken.push_back ({ lit.getY(), lit.getBottom() });
        std::sort (taken.begin(), taken.end(), [] (auto a, auto b) { return a.getStart() < b.getStart(); });
        int free = 0;
        for (const auto& range : taken)
        {
            if (range.getStart() - free >= need)
                return true;
            free = std::max (free, range.getEnd());
        }
        return H - free >= need;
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
        // at step 1, whose controls it then points at.
        tours().showEasyOnboardingTour (false, false);
        EXPECT_EQ (stepsWithoutSpotlight ("Easy autosampler"), std::set<int> {});
        ASSERT_TRUE (editor->autosamplerOpen.load());
        // The Expert autosampler tour: its intro has no spotlight; the panel's
        // steps all do, on either source.
        editor->autosampler->setEasyWorkflowMode (false);
        pump (20);
        tours().showExpertAutosamplerOnboardingTour();
        EXPECT_GT (overlay().getSteps().size(), 15u);
        EXPECT_EQ (stepsWithoutSpotlight ("Expert autosampler"), (std::set<int> { 0 }));
        ASSERT_TRUE (switchSource (true));
        resize();
        tours().showExpertAutosamplerOnboardingTour();
        EXPECT_EQ (stepsWithoutSpotlight ("Expert autosampler, hardware"), (std::set<int> { 0 }));
        ASSERT_TRUE (switchSource (false));
        editor->autosampler->setEasyWorkflowMode (true);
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

// The Expert autosampler tour takes the panel's steps for its source and
// second layer, and lifts the card from the first element below the source's
// top rows: id 7 with the hardware source, id 9 with a plug-in.
TEST_F (GuidedToursEditor, ExpertAutosamplerTourTakesThePanelsStepsAndLiftsTheCard)
{
    // Tall enough for the second layer's rows: a window below the panel's
    // minimum height leaves the keyboard card's lower rows out.
    setWindowSize (1400, 1060);
    struct Case
    {
        const char* name;
        bool hardware, secondLayer;
        std::vector<int> ids;
        int liftFrom;
    };
    const Case cases[] = {
        { "plug-in", false, false, { -1, 0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 14, 13, 17, 15, 16, 18, 19, 20, 21 }, 9 },
        { "plug-in, second layer", false, true, { -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 13, 17, 15, 16, 18, 19, 20, 21 }, 9 },
        { "hardware", true, false, { -1, 0, 1, 2, 3, 7, 9, 10, 11, 12, 14, 13, 17, 15, 16, 18, 19, 20, 21 }, 7 },
        // The second layer's switch is on but belongs to the plug-in rows.
        { "hardware, second layer", true, true, { -1, 0, 1, 2, 3, 7, 9, 10, 11, 12, 14, 13, 17, 15, 16, 18, 19, 20, 21 }, 7 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor->startNewAutosample();
        pump (20);
        ASSERT_TRUE (editor->autosamplerOpen.load());
        editor->autosampler->setEasyWorkflowMode (false);
        if (panel().pluginLayers.secondLayerToggle.getToggleState() != c.secondLayer)
            switchSecondLayer (c.secondLayer);
        if (c.hardware)
        {
            ASSERT_TRUE (switchSource (true));
        }
        pump (20);

        tours().showExpertAutosamplerOnboardingTour();
        EXPECT_EQ (tours().expertAutosamplerTourStepIds, c.ids);
        ASSERT_EQ (overlay().getSteps().size(), c.ids.size());
        // The source's own texts for steps 2, 3 and 7.
        EXPECT_EQ (overlay().getSteps()[3].title, c.hardware ? "MIDI and audio devices" : "Format filters, scan, quarantine");
        EXPECT_EQ (overlay().getSteps()[4].title, c.hardware ? "Channel, monitor, test" : "Instrument list and search");
        for (size_t step = 0; step < c.ids.size(); ++step)
        {
            pump (10);
            EXPECT_EQ (overlay().cardCentreOffsetY, c.ids[step] >= c.liftFrom ? -168 : 0) << "step " << step << ", id " << c.ids[step];
            if (step + 1 < c.ids.size())
                next();
        }
        overlay().skipButton.triggerClick();
        pump (5);
        if (c.secondLayer)
            switchSecondLayer (false);
        if (c.hardware)
        {
            ASSERT_TRUE (switchSource (false));
        }
        editor->autosampler->setEasyWorkflowMode (true);
        editor->closeAutosampler();
        pump (20);
    }
}

// The panel's Expert steps on its own: an element whose controls are all
// hidden is left out, one hidden only through a parent stays, and ids outside
// 0..21 have no area.
TEST_F (GuidedToursEditor, ThePanelsStepsFollowTheControlsOwnVisibility)
{
    editor->startNewAutosample();
    pump (20);
    auto& p = panel();
    const auto ids = [&]
    {
        std::vector<int> result;
        for (const auto& step : p.buildAutosamplerTourSteps (*editor))
            result.push_back (step.stepId);
        return result;
    };
    // Easy hides the Expert-only rows: loop finding, zone smoothing, velocity
    // layers, round robin and the second layer's switch and mix.
    EXPECT_EQ (ids(), (std::vector<int> { 0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 14, 18, 19, 20, 21 }));
    p.setEasyWorkflowMode (false);
    const auto expert = ids();
    EXPECT_EQ (expert, (std::vector<int> { 0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 14, 13, 17, 15, 16, 18, 19, 20, 21 }));
    // Hidden with its parent, each control keeps its own flag: nothing changes.
    p.setVisible (false);
    EXPECT_EQ (ids(), expert);
    p.setVisible (true);
    // Collapsing the scan panel drops its block.
    p.pluginControls.collapseScanPanelClicked();
    EXPECT_TRUE (p.getTourStepTargetBounds (8, *editor).isEmpty());
    for (const int outside : { -1, 22, 1000 })
        EXPECT_TRUE (p.getTourStepTargetBounds (outside, *editor).isEmpty()) << outside;
    for (const int outside : { -1, 0, 13 })
        EXPECT_TRUE (p.getEasyTourStepBounds (outside, *editor).isEmpty()) << outside;
    p.setEasyWorkflowMode (true);
}

// The Expert autosampler tour's Calibration step on the plug-in source: the
// status line and the calibration buttons in the action row far below it get
// a spotlight each, and the card lies clear of both.
TEST_F (GuidedToursEditor, TheCalibrationStepLightsItsTwoPlacesAndItsCardCoversNeither)
{
    setWindowSize (1600, 1000);
    editor->startNewAutosample();
    pump (20);
    editor->autosampler->setEasyWorkflowMode (false);
    pump (20);
    tours().showExpertAutosamplerOnboardingTour();
    const auto& ids = tours().expertAutosamplerTourStepIds;
    const auto calibration = std::find (ids.begin(), ids.end(), 7);
    ASSERT_NE (calibration, ids.end());
    while (overlay().currentStep < (int) (calibration - ids.begin()))
        next();
    pump (20);
    overlay().refreshSpotlight();
    const auto& p = panel();
    const auto statusLine = editor->getLocalArea (&p, p.options.pluginPathStatusLabel.getBounds());
    const auto button = editor->getLocalArea (&p, p.hardware.calibrationButton.getBounds());
    EXPECT_TRUE (overlay().spotlight.contains (statusLine.getCentre())) << overlay().spotlight.toString();
    EXPECT_FALSE (overlay().spotlight.contains (button.getCentre())) << overlay().spotlight.toString();
    EXPECT_TRUE (overlay().secondarySpotlight.contains (button.getCentre())) << overlay().secondarySpotlight.toString();
    EXPECT_FALSE (overlay().cardBounds.intersects (overlay().spotlight)) << overlay().cardBounds.toString();
    EXPECT_FALSE (overlay().cardBounds.intersects (overlay().secondarySpotlight)) << overlay().cardBounds.toString();
    overlay().skipButton.triggerClick();
    pump (5);
}

// On the Easy tour's steps that ask for the instrument chooser, its call-out
// opens above the tour's dimming, where clicks reach it.
TEST_F (GuidedToursEditor, TheChooserCallOutTheEasyTourAsksForLiesAboveItsOverlay)
{
    editor->startNewAutosample();
    pump (20);
    tours().showEasyOnboardingTour (false, false);
    for (int step = 0; step < 4; ++step)
        next();
    pump (20);
    ASSERT_TRUE (panel().tourKeepsPluginChoosersEnabled);
    panel().openInstrumentChooserCallout (0);
    pump (40);
    juce::CallOutBox* box = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* shown = dynamic_cast<juce::CallOutBox*> (child); shown != nullptr && shown->isVisible())
            box = shown;
    ASSERT_NE (box, nullptr) << "the call-out did not open in the editor";
    EXPECT_GT (editor->getIndexOfChildComponent (box), editor->getIndexOfChildComponent (&overlay()));
    const auto centre = box->getBounds().getCentre();
    auto* hit = editor->getComponentAt (centre);
    EXPECT_TRUE (hit == box || box->isParentOf (hit)) << "a click on the call-out reaches "
                                                      << (hit != nullptr ? typeid (*hit).name() : "nothing");
    box->dismiss();
    pump (20);
    overlay().skipButton.triggerClick();
    pump (5);
}

// The Easy tour keeps the instrument choosers usable on its steps 4 to 12
// only, and every end of a tour lets them go.
TEST_F (GuidedToursEditor, TheEasyTourHoldsTheChoosersOpenOnItsListSteps)
{
    editor->startNewAutosample();
    pump (20);
    tours().showEasyOnboardingTour (false, false);
    std::vector<bool> held;
    const int count = (int) overlay().getSteps().size();
    ASSERT_EQ (count, 13);
    for (int step = 0; step < count; ++step)
    {
        pump (10);
        held.push_back (panel().tourKeepsPluginChoosersEnabled);
        if (step + 1 < count)
            next();
    }
    EXPECT_EQ (held, (std::vector<bool> { false, false, false, false, true, true, true, true, true, true, true, true, true }));
    overlay().backButton.triggerClick();
    pump (10);
    EXPECT_TRUE (panel().tourKeepsPluginChoosersEnabled);
    overlay().skipButton.triggerClick();
    pump (10);
    EXPECT_FALSE (panel().tourKeepsPluginChoosersEnabled);
}

// Steps 2 and 3 of the Easy tour press the plug-in source and scan. While a
// capture, a calibration, a noise-floor measurement or the hardware
// diagnostics run, the steps still show but the panel's guards hold: the
// hardware source stays and no scan starts. Without a run the same steps
// switch the source and ask how to scan.
TEST_F (GuidedToursEditor, TourActionsUnderARunLeaveTheSourceAndStartNoScan)
{
    struct Run
    {
        const char* name;
        std::function<void (AutosamplerComponent&)> start, stop;
    };
    const auto flag = [] (std::atomic<bool> AutosamplerRuntime::*member)
    {
        return std::pair<std::function<void (AutosamplerComponent&)>, std::function<void (AutosamplerComponent&)>> {
            [member] (AutosamplerComponent& p) { (p.runtime.*member) = true; },
            [member] (AutosamplerComponent& p) { (p.runtime.*member) = false; }
        };
    };
    const auto calibration = flag (&AutosamplerRuntime::velocityCalibrationRunning);
    const auto noiseFloor = flag (&AutosamplerRuntime::noiseFloorRunning);
    const auto diagnostics = flag (&AutosamplerRuntime::hardwareDiagnosticsRunning);
    const Run runs[] = {
        { "capture",
          [] (AutosamplerComponent& p) { p.captureControl.autosampleRunning = true; },
          [] (AutosamplerComponent& p) { p.captureControl.autosampleRunning = false; } },
        { "velocity calibration", calibration.first, calibration.second },
        { "noise floor", noiseFloor.first, noiseFloor.second },
        { "hardware diagnostics", diagnostics.first, diagnostics.second },
    };

    editor->startNewAutosample();
    pump (20);
    ASSERT_TRUE (switchSource (true));
    auto& p = panel();
    for (const auto& run : runs)
    {
        SCOPED_TRACE (run.name);
        run.start (p);
        ASSERT_TRUE (p.isCaptureOrMeasurementRunning());
        tours().showEasyOnboardingTour (false, false);
        next();
        next();
        pump (50);
        EXPECT_EQ (overlay().currentStep, 2);
        EXPECT_TRUE (p.isHardwareSourceSelected()) << "step 2 switched the source under the run";
        EXPECT_EQ (p.options.statusLabel.getText(), juce::String (AutosamplerComponent::sourceSwitchRefusedText));
        overlay().nextButton.triggerClick();
        pump (50);
        EXPECT_EQ (overlay().currentStep, 3) << "the step still shows";
        EXPECT_TRUE (p.isHardwareSourceSelected()) << "step 3 switched the source under the run";
        EXPECT_FALSE (p.scanner.isScanning());
        EXPECT_FALSE (closeScanQuestion()) << "step 3 asked how to scan under the run";
        EXPECT_EQ (p.scanner.statusText, juce::String (PluginScanQueue::refusedText));
        // The user's own click meets the same guard.
        p.header.pluginSourceButton.triggerClick();
        pump (50);
        EXPECT_TRUE (p.isHardwareSourceSelected());
        overlay().skipButton.triggerClick();
        pump (10);
        run.stop (p);
        p.scanner.statusText = {};
    }

    // No run: step 2 switches to the plug-in source, step 3 asks how to scan.
    ASSERT_FALSE (p.isCaptureOrMeasurementRunning());
    tours().showEasyOnboardingTour (false, false);
    next();
    next();
    EXPECT_TRUE (pumpUntil ([&] { return ! p.isHardwareSourceSelected() && ! p.sourceSwitch.sourceSwitchInProgress.load(); }, 20000));
    overlay().nextButton.triggerClick();
    pump (50);
    EXPECT_EQ (p.pluginControls.scanAreaButton.getButtonText(), "Hide plugin scan");
    EXPECT_TRUE (closeScanQuestion()) << "step 3 did not ask how to scan";
    overlay().skipButton.triggerClick();
    pump (10);
}

// With the Wavetable target the bank's panel stands above the cards. Every
// step about the cards lights a place the cards view shows, never the panel:
// the two steps about the card's own tools (Helix assist, Zoom, Trim; the
// loop region) hide the panel while they show and bring it back after, also
// when the tour is skipped on one of them.
TEST_F (GuidedToursEditor, TheCardToolStepsLightTheCardAboveWhichTheWavetablePanelStands)
{
    setWindowSize (1600, 976);
    loadNotes (6);
    editor->selectExpertMode();
    auto& target = editor->exportTargetBox;
    for (int i = 0; i < target.getNumItems(); ++i)
        if (target.getItemText (i) == "Wavetable")
            target.setSelectedItemIndex (i, juce::sendNotificationSync);
    ASSERT_EQ (editor->currentExportTargetKey(), "tonverk_wt");
    editor->exportHintOverlay.setVisible (false);
    editor->resized();
    pump (50);
    auto& panel = *editor->wavetableView;
    ASSERT_TRUE (panel.isShowing());

    const auto inEditor = [this] (juce::Component& c) { return editor->getLocalArea (&c, c.getLocalBounds()); };
    for (const bool skipOnTrim : { false, true })
    {
        SCOPED_TRACE (skipOnTrim ? "skipped on the loop-region step" : "walked to Done");
        tours().showExpertEditorOnboardingTour();
        ASSERT_TRUE (tours().isOverlayVisible());
        const int count = (int) overlay().getSteps().size();
        for (int step = 0; step < count; ++step)
        {
            SCOPED_TRACE ("step " + std::to_string (step + 1) + " " + overlay().getSteps()[(size_t) step].title.toStdString());
            ASSERT_EQ (overlay().currentStep, step);
            pump (5);
            const bool cardTools = step == tours().tourHelixZoomStep || step == tours().tourLoopRegionStep;
            EXPECT_EQ (panel.isVisible(), ! cardTools);
            const auto anchor = overlay().anchorForStep (step);
            EXPECT_FALSE (anchor.isEmpty());
            // Step 10 lights the cards' line above the panel together with the cards view.
            if (step >= 10 && step != tours().tourKeyboardStep)
            {
                const auto shown = inEditor (editor->cardsViewport);
                EXPECT_EQ (anchor.getIntersection (shown), anchor) << anchor.toString() << " outside " << shown.toString();
                if (panel.isVisible())
                {
                    EXPECT_FALSE (anchor.intersects (inEditor (panel))) << anchor.toString();
                }
            }
            if (step == tours().tourHelixZoomStep)
            {
                auto* card = editor->sampleCardAt (tours().chooseTourCardIndex());
                ASSERT_NE (card, nullptr);
                EXPECT_TRUE (anchor.contains (inEditor (card->zoomSlider))) << anchor.toString();
                EXPECT_TRUE (anchor.contains (inEditor (card->trimToggleButton))) << anchor.toString();
            }
            if (skipOnTrim && step == tours().tourLoopRegionStep)
            {
                overlay().skipButton.triggerClick();
                pump (5);
                break;
            }
            next();
        }
        EXPECT_FALSE (tours().isOverlayVisible());
        EXPECT_TRUE (panel.isShowing()) << "the panel is back after the tour";
        EXPECT_EQ (editor->cardsViewport.getY(), panel.getBottom() + 8);
    }
}

// Six notes in a window of the program's usual size (1600 x 1000 less its
// menu bar), both editor tours with the SFZ target and with the Wavetable
// target, whose panel stands above the cards, for looped notes and one-shots,
// the first, a middle or the last card focused and the cards scrolled to their
// top or their end: on every card step each area the step's text names lies
// whole in its spotlight, the cards view and the window, under neither the
// tour's card nor the panel; the panel is back after the tour.
TEST_F (GuidedToursEditor, EveryCardStepShowsWhatItDescribesWholeWithEitherTarget)
{
    setWindowSize (1600, 976);
    const auto selectTarget = [this] (const juce::String& text)
    {
        auto& target = editor->exportTargetBox;
        for (int i = 0; i < target.getNumItems(); ++i)
            if (target.getItemText (i) == text)
                target.setSelectedItemIndex (i, juce::sendNotificationSync);
        editor->exportHintOverlay.setVisible (false);
        editor->resized();
        pump (50);
    };
    for (const juce::String target : { "SFZ", "Wavetable" })
        for (const bool expert : { false, true })
            for (const bool loops : { true, false })
                for (const int focused : { 0, 3, 5 })
                    for (const bool atTheEnd : { false, true })
                    {
                        SCOPED_TRACE (target + (expert ? ", Expert" : ", Easy") + (loops ? ", loops" : ", one-shots") + ", card "
                                      + juce::String (focused + 1) + " focused, the cards at their "
                                      + (atTheEnd ? "end" : "top"));
                        editor->selectEasyMode();
                        loadNotes (loops ? 6 : 0, loops ? 0 : 6);
                        selectTarget (target);
                        if (expert)
                            editor->selectExpertMode();
                        editor->focusedIndex = focused;
                        editor->cardsViewport.setViewPosition (0, atTheEnd ? editor->cardsContainer.getHeight() : 0);
                        if (expert)
                            tours().showExpertEditorOnboardingTour();
                        else
                            tours().showEasyEditorOnboardingTour();
                        ASSERT_TRUE (tours().isOverlayVisible());
                        const int count = (int) overlay().getSteps().size();
                        int cardSteps = 0;
                        for (int step = 0; step < count; ++step)
                        {
                            SCOPED_TRACE ("step " + std::to_string (step) + " " + overlay().getSteps()[(size_t) step].title.toStdString());
                            pump (5);
                            overlay().refreshSpotlight();
                            cardSteps += tour_card_areas::describedAreas (*editor, tours()).empty() ? 0 : 1;
                            EXPECT_EQ (tour_card_areas::problems (*editor, tours()).joinIntoString ("; "), "");
                            if (step + 1 < count)
                                next();
                        }
                        EXPECT_EQ (cardSteps, expert ? (loops ? 7 : 6) : (loops ? 6 : 5));
                        overlay().skipButton.triggerClick();
                        pump (5);
                        if (target == "Wavetable")
                        {
                            EXPECT_TRUE (editor->wavetableView->isVisible()) << "the panel is back after the tour";
                        }
                    }
}
