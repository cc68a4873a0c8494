#pragma once

#include "tours/GuidedTourHost.h"

class MainComponent;

// The editor as the guided tours see it: its settings, samples, cards,
// header controls, screen keyboard and the actions the tours take.
class EditorTourHost : public GuidedTourHost
{
public:
    explicit EditorTourHost (MainComponent& editorToUse) : editor (editorToUse) {}

    juce::Component& tourEditor() override;
    bool isEditorShowing() override;
    juce::PropertiesFile* tourSettings() override;
    void saveTourSettings() override;
    void setGuidedToursNeverAutoShow() override;
    const std::vector<SampleModel>& tourSamples() override;
    int focusedSampleIndex() override;
    bool isExpertMode() override;
    bool isTourBlockingJobRunning() override;
    bool isAutosamplerOpen() override;
    juce::Component* autosamplerPanel() override;
    bool isAutosamplerEasyWorkflow() override;
    void setAutosamplerEasyWorkflow (bool easy) override;
    AutosamplerTourAccess* autosamplerTourAccess() override;
    std::array<juce::Rectangle<int>, 3> landingCards() override;
    void layOutEditor() override;
    const TourControls& tourControls() override;
    int numSampleCards() override;
    juce::Component* sampleCard (int index) override;
    juce::Rectangle<int> sampleCardArea (int index, TourCardArea area) override;
    void setCardTrimPanelsVisible (bool visible) override;
    void setWavetablePanelHiddenForTour (bool hidden) override;
    bool isWavetablePanelShown() override;
    void revealInCards (juce::Rectangle<int> area) override;
    void updateKeyboardButtonPlacement() override;
    void closeScreenKeyboard() override;
    juce::Component* showingScreenKeyboard() override;
    void showScreenKeyboardForCard (int cardIndex, juce::Rectangle<int> screenAnchor, int playHint) override;
    bool usesTabbedExpertHeader() override;
    int selectedExpertTab() override;
    void selectExpertTab (int index) override;
    int headerHeight() override;
    void startNewAutosample() override;
    void clickEasyButton() override;

private:
    MainComponent& editor;
    TourControls controls;
};
