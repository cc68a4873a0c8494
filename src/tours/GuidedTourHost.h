#pragma once

#include "model/SampleModel.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

class AutosamplerTourAccess;

// The editor's controls the tours point at. Any pointer may be null; a
// control counts only while its visible flag is set.
struct TourControls
{
    juce::Component *easyButton = nullptr, *expertButton = nullptr, *homeButton = nullptr, *tourButton = nullptr,
                    *collapseButton = nullptr, *undoButton = nullptr, *redoButton = nullptr, *newUploadButton = nullptr,
                    *newAutosampleButton = nullptr, *newSessionButton = nullptr, *brandLabel = nullptr;
    juce::Component *midiInLabel = nullptr, *midiInputList = nullptr, *rescanButton = nullptr, *nameLabel = nullptr,
                    *patchNameEditor = nullptr, *applyNameButton = nullptr, *targetLabel = nullptr,
                    *exportDeviceList = nullptr, *exportFormatList = nullptr, *tailModeList = nullptr,
                    *peakLabel = nullptr, *peakControl = nullptr, *loopOnlyLabel = nullptr, *monoLabel = nullptr,
                    *loopOnReleaseLabel = nullptr, *exportLabel = nullptr, *loopOnReleaseToggle = nullptr,
                    *loopOnlyToggle = nullptr, *zipButton = nullptr, *folderButton = nullptr,
                    *dropHintLabel = nullptr, *statsLabel = nullptr;
    juce::Component *modeLabel = nullptr, *auditionModeList = nullptr, *attackLabel = nullptr,
                    *attackSlider = nullptr, *releaseLabel = nullptr, *releaseSlider = nullptr,
                    *reverbLabel = nullptr, *roundRobinToggle = nullptr;
    std::array<juce::Component*, 4> reverbButtons {};
    juce::Component *algorithmLabel = nullptr, *fluxButton = nullptr, *xrayButton = nullptr, *helixButton = nullptr,
                    *releaseTailToggle = nullptr, *captureModeLabel = nullptr, *loopButton = nullptr,
                    *oneShotButton = nullptr;
    juce::Component *globalCrossfadeLabel = nullptr, *globalCrossfadeControl = nullptr, *helixAmountLabel = nullptr,
                    *helixAmountSlider = nullptr, *blendLabel = nullptr;
    std::array<juce::Component*, 8> blendAndCurveButtons {};
    juce::Component* batchSnapshotLabel = nullptr;
    std::array<juce::Component*, 4> batchSlotButtons {};
    juce::Component *batchResetButton = nullptr, *livePlayColumnButton = nullptr, *loopDetectionColumnButton = nullptr;
    juce::TabbedButtonBar* expertTabBar = nullptr;
    juce::Component *cardsViewport = nullptr, *keyboardButton = nullptr;
};

// Areas of a sample card the tours point at (each empty when hidden).
enum class TourCardArea
{
    waveformLoop,
    playButtons,
    trimPanel,
    snapshotControls,
    rootNote,
    loopActions,
    helixZoom,
    // The loop region on the waveform (15 px either side of the markers).
    loopRegion,
    findLoopButton,
    applyHelixToAllButton,
    loopLockButton,
    // The card's waveform view.
    waveform
};

// What the tours need of the editor. The editor implements it; tests hand in
// a fake. Every rectangle is in the editor's coordinates.
class GuidedTourHost
{
public:
    virtual ~GuidedTourHost() = default;

    virtual juce::Component& tourEditor() = 0;
    // A window nobody sees gets no tour yet: its visibility change checks again.
    virtual bool isEditorShowing() = 0;
    // Null without a settings file: every read takes its default.
    virtual juce::PropertiesFile* tourSettings() = 0;
    virtual void saveTourSettings() = 0;
    // Stores that no tour starts by itself any more ("firstRunGuidedToursNeverAutoShow").
    virtual void setGuidedToursNeverAutoShow() = 0;

    virtual const std::vector<SampleModel>& tourSamples() = 0;
    virtual int focusedSampleIndex() = 0;
    virtual bool isExpertMode() = 0;
    // An import, an autosample import or a loop job runs.
    virtual bool isTourBlockingJobRunning() = 0;

    virtual bool isAutosamplerOpen() = 0;
    // The panel component (null when there is none) and its workflow.
    virtual juce::Component* autosamplerPanel() = 0;
    virtual bool isAutosamplerEasyWorkflow() = 0;
    virtual void setAutosamplerEasyWorkflow (bool easy) = 0;
    // Null until the panel offers what the autosampler tours need.
    virtual AutosamplerTourAccess* autosamplerTourAccess() = 0;

    // New upload, New autosample and the drop zone of the landing screen.
    virtual std::array<juce::Rectangle<int>, 3> landingCards() = 0;
    virtual void layOutEditor() = 0;
    virtual const TourControls& tourControls() = 0;

    virtual int numSampleCards() = 0;
    virtual juce::Component* sampleCard (int index) = 0;
    virtual juce::Rectangle<int> sampleCardArea (int index, TourCardArea area) = 0;
    virtual void setCardTrimPanelsVisible (bool visible) = 0;
    // The wavetable mode's panel above the cards: hidden, or shown again where
    // the export target has it. The caller lays out.
    virtual void setWavetablePanelHiddenForTour (bool hidden) = 0;
    // The wavetable panel stands above the cards now.
    virtual bool isWavetablePanelShown() = 0;
    // Scrolls the cards so that the area (editor coordinates) shows.
    virtual void revealInCards (juce::Rectangle<int> area) = 0;

    virtual void updateKeyboardButtonPlacement() = 0;
    virtual void closeScreenKeyboard() = 0;
    // The open screen-keyboard call-out, null when none shows (a stale one
    // is dropped first).
    virtual juce::Component* showingScreenKeyboard() = 0;
    virtual void showScreenKeyboardForCard (int cardIndex, juce::Rectangle<int> screenAnchor, int playHint) = 0;

    // The Expert header: tabbed (Live Play, Loop Find, Export) or classic.
    virtual bool usesTabbedExpertHeader() = 0;
    virtual int selectedExpertTab() = 0;
    // Selects a tab as the header's own tab selection does, then lays out.
    virtual void selectExpertTab (int index) = 0;
    // The header's height for the current state.
    virtual int headerHeight() = 0;

    virtual void startNewAutosample() = 0;
    // Presses the editor's Easy button as a click does.
    virtual void clickEasyButton() = 0;
};
