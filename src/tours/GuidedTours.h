#pragma once

#include "tours/GuidedTourHost.h"
#include "tours/OnboardingOverlayComponent.h"
#include "tours/TourScheduler.h"

#include <memory>
#include <vector>

enum class GuidedTourKind : juce::uint8
{
    None = 0,
    Landing = 1,
    EasyAutosampler = 2,
    EasyEditor = 3,
    PostHandoffEditor = 4,
    ExpertEditor = 5,
    ExpertAutosampler = 6
};

// Usable loops and one-shot flags of a sample set, as the editor tours read them.
struct TourLoopStatistics
{
    bool loopsMajority = false; // at least half of the samples loop
    bool loopMaterial = false;  // that, and at most half marked one-shot
};
bool hasUsableTourLoop (const SampleModel& sample);
TourLoopStatistics tourLoopStatistics (const std::vector<SampleModel>& samples);

// The six guided tours: which one the tour button shows, the automatic start
// on a first launch with its retries, the hand-offs from one tour to the next,
// their steps, anchors and step actions, and their end. Owned by the editor,
// which reaches the tours through these functions and gives them what they
// read through GuidedTourHost.
class GuidedTours
{
public:
    GuidedTours (GuidedTourHost& host, std::unique_ptr<TourScheduler> scheduler);
    ~GuidedTours();

    // At the editor's construction: both automatic tours wait for their start
    // unless the user opted out, and the first check comes 300 ms later.
    void initialiseAutoStart (bool autoStart);

    void showLandingOnboardingTour();
    void showEasyOnboardingTour (bool continuingFromLanding, bool firstRunFlow);
    void showEasyPostHandoffEditorOnboardingTour();
    void showEasyEditorOnboardingTour();
    void showExpertEditorOnboardingTour();
    void showExpertAutosamplerOnboardingTour();
    void showTourForCurrentScreen();

    void maybeAutoStartLandingOnboardingIfNeeded();
    void maybeAutoStartEasyOnboarding();

    void endGuidedTour (bool completed, bool dontShowAgain);

    // Editor events.
    // After every layout: a visible overlay takes the editor's size, and a
    // pending automatic start is checked soon.
    void editorLaidOut();
    void editorVisibilityChanged();
    // New Autosample: true when it handed over to the Easy autosampler tour
    // (the caller has then done nothing else).
    bool newAutosampleHandOff();
    // New Upload (before its chooser) and dropped files.
    void endLandingTourForImport();
    // Files dropped or chosen in the import chooser (at least one).
    void importFilesChosen();
    // The autosampler's start of a run.
    void autosamplingStarted();
    // The end of an autosample import: the post-hand-off check, 280 ms later
    // with loops, else 140 ms.
    void autosampleImportCompleted (bool loopsMajority);

    // Step actions (the overlay's onStepChanged).
    void handleEasyOnboardingOverlayStep (int step);
    void handleEasyPostHandoffEditorOnboardingStep (int step);
    void handleEasyEditorOnboardingStep (int step);
    void handleExpertEditorOnboardingStep (int step);
    void handleExpertAutosamplerOnboardingStep (int step);

    // Anchors.
    juce::Rectangle<int> landingAnchor (int step);
    juce::Rectangle<int> easyAutosamplerAnchor (int step);
    juce::Rectangle<int> postHandoffAnchor (int step);
    juce::Rectangle<int> easyEditorAnchor (int step);
    juce::Rectangle<int> expertEditorAnchor (int step);
    juce::Rectangle<int> expertEditorTabAnchor (int step);
    juce::Rectangle<int> expertAutosamplerAnchor (int step);

    int chooseTourCardIndex();
    juce::Rectangle<int> headerTopRowBounds();
    juce::Rectangle<int> headerSecondRowBounds();
    juce::Rectangle<int> cardsStatsBounds();
    juce::Rectangle<int> visibleBoundsRelativeTo (juce::Component* component);

    OnboardingOverlayComponent* overlay() const noexcept { return tourOverlay.get(); }
    bool isOverlayVisible() const noexcept { return tourOverlay != nullptr && tourOverlay->isVisible(); }
    bool isRunning (GuidedTourKind kind) const noexcept { return activeTourKind == kind && isOverlayVisible(); }

    // Tour state (message thread only).
    GuidedTourKind activeTourKind = GuidedTourKind::None;
    bool landingTourPending = false;
    bool easyTourPending = false;
    bool easyTourArmed = false;
    bool easyTourSessionStarted = false;
    bool easyTourFirstRunFlow = false;
    bool postHandoffTourPending = false;
    bool handoffLoopsMajority = false;
    bool easyEditorTourLoops = false;
    bool expertEditorTourLoops = false;
    bool editorTourLoopMaterial = false;
    bool postHandoffTourOpenedKeyboard = false;
    bool easyEditorTourOpenedKeyboard = false;
    bool expertEditorTourOpenedKeyboard = false;
    int tourKeyboardStep = -1, tourPlaybackStep = -1, tourFindLoopStep = -1, tourHelixZoomStep = -1,
        tourLoopRegionStep = -1;
    int expertTourPreviousStep = -1;
    int expertTabBeforeTour = -1;
    std::vector<int> expertAutosamplerTourStepIds;
    bool cardTrimPanelsExpanded = false;
    // The wavetable panel is hidden for the card-tool steps of the Expert editor tour.
    bool wavetablePanelHiddenForTour = false;
    // How many automatic-start checks ran (tests count them).
    int autoStartChecksRun = 0;

private:
    // The common start sequence, steps 2 and 6 to 7.
    OnboardingOverlayComponent& ensureOverlay();
    void presentSteps (std::vector<OnboardingTourStep> steps, bool placeKeyboardButton);
    void placeCard (bool atBottom, bool centred, int offset);
    void applyKeyboardCardArea (bool onKeyboardStep);
    // Schedules the automatic check; one at a time, the earliest wins.
    void scheduleAutoStartCheck (int delayMs);
    void runPostHandoffCheck();
    // The screen-keyboard step of the editor tours.
    void openKeyboardForTourStep (GuidedTourKind kind, int step, int cardIndex, int playHint, bool& openedFlag);
    void openKeyboardNow (GuidedTourKind kind, int step, int cardIndex, juce::Rectangle<int> anchor, int playHint,
                          bool* openedFlag);
    juce::Rectangle<int> keyboardGroupBounds();
    juce::Rectangle<int> viewportOrNothing();
    // At a step's start: chooses the step's card, then scrolls the cards (or
    // hides the wavetable panel for the step) until the card area the step
    // points at shows whole in the cards view, clear of the tour's card.
    void revealCardAnchor (int step);
    // Places the tour's card beside the area where the overlay would leave it
    // over it; true when the card then stays clear of it.
    bool placeTourCardClearOf (juce::Rectangle<int> area);
    // The Easy and Expert steps about the card column, which light the view.
    bool isCardColumnStep (int step);
    juce::Rectangle<int> focusedCardTopRow();
    // Header anchors of the post-hand-off and Easy editor tours (steps 1 and 2).
    juce::Rectangle<int> secondRowOrItsCore();
    juce::Rectangle<int> modeButtonsOrTopRow();
    juce::Rectangle<int> unionOfVisible (std::initializer_list<juce::Component*> components);
    juce::Rectangle<int> cardArea (int card, TourCardArea area);
    bool settingsSayNeverAutoShow();
    bool samplesLoaded();
    bool onEditorScreen();
    void closeOpenedKeyboard (bool& openedFlag);
    // True when the panel's state changed (the caller lays out).
    bool hideWavetablePanelForTour (bool hidden);

    GuidedTourHost& host;
    std::unique_ptr<TourScheduler> scheduler;
    std::unique_ptr<OnboardingOverlayComponent> tourOverlay;
    // The one automatic check waiting (its generation and when it is due).
    int autoStartGeneration = 0;
    bool autoStartCheckPending = false;
    juce::int64 autoStartDueMs = 0;
    juce::int64 scheduledClockMs = 0;
    bool autoStartCheckRunning = false;
    int postHandoffGeneration = 0;
    // Set by cardArea: the anchor being computed is an area of a card.
    bool anchorUsedCardArea = false;
    // The card chosen at the start of step heldCardStep (-1: none held).
    int heldCard = -1, heldCardStep = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GuidedTours)
    JUCE_DECLARE_NON_COPYABLE (GuidedTours)
};
