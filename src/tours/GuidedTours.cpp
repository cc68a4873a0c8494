// The guided tours' shared machinery: the tour button's choice, the automatic
// start and its retries, the hand-offs, the start sequence, the end of a tour,
// the screen-keyboard step and the header anchors.
#include "tours/GuidedTours.h"

#include "tours/AutosamplerTourAccess.h"
#include "tours/TourSteps.h"

namespace
{
// Stored as a bool. A missing entry reads as false, so a fresh settings file lets the automatic
// tours start.
constexpr const char* neverAutoShowKey = "firstRunGuidedToursNeverAutoShow";
// Stores a number instead of a yes or no. The end of the post-hand-off tour writes 6, and
// runPostHandoffCheck skips the tour for a stored 6 or more. A stored 5 or a missing entry (0)
// still lets it show, so raising the constant below brings the tour back once for everyone.
constexpr const char* handoffDismissedKey = "easyPostHandoffEditorGuidanceDismissedVersion";
constexpr int handoffDismissedVersion = 6;

bool hasArea (juce::Rectangle<int> r)
{
    return r.getWidth() > 0 && r.getHeight() > 0;
}
} // namespace

// The loop must span more than two positions: with loopStart 100, a loopEnd of 102 is refused and
// 103 is accepted.
bool hasUsableTourLoop (const SampleModel& sample)
{
    return sample.hasExistingLoop && sample.loopEnd > sample.loopStart + 2;
}

// Both shares are compared by doubling the count, which avoids integer division. With 5 samples, 3
// loops pass (6 >= 5) and 2 do not (4 < 5); with 4 samples, 2 loops are enough. An empty set gives
// false for both results, because loopMaterial builds on loopsMajority.
TourLoopStatistics tourLoopStatistics (const std::vector<SampleModel>& samples)
{
    const int n = (int) samples.size();
    int loops = 0, oneShots = 0;
    for (const auto& s : samples)
    {
        loops += hasUsableTourLoop (s) ? 1 : 0;
        oneShots += s.oneShot ? 1 : 0;
    }
    TourLoopStatistics stats;
    stats.loopsMajority = n > 0 && 2 * loops >= n;
    stats.loopMaterial = stats.loopsMajority && 2 * oneShots <= n;
    return stats;
}

// Takes over the scheduler but only refers to the host, which therefore has to outlive this
// object.
GuidedTours::GuidedTours (GuidedTourHost& h, std::unique_ptr<TourScheduler> s)
    : host (h), scheduler (std::move (s))
{
}

GuidedTours::~GuidedTours()
{
    // The scheduler's timers go first: none may call into a half-destroyed object.
    scheduler.reset();
}

//==============================================================================
bool GuidedTours::settingsSayNeverAutoShow()
{
    // Without a settings object the answer is false, so the user counts as not having opted out.
    auto* settings = host.tourSettings();
    return settings != nullptr && settings->getBoolValue (neverAutoShowKey, false);
}

bool GuidedTours::samplesLoaded()
{
    return ! host.tourSamples().empty();
}

bool GuidedTours::onEditorScreen()
{
    return samplesLoaded() && ! host.isAutosamplerOpen();
}

void GuidedTours::initialiseAutoStart (bool autoStart)
{
    // Pending alone is not enough for the Easy tour: it also needs easyTourArmed, which the end of
    // the Landing tour sets.
    landingTourPending = easyTourPending = autoStart;
    if (landingTourPending || easyTourPending)
        scheduleAutoStartCheck (300);
}

//==============================================================================
// Automatic start.

void GuidedTours::scheduleAutoStartCheck (int delayMs)
{
    // A check that is running lays the editor out, which asks again: its own
    // retry decides when the next one comes.
    if (autoStartCheckRunning && delayMs == 0)
        return;
    // Due times are absolute on the scheduler's clock, so requests made at different moments can
    // be compared.
    const auto due = scheduler->nowMs() + delayMs;
    // A waiting check that comes no later already serves this request. Repeated layouts asking
    // with delay 0 therefore do not pile up calls.
    if (autoStartCheckPending && autoStartDueMs <= due)
        return;
    autoStartCheckPending = true;
    autoStartDueMs = due;
    // A call already handed to the scheduler is not cancelled but outdated. If a check waits with
    // generation 1 and an earlier one is requested, the new one gets 2, and the first finds the
    // mismatch when it fires and returns.
    const int generation = ++autoStartGeneration;
    auto call = [safe = juce::WeakReference<GuidedTours> (this), generation]
    {
        auto* tours = safe.get();
        if (tours == nullptr || generation != tours->autoStartGeneration)
            return;
        // Cleared before the check runs, so that the check can schedule its own retry. Left set,
        // the old due time, already past, would make scheduleAutoStartCheck drop the retry.
        tours->autoStartCheckPending = false;
        tours->maybeAutoStartLandingOnboardingIfNeeded();
    };
    if (delayMs <= 0)
        scheduler->callAsync (std::move (call));
    else
        scheduler->callAfterDelay (delayMs, std::move (call));
}

void GuidedTours::maybeAutoStartLandingOnboardingIfNeeded()
{
    // A hidden editor gets no timed retry. Both flags stay pending, and editorVisibilityChanged
    // asks for a new check once the editor shows.
    if (! host.isEditorShowing())
        return;
    ++autoStartChecksRun;
    // Restores the former value on every way out of this function, including the early returns
    // below.
    const juce::ScopedValueSetter<bool> running (autoStartCheckRunning, true);

    if (landingTourPending)
    {
        if (settingsSayNeverAutoShow())
        {
            // Falls through to maybeAutoStartEasyOnboarding, which sees the same opt-out and drops
            // the Easy tour too.
            landingTourPending = false;
        }
        else if (host.isTourBlockingJobRunning())
        {
            // Returning here, with the Landing tour still pending, also keeps the Easy tour from
            // being decided before it.
            scheduleAutoStartCheck (160);
            return;
        }
        else if (samplesLoaded() || host.isAutosamplerOpen())
        {
            // The landing screen is already behind the user, so its tour is given up and the Easy
            // tour is considered in the same check.
            landingTourPending = false;
        }
        else
        {
            auto& editor = host.tourEditor();
            const auto cards = host.landingCards();
            // Reads the cards afresh, because the layout below may give them an area that the copy
            // taken above does not have.
            const auto allLaidOut = [&]
            {
                const auto now = host.landingCards();
                return hasArea (now[0]) && hasArea (now[1]) && hasArea (now[2]);
            };
            // A layout is forced only if the editor has a size and at least one card has none. An
            // editor without a size would gain nothing from it and waits for the retry.
            if (editor.getWidth() > 0 && editor.getHeight() > 0
                && ! (hasArea (cards[0]) && hasArea (cards[1]) && hasArea (cards[2])))
                host.layOutEditor();
            if (allLaidOut())
            {
                // Cleared before the tour shows, so that a layout during its start does not ask
                // for another Landing start.
                landingTourPending = false;
                showLandingOnboardingTour();
                return;
            }
            // The tour's anchors need all three cards, so the check repeats every 120 ms until
            // each has an area or another branch ends the wait.
            scheduleAutoStartCheck (120);
            return;
        }
    }
    maybeAutoStartEasyOnboarding();
}

// Decides whether the pending Easy tour starts, waits or is dropped. While the Landing tour shows,
// nothing changes: the end of that tour settles whether this one is armed.
void GuidedTours::maybeAutoStartEasyOnboarding()
{
    if (isRunning (GuidedTourKind::Landing) || ! easyTourPending)
        return;
    const auto clearBoth = [this] { easyTourPending = easyTourArmed = false; };
    if (settingsSayNeverAutoShow())
    {
        clearBoth();
        return;
    }
    if (host.isTourBlockingJobRunning())
    {
        scheduleAutoStartCheck (160);
        return;
    }
    // Not armed means that no Landing tour ended before this, or that its hand-off or an import
    // took the arming back. The automatic start is then given up for good.
    if (! easyTourArmed)
    {
        clearBoth();
        return;
    }
    // Stays pending and armed without a timer. A later layout or visibility event brings the next
    // check, which can find the autosampler open.
    if (! host.isAutosamplerOpen())
        return;
    if (samplesLoaded())
    {
        clearBoth();
        return;
    }
    if (isRunning (GuidedTourKind::EasyAutosampler))
    {
        endGuidedTour (true, false);
        clearBoth();
        return;
    }
    // Both flags go before the tour shows, so the automatic start happens once.
    clearBoth();
    showEasyOnboardingTour (false, true);
}

//==============================================================================
// Editor events and hand-offs.

void GuidedTours::editorLaidOut()
{
    auto& editor = host.tourEditor();
    if (isOverlayVisible())
        tourOverlay->setBounds (0, 0, editor.getWidth(), editor.getHeight());
    editorVisibilityChanged();
}

void GuidedTours::editorVisibilityChanged()
{
    // The delay of 0 overtakes a longer wait: a layout during the first 300 ms replaces that check
    // with one posted at once.
    if ((easyTourPending || landingTourPending) && host.isEditorShowing())
        scheduleAutoStartCheck (0);
}

bool GuidedTours::newAutosampleHandOff()
{
    if (! isRunning (GuidedTourKind::Landing) || settingsSayNeverAutoShow())
        return false;
    // Disarmed because this function shows the Easy tour itself. A later automatic check finds it
    // unarmed and clears the pending flag instead of starting it a second time.
    easyTourArmed = false;
    easyTourSessionStarted = true;
    host.startNewAutosample();
    showEasyOnboardingTour (true, true);
    return true;
}

void GuidedTours::endLandingTourForImport()
{
    // Ending it as completed without an opt-out arms the Easy tour, unless the user opted out
    // earlier. If the import chooser is then cancelled, that arming remains; importFilesChosen
    // removes it once there are files.
    if (isRunning (GuidedTourKind::Landing))
        endGuidedTour (true, false);
}

void GuidedTours::importFilesChosen()
{
    // The flags are left alone if the Easy tour is not armed, including a post-hand-off tour that
    // is waiting for its import.
    if (! easyTourArmed)
        return;
    easyTourArmed = easyTourPending = easyTourFirstRunFlow = postHandoffTourPending = handoffLoopsMajority = false;
}

void GuidedTours::autosamplingStarted()
{
    // Starting a run counts as completing the tour. In the first-run flow this makes endGuidedTour
    // set postHandoffTourPending, which the check after the import then uses.
    if (isRunning (GuidedTourKind::EasyAutosampler))
        endGuidedTour (true, false);
}

void GuidedTours::autosampleImportCompleted (bool loopsMajority)
{
    handoffLoopsMajority = loopsMajority;
    // Each import outdates the check of the one before, so two imports in quick succession lead to
    // a single check, timed from the second.
    const int generation = ++postHandoffGeneration;
    scheduler->callAfterDelay (loopsMajority ? 280 : 140, [safe = juce::WeakReference<GuidedTours> (this), generation]
    {
        if (auto* tours = safe.get(); tours != nullptr && generation == tours->postHandoffGeneration)
            tours->runPostHandoffCheck();
    });
}

void GuidedTours::runPostHandoffCheck()
{
    if (! postHandoffTourPending)
        return;
    auto* settings = host.tourSettings();
    // Without settings the tour counts as not dismissed.
    const int dismissed = settings != nullptr ? settings->getIntValue (handoffDismissedKey, 0) : 0;
    // Any of these conditions drops the tour for good: a recorded dismissal, Expert mode, or an
    // import that left no samples.
    if (dismissed >= handoffDismissedVersion || host.isExpertMode() || ! samplesLoaded())
    {
        postHandoffTourPending = false;
        return;
    }
    // The tour stays pending here but no retry is scheduled; the next completed import checks
    // again.
    if (host.isAutosamplerOpen())
        return;
    postHandoffTourPending = false;
    showEasyPostHandoffEditorOnboardingTour();
}

//==============================================================================
// The tour button.

void GuidedTours::showTourForCurrentScreen()
{
    // The order of the tests matters. Loaded samples with the autosampler closed lead to an editor
    // tour, in the current mode. With the autosampler open both of those tests fail, even if
    // samples are loaded, and the panel's workflow decides between its Expert and Easy tours. With
    // neither samples nor an open autosampler, the Landing tour remains.
    const bool open = host.isAutosamplerOpen();
    if (host.isExpertMode() && onEditorScreen())
        showExpertEditorOnboardingTour();
    else if (! host.isExpertMode() && onEditorScreen())
        showEasyEditorOnboardingTour();
    else if (auto* panel = host.autosamplerPanel();
             panel != nullptr && panel->isVisible() && open && ! host.isAutosamplerEasyWorkflow())
        showExpertAutosamplerOnboardingTour();
    else if (samplesLoaded() || open)
        showEasyOnboardingTour (false, false);
    else
        showLandingOnboardingTour();
}

//==============================================================================
// Start sequence and placement.

OnboardingOverlayComponent& GuidedTours::ensureOverlay()
{
    // Built at the first use and kept hidden between tours. The editor only has it as a child;
    // tourOverlay owns it.
    if (tourOverlay == nullptr)
    {
        tourOverlay = std::make_unique<OnboardingOverlayComponent>();
        host.tourEditor().addChildComponent (*tourOverlay);
        // The callback can hold a bare this, because the overlay belongs to this object and goes
        // with it.
        tourOverlay->onFinished = [this] (bool completed, bool dontShowAgain) { endGuidedTour (completed, dontShowAgain); };
    }
    return *tourOverlay;
}

void GuidedTours::placeCard (bool atBottom, bool centred, int offset)
{
    // Drops an explicit card area left by an earlier step before setting the placement. Nothing is
    // refreshed here.
    auto& o = ensureOverlay();
    o.useCardArea = false;
    o.cardArea = {};
    o.cardAtBottom = atBottom;
    o.cardCentred = centred;
    o.cardCentreOffsetY = offset;
}

void GuidedTours::presentSteps (std::vector<OnboardingTourStep> steps, bool placeKeyboardButton)
{
    auto& o = ensureOverlay();
    // The button moves before the spotlight is worked out, since the keyboard anchor is read from
    // its bounds.
    if (placeKeyboardButton)
        host.updateKeyboardButtonPlacement();
    auto& editor = host.tourEditor();
    // Size, steps and visibility come first and the refresh last, so that the first spotlight is
    // worked out from the final state.
    o.setBounds (0, 0, editor.getWidth(), editor.getHeight());
    o.setSteps (std::move (steps));
    o.setVisible (true);
    // Raises the overlay without taking the keyboard focus.
    o.toFront (false);
    o.refreshSpotlight();
}

void GuidedTours::applyKeyboardCardArea (bool onKeyboardStep)
{
    if (tourOverlay == nullptr)
        return;
    auto& o = *tourOverlay;
    if (onKeyboardStep)
    {
        o.cardAtBottom = false;
        o.refreshSpotlight();
        const int W = host.tourEditor().getWidth(), H = host.tourEditor().getHeight();
        // The card gets the upper 58 percent of the editor, at least 120 but no more than the full
        // height: a height of 700 gives 406, 150 gives 120 and 100 gives 100. An editor under 80
        // in either direction gets no explicit area.
        if (W >= 80 && H >= 80)
        {
            o.useCardArea = true;
            o.cardArea = { 0, 0, W, juce::jmin (H, juce::jmax (120, juce::roundToInt (0.58 * H))) };
            o.cardAtBottom = o.cardCentred = false;
            o.cardCentreOffsetY = 0;
        }
        else
        {
            o.useCardArea = false;
            o.cardArea = {};
        }
        o.refreshSpotlight();
        return;
    }
    // Every other step returns to a card at the bottom, without an explicit area or offset.
    o.useCardArea = false;
    o.cardArea = {};
    o.refreshSpotlight();
    o.cardAtBottom = true;
    o.cardCentred = false;
    o.cardCentreOffsetY = 0;
    o.refreshSpotlight();
}

//==============================================================================
// The end of a tour.

void GuidedTours::endGuidedTour (bool completed, bool dontShowAgain)
{
    const auto setNeverAutoShow = [this] { host.setGuidedToursNeverAutoShow(); };

    // Kept in a local, because the switch resets activeTourKind while the tab restore near the end
    // still needs to know which tour ran.
    const auto kind = activeTourKind;
    switch (kind)
    {
        case GuidedTourKind::PostHandoffEditor:
            if (auto* settings = host.tourSettings())
            {
                // Recorded whether the tour was completed or skipped, so either way it does not
                // come back at this version.
                settings->setValue (handoffDismissedKey, handoffDismissedVersion);
                host.saveTourSettings();
            }
            if (dontShowAgain)
                setNeverAutoShow();
            activeTourKind = GuidedTourKind::None;
            postHandoffTourOpenedKeyboard = false;
            host.closeScreenKeyboard();
            break;

        case GuidedTourKind::Landing:
            if (dontShowAgain)
                setNeverAutoShow();
            // Read after the opt-out above has been passed to the host, so that a choice made in
            // this very tour can count.
            easyTourArmed = ! settingsSayNeverAutoShow();
            activeTourKind = GuidedTourKind::None;
            break;

        default:
            if (kind == GuidedTourKind::EasyAutosampler)
            {
                // Only a completed first-run tour leads on to the post-hand-off tour. A skipped
                // one leaves the flag as it was, and the first-run flow ends in both cases.
                if (completed && easyTourFirstRunFlow)
                    postHandoffTourPending = true;
                easyTourFirstRunFlow = false;
            }
            if (dontShowAgain)
                setNeverAutoShow();
            if (kind == GuidedTourKind::EasyEditor)
            {
                easyEditorTourLoops = easyEditorTourOpenedKeyboard = false;
                host.closeScreenKeyboard();
            }
            else if (kind == GuidedTourKind::ExpertEditor)
            {
                expertEditorTourLoops = expertEditorTourOpenedKeyboard = false;
                host.closeScreenKeyboard();
            }
            else if (kind == GuidedTourKind::ExpertAutosampler)
            {
                expertAutosamplerTourStepIds.clear();
            }
            tourKeyboardStep = tourPlaybackStep = tourFindLoopStep = -1;
            editorTourLoopMaterial = false;
            activeTourKind = GuidedTourKind::None;
            break;
    }

    // From here on the clean-up is the same for every kind of tour, and also runs if none was
    // active.
    if (auto* access = host.autosamplerTourAccess())
        access->setTourKeepsPluginChoosersEnabled (false);
    if (tourOverlay != nullptr)
    {
        tourOverlay->cardCentreOffsetY = 0;
        tourOverlay->refreshSpotlight();
        tourOverlay->useCardArea = false;
        tourOverlay->cardArea = {};
        tourOverlay->refreshSpotlight();
        tourOverlay->setVisible (false);
    }
    // Releases the held card, so that the next tour chooses its own.
    heldCardStep = heldCard = -1;
    // A layout is needed only if the wavetable panel really came back.
    if (hideWavetablePanelForTour (false))
        host.layOutEditor();
    // A value of -1 means that no tab was remembered. The index is capped at 2, so a remembered 3
    // selects tab 2.
    if (kind == GuidedTourKind::ExpertEditor && expertTabBeforeTour >= 0 && host.usesTabbedExpertHeader())
        host.selectExpertTab (juce::jmin (expertTabBeforeTour, 2));
    expertTabBeforeTour = -1;
}

//==============================================================================
// Anchors shared by the tours.

juce::Rectangle<int> GuidedTours::visibleBoundsRelativeTo (juce::Component* component)
{
    // Accepts null, which lets the anchor functions pass optional controls unchecked. Only the
    // component's own visible flag is tested, not those of its parents. The result is in the
    // editor's coordinates.
    if (component == nullptr || ! component->isVisible())
        return {};
    return host.tourEditor().getLocalArea (component, component->getLocalBounds());
}

juce::Rectangle<int> GuidedTours::unionOfVisible (std::initializer_list<juce::Component*> components)
{
    juce::Rectangle<int> r;
    // An empty rectangle does not affect a union, so hidden or absent controls do not stretch the
    // result towards the editor's origin.
    for (auto* c : components)
        r = r.getUnion (visibleBoundsRelativeTo (c));
    return r;
}

juce::Rectangle<int> GuidedTours::headerTopRowBounds()
{
    const auto& c = host.tourControls();
    return unionOfVisible ({ c.easyButton, c.expertButton, c.homeButton, c.tourButton, c.collapseButton, c.undoButton,
                             c.redoButton, c.newUploadButton, c.newAutosampleButton, c.newSessionButton, c.brandLabel });
}

juce::Rectangle<int> GuidedTours::headerSecondRowBounds()
{
    const auto& c = host.tourControls();
    return unionOfVisible ({ c.midiInLabel, c.midiInputList, c.rescanButton, c.nameLabel, c.patchNameEditor,
                             c.applyNameButton, c.targetLabel, c.exportDeviceList, c.exportFormatList, c.peakLabel,
                             c.peakControl, c.loopOnlyLabel, c.monoLabel, c.loopOnReleaseLabel, c.loopOnReleaseToggle,
                             c.zipButton, c.folderButton, c.exportLabel, c.dropHintLabel });
}

juce::Rectangle<int> GuidedTours::cardsStatsBounds()
{
    const auto& c = host.tourControls();
    return unionOfVisible ({ c.dropHintLabel, c.statsLabel });
}

juce::Rectangle<int> GuidedTours::viewportOrNothing()
{
    return visibleBoundsRelativeTo (host.tourControls().cardsViewport);
}

void GuidedTours::revealCardAnchor (int step)
{
    if (tourOverlay == nullptr || ! tourOverlay->anchorForStep)
        return;
    // The card is chosen once, at the step's start: chosen again after the
    // scroll, it could be another one, which the scroll did not bring in.
    heldCardStep = -1;
    // With heldCardStep at -1 this makes a fresh choice. The step number is stored only
    // afterwards, and from then on chooseTourCardIndex returns this card for as long as the step
    // lasts.
    heldCard = chooseTourCardIndex();
    heldCardStep = step;

    const auto target = [this, step]
    {
        // The flag tells what kind of anchor came back: cardArea sets it while anchorForStep runs.
        // It has to be cleared before each call, or an earlier anchor's answer would be read.
        anchorUsedCardArea = false;
        const auto anchor = tourOverlay->anchorForStep (step);
        if (anchorUsedCardArea)
            return anchor;
        // The step about the card column lights the whole view: the focused
        // card's top row is what it starts its description with.
        if (isCardColumnStep (step))
            return focusedCardTopRow();
        // Above the cards view lie the header and the wavetable panel: only
        // areas of a card are brought into the view.
        return juce::Rectangle<int>();
    };
    // Whole in the cards view and in the window, and clear of the tour's card
    // where the overlay places it for this spotlight.
    const auto seenWhole = [this] (juce::Rectangle<int> area)
    {
        // An intersection equal to the area itself means that the area lies wholly inside.
        const auto shown = viewportOrNothing();
        if (shown.getIntersection (area) != area || host.tourEditor().getLocalBounds().getIntersection (area) != area)
            return false;
        // The overlay's cardBounds are only current after a refresh, since scrolling has moved the
        // spotlight.
        tourOverlay->refreshSpotlight();
        return ! tourOverlay->cardBounds.intersects (area);
    };

    auto area = target();
    // Either the step points at nothing inside the cards or there is no cards view to scroll.
    if (area.isEmpty() || viewportOrNothing().isEmpty())
        return;
    // Another pass follows only after the wavetable panel was hidden. The hidden flag and the
    // panel's shown state are what stop the loop, so hiding the panel must change at least one of
    // them.
    for (;;)
    {
        if (seenWhole (area))
            return;
        // At the top of the view (the tour's card can stand below it), else
        // at its bottom (the card can stand above it).
        host.revealInCards (area);
        // Scrolling moves the area in the editor's coordinates, so it is read again after each
        // move.
        area = target();
        if (seenWhole (area))
            return;
        const auto shown = viewportOrNothing();
        // Asks for a spot one view height above the area's end, less a margin of 16. With the area
        // from 500 to 540 and a view 300 high, the new top is 256; brought to the top of the view,
        // it leaves the area ending 16 above the view's bottom.
        host.revealInCards (area.withY (area.getBottom() + 16 - shown.getHeight()));
        area = target();
        if (seenWhole (area) || placeTourCardClearOf (area) || wavetablePanelHiddenForTour || ! host.isWavetablePanelShown())
            return;
        // The view under the wavetable panel is too low for it: the panel
        // gives way to the cards for this step.
        hideWavetablePanelForTour (true);
        host.layOutEditor();
        area = target();
        if (area.isEmpty())
            return;
    }
}

bool GuidedTours::placeTourCardClearOf (juce::Rectangle<int> area)
{
    // A spotlight as large as the cards view leaves the card no place of its
    // own beside it: the area the step starts with is kept clear instead, the
    // card standing in the band above it or below it. The Easy and Expert
    // editor tours place their card anew on every step.
    if (activeTourKind != GuidedTourKind::EasyEditor && activeTourKind != GuidedTourKind::ExpertEditor)
        return false;
    // A card area that is partly scrolled out cannot be kept clear in a useful way, so nothing is
    // placed.
    if (viewportOrNothing().getIntersection (area) != area)
        return false;
    const auto window = host.tourEditor().getLocalBounds();
    const int needed = tourOverlay->cardBounds.getHeight() + 16;
    // Tries the band above first, then the one below, each 8 away from the area. In a window 800
    // high with the area from 300 to 360, the bands are 292 and 432 high. A card 200 high needs
    // 216, so the upper one is tried first. A band without room has height 0 and fails the test.
    for (const auto band : { window.withBottom (area.getY() - 8), window.withTop (area.getBottom() + 8) })
        if (band.getHeight() >= needed && band.getWidth() >= 160)
        {
            tourOverlay->useCardArea = true;
            tourOverlay->cardArea = band;
            tourOverlay->refreshSpotlight();
            // The overlay has the last word on where its card stands, so the result is checked
            // after the refresh instead of being assumed.
            if (! tourOverlay->cardBounds.intersects (area))
                return true;
        }
    // Neither band worked: the explicit area is taken back, so that the overlay returns to its own
    // placement.
    tourOverlay->useCardArea = false;
    tourOverlay->cardArea = {};
    tourOverlay->refreshSpotlight();
    return false;
}

bool GuidedTours::isCardColumnStep (int step)
{
    // Without the tabbed header no Expert step counts as one, and revealCardAnchor then scrolls
    // only for anchors that are card areas.
    return (activeTourKind == GuidedTourKind::EasyEditor && step == 4)
           || (activeTourKind == GuidedTourKind::ExpertEditor && host.usesTabbedExpertHeader() && step == 10);
}

juce::Rectangle<int> GuidedTours::focusedCardTopRow()
{
    const int n = host.numSampleCards();
    if (n <= 0)
        return {};
    // The focused index is limited to the existing cards, so -1 means the first card.
    return host.sampleCardArea (juce::jlimit (0, n - 1, host.focusedSampleIndex()), TourCardArea::snapshotControls);
}

juce::Rectangle<int> GuidedTours::keyboardGroupBounds()
{
    // Covers the button and the open call-out together, or whichever of the two is visible.
    auto r = visibleBoundsRelativeTo (host.tourControls().keyboardButton);
    if (auto* callOut = host.showingScreenKeyboard())
        r = r.getUnion (visibleBoundsRelativeTo (callOut));
    return r;
}

juce::Rectangle<int> GuidedTours::cardArea (int card, TourCardArea area)
{
    if (card < 0)
        return {};
    // Set even if the host then returns an empty area: the anchor still counts as a card's, and
    // revealCardAnchor stops at the empty result.
    anchorUsedCardArea = true;
    return host.sampleCardArea (card, area);
}

// Chooses the card a step points at, in this order: the card held for the current step, the
// focused card if its shown part is clear of the tour's card, the first other card that is clear,
// and last the one covered least. Returns -1 only if there are no cards.
int GuidedTours::chooseTourCardIndex()
{
    const int n = host.numSampleCards();
    if (n <= 0)
        return -1;
    // The hold ends by itself when the overlay moves to another step or hides, or when the card no
    // longer exists.
    if (heldCardStep >= 0 && heldCard >= 0 && heldCard < n && isOverlayVisible() && tourOverlay->currentStep == heldCardStep)
        return heldCard;
    const int i = juce::jlimit (0, n - 1, host.focusedSampleIndex());
    // Without a placed tour card there is nothing to avoid, so the focused card is taken.
    if (! isOverlayVisible() || tourOverlay->cardBounds.isEmpty())
        return i;
    const auto tourCard = tourOverlay->cardBounds;
    // Only the part of a card the cards view shows counts: a card scrolled out
    // of sight (below a small window, say) would put the spotlight off screen.
    const auto shown = viewportOrNothing();
    const auto shownPartOf = [this, shown] (int index)
    {
        auto* card = host.sampleCard (index);
        if (card == nullptr || ! card->isVisible())
            return juce::Rectangle<int>();
        const auto bounds = host.tourEditor().getLocalArea (card, card->getLocalBounds());
        // If there is no visible cards view, the card's full bounds are used.
        return shown.isEmpty() ? bounds : bounds.getIntersection (shown);
    };
    const auto suits = [&] (int index)
    {
        const auto part = shownPartOf (index);
        return ! part.isEmpty() && ! part.intersects (tourCard);
    };
    if (suits (i))
        return i;
    for (int index = 0; index < n; ++index)
        if (suits (index))
            return index;
    int best = -1;
    juce::int64 bestScore = std::numeric_limits<juce::int64>::max();
    for (int index = 0; index < n; ++index)
    {
        const auto bounds = shownPartOf (index);
        if (bounds.isEmpty())
            continue;
        const auto overlap = bounds.getIntersection (tourCard);
        // The covered area decides and the vertical position only breaks near ties: 10 covered
        // pixels at y 300 score 41260, 11 at y 0 score 45056, so the first wins. The cast comes
        // before the multiplication because an overlap of 1200 by 500 times 4096 is already too
        // large for 32 bits.
        const auto score = (juce::int64) overlap.getWidth() * overlap.getHeight() * 4096 + bounds.getY();
        if (score < bestScore)
        {
            bestScore = score;
            best = index;
        }
    }
    // No card shows at all, so the focused one is returned although it is out of sight.
    return best >= 0 ? best : i;
}

//==============================================================================
// The screen-keyboard step.

void GuidedTours::closeOpenedKeyboard (bool& openedFlag)
{
    // A keyboard that no tour step opened is left alone.
    if (! openedFlag)
        return;
    host.closeScreenKeyboard();
    openedFlag = false;
}

// Opens the screen keyboard for a step and replaces one that is already open. The flag passed in
// must be a member of this object, because the delayed path below keeps its address.
void GuidedTours::openKeyboardForTourStep (GuidedTourKind kind, int step, int cardIndex, int playHint, bool& openedFlag)
{
    juce::Rectangle<int> anchor;
    if (auto* fab = host.tourControls().keyboardButton)
        anchor = fab->getScreenBounds();
    const bool wasOpen = host.showingScreenKeyboard() != nullptr;
    host.closeScreenKeyboard();
    if (! wasOpen)
    {
        openKeyboardNow (kind, step, cardIndex, anchor, playHint, &openedFlag);
        return;
    }
    // The closing call-out goes on this turn of the loop; the new one opens on the next.
    scheduler->callAsync ([safe = juce::WeakReference<GuidedTours> (this), kind, step, cardIndex, anchor, playHint,
                           flag = &openedFlag]
    {
        // The weak reference also guards the flag's address: it is used only while the object that
        // holds the flag still exists.
        if (auto* tours = safe.get())
            tours->openKeyboardNow (kind, step, cardIndex, anchor, playHint, flag);
    });
}

void GuidedTours::openKeyboardNow (GuidedTourKind kind, int step, int cardIndex, juce::Rectangle<int> anchor,
                                   int playHint, bool* openedFlag)
{
    // The delayed call may arrive after the user has changed step, ended the tour or opened a
    // keyboard, so everything is tested again here. If it gives up, the flag stays unset and
    // closeOpenedKeyboard will not close a keyboard that this step did not open.
    if (host.numSampleCards() <= 0 || activeTourKind != kind || tourOverlay == nullptr
        || tourOverlay->currentStep != step || host.showingScreenKeyboard() != nullptr)
        return;
    host.showScreenKeyboardForCard (juce::jlimit (0, host.numSampleCards() - 1, cardIndex), anchor, playHint);
    *openedFlag = true;
    // The call-out is now part of keyboardGroupBounds, so the spotlight is worked out again to
    // take it in.
    tourOverlay->refreshSpotlight();
}
