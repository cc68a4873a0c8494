// The tours' framework over a stand-in editor and a clock of the test's own:
// the automatic start and its retries, opting out, the hand-offs, the end of
// each tour, step lists, the keyboard step and the Expert editor's tabs and
// trim panels.
#include "TourTestHost.h"

#include "tours/TourSteps.h"

using namespace tour_test;

// Steps to the last millisecond before each delay and then over it: 300 ms for the first check,
// 120 ms for the retry. A shorter delay fails the negative check, a longer one the positive.
TEST (GuidedToursAutoStart, FirstLaunchStartsTheLandingTourOnceTheCardsHaveASize)
{
    TourRig rig;
    rig.host.cardsFollowLayout = false;
    rig.launch();
    EXPECT_TRUE (rig.tours->landingTourPending);
    EXPECT_TRUE (rig.tours->easyTourPending);

    rig.scheduler->advance (299);
    EXPECT_EQ (rig.tours->autoStartChecksRun, 0) << "the first check comes 300 ms after construction";
    rig.scheduler->advance (1);
    EXPECT_EQ (rig.tours->autoStartChecksRun, 1);
    EXPECT_EQ (rig.host.layouts, 1) << "cards without a size: one layout per check";
    EXPECT_FALSE (rig.tours->isOverlayVisible());

    // Cards laid out later: the 120 ms retry starts the tour.
    rig.host.cardsFollowLayout = true;
    // The test makes no layout of its own here, so the cards' size has to come from the layout the
    // second check performs, at 420 ms on the test clock.
    rig.scheduler->advance (119);
    EXPECT_FALSE (rig.tours->isOverlayVisible());
    rig.scheduler->advance (1);
    EXPECT_TRUE (rig.tours->isRunning (GuidedTourKind::Landing));
    EXPECT_FALSE (rig.tours->landingTourPending);
    EXPECT_EQ (rig.overlay().getSteps().size(), 6u);
    EXPECT_EQ (rig.overlay().getBounds(), rig.host.editor.getLocalBounds());
}

// A running job uses a longer wait than cards without a size, 160 ms against 120. The checks fall
// at 300, 460 and 620 ms; the job ends after the second, and the third starts the tour.
TEST (GuidedToursAutoStart, ARunningJobRetriesEvery160Milliseconds)
{
    TourRig rig;
    rig.host.jobRunning = true;
    rig.launch();
    rig.scheduler->advance (300);
    EXPECT_EQ (rig.tours->autoStartChecksRun, 1);
    rig.scheduler->advance (159);
    EXPECT_EQ (rig.tours->autoStartChecksRun, 1);
    rig.scheduler->advance (1);
    EXPECT_EQ (rig.tours->autoStartChecksRun, 2);
    EXPECT_FALSE (rig.tours->isOverlayVisible());
    rig.host.jobRunning = false;
    rig.scheduler->advance (160);
    EXPECT_TRUE (rig.tours->isRunning (GuidedTourKind::Landing));
}

// Each check lays the editor out while the cards have no size, and each layout
// asks for a check: only one may wait, or the checks multiply.
TEST (GuidedToursAutoStart, AtMostOneCheckWaitsWhileTheCardsHaveNoSize)
{
    TourRig rig;
    rig.host.cardsFollowLayout = false;
    rig.launch();
    rig.host.layOutEditor(); // a layout before the first check brings it forward
    // The early layout brings a check at 0 ms and the rest follow at 120, 240 and so on up to
    // 1440. Integer division gives 1500 / 120 = 12, and the one at 0 makes 13; a second waiting
    // check would push the count higher.
    rig.scheduler->advance (1500);
    EXPECT_EQ (rig.tours->autoStartChecksRun, 1 + 1500 / 120) << "one check every 120 ms";
    EXPECT_EQ (rig.host.layouts, 1 + rig.tours->autoStartChecksRun) << "one layout per check";
    EXPECT_FALSE (rig.tours->isOverlayVisible());
}

// A hidden editor is handled by notification and not by a retry delay: no further check is left
// waiting, so the tour depends on editorVisibilityChanged() being called once the editor appears.
TEST (GuidedToursAutoStart, AnEditorNobodySeesWaitsForItsVisibility)
{
    TourRig rig;
    rig.host.showing = false;
    rig.launch();
    rig.scheduler->advance (2000);
    EXPECT_FALSE (rig.tours->isOverlayVisible());
    EXPECT_EQ (rig.scheduler->waiting(), 0u) << "no polling while hidden";
    rig.host.showing = true;
    rig.tours->editorVisibilityChanged();
    rig.scheduler->advance (0);
    EXPECT_TRUE (rig.tours->isRunning (GuidedTourKind::Landing));
}

TEST (GuidedToursAutoStart, OptingOutKeepsEveryTourFromStartingByItselfButNotFromTheButton)
{
    TourRig rig;
    rig.launch();
    rig.scheduler->advance (300);
    ASSERT_TRUE (rig.tours->isRunning (GuidedTourKind::Landing));
    // The tick is set without notification, so no handler of the toggle runs. The setting checked
    // below has to be written by the Skip click, which reads the state of the box.
    rig.overlay().dontShowAgainToggle.setToggleState (true, juce::dontSendNotification);
    rig.click (rig.overlay().skipButton);
    EXPECT_FALSE (rig.tours->isOverlayVisible());
    EXPECT_TRUE (rig.host.settings->getBoolValue ("firstRunGuidedToursNeverAutoShow", false));
    EXPECT_FALSE (rig.tours->easyTourArmed) << "opting out does not arm the Easy tour";

    rig.rebuild();
    rig.launch();
    rig.scheduler->advance (5000);
    EXPECT_EQ (rig.tours->overlay(), nullptr) << "nothing starts on the next launch";
    rig.tours->showTourForCurrentScreen();
    EXPECT_TRUE (rig.tours->isRunning (GuidedTourKind::Landing)) << "the ? button still works";

    // A settings flag set while a tour waits drops it at the next check.
    TourRig other;
    other.host.cardsFollowLayout = false;
    other.launch();
    other.scheduler->advance (300);
    other.host.settings->setValue ("firstRunGuidedToursNeverAutoShow", true);
    // The cards get their size together with the flag, so the flag alone can explain why the check
    // at 420 ms starts nothing.
    other.host.cardsFollowLayout = true;
    other.scheduler->advance (120);
    EXPECT_FALSE (other.tours->landingTourPending);
    EXPECT_FALSE (other.tours->easyTourPending);
    EXPECT_FALSE (other.tours->isOverlayVisible());
}

// Two flags guard the Easy tour. easyTourPending is set from the launch, while easyTourArmed needs
// the landing tour to be completed; starting the tour clears both. An open panel is the last
// condition, and a layout is what makes the tours look at it again.
TEST (GuidedToursHandOffs, LandingDoneArmsTheEasyTourWhichStartsWhenThePanelOpensOnAnEmptyEditor)
{
    TourRig rig;
    rig.launch();
    rig.scheduler->advance (300);
    ASSERT_TRUE (rig.tours->isRunning (GuidedTourKind::Landing));
    rig.finish();
    EXPECT_FALSE (rig.tours->isOverlayVisible());
    EXPECT_EQ (rig.tours->activeTourKind, GuidedTourKind::None);
    EXPECT_TRUE (rig.tours->easyTourArmed);

    // The panel is closed: the Easy tour waits.
    rig.host.layOutEditor();
    rig.scheduler->advance (1000);
    EXPECT_FALSE (rig.tours->isOverlayVisible());
    EXPECT_TRUE (rig.tours->easyTourPending);

    rig.host.panelOpen = true;
    rig.host.panel.setVisible (true);
    rig.host.layOutEditor();
    rig.scheduler->advance (0);
    EXPECT_TRUE (rig.tours->isRunning (GuidedTourKind::EasyAutosampler));
    EXPECT_TRUE (rig.tours->easyTourFirstRunFlow);
    EXPECT_FALSE (rig.tours->easyTourPending);
    EXPECT_FALSE (rig.tours->easyTourArmed);
    EXPECT_EQ (rig.overlay().getSteps().size(), 13u);
    EXPECT_EQ (rig.overlay().cardCentreOffsetY, -50);
}

// New Autosample during the landing tour opens the session at once and moves on to the Easy tour.
// easyTourSessionStarted records this, since step 1 would otherwise open a session itself, as it
// does when the tour is started without one.
TEST (GuidedToursHandOffs, NewAutosampleDuringTheLandingTourContinuesWithTheEasyTour)
{
    TourRig rig;
    rig.launch();
    rig.scheduler->advance (300);
    ASSERT_TRUE (rig.tours->newAutosampleHandOff());
    EXPECT_EQ (rig.host.newAutosamples, 1);
    EXPECT_TRUE (rig.tours->isRunning (GuidedTourKind::EasyAutosampler));
    EXPECT_TRUE (rig.tours->easyTourSessionStarted);

    // Step 1 opens no second session.
    rig.next();
    // Step 1 may do its work on the next loop turn, so the clock is advanced after both visits;
    // otherwise a second session could go unnoticed.
    rig.scheduler->advance (0);
    rig.back();
    rig.next();
    rig.scheduler->advance (0);
    EXPECT_EQ (rig.host.newAutosamples, 1);
    EXPECT_FALSE (rig.tours->newAutosampleHandOff()) << "without the landing tour New Autosample does its own work";
}

// Started without New Autosample, the Easy tour has no session yet, so the first arrival at step 1
// opens one. Going back and arriving again must leave the count at 1.
TEST (GuidedToursHandOffs, TheEasyTourFromTheButtonOpensOneSessionAtStepOne)
{
    TourRig rig;
    rig.host.expertMode = true;
    rig.tours->showTourForCurrentScreen();
    ASSERT_TRUE (rig.tours->isRunning (GuidedTourKind::Landing));
    rig.tours->showEasyOnboardingTour (false, false);
    EXPECT_EQ (rig.host.easyClicks, 1) << "Expert mode on an empty editor: Easy is pressed first";
    rig.next();
    rig.scheduler->advance (0);
    EXPECT_EQ (rig.host.newAutosamples, 1);
    rig.back();
    rig.scheduler->advance (0);
    rig.next();
    rig.scheduler->advance (0);
    EXPECT_EQ (rig.host.newAutosamples, 1);
}

// Checks disarming from two starting points: a landing tour ended by an import, and one finished
// normally with files chosen afterwards. Both endings arm the Easy tour, and importFilesChosen()
// has to take that back.
TEST (GuidedToursHandOffs, DroppedOrChosenFilesEndTheLandingTourAndDisarm)
{
    for (const bool dropped : { true, false })
    {
        TourRig rig;
        rig.launch();
        rig.scheduler->advance (300);
        ASSERT_TRUE (rig.tours->isRunning (GuidedTourKind::Landing));
        if (dropped)
            rig.tours->endLandingTourForImport(); // as the drop and New Upload do
        else
            rig.finish();
        // Without this precondition the checks for cleared flags below could pass on a tour that
        // had not been armed at all.
        ASSERT_TRUE (rig.tours->easyTourArmed);
        rig.tours->importFilesChosen();
        EXPECT_FALSE (rig.tours->isOverlayVisible()) << dropped;
        EXPECT_FALSE (rig.tours->easyTourArmed) << dropped;
        EXPECT_FALSE (rig.tours->easyTourPending) << dropped;
        rig.host.panelOpen = true;
        rig.host.panel.setVisible (true);
        rig.host.layOutEditor();
        rig.scheduler->advance (1000);
        EXPECT_FALSE (rig.tours->isOverlayVisible()) << "disarmed: no Easy tour when the panel opens";
    }
}

// The post-hand-off tour needs a completed Easy tour and a completed import. Whether the import
// reports loops decides the rest: 280 ms and a card offset of -92 with them, 140 ms and no offset
// without.
TEST (GuidedToursHandOffs, FirstRunEasyDoneThenAnImportShowsThePostHandoffTourOnce)
{
    const struct { bool loops; int delay; int offset; const char* stepFive; } cases[] = {
        { true, 280, -92, "Loop search on the card" },
        { false, 140, 0, "Trim and batch on the card" },
    };
    for (const auto& c : cases)
    {
        TourRig rig;
        rig.host.panelOpen = true;
        rig.host.panel.setVisible (true);
        rig.tours->easyTourArmed = rig.tours->easyTourPending = true;
        rig.tours->maybeAutoStartLandingOnboardingIfNeeded();
        ASSERT_TRUE (rig.tours->isRunning (GuidedTourKind::EasyAutosampler));
        rig.finish();
        ASSERT_TRUE (rig.tours->postHandoffTourPending);

        // The capture run's notes arrive and the panel closes.
        rig.host.loadSamples (6, c.loops ? 4 : 1, 0);
        // The panel has to be closed before the import completes, since an open one keeps the
        // post-hand-off tour waiting.
        rig.host.panelOpen = false;
        rig.host.panel.setVisible (false);
        rig.tours->autosampleImportCompleted (c.loops);
        rig.scheduler->advance (c.delay - 1);
        EXPECT_FALSE (rig.tours->isOverlayVisible()) << c.delay;
        rig.scheduler->advance (1);
        ASSERT_TRUE (rig.tours->isRunning (GuidedTourKind::PostHandoffEditor)) << c.delay;
        EXPECT_EQ (rig.overlay().cardCentreOffsetY, c.offset);
        EXPECT_EQ (rig.overlay().getSteps()[5].title, c.stepFive);
        rig.click (rig.overlay().skipButton);
        EXPECT_EQ (rig.host.settings->getIntValue ("easyPostHandoffEditorGuidanceDismissedVersion"), 6);

        // Armed again by hand: version 6 keeps it from showing.
        rig.tours->postHandoffTourPending = true;
        rig.tours->autosampleImportCompleted (c.loops);
        rig.scheduler->advance (300);
        EXPECT_FALSE (rig.tours->isOverlayVisible());
        EXPECT_FALSE (rig.tours->postHandoffTourPending);
    }
}

// Separates two ways the Easy tour ends: Skip leaves the follow-up tour unarmed, while a capture
// run that starts counts as completion and arms it. An import with the panel still open then
// neither shows that tour nor uses up its pending flag.
TEST (GuidedToursHandOffs, SkippingTheEasyTourDoesNotArmThePostHandoffTourAndAnOpenPanelKeepsItWaiting)
{
    TourRig rig;
    rig.host.panelOpen = true;
    rig.host.panel.setVisible (true);
    rig.tours->showEasyOnboardingTour (true, true);
    rig.click (rig.overlay().skipButton);
    EXPECT_FALSE (rig.tours->postHandoffTourPending);

    rig.tours->showEasyOnboardingTour (true, true);
    rig.tours->autosamplingStarted();
    EXPECT_FALSE (rig.tours->isOverlayVisible()) << "a capture run that starts ends the tour";
    EXPECT_TRUE (rig.tours->postHandoffTourPending) << "ended as completed";

    rig.host.loadSamples (3, 3, 0);
    rig.tours->autosampleImportCompleted (true);
    // 280 ms is the delay for an import with loops, so the start is due at this moment and it is
    // the open panel that stops it.
    rig.scheduler->advance (280);
    EXPECT_TRUE (rig.tours->postHandoffTourPending) << "the panel is still open: the tour waits for a later import";
    EXPECT_FALSE (rig.tours->isOverlayVisible());
}

// Twice the looped samples must reach the total for the loop wording; the find-loop step also
// needs twice the one-shots not to exceed it. Of 6 samples, 4 looped pass both (8 >= 6, 0 <= 6),
// while 2 looped fail the first (4 < 6) even with no one-shots. The extra step sits at 8 and moves
// the keyboard from 9 to 10; -1 marks a step the list lacks.
TEST (GuidedToursSteps, LoopStatisticsAndEasyEditorStepLists)
{
    const struct { int n, looped, oneShots; bool loops, material; size_t steps; int keyboard, findLoop; const char* seven; } cases[] = {
        { 6, 4, 0, true, true, 11, 10, 8, "Loop handles on the card" },
        { 6, 3, 4, true, false, 10, 9, -1, "Loop handles on the card" }, // 2 x 3 >= 6 but 2 x 4 > 6
        { 6, 2, 0, false, false, 10, 9, -1, "Trim on the card" },
        { 1, 0, 0, false, false, 10, 9, -1, "Trim on the card" },
    };
    for (const auto& c : cases)
    {
        TourRig rig;
        rig.host.loadSamples (c.n, c.looped, c.oneShots);
        rig.tours->showTourForCurrentScreen();
        ASSERT_TRUE (rig.tours->isRunning (GuidedTourKind::EasyEditor));
        EXPECT_EQ (rig.tours->easyEditorTourLoops, c.loops) << c.looped;
        EXPECT_EQ (rig.tours->editorTourLoopMaterial, c.material) << c.looped;
        EXPECT_EQ (rig.overlay().getSteps().size(), c.steps) << c.looped;
        EXPECT_EQ (rig.tours->tourKeyboardStep, c.keyboard);
        EXPECT_EQ (rig.tours->tourFindLoopStep, c.findLoop);
        EXPECT_EQ (rig.overlay().getSteps()[7].title, c.seven);
        EXPECT_EQ (rig.overlay().getSteps().back().title, "Mini keyboard");
    }

    // A loop ending exactly 2 samples after its start is not usable.
    SampleModel s;
    s.hasExistingLoop = true;
    s.loopStart = 10;
    s.loopEnd = 12;
    EXPECT_FALSE (hasUsableTourLoop (s));
    s.loopEnd = 13;
    EXPECT_TRUE (hasUsableTourLoop (s));
    s.hasExistingLoop = false;
    EXPECT_FALSE (hasUsableTourLoop (s));
}

// With loops the tabbed list has find-loop at 15, playback at 16 and the keyboard at 17. Without
// them find-loop drops out, and the other two move up to 15 and 16. The loop region index stays 14
// in both, where the trim text then stands, so that index does not tell whether there are loops.
TEST (GuidedToursSteps, ExpertEditorStepLists)
{
    const struct { bool tabbed; int looped; size_t steps; int keyboard, playback, findLoop, helixZoom, loopRegion; const char* fourteen; } cases[] = {
        { true, 6, 18, 17, 16, 15, 13, 14, "Loop region on the card" },
        { true, 0, 17, 16, 15, -1, 13, 14, "Trim and nudge on the card" },
        { false, 6, 8, 7, -1, -1, -1, -1, nullptr },
    };
    for (const auto& c : cases)
    {
        TourRig rig;
        rig.host.loadSamples (6, c.looped, 0);
        rig.host.expertMode = true;
        rig.host.tabbedHeader = c.tabbed;
        rig.tours->showTourForCurrentScreen();
        ASSERT_TRUE (rig.tours->isRunning (GuidedTourKind::ExpertEditor));
        EXPECT_EQ (rig.overlay().getSteps().size(), c.steps);
        EXPECT_EQ (rig.tours->tourKeyboardStep, c.keyboard);
        EXPECT_EQ (rig.tours->tourPlaybackStep, c.playback);
        EXPECT_EQ (rig.tours->tourFindLoopStep, c.findLoop);
        EXPECT_EQ (rig.tours->tourHelixZoomStep, c.helixZoom);
        EXPECT_EQ (rig.tours->tourLoopRegionStep, c.loopRegion);
        // The classic list ends at index 7, so reading entry 14 would run past it; a null title
        // marks the row that skips the check.
        if (c.fourteen != nullptr)
        {
            EXPECT_EQ (rig.overlay().getSteps()[14].title, c.fourteen);
        }
    }
}

TEST (GuidedToursSteps, TheButtonOnTheStandInScreens)
{
    TourRig rig;
    rig.tours->showTourForCurrentScreen();
    EXPECT_EQ (rig.tours->activeTourKind, GuidedTourKind::Landing);
    rig.host.panelOpen = true;
    rig.host.panel.setVisible (true);
    rig.tours->showTourForCurrentScreen();
    EXPECT_EQ (rig.tours->activeTourKind, GuidedTourKind::EasyAutosampler);
    rig.host.easyWorkflow = false;
    rig.tours->showTourForCurrentScreen();
    EXPECT_EQ (rig.tours->activeTourKind, GuidedTourKind::ExpertAutosampler);
    EXPECT_EQ (rig.overlay().getSteps().size(), 1u) << "without the panel's steps only the intro";
    EXPECT_TRUE (rig.overlay().spotlight.isEmpty()) << "the intro has no spotlight";
}

// Follows the call-out through Back, a return while another one is open, and Done. Six looped
// samples put the keyboard step at 10 because the find-loop step is present; one of six puts it at
// 9, so the test reads the index from the tours.
TEST (GuidedToursKeyboardStep, OpensOnTheFocusedCardClosesOnBackAndReplacesAnOpenCallOut)
{
    for (const int looped : { 6, 1 })
    {
        TourRig rig;
        rig.host.loadSamples (6, looped, 0);
        rig.host.focused = 2;
        rig.tours->showEasyEditorOnboardingTour();
        const int K = rig.tours->tourKeyboardStep;
        while (rig.overlay().currentStep < K)
            rig.next();
        ASSERT_EQ (rig.host.keyboardOpenings.size(), 1u);
        EXPECT_EQ (rig.host.keyboardOpenings[0], std::make_pair (2, looped == 6 ? 2 : 1)) << "hint 2 for loops, 1 for one-shots";
        EXPECT_TRUE (rig.tours->easyEditorTourOpenedKeyboard);
        EXPECT_TRUE (rig.overlay().useCardArea) << "the card moves to the upper part of the window";
        EXPECT_EQ (rig.overlay().cardArea, juce::Rectangle<int> (0, 0, 1400, 522));
        EXPECT_FALSE (rig.overlay().spotlight.isEmpty());

        rig.back();
        EXPECT_FALSE (rig.host.keyboardOpen) << "Back closes the call-out";
        EXPECT_FALSE (rig.tours->easyEditorTourOpenedKeyboard);
        EXPECT_FALSE (rig.overlay().useCardArea);
        EXPECT_TRUE (rig.overlay().cardAtBottom);

        // Another call-out open: it closes now, the tour's opens on the next loop turn.
        rig.host.keyboardOpen = true;
        // Setting keyboardOpen by hand adds no entry to keyboardOpenings, so the count still shows
        // the tour's own openings: 1 after the other call-out closes, 2 after the next turn.
        rig.next();
        EXPECT_FALSE (rig.host.keyboardOpen);
        EXPECT_EQ (rig.host.keyboardOpenings.size(), 1u);
        rig.scheduler->advance (0);
        EXPECT_EQ (rig.host.keyboardOpenings.size(), 2u);
        EXPECT_TRUE (rig.host.keyboardOpen);

        rig.next(); // Done
        EXPECT_FALSE (rig.host.keyboardOpen) << "the end closes the call-out";
        EXPECT_EQ (rig.tours->tourKeyboardStep, -1);
    }

    // The post-hand-off tour: step 7, hint from the hand-off's loops.
    TourRig rig;
    rig.host.loadSamples (4, 0, 4);
    rig.tours->handoffLoopsMajority = false;
    rig.tours->showEasyPostHandoffEditorOnboardingTour();
    while (rig.overlay().currentStep < 7)
        rig.next();
    ASSERT_EQ (rig.host.keyboardOpenings.size(), 1u);
    EXPECT_EQ (rig.host.keyboardOpenings[0].second, 1);
    rig.back();
    EXPECT_FALSE (rig.host.keyboardOpen);
}

// The tour changes the selected tab, the cards' trim panels and the wavetable panel, and has to
// put them back. The starting tab is kept in expertTabBeforeTour, where -1 means that none is
// stored.
TEST (GuidedToursExpertEditor, TabsFollowTheStepsTrimPanelsExpandAndTheStartingTabReturns)
{
    TourRig rig;
    rig.host.loadSamples (6, 6, 0);
    rig.host.expertMode = true;
    rig.host.tab = 2; // started on the Export tab
    rig.tours->showExpertEditorOnboardingTour();
    ASSERT_TRUE (rig.tours->isRunning (GuidedTourKind::ExpertEditor));
    EXPECT_EQ (rig.tours->expertTabBeforeTour, 2);

    std::map<int, int> tabAt;
    std::map<int, juce::Rectangle<int>> secondSpotlight;
    for (int step = 1; step <= 12; ++step)
    {
        rig.next();
        tabAt[step] = rig.host.tab;
        secondSpotlight[step] = rig.overlay().secondarySpotlight;
    }
    EXPECT_EQ (tabAt[1], 2) << "step 1 leaves the tab";
    for (int step : { 2, 3, 4, 9, 10, 11, 12 })
        EXPECT_EQ (tabAt[step], 0) << step;
    for (int step : { 5, 6, 7 })
        EXPECT_EQ (tabAt[step], 1) << step;
    // Tab 2 is also the starting tab, but step 7 left tab 1 selected, so this is a real switch.
    EXPECT_EQ (tabAt[8], 2);
    // Converts the button's bounds to editor coordinates, which the overlay shares, and adds the
    // spotlight's 8 px margin so that the result can be compared with the recorded rectangle
    // directly.
    const auto tabButton = [&] (int tab)
    {
        auto* b = rig.host.tabs.getTabButton (tab);
        return rig.host.editor.getLocalArea (b, b->getLocalBounds()).expanded (8);
    };
    EXPECT_EQ (secondSpotlight[2], tabButton (0)) << "the active tab is highlighted";
    EXPECT_EQ (secondSpotlight[5], tabButton (1));
    EXPECT_EQ (secondSpotlight[8], tabButton (2));
    EXPECT_TRUE (secondSpotlight[1].isEmpty());
    EXPECT_TRUE (secondSpotlight[9].isEmpty());

    // Trim panels: 13 expands, 14 keeps, 15 collapses; back from 13 to 12 collapses too.
    // The wavetable panel gives way on 13 and 14 only, once each way.
    rig.host.trimPanelsShown.clear();
    rig.host.wavetablePanelHidden.clear();
    rig.next(); // 13
    EXPECT_EQ (rig.host.trimPanelsShown, (std::vector<bool> { true }));
    EXPECT_TRUE (rig.tours->cardTrimPanelsExpanded);
    rig.next(); // 14
    // Entering step 14 shows the trim panels again, while the wavetable panel's list gains
    // nothing: it receives changes of state, not one entry per step.
    EXPECT_EQ (rig.host.trimPanelsShown, (std::vector<bool> { true, true }));
    EXPECT_EQ (rig.host.wavetablePanelHidden, (std::vector<bool> { true }));
    rig.next(); // 15
    EXPECT_EQ (rig.host.trimPanelsShown.back(), false);
    EXPECT_FALSE (rig.tours->cardTrimPanelsExpanded);
    EXPECT_EQ (rig.host.wavetablePanelHidden, (std::vector<bool> { true, false }));
    rig.back(); // 14
    rig.back(); // 13
    rig.host.trimPanelsShown.clear();
    rig.back(); // 12
    EXPECT_EQ (rig.host.trimPanelsShown, (std::vector<bool> { false }));
    // Read in order: hidden at 13, shown at 15, hidden again on the way back at 14, shown at 12.
    EXPECT_EQ (rig.host.wavetablePanelHidden, (std::vector<bool> { true, false, true, false }));

    // The end brings the starting tab back.
    rig.finish();
    EXPECT_FALSE (rig.tours->isOverlayVisible());
    EXPECT_EQ (rig.host.tab, 2);
    EXPECT_EQ (rig.tours->expertTabBeforeTour, -1);

    // Classic header: no tab handling, no second spotlight, keyboard step 7.
    TourRig classic;
    classic.host.loadSamples (6, 6, 0);
    classic.host.expertMode = true;
    classic.host.tabbedHeader = false;
    classic.tours->showExpertEditorOnboardingTour();
    while (classic.overlay().currentStep < 7)
    {
        classic.next();
        EXPECT_TRUE (classic.overlay().secondarySpotlight.isEmpty());
    }
    EXPECT_TRUE (classic.host.tabSelections.empty());
    EXPECT_EQ (classic.host.keyboardOpenings.size(), 1u);
}
