#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class AutosamplerComponent;

// The panel's sizes and row layouts that do not need the panel itself.
namespace panel_layout
{
// n scaled by the UI scale, never below n (ties to even).
int scaled (int n, float uiScale);
// Proportional widths round half away from zero.
int roundAway (double value);

// What the panel's minimum content height depends on.
struct MinimumHeightInputs
{
    float uiScale = 1.0f;
    bool easy = true, hardware = false, scanPanelShown = false, secondLayer = false;
    int dualLayerPlayMode = 0;
    // What the scan-path field needs beyond its one row to show its folders.
    int scanPathsExtra = 0;
};
int minimumContentHeight (const MinimumHeightInputs& in);

// The left part of the second hardware band; `captionTextWidth` is the
// monitor-volume caption's measured text width.
int computeHardwareRowSplit (int width, int captionTextWidth);
// The caption's text (or "Monitor" when empty) measured in its own font.
int captionTextWidth (const juce::Label& caption);

// Places the visible items left to right in `row` (consumed from the left)
// with `gap` between them, shrinking them evenly when the row is too short.
void layoutControlRow (juce::Rectangle<int>& row, int gap, std::initializer_list<std::pair<juce::Component*, int>> items);

struct HardwareRowControls
{
    juce::Label *midiCaption, *audioCaption, *inputCaption, *channelCaption, *monitorVolumeCaption;
    juce::ComboBox *midiOutputBox, *audioInputBox, *channelPairBox, *midiChannelBox;
    juce::Component* settingsButton;
    juce::Button *monitorToggle, *monoToggle, *refreshButton, *testButton;
    juce::Slider* monitorVolumeSlider;
    // The switches' widths (their texts' room).
    int monitorWidth = 96, monoWidth = 88;
};
// The two hardware bands: devices above, channel, monitor and tests below.
// Returns the bottom of the second band.
int layoutHardwareDeviceRows (const HardwareRowControls& c, int bandWidth, juce::Rectangle<int> firstBand, int bottomLimit,
                              float uiScale);
void layoutHardwareDeviceRow (juce::Rectangle<int> area, int captionHeight,
                              std::initializer_list<std::pair<juce::Component*, juce::Component*>> pairs,
                              juce::Component& settingsButton);
void layoutHardwareMonitorRow (juce::Rectangle<int> area, const HardwareRowControls& c);

struct SplitRowWidths
{
    int label, caption, sustain, loop, oneShot, mono, fade;
};
struct SplitRowControls
{
    juce::Component *caption, *sustainCaption, *sustain, *loop, *oneShot, *mono;
    juce::Label* fadeCaption;
    juce::Component* fade;
};
// One keyboard-split capture row at (x, y, rowWidth, 32); the fade slider
// keeps at least 56 px even past the row's end.
void layoutSplitCaptureRow (const SplitRowWidths& w, int x, int y, int rowWidth, const SplitRowControls& c);
} // namespace panel_layout

// The rectangles a layout pass keeps for painting and for the tours' areas.
struct PanelLayoutRects
{
    juce::Rectangle<int> headerCard, sourceCard, sourceSegment, middleCSegment, spareArea, keyboardCard, statusCaption,
        scanCard, settingsRowCard, settingsColumn1, settingsColumn2, settingsColumn3, roundRobinDivider, loopModeSegment,
        loopAlgorithmSegment, releaseTailSegment, layer1Group, layer2Group, splitRowsGroup, dividerUnderSource,
        dividerUnderLayer2, dividerUnderRouting, dividerAboveSplitRows, dividerBetweenSplitRows, dividerAboveStatus;
    // The scan block and the zone smoothing row, for the tours.
    juce::Rectangle<int> scanBlockArea, zoneSmoothingArea;
};

// Reports the panel's minimum content height to the editor when it changed,
// at once or on the next message-loop turn (one posted request at a time).
class MinimumHeightSync
{
public:
    MinimumHeightSync (juce::Component& owner, int& lastSyncedHeight);

    std::function<int()> minimumHeight;
    std::function<void()> heightChanged;
    std::function<void (const juce::String&)> log;

    void syncLayoutMinimumHeightIfNeeded();
    void scheduleLayoutMinimumHeightSync();
    bool isPending() const { return pending; }

private:
    juce::Component& owner;
    int& lastSynced;
    bool pending = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

// Places every control of the panel for its workflow, source, scan area,
// layers and UI scale (the panel's `resized`). Controls without a place in
// the current layout get empty bounds.
class AutosamplerPanelLayout
{
public:
    explicit AutosamplerPanelLayout (AutosamplerComponent& panel);
    ~AutosamplerPanelLayout();

    void layOut();
    int minimumContentHeight() const;

    PanelLayoutRects rects;
    bool expertLayoutActive = false;
    // Called at the start and posted at the end of every Expert pass.
    std::function<void()> syncMinimumHeight, scheduleMinimumHeightSync;

private:
    void layOutEasy();
    void layOutExpert();
    void layOutScanPanel (juce::Component& content);
    void placeSearchField (bool easy);
    void zeroUnplaced();
    void place (juce::Component& c, int x, int y, int w, int h);
    void place (juce::Component& c, juce::Rectangle<int> r) { place (c, r.getX(), r.getY(), r.getWidth(), r.getHeight()); }
    // The two hardware bands from `top`; returns their bottom.
    int placeHardwareBands (int bandWidth, int top, int bottom);
    // The source segment (and the hardware notices in `noticeStrip`: y,
    // height); returns the x after the segment and its gap.
    int placeSourceRow (int R, int y, int h, std::pair<int, int> noticeStrip);
    int S (int n) const { return panel_layout::scaled (n, scale); }
    // `base`, or the width the control's own text needs in the panel's look
    // when that is more (the widths were drawn for a narrower system font).
    int fit (const juce::Component& c, int base, int height = 32) const;
    // The height beyond its 32 px row the scan-path field needs to show all
    // of its folders (up to six lines).
    int scanPathsExtra() const;

    AutosamplerComponent& p;
    float scale = 1.0f;
    std::vector<juce::Component*> placed;
};
