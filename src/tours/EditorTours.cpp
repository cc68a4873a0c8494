// The editor tours: after the first autosampling run, Easy and Expert. Their
// starts, anchors and step actions (the keyboard step, the Expert tabs and
// trim panels).
#include "tours/GuidedTours.h"
#include "tours/TourSteps.h"

//==============================================================================
// Anchors both Easy editor tours share.

juce::Rectangle<int> GuidedTours::secondRowOrItsCore()
{
    // An empty rectangle means the row has no bounds to light, so the spotlight falls back to the
    // row's main controls; callers needn't check for that case themselves.
    if (auto r = headerSecondRowBounds(); ! r.isEmpty())
        return r;
    const auto& c = host.tourControls();
    return unionOfVisible ({ c.midiInLabel, c.midiInputList, c.rescanButton, c.targetLabel, c.exportDeviceList,
                             c.exportFormatList, c.peakLabel, c.peakControl, c.loopOnReleaseToggle, c.zipButton,
                             c.folderButton });
}

// Prefers the narrow target: the whole top row is lit only when the union of the two mode buttons
// comes out empty.
juce::Rectangle<int> GuidedTours::modeButtonsOrTopRow()
{
    const auto& c = host.tourControls();
    if (auto r = unionOfVisible ({ c.easyButton, c.expertButton }); ! r.isEmpty())
        return r;
    return headerTopRowBounds();
}

//==============================================================================
// Post-hand-off editor tour.

void GuidedTours::showEasyPostHandoffEditorOnboardingTour()
{
    // The stored number must exceed 5 to suppress the tour: 6 returns here, while 5, a missing key
    // (read as 0) or a null settings pointer lets it start.
    if (auto* settings = host.tourSettings(); settings != nullptr && settings->getIntValue ("easyPostHandoffEditorGuidanceDismissedVersion", 0) > 5)
        return;
    // These checks come before any tour state is written, so a refused start leaves the members
    // and the overlay as they were.
    if (! samplesLoaded() || host.isExpertMode() || host.isAutosamplerOpen())
        return;
    // Records whether this tour opened the screen keyboard. It starts false because the step
    // handler hands it to closeOpenedKeyboard() on the steps other than 7.
    postHandoffTourOpenedKeyboard = false;
    activeTourKind = GuidedTourKind::PostHandoffEditor;
    // -1 stands for no recorded Expert tab; the Expert tour stores 0 to 2 here instead.
    expertTabBeforeTour = -1;

    auto& o = ensureOverlay();
    placeCard (false, true, 0);
    o.refreshSpotlight();
    o.refreshSpotlight();
    // A loop majority shifts the card's centre by -92, which is upwards in JUCE's coordinates;
    // other material resets it to 0, so no offset from an earlier run of this tour stays behind.
    o.cardCentreOffsetY = handoffLoopsMajority ? -92 : 0;
    o.refreshSpotlight();
    // The anchor is a callback, not a stored rectangle, so each call measures the current layout.
    // It captures this, so the GuidedTours object must outlive the overlay's use of it. All
    // callbacks are set before presentSteps(), ready for the first step.
    o.anchorForStep = [this] (int step) { return postHandoffAnchor (step); };
    // The Expert tour sets a second spotlight for its tabs; null makes sure this tour runs without
    // one.
    o.secondaryAnchorForStep = nullptr;
    o.onStepChanged = [this] (int step) { handleEasyPostHandoffEditorOnboardingStep (step); };
    presentSteps (TourSteps::postHandoff (handoffLoopsMajority), true);
}

// Maps a step of the post-hand-off tour to its spotlight. The numbers 0 to 7 are positions in the
// list from TourSteps::postHandoff(), so inserting or moving a step there means renumbering here
// and in the step handler, which tests for 7.
juce::Rectangle<int> GuidedTours::postHandoffAnchor (int step)
{
    // The index is negative when there is no card to point at, hence the card >= 0 tests before a
    // card is used below.
    const int card = chooseTourCardIndex();
    const auto viewport = viewportOrNothing();
    const auto cardBounds = card >= 0 ? visibleBoundsRelativeTo (host.sampleCard (card)) : juce::Rectangle<int>();
    const bool loops = handoffLoopsMajority;
    switch (step)
    {
        case 0: return headerTopRowBounds();
        case 1:
            return secondRowOrItsCore();
        case 2:
            return modeButtonsOrTopRow();
        case 3:
            if (viewport.isEmpty())
                return {};
            // getUnion() in JUCE ignores an empty operand, so missing statistics leave just the
            // viewport. The test above keeps the statistics from being lit alone when there are no
            // cards in view.
            return cardsStatsBounds().getUnion (viewport);
        case 4:
            return viewport.getUnion (cardBounds);
        case 5:
        {
            juce::Rectangle<int> r;
            if (card >= 0 && loops)
            {
                // Joins whichever of the loop tools are showing; hidden ones give empty areas and
                // add nothing. If all four are hidden, the waveform takes their place.
                for (auto area : { TourCardArea::loopRegion, TourCardArea::findLoopButton,
                                   TourCardArea::applyHelixToAllButton, TourCardArea::loopLockButton })
                    r = r.getUnion (cardArea (card, area));
                if (r.isEmpty())
                    r = cardArea (card, TourCardArea::waveform);
            }
            else if (card >= 0)
            {
                r = cardArea (card, TourCardArea::trimPanel);
            }
            // Reached with an empty r when there is no card or its areas are hidden; the viewport
            // is then the target.
            return r.isEmpty() ? viewport : r;
        }
        case 6:
        {
            if (card < 0)
                return viewport;
            auto r = cardArea (card, TourCardArea::playButtons);
            // For loops the region on the waveform is lit together with the play buttons, as one
            // rectangle spanning both.
            if (loops)
                r = r.getUnion (cardArea (card, TourCardArea::loopRegion));
            return r.isEmpty() ? viewport : r;
        }
        case 7:
            if (auto r = keyboardGroupBounds(); ! r.isEmpty())
                return r;
            return viewport;
        default: return {};
    }
}

void GuidedTours::handleEasyPostHandoffEditorOnboardingStep (int step)
{
    // A panel that gave way to the cards for the last step comes back.
    if (hideWavetablePanelForTour (false))
        host.layOutEditor();
    // Step 7 is the keyboard step. Any other step, whether reached forwards or backwards, first
    // closes the keyboard this tour opened, then scrolls its target into view.
    if (step != 7)
    {
        closeOpenedKeyboard (postHandoffTourOpenedKeyboard);
        revealCardAnchor (step);
        return;
    }
    host.updateKeyboardButtonPlacement();
    // Tested after the host call above: if another tour kind is active by then, or no card is
    // left, no keyboard is opened.
    if (activeTourKind != GuidedTourKind::PostHandoffEditor || host.numSampleCards() <= 0)
        return;
    const int focused = host.focusedSampleIndex();
    // A focus outside the card range falls back to the first card: with 3 cards, a focused index
    // of 5 or -1 gives 0. The count was checked above, so card 0 exists.
    const int card = focused >= 0 && focused < host.numSampleCards() ? focused : 0;
    openKeyboardForTourStep (GuidedTourKind::PostHandoffEditor, 7, card, handoffLoopsMajority ? 2 : 1,
                             postHandoffTourOpenedKeyboard);
}

//==============================================================================
// Easy editor tour.

void GuidedTours::showEasyEditorOnboardingTour()
{
    // The statistics are taken once, at the start, and kept in members. The step list, the anchors
    // and the keyboard step thus agree on loops or one-shots for the whole tour, even if the
    // samples change meanwhile.
    const auto stats = tourLoopStatistics (host.tourSamples());
    easyEditorTourLoops = stats.loopsMajority;
    editorTourLoopMaterial = stats.loopMaterial;
    easyEditorTourOpenedKeyboard = false;
    activeTourKind = GuidedTourKind::EasyEditor;
    expertTabBeforeTour = -1;
    // -1 matches no real step, so an index from an earlier tour can't claim a step before the new
    // list is built.
    tourFindLoopStep = -1;

    auto& o = ensureOverlay();
    placeCard (false, false, 0);
    o.refreshSpotlight();
    placeCard (true, false, 0);
    o.refreshSpotlight();

    // The positions of some steps depend on the material, so the builder reports them through this
    // struct. They must be copied to the members before the steps are presented, because the
    // anchor and the handler compare the step against them.
    TourSteps::RecordedSteps recorded;
    auto steps = TourSteps::easyEditor (easyEditorTourLoops, editorTourLoopMaterial, recorded);
    tourFindLoopStep = recorded.findLoop;
    tourPlaybackStep = recorded.playback;
    tourKeyboardStep = recorded.keyboard;
    o.anchorForStep = [this] (int step) { return easyEditorAnchor (step); };
    o.secondaryAnchorForStep = nullptr;
    o.onStepChanged = [this] (int step) { handleEasyEditorOnboardingStep (step); };
    presentSteps (std::move (steps), true);
}

// Recorded positions are tested before the fixed numbers, so a recorded step wins if it shares a
// number with a case below.
juce::Rectangle<int> GuidedTours::easyEditorAnchor (int step)
{
    const int card = chooseTourCardIndex();
    const auto viewport = viewportOrNothing();
    // The lambda is called on the spot, so every return inside it passes through the one viewport
    // fallback at the end.
    const auto anchor = [&]() -> juce::Rectangle<int>
    {
        if (step == tourKeyboardStep)
            return keyboardGroupBounds();
        if (step == tourPlaybackStep)
            return card < 0 ? viewport : cardArea (card, TourCardArea::playButtons);
        if (step == tourFindLoopStep)
        {
            if (card < 0)
                return viewport;
            // When the loop actions are hidden, the whole card is lit, which is closer to the
            // subject than the general viewport fallback.
            if (auto r = cardArea (card, TourCardArea::loopActions); ! r.isEmpty())
                return r;
            return visibleBoundsRelativeTo (host.sampleCard (card));
        }
        switch (step)
        {
            case 0: return headerTopRowBounds();
            case 1:
                return secondRowOrItsCore();
            case 2:
                return modeButtonsOrTopRow();
            case 3: return viewport.isEmpty() ? juce::Rectangle<int>() : cardsStatsBounds().getUnion (viewport);
            case 4: return viewport;
            case 5: return cardArea (card, TourCardArea::snapshotControls);
            case 6: return cardArea (card, TourCardArea::rootNote);
            case 7:
                // The trim panel is part of both targets: loops pair it with the loop on the
                // waveform, one-shots with the play buttons.
                if (easyEditorTourLoops)
                    return cardArea (card, TourCardArea::waveformLoop).getUnion (cardArea (card, TourCardArea::trimPanel));
                return cardArea (card, TourCardArea::trimPanel).getUnion (cardArea (card, TourCardArea::playButtons));
            default: return {};
        }
    }();
    return anchor.isEmpty() ? viewport : anchor;
}

void GuidedTours::handleEasyEditorOnboardingStep (int step)
{
    // A negative K means the list has no keyboard step; the tests below then treat each step as an
    // ordinary one and close no keyboard.
    const int K = tourKeyboardStep;
    // Called on every step, not just on the keyboard step, so that moving away in either direction
    // switches the keyboard's card area off again.
    applyKeyboardCardArea (K >= 0 && step == K);
    if (K >= 0 && step != K)
        closeOpenedKeyboard (easyEditorTourOpenedKeyboard);
    if (hideWavetablePanelForTour (false))
        host.layOutEditor();
    if (K < 0 || step != K)
    {
        revealCardAnchor (step);
        return;
    }
    host.updateKeyboardButtonPlacement();
    // The same second look as in the post-hand-off handler: the host call above comes first, so
    // the tour kind and the card count are read after it.
    if (activeTourKind != GuidedTourKind::EasyEditor || host.numSampleCards() <= 0)
        return;
    const int focused = host.focusedSampleIndex();
    const int card = focused >= 0 && focused < host.numSampleCards() ? focused : 0;
    openKeyboardForTourStep (GuidedTourKind::EasyEditor, K, card, easyEditorTourLoops ? 2 : 1,
                             easyEditorTourOpenedKeyboard);
}

//==============================================================================
// Expert editor tour.

void GuidedTours::showExpertEditorOnboardingTour()
{
    // This tour points at Expert controls and cards, so it needs Expert mode, loaded samples and a
    // closed autosampler; otherwise it returns with nothing changed.
    if (! host.isExpertMode() || ! samplesLoaded() || host.isAutosamplerOpen())
        return;
    const auto stats = tourLoopStatistics (host.tourSamples());
    expertEditorTourLoops = stats.loopsMajority;
    editorTourLoopMaterial = stats.loopMaterial;
    expertEditorTourOpenedKeyboard = false;
    // No step came before the first one, so the handler finds no trim panels to fold on it.
    expertTourPreviousStep = -1;
    activeTourKind = GuidedTourKind::ExpertEditor;
    // Clamped to 0 to 2 so that a recorded tab can't be mistaken for the -1 the Easy tours store.
    expertTabBeforeTour = juce::jlimit (0, 2, host.selectedExpertTab());
    tourFindLoopStep = tourHelixZoomStep = tourLoopRegionStep = -1;
    // A panel still hidden from an earlier tour returns before the overlay is prepared, so the
    // spotlight is measured on the final layout. Nothing is laid out when it was already showing.
    if (hideWavetablePanelForTour (false))
        host.layOutEditor();

    auto& o = ensureOverlay();
    placeCard (false, false, 0);
    o.refreshSpotlight();
    placeCard (true, false, 0);
    o.refreshSpotlight();

    TourSteps::RecordedSteps recorded;
    // The two headers have separate lists with their own numbering: the classic one is anchored by
    // the fixed steps 0 to 7, the tabbed one by fixed steps up to 12 plus the recorded positions.
    auto steps = host.usesTabbedExpertHeader()
                   ? TourSteps::expertEditorTabbed (expertEditorTourLoops, editorTourLoopMaterial, recorded)
                   : TourSteps::expertEditorClassic (recorded);
    tourFindLoopStep = recorded.findLoop;
    tourPlaybackStep = recorded.playback;
    tourKeyboardStep = recorded.keyboard;
    tourHelixZoomStep = recorded.helixZoom;
    tourLoopRegionStep = recorded.loopRegion;
    o.anchorForStep = [this] (int step) { return expertEditorAnchor (step); };
    // Lights the tab a step belongs to, beside the main spotlight; it gives an empty rectangle for
    // the classic header.
    o.secondaryAnchorForStep = [this] (int step) { return expertEditorTabAnchor (step); };
    o.onStepChanged = [this] (int step) { handleExpertEditorOnboardingStep (step); };
    presentSteps (std::move (steps), true);
}

juce::Rectangle<int> GuidedTours::expertEditorAnchor (int step)
{
    const auto& c = host.tourControls();
    const auto viewport = viewportOrNothing();
    // These lambdas name groups of header controls. Nothing is measured until a step calls one,
    // and the classic and tabbed layouts combine the same groups differently.
    const auto midi = [&] { return unionOfVisible ({ c.midiInLabel, c.midiInputList, c.rescanButton }); };
    const auto envelope = [&]
    {
        auto r = unionOfVisible ({ c.attackLabel, c.attackSlider, c.releaseLabel, c.releaseSlider, c.reverbLabel });
        // The buttons held in arrays are joined one at a time, since the list given to
        // unionOfVisible() names single controls.
        for (auto* b : c.reverbButtons)
            r = r.getUnion (visibleBoundsRelativeTo (b));
        return r;
    };
    const auto livePlay = [&]
    {
        return envelope().getUnion (unionOfVisible ({ c.modeLabel, c.auditionModeList, c.captureModeLabel, c.loopButton,
                                                      c.oneShotButton }));
    };
    const auto algorithm = [&]
    { return unionOfVisible ({ c.algorithmLabel, c.fluxButton, c.releaseTailToggle, c.xrayButton, c.helixButton }); };
    const auto amounts = [&]
    {
        auto r = unionOfVisible ({ c.globalCrossfadeLabel, c.globalCrossfadeControl, c.helixAmountLabel,
                                   c.helixAmountSlider, c.blendLabel });
        for (auto* b : c.blendAndCurveButtons)
            r = r.getUnion (visibleBoundsRelativeTo (b));
        return r;
    };
    const auto batch = [&]
    {
        auto r = unionOfVisible ({ c.batchSnapshotLabel, c.batchResetButton });
        for (auto* b : c.batchSlotButtons)
            r = r.getUnion (visibleBoundsRelativeTo (b));
        return r;
    };
    const auto exportTarget = [&]
    { return unionOfVisible ({ c.targetLabel, c.exportDeviceList, c.exportFormatList, c.tailModeList }); };
    const auto exportOptions = [&]
    {
        return unionOfVisible ({ c.peakLabel, c.peakControl, c.loopOnlyLabel, c.loopOnReleaseLabel,
                                 c.loopOnReleaseToggle, c.loopOnlyToggle, c.zipButton, c.folderButton });
    };
    const auto topRow = [&]
    {
        if (auto r = headerTopRowBounds(); ! r.isEmpty())
            return r;
        return unionOfVisible ({ c.easyButton, c.expertButton }).getUnion (viewport);
    };

    if (! host.usesTabbedExpertHeader())
    {
        // Clamping keeps an out-of-range step on a real target: -1 is anchored as step 0 and 9 as
        // step 7.
        switch (juce::jlimit (0, 7, step))
        {
            case 0: return topRow();
            case 1: return unionOfVisible ({ c.easyButton, c.expertButton });
            case 2:
            {
                // Frames the header with margins of 12 px at the sides and 6 px above and below:
                // an editor 1200 wide with a header 150 high gives { 12, 6, 1176, 138 }. The
                // height is capped at the editor's own, and jmax keeps a very small window from
                // yielding negative sizes.
                auto& editor = host.tourEditor();
                const int W = editor.getWidth();
                const int h = juce::jmin (editor.getHeight(), host.headerHeight());
                return { 12, 6, juce::jmax (0, W - 24), juce::jmax (0, h - 12) };
            }
            case 3: return midi().getUnion (livePlay()).getUnion (visibleBoundsRelativeTo (c.roundRobinToggle));
            case 4: return algorithm().getUnion (amounts());
            case 5: return exportTarget().getUnion (exportOptions());
            case 6: return viewport;
            default:
                if (auto r = keyboardGroupBounds(); ! r.isEmpty())
                    return r;
                return viewport;
        }
    }

    const int card = chooseTourCardIndex();
    const auto anchor = [&]() -> juce::Rectangle<int>
    {
        if (step == tourKeyboardStep)
            return keyboardGroupBounds();
        // Without a card these four steps have nothing of their own to show, so they light the
        // viewport before any card area is asked for.
        if (card < 0
            && (step == tourPlaybackStep || step == tourFindLoopStep || step == tourHelixZoomStep
                || step == tourLoopRegionStep))
            return viewport;
        if (step == tourPlaybackStep)
            return cardArea (card, TourCardArea::playButtons);
        if (step == tourFindLoopStep)
            return cardArea (card, TourCardArea::loopActions);
        if (step == tourHelixZoomStep)
            return cardArea (card, TourCardArea::helixZoom);
        if (step == tourLoopRegionStep)
        {
            if (expertEditorTourLoops)
            {
                auto r = cardArea (card, TourCardArea::waveformLoop).getUnion (cardArea (card, TourCardArea::trimPanel));
                // With both the loop and the trim panel hidden, the waveform is still a closer
                // target than the viewport.
                return r.isEmpty() ? cardArea (card, TourCardArea::waveform) : r;
            }
            return cardArea (card, TourCardArea::trimPanel).getUnion (cardArea (card, TourCardArea::playButtons));
        }
        switch (step)
        {
            case 0: return topRow();
            case 1:
                // A null or hidden tab bar leaves the two column buttons to explain the header's
                // division.
                if (c.expertTabBar != nullptr && c.expertTabBar->isVisible())
                    return visibleBoundsRelativeTo (c.expertTabBar);
                return unionOfVisible ({ c.loopDetectionColumnButton, c.livePlayColumnButton });
            case 2: return unionOfVisible ({ c.modeLabel, c.auditionModeList });
            case 3: return midi().getUnion (visibleBoundsRelativeTo (c.roundRobinToggle));
            case 4: return envelope();
            // The capture mode controls are shown with the algorithm here, while the classic
            // layout counts them among the live play controls.
            case 5: return algorithm().getUnion (unionOfVisible ({ c.captureModeLabel, c.loopButton, c.oneShotButton }));
            case 6: return batch();
            case 7: return amounts();
            case 8:
                return exportTarget().getUnion (exportOptions()).getUnion (
                    unionOfVisible ({ c.nameLabel, c.patchNameEditor, c.applyNameButton, c.loopOnlyLabel,
                                      c.loopOnReleaseLabel }));
            case 9: return viewport.isEmpty() ? juce::Rectangle<int>() : cardsStatsBounds().getUnion (viewport);
            case 10: return viewport;
            case 11: return cardArea (card, TourCardArea::snapshotControls);
            case 12: return cardArea (card, TourCardArea::rootNote);
            default: return {};
        }
    }();
    // Hidden controls, a missing card area and an unknown step all end here, so the spotlight has
    // a target as long as the viewport has bounds.
    return anchor.isEmpty() ? viewport : anchor;
}

// The tab each step belongs to, -1 for none.
static int tabOfExpertStep (int step, int findLoop, int playback, int keyboard)
{
    // The fixed ranges are tested before the recorded positions. With findLoop at 13, step 6 gives
    // 1 by its range, step 13 gives 1 by the match, and step 9 matches nothing and gives -1.
    if (step >= 2 && step <= 4)
        return 0;
    if (step >= 5 && step <= 7)
        return 1;
    if (step == 8)
        return 2;
    if (step == findLoop)
        return 1;
    if (step == playback || step == keyboard)
        return 0;
    return -1;
}

// Returns true only when the state changed, which tells the caller that a layout is due; this
// method makes none itself. Repeated calls with the same value don't reach the host.
bool GuidedTours::hideWavetablePanelForTour (bool hidden)
{
    if (wavetablePanelHiddenForTour == hidden)
        return false;
    wavetablePanelHiddenForTour = hidden;
    host.setWavetablePanelHiddenForTour (hidden);
    return true;
}

juce::Rectangle<int> GuidedTours::expertEditorTabAnchor (int step)
{
    const auto* bar = host.tourControls().expertTabBar;
    if (! host.usesTabbedExpertHeader() || bar == nullptr || ! bar->isVisible())
        return {};
    const int tab = tabOfExpertStep (step, tourFindLoopStep, tourPlaybackStep, tourKeyboardStep);
    // The tab count is checked too, because JUCE's getTabButton() returns null for an index the
    // bar doesn't have.
    if (tab < 0 || tab >= bar->getNumTabs())
        return {};
    return visibleBoundsRelativeTo (bar->getTabButton (tab));
}

void GuidedTours::handleExpertEditorOnboardingStep (int step)
{
    // A step change that arrives once this tour is no longer running must not move tabs, panels or
    // the keyboard.
    if (! isRunning (GuidedTourKind::ExpertEditor))
        return;
    const bool tabbed = host.usesTabbedExpertHeader();
    // The classic list has its keyboard step fixed at 7; the tabbed one uses the recorded
    // position.
    const int K = tabbed ? tourKeyboardStep : 7;
    if (expertEditorTourOpenedKeyboard && K >= 0 && step != K)
        closeOpenedKeyboard (expertEditorTourOpenedKeyboard);

    if (! tabbed)
    {
        applyKeyboardCardArea (step == 7);
        if (step == 7)
            host.updateKeyboardButtonPlacement();
        else
            revealCardAnchor (step);
        // Refreshed after the placement or scrolling above, since either can move what the
        // spotlight surrounds.
        if (isOverlayVisible())
            tourOverlay->refreshSpotlight();
        if (step == 7 && host.numSampleCards() > 0)
        {
            const int focused = host.focusedSampleIndex();
            const int card = focused >= 0 && focused < host.numSampleCards() ? focused : 0;
            openKeyboardForTourStep (GuidedTourKind::ExpertEditor, 7, card, expertEditorTourLoops ? 2 : 1,
                                     expertEditorTourOpenedKeyboard);
        }
        return;
    }

    applyKeyboardCardArea (step == K);
    if (step == K)
        host.updateKeyboardButtonPlacement();

    // The >= 0 tests keep an unrecorded position of -1 from matching a step.
    const auto isTrimStep = [this] (int s)
    { return (tourHelixZoomStep >= 0 && s == tourHelixZoomStep) || (tourLoopRegionStep >= 0 && s == tourLoopRegionStep); };
    bool layOut = false;
    if (isTrimStep (step))
    {
        // The tools these steps explain sit in the cards' trim panels, so the panels are opened on
        // all cards before anything is measured.
        cardTrimPanelsExpanded = true;
        host.setCardTrimPanelsVisible (true);
        layOut = true;
    }
    else if (expertTourPreviousStep >= 0 && isTrimStep (expertTourPreviousStep) && step != tourLoopRegionStep)
    {
        // Folds the panels on leaving the trim steps. With the steps at 14 and 15, going from 14
        // to 15 takes the branch above and keeps them open, while 15 to 16 or 14 to 13 ends here.
        cardTrimPanelsExpanded = false;
        host.setCardTrimPanelsVisible (false);
        layOut = true;
    }
    // The card's tools lie below its waveform: with the wavetable panel above
    // the cards they would be out of sight, under the panel.
    layOut = hideWavetablePanelForTour (isTrimStep (step)) || layOut;
    // One layout serves both the trim panels and the wavetable panel. In the line above, the call
    // stands before || because short-circuiting would otherwise skip the panel change whenever
    // layOut is already true.
    if (layOut)
        host.layOutEditor();

    // Steps 0 and 1 keep -1 and so leave the selected tab as it is.
    int tab = -1;
    if (step >= 2 && step <= 4)
        tab = 0;
    else if (step >= 5 && step <= 7)
        tab = 1;
    else if (step == 8)
        tab = 2;
    else if (step >= 9)
        tab = 0;
    if (const auto* bar = host.tourControls().expertTabBar; tab >= 0 && bar != nullptr && bar->isVisible())
        host.selectExpertTab (tab);

    // Stored only after the trim test above has read the old value; set earlier, the panels would
    // never fold.
    expertTourPreviousStep = step;
    if (step != K)
        revealCardAnchor (step);
    // Comes after the layout, the tab change and the scrolling, so the spotlight is drawn from the
    // final positions.
    if (isOverlayVisible())
        tourOverlay->refreshSpotlight();

    // Opened last, with the header and cards already in place. The card is picked by
    // chooseTourCardIndex(), the same choice the anchors make, and the number passed is 2 for a
    // loop majority, otherwise 1.
    if (step == K && host.numSampleCards() > 0)
        openKeyboardForTourStep (GuidedTourKind::ExpertEditor, K, chooseTourCardIndex(), expertEditorTourLoops ? 2 : 1,
                                 expertEditorTourOpenedKeyboard);
}
