#include "editor/EditorTourHost.h"

#include "settings/AppSettings.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "editor/WavetableViewComponent.h"
#include "tours/AutosamplerTourAccess.h"

juce::Component& EditorTourHost::tourEditor()
{
    return editor;
}

bool EditorTourHost::isEditorShowing()
{
    return editor.isShowing();
}

juce::PropertiesFile* EditorTourHost::tourSettings()
{
    return getUserSettings();
}

void EditorTourHost::saveTourSettings()
{
    saveSettingsNow();
}

void EditorTourHost::setGuidedToursNeverAutoShow()
{
    editor.setGuidedToursNeverAutoShow();
}

const std::vector<SampleModel>& EditorTourHost::tourSamples()
{
    return editor.samples;
}

int EditorTourHost::focusedSampleIndex()
{
    return editor.focusedIndex;
}

bool EditorTourHost::isExpertMode()
{
    return editor.expertMode;
}

bool EditorTourHost::isTourBlockingJobRunning()
{
    return editor.importRunning.load() || editor.importPreparing.load() || editor.findLoopRunning.load();
}

bool EditorTourHost::isAutosamplerOpen()
{
    return editor.autosamplerOpen.load();
}

juce::Component* EditorTourHost::autosamplerPanel()
{
    return editor.autosampler.get();
}

bool EditorTourHost::isAutosamplerEasyWorkflow()
{
    return editor.autosampler == nullptr || editor.autosampler->isEasyWorkflowMode();
}

void EditorTourHost::setAutosamplerEasyWorkflow (bool easy)
{
    if (editor.autosampler != nullptr)
        editor.autosampler->setEasyWorkflowMode (easy);
}

AutosamplerTourAccess* EditorTourHost::autosamplerTourAccess()
{
    return dynamic_cast<AutosamplerTourAccess*> (editor.autosampler.get());
}

std::array<juce::Rectangle<int>, 3> EditorTourHost::landingCards()
{
    return { editor.landingUploadCardBounds, editor.landingAutosampleCardBounds, editor.landingDropZoneBounds };
}

void EditorTourHost::layOutEditor()
{
    editor.resized();
}

const TourControls& EditorTourHost::tourControls()
{
    auto& e = editor;
    auto& c = controls;
    c.easyButton = &e.easyModeButton;
    c.expertButton = &e.expertModeButton;
    c.homeButton = &e.homeButton;
    c.tourButton = &e.tourHelpButton;
    c.collapseButton = &e.chevronButton;
    c.undoButton = &e.undoButton;
    c.redoButton = &e.redoButton;
    c.newUploadButton = &e.importButton;
    c.newAutosampleButton = &e.autosampleButton;
    c.newSessionButton = &e.newSessionButton;
    c.brandLabel = e.whiteLogo != nullptr && e.whiteLogo->isVisible() ? static_cast<juce::Component*> (e.whiteLogo.get())
                                                                      : &e.titleLabel;
    c.midiInLabel = &e.midiInLabel;
    c.midiInputList = &e.midiInputBox;
    c.rescanButton = &e.rescanMidiButton;
    c.nameLabel = &e.patchNameLabel;
    c.patchNameEditor = &e.namePrefixEditor;
    c.applyNameButton = &e.applyToAllHeaderButton;
    c.targetLabel = &e.exportTargetLabel;
    c.exportDeviceList = &e.exportTargetBox;
    c.exportFormatList = &e.exportFormatBox;
    c.tailModeList = &e.tailModeBox;
    c.peakLabel = &e.exportPeakLabel;
    c.peakControl = &e.exportPeakSlider;
    c.loopOnlyLabel = &e.exportLoopOnlyLabel;
    c.monoLabel = &e.exportMonoLabel;
    c.loopOnReleaseLabel = &e.loopOnReleaseLabel;
    c.exportLabel = &e.exportSectionLabel;
    c.loopOnReleaseToggle = &e.loopOnReleaseToggle;
    c.loopOnlyToggle = &e.exportLoopOnlyToggle;
    c.zipButton = &e.zipButton;
    c.folderButton = &e.folderButton;
    // The status line under the header row stands where the drop hint sits.
    c.dropHintLabel = &e.statusLabel;
    c.statsLabel = &e.exportSizeLabel;
    c.modeLabel = &e.livePlayModeLabel;
    c.auditionModeList = &e.livePlayModeBox;
    c.attackLabel = &e.attackLabel;
    c.attackSlider = &e.liveAttackSlider;
    c.releaseLabel = &e.releaseLabel;
    c.releaseSlider = &e.liveReleaseSlider;
    c.reverbLabel = &e.reverbLabel;
    for (size_t i = 0; i < c.reverbButtons.size(); ++i)
        c.reverbButtons[i] = &e.reverbButtons[i];
    c.roundRobinToggle = &e.roundRobinToggle;
    c.algorithmLabel = &e.loopAlgorithmLabel;
    c.fluxButton = &e.fluxButton;
    c.xrayButton = &e.xrayButton;
    c.helixButton = &e.helixButton;
    c.releaseTailToggle = &e.releaseTailToggle;
    c.captureModeLabel = &e.captureModeLabel;
    c.loopButton = &e.loopModeButton;
    c.oneShotButton = &e.oneShotModeButton;
    c.globalCrossfadeLabel = &e.globalCrossfadeLabel;
    c.globalCrossfadeControl = &e.globalCrossfadeSlider;
    c.helixAmountLabel = &e.helixAmountLabel;
    c.helixAmountSlider = &e.helixAmountSlider;
    c.blendLabel = &e.helixBlendLabel;
    for (size_t i = 0; i < 4; ++i)
        c.blendAndCurveButtons[i] = &e.helixBlendButtons[i];
    c.blendAndCurveButtons[4] = &e.curveEqualButton;
    c.blendAndCurveButtons[5] = &e.curveSmoothButton;
    c.blendAndCurveButtons[6] = &e.curveLateButton;
    c.blendAndCurveButtons[7] = &e.curveLinearButton;
    c.batchSnapshotLabel = &e.batchSnapshotsLabel;
    for (size_t i = 0; i < c.batchSlotButtons.size(); ++i)
        c.batchSlotButtons[i] = &e.batchSnapshotButtons[i];
    c.batchResetButton = &e.clearBatchSnapshotsButton;
    c.livePlayColumnButton = &e.livePlayTabButton;
    c.loopDetectionColumnButton = &e.loopFindTabButton;
    c.expertTabBar = &e.expertTabs;
    c.cardsViewport = &e.cardsViewport;
    c.keyboardButton = &e.keyboardFabButton;
    return c;
}

int EditorTourHost::numSampleCards()
{
    return (int) editor.cards.size();
}

juce::Component* EditorTourHost::sampleCard (int index)
{
    return index >= 0 && index < (int) editor.cards.size() ? editor.cards[(size_t) index].get() : nullptr;
}

juce::Rectangle<int> EditorTourHost::sampleCardArea (int index, TourCardArea area)
{
    auto* card = dynamic_cast<SampleCardComponent*> (sampleCard (index));
    if (card == nullptr)
        return {};
    const auto shown = [this] (juce::Component* c)
    {
        if (c == nullptr || ! c->isVisible() || c->getWidth() <= 0 || c->getHeight() <= 0)
            return juce::Rectangle<int>();
        return editor.getLocalArea (c, c->getLocalBounds());
    };
    switch (area)
    {
        case TourCardArea::waveformLoop: return card->getWaveformLoopBoundsIn (editor);
        case TourCardArea::playButtons: return card->getPlayButtonsBoundsIn (editor);
        case TourCardArea::trimPanel: return card->getTrimPanelBoundsIn (editor);
        case TourCardArea::snapshotControls: return card->getSnapshotControlsBoundsIn (editor);
        case TourCardArea::rootNote: return card->getRootNoteBoundsIn (editor);
        case TourCardArea::loopActions: return card->getLoopActionBoundsIn (editor);
        case TourCardArea::helixZoom: return card->getHelixZoomBoundsIn (editor);
        case TourCardArea::loopRegion:
        {
            const auto region = card->waveform.getLoopRegionBounds();
            if (! card->waveform.isVisible() || region.isEmpty())
                return {};
            return editor.getLocalArea (&card->waveform, region);
        }
        case TourCardArea::findLoopButton: return shown (&card->findLoopButton);
        case TourCardArea::applyHelixToAllButton: return shown (&card->applyHelixButton);
        case TourCardArea::loopLockButton: return shown (card->lockButton.get());
        case TourCardArea::waveform: return shown (&card->waveform);
    }
    return {};
}

void EditorTourHost::setCardTrimPanelsVisible (bool visible)
{
    editor.cardTrimPanelsVisible = visible;
    for (auto& c : editor.cards)
        if (auto* card = dynamic_cast<SampleCardComponent*> (c.get()))
            card->setTrimPanelVisible (visible);
}

void EditorTourHost::setWavetablePanelHiddenForTour (bool hidden)
{
    editor.wavetablePanelHiddenForTour = hidden;
}

bool EditorTourHost::isWavetablePanelShown()
{
    return editor.wavetableView != nullptr && editor.wavetableView->isVisible();
}

void EditorTourHost::revealInCards (juce::Rectangle<int> area)
{
    const auto inContent = editor.cardsContainer.getLocalArea (&editor, area);
    editor.cardsViewport.setViewPosition (editor.cardsViewport.getViewPositionX(), juce::jmax (0, inContent.getY() - 8));
}

void EditorTourHost::updateKeyboardButtonPlacement()
{
    editor.updateKeyboardFabPlacement();
}

void EditorTourHost::closeScreenKeyboard()
{
    editor.closeEditorScreenKeyboard();
}

juce::Component* EditorTourHost::showingScreenKeyboard()
{
    auto* box = editor.screenKeyboardCallOut.getComponent();
    if (box != nullptr && ! box->isVisible())
    {
        editor.screenKeyboardCallOut = nullptr;
        return nullptr;
    }
    return box;
}

void EditorTourHost::showScreenKeyboardForCard (int cardIndex, juce::Rectangle<int> screenAnchor, int playHint)
{
    if (auto* card = dynamic_cast<SampleCardComponent*> (sampleCard (cardIndex)))
        editor.showEditorScreenKeyboardForCard (*card, screenAnchor.isEmpty() ? std::nullopt
                                                                              : std::optional<juce::Rectangle<int>> (screenAnchor),
                                                playHint);
}

bool EditorTourHost::usesTabbedExpertHeader()
{
    return editor.expertHeaderLayoutVersion == 2;
}

int EditorTourHost::selectedExpertTab()
{
    return editor.expertHeaderTabIndex;
}

void EditorTourHost::selectExpertTab (int index)
{
    editor.selectExpertHeaderTab (index);
}

int EditorTourHost::headerHeight()
{
    return editor.headerHeight();
}

void EditorTourHost::startNewAutosample()
{
    editor.startNewAutosample();
}

void EditorTourHost::clickEasyButton()
{
    editor.easyModeButton.triggerClick();
}
