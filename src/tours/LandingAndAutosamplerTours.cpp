// The landing tour, the Easy autosampler tour and the Expert autosampler
// tour: their starts, anchors and step actions.
#include "tours/AutosamplerTourAccess.h"
#include "tours/GuidedTours.h"
#include "tours/TourSteps.h"

namespace
{
bool positive (juce::Rectangle<int> r)
{
    return r.getWidth() > 0 && r.getHeight() > 0;
}
} // namespace

//==============================================================================
// Landing tour.

void GuidedTours::showLandingOnboardingTour()
{
    activeTourKind = GuidedTourKind::Landing;
    expertTabBeforeTour = -1;
    auto& editor = host.tourEditor();
    const auto cards = host.landingCards();
    // The anchors come from the card rectangles, so the editor is laid out when either of the
    // first two is still empty. landingAnchor asks for the cards again on each call and so sees
    // the result.
    if (! samplesLoaded() && ! host.isAutosamplerOpen() && editor.getWidth() > 0 && editor.getHeight() > 0
        && (! positive (cards[0]) || ! positive (cards[1])))
        host.layOutEditor();

    auto& o = ensureOverlay();
    placeCard (true, false, 0);
    // The overlay calls onStepChanged and the anchor functions as soon as it is given steps, so
    // all three are set before presentSteps. The two null ones drop whatever another tour may have
    // left there.
    o.anchorForStep = [this] (int step) { return landingAnchor (step); };
    o.secondaryAnchorForStep = nullptr;
    o.onStepChanged = nullptr;
    presentSteps (TourSteps::landing(), false);
}

juce::Rectangle<int> GuidedTours::landingAnchor (int step)
{
    const auto cards = host.landingCards();
    const auto& c = host.tourControls();
    const auto card = [&] (int index, juce::Component* fallback)
    { return positive (cards[(size_t) index]) ? cards[(size_t) index] : visibleBoundsRelativeTo (fallback); };

    switch (step)
    {
        case 1: return card (0, c.newUploadButton);
        case 2: return card (1, c.newAutosampleButton);
        case 3:
            if (positive (cards[2]))
                return cards[2];
            if (positive (cards[0]) && positive (cards[1]))
                return cards[0].getUnion (cards[1]);
            return unionOfVisible ({ c.newUploadButton, c.newAutosampleButton });
        case 4: return visibleBoundsRelativeTo (c.tourButton);
        case 5:
        {
            // getUnion passes over an empty rectangle, so a card or button with no bounds does not
            // stretch the highlight towards the origin.
            auto r = card (0, c.newUploadButton).getUnion (card (1, c.newAutosampleButton));
            if (positive (cards[2]))
                r = r.getUnion (cards[2]);
            return r;
        }
        // Step 0 ends here: an empty rectangle means no spotlight, so the whole editor is dimmed
        // behind the welcome card.
        default: return {};
    }
}

//==============================================================================
// Easy autosampler tour.

void GuidedTours::showEasyOnboardingTour (bool continuingFromLanding, bool firstRunFlow)
{
    easyTourFirstRunFlow = firstRunFlow;
    // The flag stops step 1 from starting a second session, so it is kept when this tour follows
    // on from the landing tour and cleared on a fresh start.
    if (! continuingFromLanding)
        easyTourSessionStarted = false;
    activeTourKind = GuidedTourKind::EasyAutosampler;
    expertTabBeforeTour = -1;
    if (host.isExpertMode() && ! samplesLoaded() && ! host.isAutosamplerOpen())
        host.clickEasyButton();
    auto& editor = host.tourEditor();
    const auto cards = host.landingCards();
    if (! samplesLoaded() && ! host.isAutosamplerOpen() && editor.getWidth() > 0 && editor.getHeight() > 0
        && (! positive (cards[0]) || ! positive (cards[1])))
        host.layOutEditor();
    if (auto* access = host.autosamplerTourAccess())
        access->setTourKeepsPluginChoosersEnabled (false);

    auto& o = ensureOverlay();
    placeCard (false, true, 0);
    o.refreshSpotlight();
    // A centred card is placed this far from the middle: with an overlay 800 high and a card 300
    // high, (800 - 300) / 2 - 50 puts its top at 200. The offset is read only during layout, hence
    // the refresh after it.
    o.cardCentreOffsetY = -50;
    o.refreshSpotlight();
    o.anchorForStep = [this] (int step) { return easyAutosamplerAnchor (step); };
    o.secondaryAnchorForStep = nullptr;
    o.onStepChanged = [this] (int step) { handleEasyOnboardingOverlayStep (step); };
    presentSteps (TourSteps::easyAutosampler(), false);
}

juce::Rectangle<int> GuidedTours::easyAutosamplerAnchor (int step)
{
    auto& editor = host.tourEditor();
    const auto& c = host.tourControls();
    auto* panel = host.autosamplerPanel();
    if (panel != nullptr && host.isAutosamplerOpen() && panel->isVisible())
    {
        if (step == 0)
        {
            const auto area = editor.getLocalArea (panel, panel->getLocalBounds());
            // Shrinks the panel by 2 px a side, never below zero. If nothing is left, control
            // falls out of the panel branch to the start screen anchors below.
            const juce::Rectangle<int> inset (area.getX() + 2, area.getY() + 2, juce::jmax (0, area.getWidth() - 4),
                                              juce::jmax (0, area.getHeight() - 4));
            if (positive (inset))
                return inset;
        }
        else
        {
            juce::Rectangle<int> r;
            // Step 12 is the last of the easy tour. Beyond it, or without access, r stays empty
            // and no spotlight is shown.
            if (auto* access = host.autosamplerTourAccess(); access != nullptr && step <= 12)
                r = access->getEasyTourStepBounds (step, editor);
            if (step == 1 && r.isEmpty())
                r = unionOfVisible ({ c.easyButton, c.expertButton });
            return r;
        }
    }
    // With the panel closed or hidden, the intro points at the second landing card if that has a
    // size, and the other steps at the New autosample button.
    if (step < 0 || step > 12)
        return {};
    if (step == 0)
        if (const auto cards = host.landingCards(); positive (cards[1]))
            return cards[1];
    return visibleBoundsRelativeTo (c.newAutosampleButton);
}

void GuidedTours::handleEasyOnboardingOverlayStep (int step)
{
    // The overlay calls this from inside its own button handler. Deferring lets that handler
    // finish first, and the weak reference covers the tours being destroyed before the call runs.
    scheduler->callAsync ([safe = juce::WeakReference<GuidedTours> (this), step]
    {
        auto* tours = safe.get();
        if (tours == nullptr || ! tours->isOverlayVisible())
            return;
        auto& host = tours->host;
        auto* access = host.autosamplerTourAccess();
        if (access != nullptr)
            access->setTourKeepsPluginChoosersEnabled (tours->activeTourKind == GuidedTourKind::EasyAutosampler
                                                       && step >= 4 && step <= 12);
        // The panel's own guards decide: a run in progress keeps its source
        // and refuses the scan.
        if (step == 3 && access != nullptr)
        {
            // The scan belongs to the plugin source, so a hardware selection is changed first.
            // Step 2 makes the same change without scanning.
            if (access->isHardwareSourceSelected())
                access->clickPluginSourceButton();
            access->openScanAreaAndScan();
        }
        if (step == 2 && access != nullptr && access->isHardwareSourceSelected())
            access->clickPluginSourceButton();
        if (step == 1 && ! tours->easyTourSessionStarted && ! tours->samplesLoaded() && ! host.isAutosamplerOpen())
        {
            // Set before the call, so going Back and Next over step 1, or coming in again during
            // startNewAutosample, does not start another session.
            tours->easyTourSessionStarted = true;
            host.startNewAutosample();
        }
        if (tours->isOverlayVisible())
            tours->tourOverlay->refreshSpotlight();
    });
}

//==============================================================================
// Expert autosampler tour.

void GuidedTours::showExpertAutosamplerOnboardingTour()
{
    activeTourKind = GuidedTourKind::ExpertAutosampler;
    expertTabBeforeTour = -1;
    auto& o = ensureOverlay();
    placeCard (false, true, 0);
    o.refreshSpotlight();

    // Runs parallel to steps: entry i is the panel's id for step i, and -1 marks the intro, which
    // is not one of the panel's steps. Both lists must grow together, or the anchors point at the
    // wrong control.
    expertAutosamplerTourStepIds = { -1 };
    std::vector<OnboardingTourStep> steps { TourSteps::expertAutosamplerIntro() };
    if (auto* access = host.autosamplerTourAccess())
        for (auto& step : access->buildAutosamplerTourSteps (host.tourEditor()))
        {
            steps.push_back ({ step.title, step.body });
            expertAutosamplerTourStepIds.push_back (step.stepId);
        }
    o.anchorForStep = [this] (int step) { return expertAutosamplerAnchor (step); };
    o.secondaryAnchorForStep = [this] (int step) -> juce::Rectangle<int>
    {
        // Only while the primary anchor is the panel's own element.
        auto* panel = host.autosamplerPanel();
        auto* access = host.autosamplerTourAccess();
        if (step < 1 || step >= (int) expertAutosamplerTourStepIds.size() || panel == nullptr || access == nullptr
            || ! host.isAutosamplerOpen() || ! panel->isVisible())
            return {};
        return access->getTourStepSecondaryBounds (expertAutosamplerTourStepIds[(size_t) step], host.tourEditor());
    };
    o.onStepChanged = [this] (int step) { handleExpertAutosamplerOnboardingStep (step); };
    presentSteps (std::move (steps), false);
}

juce::Rectangle<int> GuidedTours::expertAutosamplerAnchor (int step)
{
    if (step < 0 || step >= (int) expertAutosamplerTourStepIds.size())
        return {};
    const int id = expertAutosamplerTourStepIds[(size_t) step];
    if (id < 0)
        return {};
    const auto& c = host.tourControls();
    auto& editor = host.tourEditor();
    auto* panel = host.autosamplerPanel();
    if (panel == nullptr)
        return visibleBoundsRelativeTo (c.newAutosampleButton);
    if (host.isAutosamplerOpen())
    {
        if (! panel->isVisible())
            return visibleBoundsRelativeTo (c.newAutosampleButton);
        juce::Rectangle<int> r;
        if (auto* access = host.autosamplerTourAccess())
            r = access->getTourStepTargetBounds (id, editor);
        if (id == 0 && r.isEmpty())
            if (const auto modes = unionOfVisible ({ c.easyButton, c.expertButton }); ! modes.isEmpty())
                return modes;
        return r;
    }
    // The panel can be visible while the host does not report the autosampler open; then the whole
    // panel is lit for every step but the intro.
    if (panel->isVisible())
        return editor.getLocalArea (panel, panel->getLocalBounds());
    return visibleBoundsRelativeTo (c.newAutosampleButton);
}

void GuidedTours::handleExpertAutosamplerOnboardingStep (int step)
{
    scheduler->callAsync ([safe = juce::WeakReference<GuidedTours> (this), step]
    {
        auto* tours = safe.get();
        if (tours == nullptr || ! tours->isRunning (GuidedTourKind::ExpertAutosampler))
            return;
        auto& host = tours->host;
        int offset = 0;
        if (step == 0 && host.autosamplerPanel() != nullptr && host.isAutosamplerEasyWorkflow())
        {
            // Switching the workflow may end the tour, so the overlay pointer is checked before it
            // is used again below.
            host.setAutosamplerEasyWorkflow (false);
            if (tours->tourOverlay == nullptr)
                return;
        }
        if (step > 0 && step < (int) tours->expertAutosamplerTourStepIds.size())
        {
            const int id = tours->expertAutosamplerTourStepIds[(size_t) step];
            auto* access = host.autosamplerTourAccess();
            // With hardware selected the card rises from id 7 on, otherwise from id 9. Id 8 thus
            // gives -168 with hardware and 0 with a plugin.
            const int limit = access != nullptr && access->isHardwareSourceSelected() ? 7 : 9;
            offset = id >= limit ? -168 : 0;
        }
        // Written on every step, zero included, so stepping back from a raised step lowers the
        // card again.
        tours->tourOverlay->cardCentreOffsetY = offset;
        tours->tourOverlay->refreshSpotlight();
    });
}
