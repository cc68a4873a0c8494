/*
 * Places the FX chain window's controls by cutting strips off a shrinking rectangle, from the top
 * for rows and from the left for cells. layoutFxChainPopupContent does the whole panel, using
 * layoutControlRow for the format switches and layoutFxSlotRow with one shared set of widths for
 * the slots. The sizes must agree with fxChainPopupContentWidth and the fixed content height.
 * Route button colouring is separate and moves nothing.
 */
#include "autosampler/panel/FxChainPopupLayout.h"

#include "autosampler/panel/SegmentButtonStyle.h"

namespace
{
constexpr int rowHeight = 32, popupInset = 14;

// Grows with the scale but does not drop below the base: 72 gives 90 at 1.25 and stays 72 at 0.9.
int scaled (int base, float s)
{
    return juce::jmax (base, juce::roundToInt ((float)base * s));
}

// Takes up to `amount` from the top of `area` (never more than is left).
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int amount)
{
    // A negative amount takes nothing, and a short area gives what it has: asking 20 px for 32
    // returns 20 and leaves 0.
    return area.removeFromTop (juce::jlimit (0, juce::jmax (0, area.getHeight()), amount));
}

juce::Rectangle<int> takeLeft (juce::Rectangle<int>& area, int amount)
{
    return area.removeFromLeft (juce::jlimit (0, juce::jmax (0, area.getWidth()), amount));
}
} // namespace

// Hidden and null items take neither width nor gap. `row` is cut down as cells are placed, so the
// caller keeps the unused rest.
void layoutControlRow (juce::Rectangle<int>& row, int gap, std::vector<RowItem> items)
{
    items.erase (std::remove_if (items.begin(), items.end(),
                                 [] (const RowItem& item) { return item.component == nullptr || ! item.component->isVisible(); }),
                 items.end());
    if (items.empty())
        return;
    if (row.getWidth() < 1)
    {
        for (const auto& item : items)
            item.component->setBounds ({});
        return;
    }
    const int n = (int)items.size();
    const int gaps = gap * (n - 1);
    int preferred = 0;
    for (const auto& item : items)
        preferred += item.preferredWidth;
    std::vector<int> widths;
    if (gaps + preferred <= row.getWidth())
        for (const auto& item : items)
            widths.push_back (item.preferredWidth);
    else
    {
        // Too narrow for the preferred widths, so the items share evenly and the first ones get
        // the odd pixels. With 100 px, a gap of 6 and three items, 88 is shared as 30, 29 and 29.
        // Each width is at least 1, though takeLeft may still run out of room.
        const int share = row.getWidth() - gaps;
        for (int i = 0; i < n; ++i)
            widths.push_back (juce::jmax (1, share / n) + (i < share % n ? 1 : 0));
    }
    for (int i = 0; i < n; ++i)
    {
        if (i > 0)
            takeLeft (row, gap);
        const auto cell = takeLeft (row, widths[(size_t)i]);
        items[(size_t)i].component->setBounds (cell.withHeight (rowHeight));
    }
}

FxSlotRowWidths fxSlotRowWidths (float s, bool dual)
{
    FxSlotRowWidths w;
    w.dual = dual;
    // "FX 4" in large text needs more than 40 px.
    w.label = scaled (40, s);
    w.small = scaled (fxMoveButtonWidth, s);
    w.chooser = scaled (dual ? 164 : 220, s);
    w.button = scaled (72, s);
    w.route = scaled (38, s);
    return w;
}

// Cuts one row and the 4 px below it off `area`, so repeated calls stack the slots downwards. A
// null control still uses up its width, which keeps the columns aligned.
void layoutFxSlotRow (juce::Rectangle<int>& area, const FxSlotRowWidths& w, const FxSlotRowControls& c)
{
    auto row = takeTop (area, rowHeight);
    const auto place = [&row] (juce::Component* component, int width)
    {
        const auto cell = takeLeft (row, width);
        if (component != nullptr)
            component->setBounds (cell.getX(), cell.getY(), cell.getWidth(), rowHeight);
    };
    place (c.label, w.label);
    takeLeft (row, 4);
    place (c.up, w.small);
    place (c.down, w.small);
    takeLeft (row, 4);
    place (c.chooser, w.chooser);
    if (c.overlay != nullptr && c.chooser != nullptr)
        c.overlay->setBounds (c.chooser->getBounds());
    takeLeft (row, 8);
    place (c.load, w.button);
    takeLeft (row, 8);
    place (c.showUi, w.button);
    // Without a second layer the route buttons get empty bounds, so that no position from an
    // earlier dual layout remains.
    if (w.dual)
    {
        takeLeft (row, 8);
        place (c.l1, w.route);
        place (c.l2, w.route);
        place (c.both, w.route);
    }
    else
        for (auto* route : { c.l1, c.l2, c.both })
            if (route != nullptr)
                route->setBounds ({});
    takeTop (area, 4);
}

void layoutFxChainPopupContent (FxChainPopup& popup, const std::array<juce::Component*, EffectSlots::slotCount>& overlays,
                                float s, bool dual)
{
    if (popup.fxChainPopup == nullptr)
        return;
    auto& content = popup.fxPopupContentPanel;
    juce::Rectangle<int> area (popupInset, popupInset, juce::jmax (0, content.getWidth() - 2 * popupInset),
                               juce::jmax (0, content.getHeight() - 2 * popupInset));

    // The heights use up the panel exactly: 44 + 8 + 32 + 8, four slots of 36, then 8 + 32 make
    // 276, which is 304 less the two insets. A taller row needs a larger
    // fxChainPopupContentHeight.
    popup.hintLabel.setBounds (takeTop (area, 44));
    takeTop (area, 8);
    auto formats = takeTop (area, rowHeight);
    layoutControlRow (formats, scaled (6, s),
                      { { &popup.clapSwitch, scaled (84, s) }, { &popup.vst3Switch, scaled (82, s) },
                        { &popup.auSwitch, scaled (70, s) } });
    takeTop (area, 8);

    const auto widths = fxSlotRowWidths (s, dual);
    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
    {
        auto& row = popup.rows[(size_t)slot];
        layoutFxSlotRow (area, widths,
                         { &row.label, &row.up, &row.down, &popup.slots.fxSlotChoosers[(size_t)slot], overlays[(size_t)slot],
                           &row.load, &row.showUi, &row.l1, &row.l2, &row.both });
        // The chooser's own call-out (with its search) serves the search.
        row.search.setBounds ({});
    }
    // Clicks over a chooser reach its overlay.
    for (auto* overlay : overlays)
        if (overlay != nullptr)
            overlay->toFront (false);

    takeTop (area, 8);
    popup.scanFxButton.setBounds (takeTop (area, rowHeight));
}

// Out-of-range values still light one button: below 0 counts as L1, above 1 as both.
void styleFxSlotLayerRouteButtons (FxChainPopup& popup, const std::array<std::atomic<int>, EffectSlots::slotCount>& routes)
{
    for (int slot = 0; slot < EffectSlots::slotCount; ++slot)
    {
        const int route = routes[(size_t)slot].load();
        auto& row = popup.rows[(size_t)slot];
        styleSegmentButton (row.l1, route <= 0);
        styleSegmentButton (row.l2, route == 1);
        styleSegmentButton (row.both, route > 1);
    }
}
