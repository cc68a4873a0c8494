#pragma once

#include "editor/RootNoteField.h"
#include "editor/WaveformComponent.h"
#include "loop/LoopEngine.h"
#include "model/SampleModel.h"
#include "playback/PlaybackEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <unordered_map>

// The card's padlock: locks the sample's loop against searches of other samples.
class LoopResultLockButton : public juce::Button
{
public:
    LoopResultLockButton() : juce::Button ("loopResultLock") {}
    ~LoopResultLockButton() override = default;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// One sample of the set on its card: the waveform with the loop, crossfade,
// Helix, trim, nudge, snapshot, root-note and export controls. It edits its
// SampleModel directly and reports everything that concerns the whole editor
// through the on... callbacks, whose first argument is the card itself.
//
// The card holds a plain pointer into the editor's sample vector: whenever that
// vector's storage changes, the owner rebuilds the cards or, for a card at
// rest, points it at its new sample (showSample).
class SampleCardComponent : public juce::Component,
                            public juce::AsyncUpdater,
                            public juce::TextEditor::Listener,
                            public juce::Timer
{
public:
    SampleCardComponent (SampleModel& sample, LoopEngine& loopEngine, PlaybackEngine& playbackEngine);
    ~SampleCardComponent() override;

    //==============================================================================
    std::function<void (SampleCardComponent&)> onFindLoop;
    std::function<void (SampleCardComponent&)> onApplyToAll;
    std::function<void (SampleCardComponent&)> onApplyHelix;
    std::function<void (SampleCardComponent&)> onLoopLockChanged;
    std::function<void (SampleCardComponent&, PlaybackMode)> onPlay;
    std::function<void (SampleCardComponent&, int, int)> onNudgeLoop;
    std::function<void (SampleCardComponent&, int, bool)> onApplyStartTrim;
    std::function<void (SampleCardComponent&, int, bool)> onApplyEndTrim;
    std::function<void (SampleCardComponent&)> onTrimPreviewChanged;
    std::function<void (SampleCardComponent&, bool)> onStartTrimBatchChanged;
    std::function<void (SampleCardComponent&, bool)> onEndTrimBatchChanged;
    std::function<void (SampleCardComponent&, bool)> onExportIncludeChanged;
    std::function<void (SampleCardComponent&, bool)> onEditGesture;
    std::function<void (SampleCardComponent&)> onSnapshotRestored;
    std::function<void (SampleCardComponent&)> onRootNoteChanged;
    std::function<void()> onTrimPanelToggle;
    std::function<void (SampleCardComponent&)> onWavetableRegionChanged;

    //==============================================================================
    // Changed only through showSample.
    SampleModel* sample;
    LoopEngine& loopEngine;
    PlaybackEngine& playbackEngine;
    bool updatingFromModel = false;
    bool expertMode = true;
    bool helixModeActive = false;
    bool playing = false;
    int playbackMode = 0;
    double seamlessMatchScore = 0.0;
    bool previewRebuildPending = false;
    bool editGestureActive = false;
    std::function<bool (const SampleModel&)> shouldSmoothLoopSeam;
    bool trimPanelVisible = false;
    float textScale = 1.0f;
    // The theme applyThemeColours last gave the card: -1 none yet, 0 light, 1 dark.
    int themeApplied = -1;
    int focusFlashTicks = 0;
    bool liveNoteHighlight = false;

    juce::Label exportNameLabel, rootLabel;
    RootNoteField rootEditor;
    juce::Label snapshotLabel, infoLabel, seamlessLabel, seamlessValueLabel;
    juce::ToggleButton exportToggle { "Export" };
    WaveformComponent waveform;
    std::unique_ptr<LoopResultLockButton> lockButton;
    juce::TextButton findLoopButton { "Find Loop" }, applyToAllButton { "Apply To All" },
        applyHelixButton { "Apply Helix To All" };
    juce::TextButton playFullButton { "Full" }, playFromStartButton { "From Start" }, playLoopButton { "Loop" };
    juce::Slider crossfadeSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::Label crossfadeLabel, crossfadeValueLabel;
    juce::Slider helixAmountSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::Label helixAmountLabel, helixAmountValueLabel;
    juce::Slider zoomSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::Label zoomLabel;
    std::array<juce::TextButton, 4> curveButtons { juce::TextButton ("Equal"), juce::TextButton ("Smooth"),
                                                   juce::TextButton ("Late"), juce::TextButton ("Linear") };
    juce::Slider startTrimSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::Slider endTrimSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::Label startTrimLabel, endTrimLabel, startTrimValueLabel, endTrimValueLabel;
    juce::TextButton startBatchAllButton { "Batch all" }, endBatchAllButton { "Batch all" };
    juce::TextButton startCutButton { "Cut" }, startFadeButton { "Fade" }, endCutButton { "Cut" }, endFadeButton { "Fade" };
    juce::TextButton startApplyButton { "Apply" }, endApplyButton { "Apply" };
    std::array<juce::TextButton, 8> nudgeButtons { juce::TextButton ("S-1"), juce::TextButton ("S+1"),
                                                   juce::TextButton ("S-5"), juce::TextButton ("S+5"),
                                                   juce::TextButton ("E-1"), juce::TextButton ("E+1"),
                                                   juce::TextButton ("E-5"), juce::TextButton ("E+5") };
    std::array<juce::TextButton, 4> snapshotSlotButtons;
    juce::TextButton snapshotResetButton { "Reset" }, moveBothToggle { "Move Both" };
    juce::TextButton trimToggleButton { "Trim / Nudge" };

    juce::Rectangle<int> actionPanelBounds, trimPanelBounds, nudgePanelBounds, trimDividerBounds;
    bool wavetableMode = false;

    //==============================================================================
    void setPlaybackState (int mode, bool isPlaying);
    void setTrimPanelVisible (bool shouldShow);

    juce::Rectangle<int> getWaveformLoopBoundsIn (juce::Component& target) const;
    juce::Rectangle<int> getPlayButtonsBoundsIn (juce::Component& target) const;
    juce::Rectangle<int> getTrimPanelBoundsIn (juce::Component& target) const;
    juce::Rectangle<int> getSnapshotControlsBoundsIn (juce::Component& target) const;
    juce::Rectangle<int> getRootNoteBoundsIn (juce::Component& target) const;
    juce::Rectangle<int> getLoopActionBoundsIn (juce::Component& target) const;
    juce::Rectangle<int> getHelixZoomBoundsIn (juce::Component& target) const;

    // Text scale (clamped to 1..1.25) and the active theme's colours.
    void setTextScale (float scale);
    void applyThemeColours();

    // Whether nothing of the user's is going on in the card: no keyboard
    // focus, no mouse button held, no drag or edit gesture, no root-note
    // editor of its own. Only such a card may be shown another sample.
    bool isAtRest() const;
    // Stops its timer and pending preview render, while the sample vector is
    // replaced under it (its sample pointer is stale until showSample).
    void parkWhileSetIsReplaced();
    // Points the card at another sample and puts what is the card's own
    // (zoom, Move Both, the Batch switches, the audition state, highlights)
    // back as a new card has it. refreshFromModel then shows the sample.
    void showSample (SampleModel&);

    // Refreshes.
    void refreshFromModel();
    void rebuildLoopPreview();
    // Renders the preview from the message loop, once for a burst of changes.
    void schedulePreviewRebuild();
    void refreshCrossfadeSlider();
    void refreshCurveButtons();
    void refreshTrimControls();
    void commitRootNoteText();

    // Colours and styles.
    void applyRootEditorColours();
    void refreshLabelColours();
    void styleCardButton (juce::TextButton&);
    void styleCardToggle (juce::TextButton&, bool on);
    void styleAccentToggle (juce::TextButton&, bool on);
    void stylePlayModeButton (juce::TextButton&, int mode);
    void refreshTrimSliderColours();

    //==============================================================================
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void handleAsyncUpdate() override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void timerCallback() override;

    // Conditions the layout and the refreshes share.
    bool hasValidLoop() const;
    bool noLoopControls() const;
    bool isOneShot() const;
    bool helixApplyPending() const;
    bool compactLoopRow() const;
    bool expertStrip() const;

private:
    // Handlers of the card's own controls.
    void exportToggleClicked();
    void lockClicked();
    void findLoopClicked();
    void playClicked (juce::TextButton&, PlaybackMode);
    void snapshotSlotClicked (int slot);
    void snapshotResetClicked();
    void crossfadeChanged();
    void helixAmountChanged();
    void curveClicked (int index);
    void trimSliderChanged (bool startSide);
    void trimModeClicked (bool startSide, bool fade);
    void trimApplyClicked (bool startSide);
    void beginEditGesture();
    void waveformDragged();
    void waveformDragEnded();

    juce::String refreshInfoText() const;
    void refreshPlayButtons();
    void setSeamlessMatch (float score);
    void styleSnapshotRow();
    void styleTrimModeButtons();
    void layoutCollapsed (juce::Rectangle<int> content);
    void layoutOneShotPanel (juce::Rectangle<int>& rest);
    void layoutActionRow (juce::Rectangle<int>& rest);
    void layoutTrimAndNudge (juce::Rectangle<int>& rest);
    void setColourOf (juce::Component&, int colourId, juce::Colour);
    void setButtonColours (juce::TextButton&, juce::Colour button, juce::Colour on, juce::Colour text);
    void setUpLabel (juce::Label&, juce::Justification, float height, bool bold, juce::uint32 colour);
    void setSliderColours (juce::Slider&);
    struct ColourKeyHash
    {
        size_t operator() (const std::pair<const juce::Component*, int>& k) const noexcept
        {
            return std::hash<const void*>() (k.first) ^ (std::hash<int>() (k.second) * 0x9e3779b97f4a7c15ull);
        }
    };
    std::unordered_map<std::pair<const juce::Component*, int>, juce::uint32, ColourKeyHash> appliedColours;
    // While the card is built its controls' colours are collected here and
    // given once each at the end (see applyCollectedColours).
    bool collectingColours = false;
    std::vector<std::pair<juce::Component*, int>> collectedColours;
    void applyCollectedColours();

    // The controls of one trim row, start or end.
    struct TrimRow
    {
        juce::Label& label;
        juce::Slider& slider;
        juce::Label& value;
        juce::TextButton &cut, &fade, &batch, &apply;
    };
    TrimRow trimRow (bool startSide);
    void layoutTrimRow (juce::Rectangle<int> row, bool startSide);
    void layoutOneShotTrimRow (juce::Rectangle<int> half, bool startSide);

    // Return and Escape hand the focus away themselves; that focus loss, which
    // the editor reports later through the message loop, must not commit a
    // second time (Escape must not commit at all).
    bool ignoreRootFocusLoss = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleCardComponent)
};
