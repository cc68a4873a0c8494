/*
 * Computes the panel's bounds with integer arithmetic, from the window size, the UI scale and the
 * runtime's mode flags. Free functions size and place single rows; AutosamplerPanelLayout chooses
 * the Easy or Expert arrangement on each pass and carves it out of cursors that hand out no more
 * than what remains. Controls that get bounds are recorded in `placed`, and the pass ends by
 * emptying the panel's children that are missing from it. The card rectangles go into `rects`.
 * MinimumHeightSync reports a changed minimum height, either at once or through the message loop.
 */
#include "autosampler/panel/AutosamplerPanelLayout.h"

#include "looks/ThemePalette.h"
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/AutosamplerPanelPainter.h"

#include <algorithm>
#include <cmath>

namespace panel_layout
{
// The unscaled size is a floor, so a scale below 1 shrinks nothing: 16 at 0.8 stays 16, and 16 at
// 1.5 gives 24. A tie goes to the even number: 10 at 1.25 is 12.5 and gives 12.
int scaled (int n, float uiScale)
{
    // nearbyint rounds ties to even in the default rounding mode.
    return std::max (n, (int) std::nearbyint ((double) n * (double) uiScale));
}

// Halves go away from zero, unlike in scaled(): 2.5 gives 3 here, where nearbyint would give 2.
// The proportional widths use this rounding, so swapping the two shifts controls by a pixel.
int roundAway (double value)
{
    return (int) std::lround (value);
}

// Mirrors the fixed heights used by layOutEasy and layOutExpert, so a row added or resized there
// needs the same change here. At scale 1 with the plug-in source, Easy needs 52 + 32 + 436 = 520
// px. Expert with one layer needs 41 + 72 + 120 + 0 + 57 + 146 + 256 = 692 px.
int minimumContentHeight (const MinimumHeightInputs& in)
{
    const auto S = [&in] (int n) { return scaled (n, in.uiScale); };
    // The tallest of three candidate heights for the settings columns, and the same expression as
    // in layOutExpert. At scale 1 they are 146, 129 and 92, so the first wins; the second takes
    // over once S (14) exceeds 31.
    const int G = std::max ({ S (16) + S (14) + 116, S (16) + 2 * S (14) + 85, S (16) + 76 });
    if (in.easy)
    {
        int h = (in.hardware ? 2 * S (12) + 96 : 52) + 2 * S (16) + 436;
        // An open scan panel adds to the minimum in the Easy workflow with the plug-in source. The
        // Expert sum below has no such term, because there the cards move or give way to the scan
        // card.
        if (in.scanPanelShown && ! in.hardware)
            h += (int) std::nearbyint (190.0 * in.uiScale) + 12 + in.scanPathsExtra;
        return h;
    }
    const int a = in.hardware ? S (16) + 44 : 41;
    const int b = in.hardware ? 2 * S (12) + 92 : 0;
    // Layer rows by mode: 57 for one layer, 143 for two, 241 for two with the split rows. The
    // source section in layOutExpert uses the same three numbers.
    const int layers = in.hardware ? 0 : (! in.secondLayer ? 57 : (in.dualLayerPlayMode == 1 ? 241 : 143));
    return a + (int) std::nearbyint (72.0 * in.uiScale) + 2 * (S (16) + 44) + b + layers + G + 256;
}

// Returns the width of the left part of the monitor row; the right part holds the volume caption
// and slider. With width 960 and a 50 px caption the right part is 52 + 168 = 220, which leaves
// 952 - 220 = 732.
int computeHardwareRowSplit (int width, int captionTextWidth)
{
    const int wv = std::max (52, captionTextWidth);
    int right = std::min (112, wv) + 168;
    int left = (width - 8) - right;
    if (left < 420)
    {
        // The right part gives up width to keep the left at 420, but not below 156. Width 600
        // first gives 372 and 220, then 420 and 172. Width 500 stops at 156 on the right and
        // leaves 336.
        right = std::max (156, left + right - 420);
        left = (width - 8) - right;
    }
    // This floor can exceed a very narrow width: 300 gives 136 before it and 200 after. The
    // callers therefore limit the result to the width they have.
    return std::max (200, left);
}

// An empty caption is measured as if it read "Monitor", so the row keeps a usable split without a
// text. Rounding up avoids cutting off a fraction of a pixel.
int captionTextWidth (const juce::Label& caption)
{
    const auto text = caption.getText().isEmpty() ? juce::String ("Monitor") : caption.getText();
    return (int) std::ceil (caption.getFont().getStringWidthFloat (text));
}

namespace
{
// A span consumed from its start: each take gets at most what remains.
struct Cursor
{
    // With pos 20 and end 100, take (60) returns 20 with size 60, gap (8) moves pos to 88, and
    // take (32) returns 88 with size 12. Once the span is used up, later takes return size 0, so
    // the controls laid out last are the first to lose room.
    int pos, end;
    int remaining() const { return std::max (0, end - pos); }
    // The start of a slice of at most n; `size` gets its size.
    int take (int n, int& size)
    {
        // A negative request counts as 0. remaining() is never negative, which keeps the clamp's
        // limits in the order std::clamp requires.
        size = std::clamp (n, 0, remaining());
        const int start = pos;
        pos += size;
        return start;
    }
    void gap (int n)
    {
        // A gap is consumed even after a take that got size 0. Callers that want no gap for a
        // missing control have to skip the call.
        pos += std::clamp (n, 0, remaining());
    }
};
} // namespace

// `row` is both input and output: on return it holds what is left to the right of the last item,
// and layOutExpert places its scan buttons by that width. Null and invisible items take neither
// width nor gap.
void layoutControlRow (juce::Rectangle<int>& row, int gap, std::initializer_list<std::pair<juce::Component*, int>> items)
{
    // Room for sixteen shown items; any beyond that are not collected and keep the bounds they
    // had.
    std::pair<juce::Component*, int> shown[16];
    int n = 0;
    for (const auto& item : items)
        if (item.first != nullptr && item.first->isVisible() && n < 16)
            shown[n++] = item;
    if (n == 0)
        return;
    if (row.getWidth() < 1)
    {
        // Without width the items get empty bounds, so none stays visible at its place from an
        // earlier pass.
        for (int i = 0; i < n; ++i)
            shown[i].first->setBounds ({});
        return;
    }
    const int gaps = gap * (n - 1);
    int preferred = 0;
    for (int i = 0; i < n; ++i)
        preferred += shown[i].second;
    // Either all items get their preferred widths or all share the row equally; there is no mix of
    // the two. Sharing 100 px among three items with gaps of 6 leaves 88, so the widths are 30, 29
    // and 29, the spare pixel going to the first.
    const bool fits = gaps + preferred <= row.getWidth();
    const int each = std::max (1, (row.getWidth() - gaps) / n);
    const int extra = std::max (0, (row.getWidth() - gaps) % n);
    for (int i = 0; i < n; ++i)
    {
        if (i > 0)
            row.removeFromLeft (std::min (gap, row.getWidth()));
        const int want = fits ? shown[i].second : each + (i < extra ? 1 : 0);
        // Limited to the room left, which matters where the minimum share of 1 px per item adds up
        // to more than the row holds.
        const int w = std::min (want, row.getWidth());
        shown[i].first->setBounds (row.getX(), row.getY(), w, std::min (32, row.getHeight()));
        row.removeFromLeft (w);
    }
}

// Places the device selectors in the first band and the channel and monitor controls in a second
// one 8 px lower. Returns the y at which the second band ends, which is earlier than planned if
// bottomLimit cuts it short.
int layoutHardwareDeviceRows (const HardwareRowControls& c, int bandWidth, juce::Rectangle<int> firstBand, int bottomLimit,
                              float uiScale)
{
    const int D = bandWidth;
    const int x0 = firstBand.getX();
    const int s12 = scaled (12, uiScale);
    const int left = computeHardwareRowSplit (D, captionTextWidth (*c.monitorVolumeCaption));
    // The end is not allowed to lie above the start, so a limit above the band gives rows of
    // height 0 rather than a reversed span.
    Cursor v { firstBand.getY(), std::max (firstBand.getY(), bottomLimit) };
    int h1 = 0;
    const int y1 = v.take (firstBand.getHeight(), h1);
    layoutHardwareDeviceRow ({ x0, y1, D, h1 }, s12,
                             { { c.midiCaption, c.midiOutputBox }, { c.audioCaption, c.audioInputBox },
                               { c.inputCaption, c.channelPairBox } },
                             *c.settingsButton);
    v.gap (8);
    int h2 = 0;
    const int y2 = v.take (s12 + 34, h2);
    const int caption = std::min (s12, h2);
    c.channelCaption->setBounds (x0, y2, std::min (72, std::min (left, D)), caption);
    // The second band is s12 + 34 high. Taking off the caption and a 2 px gap leaves 32, the
    // height of the controls in the monitor row.
    layoutHardwareMonitorRow ({ x0, y2 + caption + 2, D, std::max (0, h2 - caption - 2) }, c);
    return y2 + h2;
}

void layoutHardwareDeviceRow (juce::Rectangle<int> area, int captionHeight,
                              std::initializer_list<std::pair<juce::Component*, juce::Component*>> pairs,
                              juce::Component& settingsButton)
{
    const int w = area.getWidth(), h = area.getHeight();
    // The 56 px set aside are three gaps of 8 and the 32 px settings button. At width 960 a column
    // is 904 / 3 = 301 px, and the whole row uses 959 of the 960.
    const int column = std::max (1, (w - 56) / 3);
    const int a = std::min (captionHeight, h);
    // When the area is too short, the caption keeps its height first, then the gap shrinks, then
    // the selector.
    const int selectorGap = std::min (2, h - a);
    const int y2 = area.getY() + a + selectorGap;
    const int selectorHeight = std::max (0, std::min (32, h - a - selectorGap));
    Cursor x { area.getX(), area.getRight() };
    bool first = true;
    for (const auto& [caption, selector] : pairs)
    {
        if (! first)
            x.gap (8);
        first = false;
        int cw = 0;
        const int cx = x.take (column, cw);
        caption->setBounds (cx, area.getY(), cw, a);
        selector->setBounds (cx, y2, cw, selectorHeight);
    }
    x.gap (8);
    int bw = 0;
    const int bx = x.take (32, bw);
    // Starts at the selectors' y rather than at the captions', so the button lines up with the
    // boxes beside it.
    settingsButton.setBounds (bx, y2, bw, std::min (32, std::max (0, area.getBottom() - y2)));
}

// The left part runs from the channel box to the test button, the right part holds the monitor
// volume. They use separate cursors, so a crowded left part cannot push into the slider's space.
void layoutHardwareMonitorRow (juce::Rectangle<int> area, const HardwareRowControls& c)
{
    const int w = area.getWidth(), y = area.getY(), h = area.getHeight();
    const int t = captionTextWidth (*c.monitorVolumeCaption);
    const int left = std::min (w, computeHardwareRowSplit (w, t));
    Cursor x { area.getX(), area.getX() + left };
    int size = 0;
    const auto put = [&] (juce::Component* comp, int width)
    {
        const int cx = x.take (width, size);
        comp->setBounds (cx, y, size, 32);
    };
    put (c.midiChannelBox, 72);
    x.gap (8);
    put (c.monitorToggle, c.monitorWidth);
    x.gap (8);
    put (c.monoToggle, c.monoWidth);
    x.gap (8);
    const int r = x.remaining();
    // Refresh and test share what is left, minus the 8 px gap between them: 100 px gives 46 each.
    // Below 9 px both get width 0.
    const int half = r < 9 ? 0 : (std::max (r, 0) - 8) / 2;
    put (c.refreshButton, half);
    x.gap (8);
    put (c.testButton, half);

    Cursor right { area.getX() + left, area.getRight() };
    right.gap (8);
    const int cx = right.take (std::max (58, t) + 14, size);
    c.monitorVolumeCaption->setBounds (cx, y + 4, size, std::max (0, h - 4));
    right.gap (8);
    const int sx = right.take (right.remaining(), size);
    c.monitorVolumeSlider->setBounds (sx, y, size, 32);
    auto& slider = *c.monitorVolumeSlider;
    // The style is set only when something differs, so repeated layout passes do not rebuild the
    // slider's text box. The `false` passed below is the read-only flag, which makes the box
    // editable.
    if (slider.getTextBoxPosition() != juce::Slider::TextBoxRight || slider.isTextBoxEditable() == false
        || slider.getTextBoxWidth() != 52 || slider.getTextBoxHeight() != 28)
    {
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 52, 28);
        slider.repaint();
    }
}

// Places one layer's split row from widths the caller worked out for both rows, so the columns of
// the two rows line up. Loop and One Shot are put side by side without a gap and form one segment.
void layoutSplitCaptureRow (const SplitRowWidths& w, int x, int y, int rowWidth, const SplitRowControls& c)
{
    Cursor r { x, x + rowWidth };
    int size = 0;
    const auto put = [&] (juce::Component* comp, int width)
    {
        const int cx = r.take (width, size);
        comp->setBounds (cx, y, size, 32);
    };
    put (c.caption, w.label);
    r.gap (4);
    put (c.sustainCaption, w.caption);
    r.gap (4);
    put (c.sustain, w.sustain);
    r.gap (8);
    put (c.loop, w.loop);
    put (c.oneShot, w.oneShot);
    r.gap (8);
    put (c.mono, w.mono);
    r.gap (8);
    put (c.fadeCaption, w.fade);
    // Checked first so that a pass that changes nothing does not trigger a repaint.
    if (c.fadeCaption->getJustificationType() != juce::Justification::centredLeft)
    {
        c.fadeCaption->setJustificationType (juce::Justification::centredLeft);
        c.fadeCaption->repaint();
    }
    r.gap (4);
    // The slider takes the rest of the row but at least 56 px, even where that reaches past the
    // row's end. It uses r.pos directly because a take would be cut to the remaining width.
    c.fade->setBounds (r.pos, y, std::max (56, x + rowWidth - r.pos), 32);
}
} // namespace panel_layout

// ---- the minimum height ----

MinimumHeightSync::MinimumHeightSync (juce::Component& o, int& lastSyncedHeight) : owner (o), lastSynced (lastSyncedHeight) {}

// Calls heightChanged only when the computed height differs from the last one reported. With no
// minimumHeight hook the height counts as 0.
void MinimumHeightSync::syncLayoutMinimumHeightIfNeeded()
{
    const int h = minimumHeight ? minimumHeight() : 0;
    if (h == lastSynced)
        return;
    if (log)
        log ("syncLayoutMinimumHeightIfNeeded: " + juce::String (lastSynced) + " -> " + juce::String (h));
    // The editor reads the height again through the panel.
    if (heightChanged)
        heightChanged();
    lastSynced = h;
    if (log)
        log ("syncLayoutMinimumHeightIfNeeded: done");
}

// Merges requests: while one is waiting in the message queue, further calls do nothing, so a burst
// of layout passes leads to one check.
void MinimumHeightSync::scheduleLayoutMinimumHeightSync()
{
    if (pending)
        return;
    pending = true;
    // Without a running message loop the request is dropped and stays pending.
    juce::MessageManager::callAsync (
        [this, weak = std::weak_ptr<bool> (alive), safe = juce::Component::SafePointer<juce::Component> (&owner)]
        {
            // The callback can run after the objects are gone. The weak pointer covers this
            // object, whose `alive` flag it watches, and the SafePointer covers the owner
            // component; both are tested before any member is touched.
            if (weak.expired() || safe == nullptr)
                return;
            // Cleared before the sync, so a request made while the sync runs is posted again
            // instead of being swallowed.
            pending = false;
            if (log)
                log ("scheduleLayoutMinimumHeightSync: fire");
            syncLayoutMinimumHeightIfNeeded();
        });
}

// ---- the panel's layout ----

namespace
{
using panel_layout::Cursor;

// Each rectangle grown by dx and dy; empty ones stay out of the union.
juce::Rectangle<int> boundsAround (std::initializer_list<juce::Component*> controls, int dx = 0, int dy = 0)
{
    // Null pointers and controls with empty bounds are skipped, so a control left out of the
    // current layout does not drag the union towards the origin. An empty result is returned
    // without growing it, which lets callers still test isEmpty().
    juce::Rectangle<int> area;
    for (auto* c : controls)
        if (c != nullptr && ! c->getBounds().isEmpty())
            area = area.isEmpty() ? c->getBounds() : area.getUnion (c->getBounds());
    return area.isEmpty() ? area : area.expanded (dx, dy);
}
} // namespace

AutosamplerPanelLayout::AutosamplerPanelLayout (AutosamplerComponent& panel) : p (panel)
{
    // Reserved up front; clear() keeps the capacity, so later passes normally add their entries
    // without allocating.
    placed.reserve (256);
    // "Quarantine Selected" sits in the Expert source row, not in the scan panel.
    p.addChildComponent (p.scanRow.quarantineSelectedButton);
    // The hook captures this object, which is why the destructor clears it again: the tabs belong
    // to the panel and could otherwise call into a destroyed layout.
    p.scanTabs.layOutPluginTab = [this] (juce::Component& content) { layOutScanPanel (content); };
}

AutosamplerPanelLayout::~AutosamplerPanelLayout()
{
    p.scanTabs.layOutPluginTab = nullptr;
}

// Sets the bounds, with negative sizes turned into 0, and records the control. A direct child of
// the panel that gets bounds by another route has to be added to `placed` by hand, or zeroUnplaced
// empties it at the end of the pass.
void AutosamplerPanelLayout::place (juce::Component& c, int x, int y, int w, int h)
{
    c.setBounds (x, y, std::max (0, w), std::max (0, h));
    placed.push_back (&c);
}

// `base` is a minimum: the control grows when its text needs more at this height, so longer
// captions widen their slot and shift what follows in the row.
int AutosamplerPanelLayout::fit (const juce::Component& c, int base, int height) const
{
    return std::max (base, p.autoLookAndFeel.widthForText (c, height));
}

// The height the paths field needs beyond the 32 px of a normal row. Three lines of 16 px give 48
// + 8 - 32 = 24; one line gives -8, which becomes 0. The minimum height, the scan block and the
// paths row all add this same value and have to agree on it.
int AutosamplerPanelLayout::scanPathsExtra() const
{
    const auto& field = p.scanRow.scanPathsEditor;
    const int lineHeight = (int) std::ceil (field.getFont().getHeight());
    return std::max (0, p.scanRow.pathLinesShown() * lineHeight + 8 - 32);
}

// Reads the modes and the scale at the time of the call, not those of the last layout pass, so the
// result already reflects a switch that has not been laid out yet.
int AutosamplerPanelLayout::minimumContentHeight() const
{
    panel_layout::MinimumHeightInputs in;
    in.uiScale = p.autoLookAndFeel.uiScale;
    in.easy = p.runtime.easyWorkflowMode.load();
    in.hardware = p.runtime.sourceIsHardwareMode.load();
    in.scanPanelShown = p.pluginControls.pluginScanSectionVisible;
    in.secondLayer = p.runtime.pluginInstrumentLayerEnabled.load();
    in.dualLayerPlayMode = p.runtime.dualLayerPlayMode.load();
    in.scanPathsExtra = scanPathsExtra();
    return panel_layout::minimumContentHeight (in);
}

int AutosamplerPanelLayout::placeHardwareBands (int bandWidth, int top, int bottom)
{
    auto& h = p.hardware;
    // The initialisers are positional, so their order has to match the fields of
    // HardwareRowControls. The last two are widths, grown from 96 and 88 where the toggles' texts
    // need more.
    const panel_layout::HardwareRowControls row { &h.midiCaption,     &h.audioCaption,    &h.inputCaption,
                                                  &h.channelCaption,  &h.monitorVolumeCaption,
                                                  &h.midiOutputBox,   &h.audioInputBox,   &h.channelPairBox,
                                                  &h.midiChannelBox,  &p.header.settingsButton,
                                                  &h.monitorToggle,   &h.monoInputToggle, &h.refreshDevicesButton,
                                                  &h.testMidiAudioButton, &h.monitorVolumeSlider,
                                                  fit (h.monitorToggle, 96), fit (h.monoInputToggle, 88) };
    const int end = panel_layout::layoutHardwareDeviceRows (row, bandWidth, { 20, top, bandWidth, S (12) + 34 }, bottom, scale);
    // The row functions set bounds directly instead of through place(), so the controls are
    // recorded here; otherwise zeroUnplaced would empty them.
    for (auto* c : std::initializer_list<juce::Component*> {
             row.midiCaption, row.audioCaption, row.inputCaption, row.channelCaption, row.monitorVolumeCaption,
             row.midiOutputBox, row.audioInputBox, row.channelPairBox, row.midiChannelBox, row.settingsButton,
             row.monitorToggle, row.monoToggle, row.refreshButton, row.testButton, row.monitorVolumeSlider })
        placed.push_back (c);
    return end;
}

// Places the Hardware and Plug-in buttons and returns the x at which the rest of the source row
// may start. Both workflows use it, each passing its own title strip for the notice.
int AutosamplerPanelLayout::placeSourceRow (int R, int y, int h, std::pair<int, int> noticeStrip)
{
    // The hardware notices share the title strip, right of its title.
    if (p.runtime.sourceIsHardwareMode.load())
    {
        const int noticeX = 20 + std::max (200, (int) std::nearbyint (200.0 * scale)) + 8;
        place (p.hardware.microphonePermissionLabel, noticeX, noticeStrip.first, 20 + R - noticeX, noticeStrip.second);
    }
    // A fifth of the row, held between 268 and 360 px and never wider than the row. A width of 960
    // gives 192 and so 268; 1500 gives 300.
    const int L = std::min (R, std::max (268, std::min (360, panel_layout::roundAway (0.2 * R))));
    rects.sourceSegment = { 20, y, L, 32 };
    Cursor x { 20, 20 + R };
    int w = 0;
    // Each button gets half of the segment, or 118 px if that is more, and the second is cut to
    // what the first leaves. At 268 px both are 134 wide.
    const int b1 = std::min (L, std::max (118, L / 2));
    int cx = x.take (b1, w);
    place (p.header.hardwareSourceButton, cx, y, w, h);
    cx = x.take (std::min (std::max (118, L / 2), L - b1), w);
    place (p.header.pluginSourceButton, cx, y, w, h);
    return 20 + L + std::min (8, std::max (0, R - L));
}

void AutosamplerPanelLayout::layOut()
{
    // The scale is read before anything is placed, as the sizes of the whole pass depend on it.
    // `placed` and `rects` are emptied next, so nothing from the previous arrangement survives
    // into this one.
    scale = p.autoLookAndFeel.uiScale;
    placed.clear();
    rects = {};
    const bool easy = p.runtime.easyWorkflowMode.load();
    expertLayoutActive = ! easy;
    if (easy)
        layOutEasy();
    else
        layOutExpert();
    zeroUnplaced();
    // The cards and titles follow the layout: a pass after a switch of the
    // workflow, the source or the scan box leaves nothing of the last one.
    p.repaint();
}

// The sort is what makes the binary search below valid. Only direct children of the panel are
// looked at; the contents of the scan tab have a clean-up of their own in layOutScanPanel.
// Children that are already empty are skipped.
void AutosamplerPanelLayout::zeroUnplaced()
{
    std::sort (placed.begin(), placed.end());
    for (auto* c : p.getChildren())
        if (! std::binary_search (placed.begin(), placed.end(), c) && ! c->getBounds().isEmpty())
            c->setBounds ({});
}

void AutosamplerPanelLayout::placeSearchField (bool easy)
{
    auto& field = p.pluginControls.pluginSearchField;
    auto& close = p.pluginControls.pluginSearchCloseButton;
    const int W = p.getWidth();
    // The search buttons have no place of their own: the field's anchor is empty.
    for (auto* b : { &p.pluginLayers.layer1SearchButton, &p.pluginLayers.layer2SearchButton })
        b->setBounds ({});
    if (p.pluginControls.pluginSearchFieldOpen)
    {
        // The anchor (a search button) has no place of its own, so its right edge is 0.
        auto* anchor = p.pluginControls.pluginSearchTargetsLayer2 ? &p.pluginLayers.layer2SearchButton
                                                                  : &p.pluginLayers.layer1SearchButton;
        const int anchorRight = anchor->getRight(), anchorY = anchor->getY();
        int w = 0, x = 0;
        if (easy)
        {
            // A quarter of the width, held between 180 and 320 px. At W = 800 this is 784 / 4 =
            // 196; with the anchor's right edge at 0, x is the smaller of 588 and 8, so 8.
            w = std::min (320, std::max (180, std::max (0, W - 16) / 4));
            x = std::min (W - w - 16, anchorRight + 8);
        }
        else
        {
            w = 240;
            x = std::min (W - 256, anchorRight + 8);
        }
        place (field, x, anchorY, w, 32);
        field.toFront (false);
        const auto f = field.getBounds();
        if (f.getWidth() > 0 && f.getHeight() > 0)
        {
            // The close button is a square inside the field's right end. For a 32 px high field
            // the side is 26, which leaves 4 px to the right edge and 3 px above and below.
            const int edge = std::max (20, f.getHeight());
            const int side = edge - 6;
            place (close, f.getX() + f.getWidth() - edge + 2, f.getY() + (f.getHeight() - side) / 2, side, side);
            // Raised after the field, which was itself brought to the front above; in the other
            // order the field would cover the button. The `false` keeps toFront from taking the
            // keyboard focus.
            close.toFront (false);
        }
        p.pluginControls.updateSearchCloseButtons();
    }
    else
    {
        close.setVisible (false);
    }
}

// Lays out the scan tab's content and the scan row inside it. It runs from the layout passes and
// through the tabs' layOutPluginTab hook, so it keeps its own list of placed controls and does not
// touch `placed`, which holds the panel's children.
void AutosamplerPanelLayout::layOutScanPanel (juce::Component& content)
{
    auto& row = p.scanRow;
    auto& tabs = p.scanTabs;
    const bool easy = p.runtime.easyWorkflowMode.load();
    // Leaves 12 px free on the left and right and 8 px above and below; the cursors start at those
    // offsets.
    const int cw = std::max (0, content.getWidth() - 24), ch = std::max (0, content.getHeight() - 16);
    // The scan row spans the content, so its children sit in the content's coordinates.
    row.setBounds (content.getLocalBounds());

    std::vector<juce::Component*> done;
    const auto put = [&done] (juce::Component& c, int x, int y, int w, int h)
    {
        c.setBounds (x, y, std::max (0, w), std::max (0, h));
        done.push_back (&c);
    };

    Cursor v { 8, 8 + ch };
    int t = 0;
    const int ty = v.take (S (16), t);
    auto& collapse = p.pluginControls.collapseScanPanelButton;
    // The button may be taller than its title line: at scale 1 it is 16 + 6 = 22 px in a 16 px
    // line, so (t - c) / 2 moves it up by 3 px. The title ends 6 px before it.
    const int c = std::min (20, S (16)) + 6;
    put (collapse, 12 + cw - c, ty + (t - c) / 2, c, c);
    put (tabs.titleLabel, 12, ty, cw - c - std::min (6, cw - c), t);

    v.gap (8);
    int h = 0;
    int y = v.take (32, h);
    Cursor x { 12, 12 + cw };
    int w = 0;
    int cx = x.take (fit (row.scanButton, 132), w);
    put (row.scanButton, cx, y, w, h);
    x.gap (8);
    if (! easy)
    {
        cx = x.take (fit (row.retryButton, 132), w);
        put (row.retryButton, cx, y, w, h);
        x.gap (8);
    }
    cx = x.take (fit (row.skipButton, 64), w);
    put (row.skipButton, cx, y, w, h);
    x.gap (8);
    // The scan filters; Audio Units never exist here, so "AU" stays hidden.
    for (auto* b : { &row.vst3Box, &row.clapBox, &row.instrumentsBox, &row.fxBox })
        b->setVisible (true);
    // The filters get what the buttons left of the row and share it equally if their preferred
    // widths do not fit. layoutControlRow places only visible boxes, so only those are recorded
    // afterwards.
    juce::Rectangle<int> filters (x.pos, y, x.remaining(), h);
    panel_layout::layoutControlRow (filters, S (6),
                                    { { &row.instrumentsBox, fit (row.instrumentsBox, S (108)) },
                                      { &row.fxBox, fit (row.fxBox, S (52)) },
                                      { &row.clapBox, fit (row.clapBox, S (78)) },
                                      { &row.vst3Box, fit (row.vst3Box, S (76)) },
                                      { &row.auBox, fit (row.auBox, S (64)) } });
    for (auto* b : { &row.instrumentsBox, &row.fxBox, &row.clapBox, &row.vst3Box, &row.auBox })
        if (b->isVisible())
            done.push_back (b);

    v.gap (8);
    // The paths row is as high as the field's folders need.
    y = v.take (32 + scanPathsExtra(), h);
    // The right-hand buttons share one width: 120, or what their texts need.
    const int defaultsWidth = std::min (std::max ({ fit (row.useDefaultsButton, 120), fit (row.addFolderButton, 120),
                                                    easy ? 0 : fit (row.showQuarantineButton, 120),
                                                    easy ? 0 : fit (row.clearQuarantineButton, 120) }),
                                        cw);
    // This row is worked out from the right. With cw = 600 and buttons of 120, the defaults button
    // starts at 492, the add button at 364, and the field runs from 12 to 356. In a narrow tab the
    // field loses its width first.
    const int defaultsX = 12 + cw - defaultsWidth;
    put (row.useDefaultsButton, defaultsX, y, defaultsWidth, std::min (h, 32));
    const int addRight = std::max (12, defaultsX - 8);
    const int addWidth = std::min (defaultsWidth, addRight - 12);
    put (row.addFolderButton, addRight - addWidth, y, addWidth, std::min (h, 32));
    const int fieldRight = std::max (12, addRight - addWidth - 8);
    put (row.scanPathsEditor, 12, y, fieldRight - 12, h);

    v.gap (4);
    y = v.take (14, h);
    // The scan's progress and its status share the status line.
    put (row.progressLabel, 12, y, cw / 2, h);
    put (row.statusLabel, 12 + cw / 2, y, cw - cw / 2, h);

    if (! easy)
    {
        // The quarantine row reuses the positions and widths of the two buttons above it, so the
        // columns line up. That is why these buttons' texts count towards defaultsWidth, and only
        // in the Expert workflow.
        v.gap (4);
        y = v.take (32, h);
        put (row.clearQuarantineButton, defaultsX, y, defaultsWidth, h);
        put (row.showQuarantineButton, addRight - addWidth, y, addWidth, h);
    }
    collapse.toFront (false);

    std::sort (done.begin(), done.end());
    // Controls of the content and of the scan row that got no place in this pass are emptied, such
    // as the Expert buttons after a switch to Easy. The row itself is left out of the check,
    // because emptying it would hide everything in it.
    for (auto* parent : { &content, (juce::Component*) &row })
        for (auto* child : parent->getChildren())
            if (child != &row && ! std::binary_search (done.begin(), done.end(), child) && ! child->getBounds().isEmpty())
                child->setBounds ({});
}

// The header, source row, source block and scan panel are taken from the top down, then the
// settings, action and keyboard bands as one block aligned to the bottom. Spare height therefore
// collects between the two groups.
void AutosamplerPanelLayout::layOutEasy()
{
    auto& o = p.options;
    auto& pl = p.plan;
    auto& pc = p.pluginControls;
    auto& l = p.pluginLayers;
    const int W = p.getWidth(), H = p.getHeight();
    const bool hw = p.runtime.sourceIsHardwareMode.load();
    const bool scanShown = pc.pluginScanSectionVisible && ! hw;
    // The inner width: the card is inset by 8 px on each side and its content by another 12, so W
    // = 800 gives 760. The inner maximum keeps the result from going below 0.
    const int R = std::max (24, W - 16) - 24;
    int size = 0, w = 0;

    p.scanTabs.setVisible (scanShown);

    Cursor v { 5, 5 + std::max (4, H - 5) - 4 };
    int headerHeight = 0;
    const int headerY = v.take (S (16) + 8, headerHeight);
    rects.headerCard = { 8, 5, std::max (0, W - 16), S (16) + 40 };
    // Source row.
    const int sy = v.take (32, size);
    const int sh = size;
    {
        Cursor x { placeSourceRow (R, sy, sh, { headerY, headerHeight }), 20 + R };
        if (! hw)
        {
            const int sw = std::min (156, x.remaining());
            // The scan button is pinned to the right end, and the status label takes what lies
            // between it and the source buttons, less an 8 px gap.
            place (pc.scanAreaButton, 20 + R - sw, sy, sw, sh);
            place (o.pluginPathStatusLabel, x.pos, sy, 20 + R - sw - 8 - x.pos, sh);
        }
        else
        {
            place (o.pluginPathStatusLabel, x.pos, sy, std::min (560, x.remaining()), sh);
        }
    }

    // Source block.
    v.gap (12);
    // For hardware the 28 px are the 10 px margins above and below plus the 8 px gap between the
    // two bands. The plug-in row is 52 px: 32 for the controls and 10 on either side.
    const int by = v.take (hw ? 2 * (S (12) + 34) + 28 : 52, size);
    const int blockHeight = size;
    if (hw)
    {
        placeHardwareBands (std::min (960, R), by + 10, by + blockHeight);
    }
    else
    {
        const int ry = by + 10, rh = std::max (0, blockHeight - 20);
        Cursor x { 20, 20 + R };
        // 30 percent of the row, held between 100 and 360 px, then limited by W - 398 so the
        // buttons to its right keep room. W = 800 has R = 760: 0.3 gives 228, which is below 402,
        // so 228 stands.
        const int C = std::min ({ R, std::max (100, std::min (360, panel_layout::roundAway (0.3 * R))), std::max (100, W - 398) });
        int cx = x.take (C, w);
        place (pc.layer1Chooser, cx, ry, w, rh);
        place (pc.layer1ChooserButton, cx, ry, w, rh);
        // The button lies exactly on top of the chooser, so it has to be raised to be the one that
        // is seen and clicked.
        pc.layer1ChooserButton.toFront (false);
        x.gap (8);
        x.gap (8);
        cx = x.take (96, w);
        place (pc.loadButton, cx, ry, w, rh);
        x.gap (8);
        cx = x.take (96, w);
        place (l.layer1ShowUiButton, cx, ry, w, rh);
        x.gap (8);
        cx = x.take (100, w);
        place (p.fxChainPopup.fxChainButton, cx, ry, w, rh);
        placeSearchField (true);
    }
    v.gap (12);

    // Scan panel.
    const int afterBlock = v.pos;
    if (scanShown)
    {
        // The tabs are inset by 4 px at the top and bottom of this block. The path field's extra
        // height is added here as well, since the tab's content takes the same amount out of its
        // own height.
        const int ty = v.take (S (16) + 135 + scanPathsExtra(), size);
        place (p.scanTabs, 20, ty + 4, R, std::max (0, size - 8));
        if (p.scanTabs.getNumTabs() > 1)
            p.scanTabs.setCurrentTabIndex (PluginScanTabs::pluginTabIndex, false);
        // Laid out directly rather than left to a resize: JUCE calls resized() only when the size
        // changes, while the workflow or the number of path lines can change at the same size.
        if (auto* content = p.scanTabs.getTabContentComponent (PluginScanTabs::pluginTabIndex))
            layOutScanPanel (*content);
        rects.scanBlockArea = p.scanTabs.getBounds().expanded (8);
        v.gap (12);
    }
    juce::ignoreUnused (afterBlock);

    // Bottom block, aligned to the bottom.
    const int B = std::min (S (16) + 372, v.remaining());
    const int top = v.pos + v.remaining() - B;
    rects.spareArea = { 8, v.pos, std::max (0, W - 16), std::max (0, top - v.pos) };
    Cursor b { top, top + B };

    // a. Settings band.
    const int ay = b.take (S (16) + 56, size);
    const int A = size;
    // At scale 1 the band is 72 px: 10 above, a 20 px title strip, 32 for the controls and 10
    // below. In a shorter band the strip keeps its height and the controls shrink.
    const int strip = std::max (0, std::min (S (16) + 4, A - 20));
    const int rowY = ay + 10 + strip, rowH = std::max (0, A - 20 - strip);
    {
        Cursor x { 20, 20 + R };
        // The name field gives up to 140 px where the captions' room would
        // leave the two sliders less than 150 px each.
        const int fixedAfterName = 8 + fit (pl.everyCaption, S (42)) + fit (pl.noteStepBox, 70) + fit (pl.semitonesCaption, S (76))
                                   + 8 + fit (p.notePlan.middleCButtonsLabel, S (62)) + 120 + 8 + fit (o.sustainCaption, S (58))
                                   + 4 + fit (o.fadeCaption, S (76)) + S (8) + 8;
        const int nameWidth = std::clamp (R - fixedAfterName - 2 * 150, 180, 320);
        int cx = x.take (nameWidth, w);
        place (pl.baseNameField, cx, rowY, w, rowH);
        x.gap (8);
        cx = x.take (fit (pl.everyCaption, S (42)), w);
        place (pl.everyCaption, cx, rowY, w, rowH);
        cx = x.take (fit (pl.noteStepBox, 70), w);
        place (pl.noteStepBox, cx, rowY, w, rowH);
        cx = x.take (fit (pl.semitonesCaption, S (76)), w);
        place (pl.semitonesCaption, cx, rowY + 4, w, rowH - 4);
        x.gap (8);
        cx = x.take (fit (p.notePlan.middleCButtonsLabel, S (62)), w);
        place (p.notePlan.middleCButtonsLabel, cx, rowY + 4, w, rowH - 4);
        const int segmentX = x.pos, segmentWidth = std::min (120, x.remaining());
        int c3 = 0;
        // The C3 and C4 buttons share a 120 px segment without a gap, and the segment rectangle is
        // cut to the same remaining room. C4 asks for 120 minus what C3 received.
        cx = x.take (60, c3);
        place (pl.c3Button, cx, rowY + 3, c3, rowH - 6);
        cx = x.take (120 - c3, w);
        place (pl.c4Button, cx, rowY + 3, w, rowH - 6);
        rects.middleCSegment = { segmentX, rowY, segmentWidth, rowH };
        x.gap (8);
        const int Q = x.remaining();
        const int sustainCaptionWidth = fit (o.sustainCaption, S (58)), fadeCaptionWidth = fit (o.fadeCaption, S (76));
        cx = x.take (sustainCaptionWidth, w);
        place (o.sustainCaption, cx, rowY + 4, w, rowH - 4);
        // The sustain slider gets half of what the captions and gaps leave. With Q = 450 and
        // captions of 58 and 76 at scale 1, that is (450 - 142 - 8) / 2 = 150; the fade slider
        // then takes the remaining 162 less 8, so 154.
        cx = x.take (std::max (0, Q - (fadeCaptionWidth + S (8) + sustainCaptionWidth) - 8) / 2, w);
        place (o.sustainSlider, cx, rowY, w, rowH);
        x.gap (4);
        cx = x.take (fadeCaptionWidth, w);
        place (o.fadeCaption, cx, rowY + 4, w, rowH - 4);
        cx = x.take (std::max (0, x.remaining() - S (8)), w);
        place (o.releaseFadeSlider, cx, rowY, w, rowH);
    }

    // b. Action band.
    b.gap (12);
    const int actionY = b.take (52, size);
    {
        const int y = actionY + 10, h = std::clamp (size - 10, 0, 32);
        Cursor x { 20, 20 + R };
        int cx = x.take (92, w);
        place (o.loopButton, cx, y, w, h);
        cx = x.take (92, w);
        place (o.oneShotButton, cx, y, w, h);
        x.gap (8);
        const int P = x.remaining();
        int right = 20 + R;
        // Places controls from the right edge inwards, with 8 px between them, and stops at x.pos.
        // The order of the calls is therefore a priority: the start button gets its width first,
        // and the later ones shrink when the row is short.
        const auto fromRight = [&] (juce::Component& c, int width)
        {
            const int cw = std::clamp (width, 0, std::max (0, right - x.pos));
            right -= cw;
            place (c, right, y, cw, h);
            right -= std::clamp (8, 0, std::max (0, right - x.pos));
        };
        if (! hw)
        {
            fromRight (o.startAutosamplingButton, 172);
            fromRight (o.monoToggle, fit (o.monoToggle, 110));
        }
        else
        {
            fromRight (o.startAutosamplingButton, 172);
            fromRight (p.hardware.calibrationButton, fit (p.hardware.calibrationButton, 96, h));
            fromRight (p.hardware.noiseFloorButton, std::min (148, std::max (96, P / 6)));
        }
        // The status label takes what remains between the loop buttons and the right-hand group,
        // and shrinks to nothing when they meet.
        place (o.statusLabel, x.pos, y, right - x.pos, h);
    }

    // c. Keyboard band.
    b.gap (12);
    const int ky = b.take (240, size);
    {
        // The rows above the keys use 12 + 10 + 20 + 8 + 32 + 8 + 36 + 8 = 134 of the 230 px below
        // the top margin, so the keyboard gets 96 at full height. In a shorter band the keys lose
        // height first, because they take the remainder.
        Cursor k { ky + 10, ky + size };
        int h = 0;
        int y = k.take (12, h);
        place (o.captureProgressBar, 20, y, R, h);
        k.gap (10);
        y = k.take (20, h);
        place (pl.rangeLabel, 20, y, R, h);
        k.gap (8);
        // The button keeps its 32 px even if the band has less left, and moves up by half of what
        // is missing. With 20 px left, 12 are missing and it moves up by 6.
        const int missing = std::max (0, 32 - k.remaining());
        y = k.take (32, h);
        place (pl.customNotesButton, 20 + (R - S (128)) / 2, y - missing / 2, S (128), 32);
        k.gap (8);
        y = k.take (36, h);
        place (pl.rangeSlider, 20, y, R, h);
        k.gap (8);
        y = k.take (k.remaining(), h);
        place (p.keyboard, 20, y, R, h);
    }
}

// Works top down through the source card, then derives the settings and keyboard positions from
// where that card really ends. The numbered steps depend on this order: the height distribution
// needs the refitted source card, and the keyboard card needs the settings columns.
void AutosamplerPanelLayout::layOutExpert()
{
    // Called before the width and height are read, so a size change made by the hook is already
    // part of this pass.
    if (syncMinimumHeight)
        syncMinimumHeight();

    auto& o = p.options;
    auto& pl = p.plan;
    auto& pc = p.pluginControls;
    auto& l = p.pluginLayers;
    auto& rr = p.roundRobin;
    const int W = p.getWidth(), H = p.getHeight();
    const bool hw = p.runtime.sourceIsHardwareMode.load();
    const bool SL = p.runtime.pluginInstrumentLayerEnabled.load();
    // The split rows need the second layer, play mode 1 and the plug-in source together. The code
    // in step g reads the layer 1 caption's position, which is placed only when the second layer
    // is on, so that condition cannot be dropped.
    const bool SPLIT = SL && p.runtime.dualLayerPlayMode.load() == 1 && ! hw;
    const bool V = rr.roundRobinToggle.getToggleState() && pl.velocityLayersToggle.getToggleState();
    // The scan card holds the plug-in scan: with the hardware source it would
    // be an empty card taking the settings' room.
    const bool scanShown = pc.pluginScanSectionVisible && ! hw;
    const int E = std::max (200, W - 16);
    const int R = E - 24;
    // The room the rest of the layer row needs beside the chooser. At scale 1 with one layer this
    // is 158 + 118 + 308 = 584, so for R = 800 the chooser gets 216 instead of the 240 that 30
    // percent would give. It does not go below 100.
    const int K = SL ? S (68) + 492 : S (158) + S (118) + 308;
    const int C = std::max (100, std::min ({ 360, panel_layout::roundAway (0.3 * R), R - K }));
    const int G = std::max ({ S (16) + S (14) + 116, S (16) + 2 * S (14) + 85, S (16) + 76 });
    // The height reserved for the keyboard card, 72 + 194 = 266 at scale 1. Step 6 pushes the
    // settings up by this much when the window is tall enough.
    const int KB = (int) std::nearbyint (72.0 * scale) + 194;
    // A first estimate of the source card's height from the same numbers as the minimum height. It
    // limits the title strip; step 5 replaces the card's height with one measured from the placed
    // controls.
    const int srcSect = (hw ? 2 * (S (12) + 34) + 24 : 0) + (S (16) + 44) + (! hw ? (SL ? (SPLIT ? 241 : 143) : 57) : 0)
                        + (hw ? S (16) + 44 : 41);
    const int cardTop = 5;
    rects.sourceCard = { 8, cardTop, E, srcSect };
    const auto divider = [&] (int y) { return juce::Rectangle<int> (36, y, E - 56, 1); };
    int w = 0, size = 0;

    // Source row.
    const int strip = std::min (S (16) + 4, srcSect - 8);
    Cursor v { 9 + strip, std::max (9 + strip, H) };
    const int sy = v.take (32, size);
    const int sh = size;
    Cursor x { placeSourceRow (R, sy, sh, { 9, strip }), 20 + R };

    juce::Component* lastBlock = nullptr;
    if (! hw)
    {
        // a. Format filters, then "Quarantine Selected" and "Plugin scan..." at the right end.
        juce::Rectangle<int> filters (x.pos, sy, x.remaining(), sh);
        panel_layout::layoutControlRow (filters, S (6),
                                        { { &l.filterClap, fit (l.filterClap, S (78)) },
                                          { &l.filterVst3, fit (l.filterVst3, S (76)) },
                                          { &l.filterAu, fit (l.filterAu, S (64)) } });
        for (auto* f : { &l.filterClap, &l.filterVst3, &l.filterAu })
            if (f->isVisible())
                placed.push_back (f);
        // layoutControlRow has cut the filters off the rectangle, so its width is now the room for
        // the two buttons at the right end. Their full size is 168 + 8 + 156 = 332.
        const int Q = filters.getWidth();
        auto& quarantine = p.scanRow.quarantineSelectedButton;
        const int rightEdge = 20 + R;
        if (Q < 332)
        {
            // In a narrow row the quarantine button gets half, but at least 80 px, and the scan
            // button the rest less the gap. With Q = 300 they are 150 and 142 wide, with 8
            // between.
            const int qw = std::min (std::max (80, Q / 2), Q);
            const int sw = std::clamp (std::max (8, Q - std::max (80, Q / 2)) - 8, 0, std::max (0, Q - qw - 8));
            place (pc.scanAreaButton, rightEdge - sw, sy, sw, sh);
            place (quarantine, rightEdge - sw - (sw > 0 ? 8 : 0) - qw, sy, qw, sh);
        }
        else
        {
            place (pc.scanAreaButton, rightEdge - 156, sy, 156, sh);
            place (quarantine, rightEdge - 332, sy, 168, sh);
        }

        // b. Divider.
        v.gap (4);
        rects.dividerUnderSource = divider (v.take (1, size));
        v.gap (4);

        // c. Caption row.
        const int capY = v.take (14, size);
        const int capH = size;
        if (SL)
        {
            Cursor c { 20 + std::min (S (68) + 4, R), 20 + R };
            int cx = c.take (C, w);
            place (l.pluginCaption, cx, capY, w, capH);
            c.gap (8);
            cx = c.take (200, w);
            place (l.statusCaption, cx, capY, w, capH);
            c.gap (8);
            cx = c.take (128, w);
            place (l.gainCaption, cx, capY, w, capH);
            c.gap (8);
            cx = c.take (128, w);
            place (l.panCaption, cx, capY, w, capH);
        }
        else
        {
            // 224 is the width of the load and show buttons with their gaps in layerRow: 8 + 8 +
            // 96 + 8 + 96 + 8. It puts the gain caption exactly above the gain slider.
            Cursor c { 20 + C + 224, 20 + R };
            int cx = c.take (128, w);
            place (l.gainCaption, cx, capY, w, capH);
            c.gap (8);
            cx = c.take (128, w);
            place (l.panCaption, cx, capY, w, capH);
        }

        // d. Layer-1 row.
        v.gap (2);
        // Places one layer's controls and returns the cursor behind the pan slider, so that with a
        // single layer the second-layer toggle and the FX button continue in the same row. With
        // two layers a caption comes first and moves everything to the right.
        const auto layerRow = [&] (int y, int h, juce::Label& caption, juce::ComboBox& chooser, juce::Component& overlay,
                                   juce::Component& load, juce::Component& show, juce::Component& gain, juce::Component& pan)
        {
            Cursor r { 20, 20 + R };
            int cx = 0;
            if (SL)
            {
                cx = r.take (S (68), w);
                place (caption, cx, y, w, h);
                r.gap (4);
            }
            cx = r.take (C, w);
            place (chooser, cx, y, w, h);
            place (overlay, cx, y, w, h);
            overlay.toFront (false);
            r.gap (8);
            r.gap (8);
            cx = r.take (96, w);
            place (load, cx, y, w, h);
            r.gap (8);
            cx = r.take (96, w);
            place (show, cx, y, w, h);
            r.gap (8);
            cx = r.take (128, w);
            place (gain, cx, y, w, h);
            r.gap (8);
            cx = r.take (128, w);
            place (pan, cx, y, w, h);
            return r;
        };
        const int l1y = v.take (32, size);
        auto rest = layerRow (l1y, size, l.layer1Caption, pc.layer1Chooser, pc.layer1ChooserButton, pc.loadButton,
                              l.layer1ShowUiButton, l.layer1LevelSlider, l.layer1PanSlider);
        if (! SL)
        {
            // With one layer these two controls live in the layer 1 row; with two they move to the
            // routing row below.
            rest.gap (8);
            int cx = rest.take (fit (l.secondLayerToggle, S (158)), w);
            place (l.secondLayerToggle, cx, l1y, w, size);
            rest.gap (8);
            cx = rest.take (fit (p.fxChainPopup.fxChainButton, S (118)), w);
            place (p.fxChainPopup.fxChainButton, cx, l1y, w, size);
        }

        // e. Search field.
        placeSearchField (false);

        // f. Layer 2 and the routing row.
        if (SL)
        {
            v.gap (2);
            const int l2y = v.take (32, size);
            layerRow (l2y, size, l.layer2Caption, l.layer2Chooser, pc.layer2ChooserButton, l.layer2LoadButton,
                      l.layer2ShowUiButton, l.layer2LevelSlider, l.layer2PanSlider);
            v.gap (4);
            rects.dividerUnderLayer2 = divider (v.take (1, size));
            v.gap (4);
            v.gap (2);
            const int ry = v.take (32, size);
            const int rh = size;
            Cursor r { 20, 20 + R };
            int cx = r.take (fit (l.secondLayerToggle, S (158)), w);
            place (l.secondLayerToggle, cx, ry, w, rh);
            r.gap (8);
            cx = r.take (fit (l.routingCaption, S (58)), w);
            place (l.routingCaption, cx, ry, w, rh);
            r.gap (4);
            cx = r.take (fit (l.layerModeButton, S (52)), w);
            place (l.layerModeButton, cx, ry, w, rh);
            cx = r.take (fit (l.splitModeButton, S (52)), w);
            place (l.splitModeButton, cx, ry, w, rh);
            if (p.runtime.dualLayerPlayMode.load() == 1)
            {
                r.gap (8);
                cx = r.take (fit (l.splitNoteCaption, S (72)), w);
                place (l.splitNoteCaption, cx, ry, w, rh);
                r.gap (4);
                cx = r.take (fit (l.splitNoteBox, S (52)), w);
                place (l.splitNoteBox, cx, ry, w, rh);
                r.gap (4);
                cx = r.take (fit (l.splitOctaveBox, S (56)), w);
                place (l.splitOctaveBox, cx, ry, w, rh);
            }
            // The FX button is pinned to the right end and gives up width to stay at least 8 px
            // clear of the routing controls; with no room left its width becomes 0.
            const int fw = std::clamp (fit (p.fxChainPopup.fxChainButton, S (118)), 0, std::max (0, r.remaining() - 8));
            place (p.fxChainPopup.fxChainButton, 20 + R - fw, ry, fw, rh);
            v.gap (4);
            rects.dividerUnderRouting = divider (v.take (1, size));
            v.gap (4);
        }

        // g. The keyboard-split rows.
        if (SPLIT)
        {
            auto& sr = p.splitRows;
            v.gap (4);
            rects.dividerAboveSplitRows = divider (v.take (1, size));
            v.gap (4);
            const int x0 = l.layer1Caption.getX();
            // The row width follows the source card but does not fall below 320 px or 320 scaled,
            // so in a narrow panel the rows can reach past the card rather than collapse.
            const int RW = std::max (320, std::max (E - x0 - 4, (int) std::nearbyint (320.0 * scale)));
            // Each width holds the texts of both rows.
            const auto both = [&] (auto member, int base)
            { return std::max (fit (sr.rows[0].*member, base), fit (sr.rows[1].*member, base)); };
            const int labelW = both (&SplitCaptureRows::Row::caption, S (52)),
                      captionW = both (&SplitCaptureRows::Row::sustainCaption, S (52)),
                      loopW = both (&SplitCaptureRows::Row::loop, S (50)), oneShotW = both (&SplitCaptureRows::Row::oneShot, S (72)),
                      monoW = both (&SplitCaptureRows::Row::mono, S (56)), fadeW = both (&SplitCaptureRows::Row::fadeCaption, S (36));
            // 36 is the sum of the gaps in layoutSplitCaptureRow: 4 + 4 + 8 + 8 + 8 + 4. What is
            // left beyond the fixed parts goes half to the sustain slider and the rest, including
            // an odd pixel, to the fade slider.
            const int spare = std::max (0, RW - (loopW + oneShotW + monoW + fadeW + labelW + captionW + 2 * S (108)) - 36);
            const int H2 = spare / 2;
            const panel_layout::SplitRowWidths widths { labelW, captionW, S (108) + H2, loopW, oneShotW, monoW, fadeW };
            const int capY2 = v.take (14, size);
            // The captions repeat the column widths and gaps of the rows below. The first spans
            // the sustain caption, the slider and their 4 px gap; Loop and One Shot share one. A
            // width changed in the rows has to change here as well.
            Cursor c { 20 + std::min (widths.label + 4, R), 20 + R };
            int cx = c.take (widths.caption + widths.sustain + 4, w);
            place (sr.lengthCaption, cx, capY2, w, size);
            c.gap (8);
            cx = c.take (widths.loop + widths.oneShot, w);
            place (sr.loopModeCaption, cx, capY2, w, size);
            c.gap (8);
            cx = c.take (widths.mono, w);
            place (sr.monoCaption, cx, capY2, w, size);
            sr.monoCaption.setJustificationType (juce::Justification::centred);
            c.gap (8);
            cx = c.take (widths.fade + S (108) + spare - H2 + 4, w);
            place (sr.releaseFadeCaption, cx, capY2, w, size);
            v.gap (2);
            for (size_t i = 0; i < sr.rows.size(); ++i)
            {
                auto& row = sr.rows[i];
                if (i > 0)
                {
                    v.gap (4);
                    rects.dividerBetweenSplitRows = divider (v.take (1, size));
                    v.gap (4);
                }
                const int y = v.take (32, size);
                panel_layout::layoutSplitCaptureRow (widths, x0, y, RW,
                                                     { &row.caption, &row.sustainCaption, &row.sustain, &row.loop,
                                                       &row.oneShot, &row.mono, &row.fadeCaption, &row.fade });
                // Recorded by hand, because layoutSplitCaptureRow sets the bounds directly and
                // zeroUnplaced would otherwise empty the row.
                for (juce::Component* c2 : { (juce::Component*) &row.caption, (juce::Component*) &row.sustainCaption,
                                             (juce::Component*) &row.sustain, (juce::Component*) &row.loop,
                                             (juce::Component*) &row.oneShot, (juce::Component*) &row.mono,
                                             (juce::Component*) &row.fadeCaption, (juce::Component*) &row.fade })
                    placed.push_back (c2);
            }
            rects.splitRowsGroup = boundsAround ({ &sr.lengthCaption, &sr.loopModeCaption, &sr.monoCaption, &sr.releaseFadeCaption,
                                              &sr.rows[0].caption, &sr.rows[0].sustainCaption, &sr.rows[0].sustain,
                                              &sr.rows[0].loop, &sr.rows[0].oneShot, &sr.rows[0].mono,
                                              &sr.rows[0].fadeCaption, &sr.rows[0].fade, &sr.rows[1].caption,
                                              &sr.rows[1].sustainCaption, &sr.rows[1].sustain, &sr.rows[1].loop,
                                              &sr.rows[1].oneShot, &sr.rows[1].mono, &sr.rows[1].fadeCaption,
                                              &sr.rows[1].fade },
                                            5, 4);
        }

        // h. The layer groups.
        auto group1 = boundsAround ({ &pc.layer1Chooser, &pc.loadButton, &l.layer1ShowUiButton, &l.layer1LevelSlider, &l.layer1PanSlider }, 5, 4);
        // The group outline covers what sits in the layer 1 row: with one layer also the toggle
        // and the FX button, with two the layer's caption.
        if (! SL)
        {
            for (auto* c : { (juce::Component*) &l.secondLayerToggle, (juce::Component*) &p.fxChainPopup.fxChainButton })
                if (! c->getBounds().isEmpty())
                    group1 = group1.getUnion (c->getBounds());
        }
        else if (! l.layer1Caption.getBounds().isEmpty())
        {
            group1 = group1.getUnion (l.layer1Caption.getBounds().expanded (3, 2));
        }
        rects.layer1Group = group1;
        if (SL)
            rects.layer2Group = boundsAround ({ &l.layer2Caption, &l.layer2Chooser, &l.layer2LoadButton, &l.layer2ShowUiButton,
                                           &l.layer2LevelSlider, &l.layer2PanSlider },
                                         5, 4);

        // i. Status row.
        v.gap (4);
        rects.dividerAboveStatus = divider (v.take (1, size));
        v.gap (4);
        const int sy2 = v.take (32, size);
        const int captionW = std::max (S (84), panelSectionTitleWidth ("Calibration", scale));
        rects.statusCaption = { 20, sy2 + 4, captionW, S (16) };
        Cursor s { 20 + std::min (captionW + 4, R), 20 + R };
        int cx = s.take (std::min ({ 280, S (250) }), w);
        place (o.pluginPathStatusLabel, cx, sy2, w, size);
        s.gap (8);
        cx = s.take (s.remaining(), w);
        place (o.inputMeterLabel, cx, sy2, w, size);
        // Remembers which control may reach lowest, for the card refit in step 5. With split rows
        // the refit uses their group rectangle instead, so this stays null.
        lastBlock = SPLIT ? nullptr : (juce::Component*) &p.fxChainPopup.fxChainButton;
    }
    else
    {
        // c. The hardware bands.
        v.gap (8);
        // placeHardwareBands works with its own cursor, so this one is moved to the y it returns.
        // The maximum keeps it from moving back up.
        v.pos = std::max (v.pos, placeHardwareBands (std::min (960, R), v.pos, v.end));

        // d. The calibration row.
        v.gap (8);
        const int capY = v.take (S (16) + 4, size);
        rects.statusCaption = { 20, capY, R, S (16) + 4 };
        const int ry = v.take (32, size);
        const int calibrationX = E - 4 - 120;
        place (p.hardware.calibrationButton, calibrationX, ry, 120, size);
        const int nw = std::clamp (E - 152, 0, 148);
        place (p.hardware.noiseFloorButton, calibrationX - 8 - nw, ry, nw, size);
        place (o.inputMeterLabel, 20, ry, calibrationX - 8 - nw - 8 - 20, size);
        lastBlock = &p.hardware.testMidiAudioButton;
    }

    // 5. Refit the source card.
    {
        // The card ends 4 px below the lowest control. With one plug-in layer at scale 1 the meter
        // ends at 159, so the card is 159 - 5 + 4 = 158 px high, which matches the estimate in
        // srcSect.
        int bottom = o.inputMeterLabel.getBottom();
        if (SPLIT)
            bottom = std::max (bottom, rects.splitRowsGroup.getBottom());
        else if (lastBlock != nullptr)
            bottom = std::max (bottom, lastBlock->getBottom());
        rects.sourceCard.setHeight (std::max (S (16) + 48, bottom - cardTop + 4));
    }

    // 6. Vertical distribution. An open scan card takes its place below the
    // source card: the cards below move down rather than lie under it, and
    // the keyboard card gives up rows where the window is short (the keys
    // last). Where not even its action row and keys would fit (below the
    // panel's minimum height), the settings cards give the scan card their
    // place while it is open.
    const int scanHeight = S (16) + 167 + scanPathsExtra();
    const int N = S (16) + G + 12;
    // The scan card starts 5 px below the source card and is scanHeight - 8 high, so the cards
    // below move down by exactly that sum. At scale 1 without extra path lines it is 5 + 183 - 8 =
    // 180.
    const int scanPush = scanShown ? 5 + scanHeight - 8 : 0;
    // At scale 1 with one layer and no extra path lines the sum is 163 + 180 + 8 + 174 + 68 + 36 +
    // 8 + 48 = 685. A panel 692 px high therefore keeps its settings, and one of 680 drops them
    // while the scan card is open.
    const bool settingsGiveWay = scanShown && rects.sourceCard.getBottom() + scanPush + 8 + N + 68 + 36 + 8 + 48 > H;
    const int T0 = rects.sourceCard.getBottom() + (settingsGiveWay ? 0 : scanPush) + 8;
    const int minBottom = T0 + N + 68;
    // k is the planned top of the keyboard card and s the origin of the settings cards, which
    // cannot rise above T0. At scale 1, with one layer and H = 800: T0 = 171, minBottom = 413, a =
    // 534, bLimit = 572, so k = 534 and s = 534 - 174 - 68 = 292.
    const int a = std::max (H - KB, minBottom);
    const int bLimit = H - (int) std::nearbyint (228.0 * scale);
    int k = bLimit < minBottom ? minBottom : std::min (a, bLimit);
    int s = std::max (k - N - 68, T0);
    k = std::max (k, G + S (16) + s + 80);
    // The keyboard card would run past the bottom. The settings go back as high as T0 allows, and
    // the card gets less than its full height. At H = 600 in the same setup s is 171 and k is 413,
    // which leaves 187 px instead of 266.
    if (k + KB > H)
    {
        s = std::max (a - N - 68, T0);
        k = a;
    }

    // 7. The scan card.
    if (scanShown)
    {
        rects.scanCard = { 8, rects.sourceCard.getBottom() + 5, W - 16, scanHeight - 8 };
        p.scanTabs.setVisible (! hw);
        if (! hw)
        {
            place (p.scanTabs, 20, rects.scanCard.getY() + 4, std::max (0, W - 40), std::max (0, scanHeight - 16));
            if (p.scanTabs.getNumTabs() > 1)
                p.scanTabs.setCurrentTabIndex (PluginScanTabs::pluginTabIndex, false);
            if (auto* content = p.scanTabs.getTabContentComponent (PluginScanTabs::pluginTabIndex))
                layOutScanPanel (*content);
            rects.scanBlockArea = rects.scanCard;
        }
    }
    else
    {
        p.scanTabs.setVisible (false);
    }
    pc.setScanAreaButtonText();

    // 8. The settings row card and the three column cards.
    const size_t placedBeforeSettings = placed.size();
    const int Wc = std::max (33, W);
    const int col1 = std::max (220, std::min (300, panel_layout::roundAway (0.265 * (Wc - 32))));
    const int rest = std::max (17, Wc - 32 - col1);
    // The second and third columns share what the first leaves, evenly, or 58 to 42 when velocity
    // layers and round robin are both on and need four buttons in a row. W = 1000 gives col1 = 257
    // and rest = 711, so the columns are 348 and 347, or 403 and 292.
    const int col2 = std::max (280, panel_layout::roundAway ((rest - 16) * (V ? 0.58 : 0.5)));
    const int col3 = std::max (200, rest - 16 - col2);
    // The settings row card ends at s + S (16) + 48, so the columns start 12 px below it.
    const int columnTop = S (16) + s + 60;
    rects.settingsColumn1 = { 8, columnTop, col1, G + 12 };
    rects.settingsColumn2 = { col1 + 16, columnTop, col2, G + 12 };
    rects.settingsColumn3 = { col1 + col2 + 24, columnTop, col3, G + 12 };
    rects.settingsRowCard = { 8, s + 4, col1 + col2 + col3 + 16, S (16) + 44 };
    const int col3InnerX = rects.settingsColumn3.getX() + 12, col3InnerRight = rects.settingsColumn3.getRight() - 12;
    int sustainRight = col3InnerRight;
    {
        const int y = s + S (16) + 12;
        // The row's cursor ends where the third column's content begins. The name, step and middle
        // C controls stay above the first two columns, and the sustain pair gets the space above
        // the third.
        Cursor r { 20, col3InnerX };
        const int nameW = fit (pl.nameCaption, S (44)), everyW = fit (pl.everyCaption, S (44)),
                  stepW = fit (pl.noteStepBox, 60), semitonesW = fit (pl.semitonesCaption, S (74)),
                  middleCW = fit (p.notePlan.middleCButtonsLabel, S (62));
        int cx = r.take (nameW, w);
        place (pl.nameCaption, cx, y, w, 32);
        // What follows the field keeps its room (the captions' and the
        // step box's widths beyond their first-drawn sizes come off it).
        const int grown = (nameW - S (44)) + (everyW - S (44)) + (stepW - 60) + (semitonesW - S (74)) + (middleCW - S (62));
        const int fieldWidth = std::min ({ 420, r.remaining(), panel_layout::roundAway (0.32 * rects.settingsRowCard.getWidth()),
                                           std::max (0, r.remaining() - (S (62) + S (44) + S (74)) - 204 - grown) });
        cx = r.take (fieldWidth, w);
        place (pl.baseNameField, cx, y, w, 32);
        r.gap (8);
        cx = r.take (everyW, w);
        place (pl.everyCaption, cx, y + 4, w, 28);
        cx = r.take (stepW, w);
        place (pl.noteStepBox, cx, y, w, 32);
        cx = r.take (semitonesW, w);
        place (pl.semitonesCaption, cx, y + 4, w, 28);
        r.gap (8);
        cx = r.take (middleCW, w);
        place (p.notePlan.middleCButtonsLabel, cx, y + 4, w, 28);
        const int segmentX = r.pos;
        int pair = 0;
        cx = r.take (60, w);
        pair += w;
        place (pl.c3Button, cx, y + 3, w, 26);
        cx = r.take (60, w);
        pair += w;
        place (pl.c4Button, cx, y + 3, w, 26);
        rects.middleCSegment = { segmentX, y, pair, 32 };

        Cursor c3 { col3InnerX, col3InnerRight };
        const int sustainCaptionW = fit (o.sustainCaption, S (58));
        cx = c3.take (sustainCaptionW, w);
        place (o.sustainCaption, cx, y + 4, w, 28);
        // The slider's width is computed first and its position then counted back from the
        // column's inner right edge. The release fade slider in column 3 ends at that same edge.
        const int sw = std::clamp (std::max (29, col3 - sustainCaptionW) - 24 - S (24) - 4, 0, c3.remaining());
        place (o.sustainSlider, col3InnerRight - sw, y, sw, 32);
        sustainRight = col3InnerRight;
        // Refreshed before column 2 is laid out, because that step chooses between two labels by
        // the text of linkInfoLabel.
        p.updateRoundRobinLinkControls();
    }

    const auto columnRows = [&] (const juce::Rectangle<int>& card)
    {
        // Starts the rows below the card's title strip. The strip is limited to the card's height
        // less 8, so the cursor cannot start below the card.
        const int stripHeight = std::min (S (16) + 4, card.getHeight() - 8);
        return Cursor { card.getY() + 4 + stripHeight, card.getBottom() };
    };
    // Column 1: capture mode, loop detection, zone smoothing.
    {
        const auto& card = rects.settingsColumn1;
        const int ix = card.getX() + 12, iw = card.getWidth() - 24;
        // The rows need 32 + 4 + S (14) + 4 + 32 + 8 + 32 below the strip. At scale 1 that is 126
        // of the 134 px available, so another row would not fit without raising G here and in the
        // minimum height.
        auto c = columnRows (card);
        int h = 0;
        int y = c.take (32, h);
        place (o.loopButton, ix, y, iw / 2, h);
        place (o.oneShotButton, ix + iw / 2, y, iw - iw / 2, h);
        rects.loopModeSegment = juce::Rectangle<int> (ix, y, iw, h).expanded (2);
        c.gap (4);
        y = c.take (S (14), h);
        place (o.loopDetectionCaption, ix, y, iw, h);
        o.loopDetectionCaption.setText ("Loop detection algorithm", juce::dontSendNotification);
        o.loopDetectionCaption.setColour (juce::Label::textColourId,
                                          darkThemeEnabled ? juce::Colour (getThemePalette().textMuted) : juce::Colour (0xff8a8985u));
        c.gap (4);
        y = c.take (32, h);
        place (o.fluxButton, ix, y, iw / 3, h);
        place (o.xrayButton, ix + iw / 3, y, iw / 3, h);
        // The last button takes what the division leaves, so the three fill the width exactly: 233
        // px gives 77, 77 and 79.
        place (o.helixButton, ix + 2 * (iw / 3), y, iw - 2 * (iw / 3), h);
        rects.loopAlgorithmSegment = juce::Rectangle<int> (ix, y, iw, h).expanded (2);
        c.gap (8);
        y = c.take (32, h);
        place (o.zoneSmoothingToggle, ix, y, iw, h);
        rects.zoneSmoothingArea = o.zoneSmoothingToggle.getBounds();
    }
    // Column 2: velocities and round robin.
    {
        const auto& card = rects.settingsColumn2;
        const int ix = card.getX() + 12, iw = card.getWidth() - 24;
        const int base = std::max (25, col2) - 24;
        // One width for the toggles of both rows, so the controls to their right start at the same
        // x. It follows the column's width within limits, grows for the longer toggle text and
        // never exceeds the inner width. For col2 = 348 it is 118, unless a text needs more.
        const int T = std::min (iw, std::max ({ V ? std::max (104, std::min (140, panel_layout::roundAway (0.3 * base)))
                                                  : std::max (118, std::min (168, panel_layout::roundAway (0.36 * base))),
                                                fit (pl.velocityLayersToggle, 0), fit (rr.roundRobinToggle, 0) }));
        const int g = std::min (8, iw - T);
        auto c = columnRows (card);
        int h = 0;
        int y = c.take (32, h);
        Cursor r { ix, ix + iw };
        int cx = r.take (T, w);
        place (pl.velocityLayersToggle, cx, y, w, h);
        r.gap (g);
        // Only one of the two pairs is placed. The other goes unrecorded, so zeroUnplaced empties
        // it after a switch of the toggle.
        if (pl.velocityLayersToggle.getToggleState())
        {
            pl.layersCaption.setText ("Velocities", juce::dontSendNotification);
            cx = r.take (fit (pl.layersCaption, S (72)), w);
            place (pl.layersCaption, cx, y, w, h);
            r.gap (4);
            cx = r.take (r.remaining(), w);
            place (pl.velocityLayerValues, cx, y, w, h);
        }
        else
        {
            cx = r.take (fit (pl.velCaption, 24), w);
            place (pl.velCaption, cx, y, w, h);
            r.gap (4);
            cx = r.take (r.remaining(), w);
            place (pl.singleVelocitySlider, cx, y, w, h);
        }
        c.gap (4);
        y = c.take (S (14), h);
        place (rr.multipleRoundsCaption, ix, y, iw, h);
        c.gap (4);
        y = c.take (1, h);
        rects.roundRobinDivider = { card.getX() + 28, y, std::max (32, col2) - 32, 1 };
        c.gap (4);
        y = c.take (32, h);
        Cursor rrRow { ix, ix + iw };
        cx = rrRow.take (T, w);
        place (rr.roundRobinToggle, cx, y, w, h);
        p.roundRobinPopups.updateRoundRobinSetupButtons();
        rrRow.gap (g);
        const int P = rrRow.remaining();
        if (! V)
        {
            // Two buttons with a 6 px gap: P = 198 gives 96 each. The minimum of 72 can ask for
            // more than the row has, and then the cursor shortens the second button.
            const int each = std::max (72, (P - 6) / 2);
            cx = rrRow.take (each, w);
            place (rr.setupButton, cx, y, w, h);
            rrRow.gap (6);
            cx = rrRow.take (each, w);
            place (rr.realRoundRobinButton, cx, y, w, h);
        }
        else
        {
            const int each = std::max (78, (P - 12) / 4);
            cx = rrRow.take (each, w);
            place (rr.setupButton, cx, y, w, h);
            rrRow.gap (4);
            cx = rrRow.take (each, w);
            place (rr.realRoundRobinButton, cx, y, w, h);
            rrRow.gap (4);
            cx = rrRow.take (each, w);
            place (rr.independentButton, cx, y, w, h);
            rrRow.gap (4);
            cx = rrRow.take (rrRow.remaining(), w);
            place (rr.linkedButton, cx, y, w, h);
        }
        c.gap (4);
        y = c.take (S (14), h);
        // Both labels use the same line. The link text takes precedence when the two options are
        // on and there is something to say; otherwise the randomize caption is shown.
        if (V && rr.linkInfoLabel.getText().isNotEmpty())
            place (rr.linkInfoLabel, ix, y, iw, h);
        else
            place (rr.randomizeCaption, ix, y, iw, h);
        if (p.roundRobinPopups.roundRobinSetupWindow != nullptr)
            p.roundRobinPopups.layoutRoundRobinPopup();
    }
    // Column 3: release tail and fade.
    {
        const auto& card = rects.settingsColumn3;
        const int ix = card.getX() + 12, iw = card.getWidth() - 24;
        auto c = columnRows (card);
        int h = 0;
        int y = c.take (32, h);
        // Centres the pair of 104 px buttons in the column. With an inner width of 323 the offset
        // is 115 / 2 = 57; in a narrower column than the pair it is 0.
        const int tx = ix + std::clamp ((iw - 208) / 2, 0, std::max (0, iw));
        place (o.shortTailButton, tx, y, 104, h);
        place (o.trueZeroButton, tx + 104, y, 104, h);
        rects.releaseTailSegment = juce::Rectangle<int> (tx, y, 208, h).expanded (2);
        c.gap (8);
        y = c.take (32, h);
        const int fadeCaptionW = fit (o.fadeCaption, S (32));
        place (o.fadeCaption, ix, y, fadeCaptionW, h);
        const int fx = ix + fadeCaptionW + 4;
        // Ends at the same right edge as the sustain slider above, but is at least 48 px wide even
        // if it then passes that edge.
        place (o.releaseFadeSlider, fx, y, std::max (48, sustainRight - fx), h);
    }

    if (settingsGiveWay)
    {
        // Left unplaced, the settings' controls get empty bounds below.
        placed.resize (placedBeforeSettings);
        // The rectangles have no component for zeroUnplaced to empty, so they are reset here;
        // otherwise they would still describe cards whose controls are gone.
        for (auto* r : { &rects.settingsRowCard, &rects.settingsColumn1, &rects.settingsColumn2, &rects.settingsColumn3,
                         &rects.roundRobinDivider, &rects.middleCSegment, &rects.loopModeSegment, &rects.loopAlgorithmSegment,
                         &rects.releaseTailSegment, &rects.zoneSmoothingArea })
            *r = {};
    }

    // 9. The keyboard card and its action row.
    const int columnsBottom = settingsGiveWay ? rects.scanCard.getBottom() + 8 : rects.settingsColumn1.getBottom() + 8;
    // The keyboard card starts no higher than 8 px below the settings columns, or below the scan
    // card when the settings gave way. Beyond that it takes the higher of the planned top and H -
    // KB.
    const int Y = std::min (std::max (H - KB, columnsBottom), std::max (k, columnsBottom));
    const int spareTop = s + S (16) + G + 73;
    rects.spareArea = { 8, spareTop, W - 16, std::max (0, Y - spareTop) };
    rects.keyboardCard = { 0, Y, W, H - Y };
    const int innerWidth = std::max (0, W - 24);
    {
        const int y = Y + 4;
        int right = W - 12;
        // The same right-to-left placing as in the Easy action band, but it stops at the left
        // margin of 12. The start button comes first and so keeps its width longest.
        const auto fromRight = [&] (juce::Component& c, int width)
        {
            const int cw = std::clamp (width, 0, std::max (0, right - 12));
            right -= cw;
            place (c, right, y, cw, 32);
            right -= std::clamp (8, 0, std::max (0, right - 12));
        };
        fromRight (o.startAutosamplingButton, std::min (fit (o.startAutosamplingButton, 188), innerWidth));
        fromRight (p.hardware.calibrationButton, fit (p.hardware.calibrationButton, 108));
        if (hw)
        {
            fromRight (p.hardware.noiseFloorButton, fit (p.hardware.noiseFloorButton, 124));
        }
        else
        {
            fromRight (o.monoToggle, fit (o.monoToggle, 110));
            fromRight (o.extendedGapToggle, fit (o.extendedGapToggle, 200));
        }
        place (o.statusLabel, 12, y, right - 12, 32);
        // A scale of 1 stops the label from squeezing its text horizontally. It is set only when
        // it differs, so that later passes leave the label alone.
        if (o.statusLabel.getMinimumHorizontalScale() != 1.0f)
            o.statusLabel.setMinimumHorizontalScale (1.0f);
    }
    {
        // Rows that do not fit are left out, the plan's first (Custom Notes,
        // the range slider, the range text), then the keys, the progress
        // bar last; the kept rows stay in their order.
        const int top = Y + 4 + 32, bottom = std::max (Y + 36, H - 4);
        // The order of these names is the order on screen, and they index the three arrays below.
        // A new row has to be added to all of them, to the loop count in `needed` and to the list
        // of rows to drop.
        enum { progressRow, rangeTextRow, notesRow, sliderRow, keysRow };
        const int gaps[] = { 8, 10, 8, 8, 8 }, heights[] = { 12, 20, 32, 36, 40 };
        bool kept[] = { true, true, true, true, true };
        const auto needed = [&]
        {
            int sum = 0;
            for (int i = 0; i < 5; ++i)
                sum += kept[i] ? gaps[i] + heights[i] : 0;
            return sum;
        };
        // Drops one row at a time and measures again before the next. All five need 182 px. With
        // 147 px available the notes row goes, which leaves 142, so the others stay and the keys
        // get the 5 px to spare: 45 instead of 40.
        for (const int dropped : { notesRow, sliderRow, rangeTextRow, keysRow, progressRow })
            if (needed() > bottom - top)
                kept[dropped] = false;
        Cursor k2 { top, bottom };
        const auto row = [&] (int which)
        {
            int h = 0;
            // A dropped row returns an empty rectangle and consumes neither its height nor its
            // gap, so the rows below close up.
            if (! kept[which])
                return juce::Rectangle<int>();
            k2.gap (gaps[which]);
            // The keys take everything that is left; their 40 px in the table are only the minimum
            // used to decide whether they fit.
            const int y = k2.take (which == keysRow ? k2.remaining() : heights[which], h);
            return juce::Rectangle<int> (12, y, innerWidth, h);
        };
        // The calls have to stay in screen order, since each one advances the shared cursor.
        place (o.captureProgressBar, row (progressRow));
        place (pl.rangeLabel, row (rangeTextRow));
        const auto notes = row (notesRow);
        place (pl.customNotesButton, 12 + (innerWidth - S (128)) / 2, notes.getY(), notes.isEmpty() ? 0 : S (128), notes.getHeight());
        place (pl.rangeSlider, row (sliderRow));
        place (p.keyboard, row (keysRow));
    }

    // 10. Finish.
    if (scanShown && ! hw)
        p.scanTabs.toFront (false);
    // Needs both the hook and an open popup, as the layout pass also runs while the popup is
    // closed.
    if (p.fxChainPopup.layoutFxChainPopup && p.fxChainPopup.fxChainPopup != nullptr)
        p.fxChainPopup.layoutFxChainPopup();
    p.updateSplitCaptureRows();
    if (scheduleMinimumHeightSync)
        scheduleMinimumHeightSync();
}
