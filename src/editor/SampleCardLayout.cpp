// Sample card: layout of its children, what it paints behind them, and the
// 25 ms timer behind the playhead and the focus flash.
#include "editor/SampleCardComponent.h"

#include "looks/ThemePalette.h"
#include "editor/SampleCardLookAndFeels.h"

#include <cmath>

namespace
{
using Rect = juce::Rectangle<int>;

int textWidth (const juce::Label& label, const juce::String& text)
{
    // Rounded up, since cutting off the fraction could leave a label a pixel too narrow: 41.2
    // gives 42.
    return (int) std::ceil (label.getFont().getStringWidthFloat (text));
}

// "Start trim" and "End trim" share one width: 52, or what large text needs.
int trimLabelWidth (const juce::Label& start, const juce::Label& end)
{
    // Texts 50 and 47 wide give max(52, 58, 55) = 58 for both labels, so the sliders after them
    // start at the same x.
    return juce::jmax (52, textWidth (start, start.getText()) + 8, textWidth (end, end.getText()) + 8);
}

// A box of the given size, vertically centred on the row.
Rect centredIn (Rect column, int height)
{
    // A 28 high box in a 34 high row starts 3 below the row's top. A box taller than its row
    // starts above it: 32 in 22 gives -5.
    return { column.getX(), column.getY() + (column.getHeight() - height) / 2, column.getWidth(), height };
}

void place (juce::Component& c, Rect r)
{
    // A negative size becomes 0, so a row that has run out of room gives an empty component.
    c.setBounds (r.withWidth (juce::jmax (0, r.getWidth())).withHeight (juce::jmax (0, r.getHeight())));
}

// Clears the visible flag as well as the bounds, so a later layout has to set both again. empty()
// below leaves the flag alone, and new bounds are enough to bring the component back.
void hideAndEmpty (std::initializer_list<juce::Component*> components)
{
    for (auto* c : components)
    {
        c->setVisible (false);
        c->setBounds ({});
    }
}

void empty (std::initializer_list<juce::Component*> components)
{
    for (auto* c : components)
        c->setBounds ({});
}

// A piece of a row, `height` high, at absolute top `top`.
Rect takeLeftAt (Rect& row, int width, int top, int height)
{
    // removeFromLeft hands out no more than the width that is left, so in a narrow row the last
    // pieces shrink to nothing instead of running past its end.
    const auto piece = row.removeFromLeft (width);
    return { piece.getX(), top, piece.getWidth(), height };
}
} // namespace

bool SampleCardComponent::hasValidLoop() const
{
    // The comparison is strict: a loop whose start equals its end counts as no loop.
    return sample->hasExistingLoop && sample->loopStart < sample->loopEnd;
}

bool SampleCardComponent::noLoopControls() const
{
    return ! hasValidLoop() || wavetableMode;
}

bool SampleCardComponent::isOneShot() const
{
    return sample->oneShot;
}

bool SampleCardComponent::helixApplyPending() const
{
    // Decides which group the action row shows. With Helix on or pending and flux off, 0 crossfade
    // samples gives the Helix amount, and 1 or more gives the crossfade slider. crossfadeChanged()
    // tests the same fields, so the two must stay in step.
    return ! sample->fluxMode && sample->crossfadeSamples < 1 && (sample->helixMode || sample->helixManualPending);
}

bool SampleCardComponent::compactLoopRow() const
{
    // In these cases the seamless row is left out and the waveform moves up. paint() spells out
    // the same conditions for the bar in that row, so a change here needs one there.
    return isOneShot() || noLoopControls() || helixApplyPending();
}

bool SampleCardComponent::expertStrip() const
{
    return expertMode && ! isOneShot();
}

//==============================================================================
void SampleCardComponent::resized()
{
    // The other layout methods repeat this inset, and several panels use its left edge as a plain
    // 12. Change them together.
    const auto content = getLocalBounds().reduced (12, 4);
    // Only the one-shot panel sets the divider. Without this reset, paint() would go on drawing it
    // after the card changed to a loop or collapsed.
    trimDividerBounds = {};

    if (! sample->includeInExport)
    {
        layoutCollapsed (content);
        return;
    }

    // An earlier one-shot layout may have hidden some of these. This has to come before
    // layoutOneShotPanel(), which hides the snapshot row and the move toggle again.
    for (juce::Component* c : { (juce::Component*) &waveform, (juce::Component*) &rootLabel, (juce::Component*) &rootEditor,
                                (juce::Component*) &snapshotLabel, (juce::Component*) &snapshotResetButton,
                                (juce::Component*) &moveBothToggle, (juce::Component*) &infoLabel,
                                (juce::Component*) &exportNameLabel })
        c->setVisible (true);
    for (auto& slot : snapshotSlotButtons)
        slot.setVisible (true);

    auto rest = content;

    // Header row.
    {
        auto row = rest.removeFromTop (juce::jmin (34, content.getHeight()));
        place (exportToggle, centredIn (row.removeFromLeft (70), 28));
        row.removeFromLeft (4);
        // A fifth of what is left of the row, between 80 and 200. On a 924 wide card the content
        // is 900, 826 remain after the toggle and its gap, and the name gets 165.
        place (exportNameLabel, row.removeFromLeft (juce::jlimit (80, 200, (int) ((float) row.getWidth() * 0.2f))));
        row.removeFromLeft (4);
        place (moveBothToggle, centredIn (row.removeFromLeft (74), 32));
        row.removeFromLeft (14);
        place (snapshotLabel, row.removeFromLeft (juce::jmax (textWidth (snapshotLabel, snapshotLabel.getText()), 58) + 8));
        row.removeFromLeft (4);
        for (auto& slot : snapshotSlotButtons)
        {
            place (slot, centredIn (row.removeFromLeft (84), 32));
            row.removeFromLeft (4);
        }
        place (snapshotResetButton, centredIn (row.removeFromLeft (56), 32));
    }

    // Root row. The info line follows the root box: beside the snapshot row
    // it had too little room to read whole at the smaller window sizes.
    {
        rest.removeFromTop (4);
        auto row = rest.removeFromTop (22);
        // Half of the 22 high row. The 18 high label starts 9 above this line and the 20 high
        // editor 10 above it, so both are centred on it.
        const int middle = row.getY() + 11;
        place (rootLabel, takeLeftAt (row, juce::jmax (textWidth (rootLabel, rootLabel.getText()), 34) + 12, middle - 9, 18));
        row.removeFromLeft (6);
        place (rootEditor, takeLeftAt (row, 132, middle - 10, 20));
        row.removeFromLeft (16);
        place (infoLabel, row);
    }

    rest.removeFromTop (4);
    // The compact form uses 4 pixels here and the full one 20 + 8, so the waveform sits 24 pixels
    // higher without the seamless row.
    if (compactLoopRow())
    {
        empty ({ &seamlessLabel, &seamlessValueLabel });
        rest.removeFromTop (4);
    }
    else
    {
        auto row = rest.removeFromTop (20);
        place (seamlessLabel, row.removeFromLeft (120));
        place (seamlessValueLabel, row.removeFromRight (52));
        rest.removeFromTop (8);
    }

    // The expert strip takes 25 pixels from the waveform, which leaves more height for the panels
    // below it.
    place (waveform, rest.removeFromTop (expertStrip() ? 130 : 155));
    rest.removeFromTop (8);

    // Both calls take their height off `rest`, and layoutTrimAndNudge() works with what remains.
    // It must run last: it also sets the visible flags of the trim controls that the one-shot
    // panel has placed.
    if (isOneShot())
        layoutOneShotPanel (rest);
    else
        layoutActionRow (rest);

    layoutTrimAndNudge (rest);
}

void SampleCardComponent::layoutCollapsed (Rect content)
{
    // The other children lose their bounds but keep their visible flags, so the next full layout
    // brings them back by placing them.
    for (auto* child : getChildren())
        if (child != &exportToggle && child != &exportNameLabel && child != &infoLabel)
            child->setBounds ({});
    // paint() skips empty boxes, so clearing these removes the panel backgrounds from a collapsed
    // card.
    actionPanelBounds = trimPanelBounds = nudgePanelBounds = {};
    exportNameLabel.setVisible (true);
    infoLabel.setVisible (true);

    auto row = content.removeFromTop (juce::jmin (34, content.getHeight()));
    place (exportToggle, centredIn (row.removeFromLeft (70), 28));
    row.removeFromLeft (4);
    place (exportNameLabel, row.removeFromLeft (juce::jlimit (120, 360, (int) ((float) row.getWidth() * 0.35f))));
    row.removeFromLeft (4);
    place (infoLabel, row);
}

// Puts everything into a single row of at most 48 pixels: trim controls for both ends on the left,
// the three play buttons in a box on the right. The trim controls are only placed here;
// layoutTrimAndNudge() makes them visible afterwards.
void SampleCardComponent::layoutOneShotPanel (Rect& rest)
{
    hideAndEmpty ({ &findLoopButton, &applyToAllButton, &applyHelixButton, &crossfadeSlider, &crossfadeLabel,
                    &crossfadeValueLabel, &helixAmountSlider, &helixAmountLabel, &helixAmountValueLabel, &zoomSlider,
                    &zoomLabel, &trimToggleButton, &seamlessLabel, &seamlessValueLabel });
    if (lockButton != nullptr)
        hideAndEmpty ({ lockButton.get() });
    for (auto& b : curveButtons)
        hideAndEmpty ({ &b });
    for (juce::Component* c : { (juce::Component*) &snapshotLabel, (juce::Component*) &snapshotResetButton,
                                (juce::Component*) &moveBothToggle })
        c->setVisible (false);
    for (auto& slot : snapshotSlotButtons)
        slot.setVisible (false);

    rest.removeFromTop (4);
    auto row = rest.removeFromTop (juce::jmin (48, rest.getHeight()));
    const int contentWidth = getLocalBounds().reduced (12, 4).getWidth();
    // A third of the content, at most 184. Content of 900 gives 184 here and 900 - 184 - 8 = 708
    // for the trim panel; content of 480 gives 160.
    actionPanelBounds = row.removeFromRight (juce::jmin (contentWidth / 3, 184));
    trimPanelBounds = Rect (12, row.getY(), juce::jmax (0, contentWidth - actionPanelBounds.getWidth() - 8), row.getHeight());
    nudgePanelBounds = {};

    const auto& box = actionPanelBounds;
    const int top = box.getY() + (box.getHeight() - 8) / 2 - 12;
    Rect buttons (box.getX() + 6, top, juce::jmax (0, box.getWidth() - 12), 32);
    place (playFromStartButton, buttons.removeFromLeft (54));
    buttons.removeFromLeft (4);
    place (playLoopButton, buttons.removeFromLeft (50));
    buttons.removeFromLeft (4);
    place (playFullButton, buttons.removeFromLeft (52));

    const auto inner = trimPanelBounds.reduced (8);
    const int W = inner.getWidth();
    auto halves = inner;
    // The 26 is 8 of padding on each side plus the gap of 10. A 708 wide panel gives halves of
    // 341, and 341 + 10 + 341 fills the inner 692 exactly.
    const int half = juce::jmin (W, juce::jmax (0, (trimPanelBounds.getWidth() - 26) / 2));
    const auto left = halves.removeFromLeft (half);
    const int gap = juce::jmin (halves.getWidth(), 10);
    halves.removeFromLeft (gap);
    trimDividerBounds = Rect (trimPanelBounds.getX() + 8 + half + gap / 2, trimPanelBounds.getY() + 14, 1,
                              juce::jmax (trimPanelBounds.getHeight() - 16, 12) - 12);
    layoutOneShotTrimRow (left, true);
    layoutOneShotTrimRow (halves, false);
}

// Hands out one side's seven controls in a fixed order, so that both trim layouts can serve either
// side. The structured bindings there go by position: a new or moved member has to change in the
// same place in all of them.
SampleCardComponent::TrimRow SampleCardComponent::trimRow (bool startSide)
{
    if (startSide)
        return { startTrimLabel, startTrimSlider, startTrimValueLabel, startCutButton, startFadeButton,
                 startBatchAllButton, startApplyButton };
    return { endTrimLabel, endTrimSlider, endTrimValueLabel, endCutButton, endFadeButton, endBatchAllButton, endApplyButton };
}

// The fixed widths are taken from both ends and the slider gets the rest, so it is the first to
// shrink. In a 341 wide half the label takes 52 + 2 and the right side 241, which leaves 46 for
// the slider.
void SampleCardComponent::layoutOneShotTrimRow (Rect half, bool startSide)
{
    auto [label, slider, value, cut, fade, batch, apply] = trimRow (startSide);
    const int top = half.getY() + half.getHeight() / 2 - 16;
    const auto button = [top] (Rect piece) { return Rect (piece.getX(), top, piece.getWidth(), 32); };

    place (label, half.removeFromLeft (trimLabelWidth (startTrimLabel, endTrimLabel)));
    half.removeFromLeft (2);
    place (apply, button (half.removeFromRight (54)));
    half.removeFromRight (3);
    place (batch, button (half.removeFromRight (52)));
    half.removeFromRight (3);
    place (fade, button (half.removeFromRight (48)));
    half.removeFromRight (3);
    place (cut, button (half.removeFromRight (42)));
    half.removeFromRight (4);
    place (value, half.removeFromRight (28));
    half.removeFromRight (4);
    place (slider, half);
}

void SampleCardComponent::layoutActionRow (Rect& rest)
{
    const int contentWidth = getLocalBounds().reduced (12, 4).getWidth();
    actionPanelBounds = Rect (12, rest.getY(), contentWidth, juce::jmin (48, rest.getHeight()));
    rest.removeFromTop (actionPanelBounds.getHeight());

    const auto& box = actionPanelBounds;
    auto inner = Rect (box.getX() + 8, box.getY() + 4, juce::jmax (0, box.getWidth() - 16), juce::jmax (0, box.getHeight() - 8));
    // Both tops centre their control in the box. In a 48 high box the 32 high buttons start at 8
    // and the 28 high lock at 10, so each has its middle at 24.
    const int buttonTop = box.getY() + (box.getHeight() - 8) / 2 - 12;
    const int lockTop = box.getY() + (box.getHeight() - 8) / 2 - 10;

    // The widths are sums of what follows: 28 + 4 + 104 + 4 + 104 = 244, and another 4 + 104 for
    // the Helix button makes 352. A new button width must be added here too, or the last piece is
    // cut short.
    auto leftGroup = inner.removeFromLeft (juce::jmin (inner.getWidth(), sample->helixManualPending ? 352 : 244));
    const int leftRight = leftGroup.getRight();
    if (lockButton != nullptr)
    {
        place (*lockButton, takeLeftAt (leftGroup, 28, lockTop, 28));
        leftGroup.removeFromLeft (4);
    }
    place (findLoopButton, takeLeftAt (leftGroup, 104, buttonTop, 32));
    leftGroup.removeFromLeft (4);
    place (applyToAllButton, takeLeftAt (leftGroup, 104, buttonTop, 32));
    if (sample->helixManualPending)
    {
        leftGroup.removeFromLeft (4);
        place (applyHelixButton, takeLeftAt (leftGroup, 104, buttonTop, 32));
    }
    else
    {
        // Without this the button would keep the bounds from an earlier layout in which Helix was
        // pending.
        applyHelixButton.setBounds ({});
    }

    auto rightGroup = inner.removeFromRight (juce::jmin (inner.getWidth(), 172));
    place (playFromStartButton, takeLeftAt (rightGroup, 54, buttonTop, 32));
    rightGroup.removeFromLeft (4);
    place (playLoopButton, takeLeftAt (rightGroup, 50, buttonTop, 32));
    rightGroup.removeFromLeft (4);
    place (playFullButton, takeLeftAt (rightGroup, 52, buttonTop, 32));

    // The centre block keeps at least 380 pixels, even over the side groups.
    const int free = inner.getWidth();
    const int blockWidth = juce::jlimit (380, 620, free);
    // Centred on the free space between the side groups. With 300 free the block is 380 wide and
    // starts at leftRight + 150 - 190, so it reaches 40 pixels over each side.
    Rect block (leftRight + free / 2 - blockWidth / 2, inner.getY(), blockWidth, inner.getHeight());

    // One of three contents starts the block: Helix amount, nothing, or crossfade. Each branch
    // empties the controls it does not use, since the groups share one place and old bounds would
    // overlap the new ones.
    if (helixApplyPending() && ! noLoopControls())
    {
        auto group = block.removeFromLeft (312);
        const int L = juce::jlimit (88, 300, textWidth (helixAmountLabel, "Helix amount"));
        place (helixAmountLabel, group.removeFromLeft (L + 12));
        // A text wider than 182 pixels takes its extra room from the slider: at 200 the slider
        // gets 100 instead of 118.
        place (helixAmountSlider, group.removeFromLeft (juce::jmin (118, 300 - L)));
        group.removeFromLeft (juce::jmin (group.getWidth(), 4));
        place (helixAmountValueLabel, group.removeFromLeft (44));
        empty ({ &crossfadeLabel, &crossfadeSlider, &crossfadeValueLabel });
    }
    else if (noLoopControls())
    {
        empty ({ &crossfadeLabel, &crossfadeSlider, &crossfadeValueLabel, &helixAmountLabel, &helixAmountSlider,
                 &helixAmountValueLabel });
    }
    else
    {
        // Taken off the block in flux mode too, where it stays blank, so the zoom controls do not
        // move when flux is switched.
        auto group = block.removeFromLeft (280);
        if (sample->fluxMode)
        {
            empty ({ &crossfadeLabel, &crossfadeSlider, &crossfadeValueLabel });
        }
        else
        {
            // Measured from the fixed caption. With the minimum of 62 the group uses 74 + 110 + 4
            // + 58 = 246 of its 280 pixels, and the rest lets the value label grow.
            const int L = juce::jlimit (62, 268, textWidth (crossfadeLabel, "Crossfade"));
            place (crossfadeLabel, group.removeFromLeft (L + 12));
            place (crossfadeSlider, group.removeFromLeft (juce::jmin (110, 268 - L)));
            group.removeFromLeft (juce::jmin (group.getWidth(), 4));
            // Wider than 58 when large text or a long crossfade needs it.
            place (crossfadeValueLabel,
                   group.removeFromLeft (juce::jmax (58, textWidth (crossfadeValueLabel, crossfadeValueLabel.getText()) + 8)));
        }
        empty ({ &helixAmountLabel, &helixAmountSlider, &helixAmountValueLabel });
    }
    for (auto& b : curveButtons)
        b.setBounds ({});

    // The one-shot panel hid the zoom pair: a card back on a loop shows it again.
    zoomLabel.setVisible (true);
    zoomSlider.setVisible (true);
    block.removeFromLeft (8);
    place (zoomLabel, block.removeFromLeft (juce::jmin (block.getWidth(), juce::jmax (textWidth (zoomLabel, "Zoom"), 36) + 10)));
    place (zoomSlider, block.removeFromLeft (110));
    if (expertStrip())
    {
        trimToggleButton.setVisible (true);
        block.removeFromLeft (4);
        place (trimToggleButton, takeLeftAt (block, 72, buttonTop, 32));
    }
    else
    {
        hideAndEmpty ({ &trimToggleButton });
    }

    snapshotLabel.setVisible (true);
    moveBothToggle.setVisible (true);
    snapshotResetButton.setVisible (true);
    for (auto& slot : snapshotSlotButtons)
        slot.setVisible (true);
}

// Used for loop cards, where the row is wider than in the one-shot panel. Everything is placed
// from the left and the slider takes 42% of what the label leaves: 607 pixels give 254, and the
// controls after it need 236.
void SampleCardComponent::layoutTrimRow (Rect row, bool startSide)
{
    auto [label, slider, value, cut, fade, batch, apply] = trimRow (startSide);
    const int top = row.getY() + row.getHeight() / 2 - 16;

    place (label, row.removeFromLeft (trimLabelWidth (startTrimLabel, endTrimLabel)));
    place (slider, row.removeFromLeft ((int) ((float) row.getWidth() * 0.42f)));
    place (value, row.removeFromLeft (40));
    place (cut, takeLeftAt (row, 42, top, 32));
    row.removeFromLeft (2);
    place (fade, takeLeftAt (row, 42, top, 32));
    row.removeFromLeft (2);
    place (batch, takeLeftAt (row, 52, top, 32));
    row.removeFromLeft (4);
    place (apply, takeLeftAt (row, 52, top, 32));
}

void SampleCardComponent::layoutTrimAndNudge (Rect& rest)
{
    std::vector<juce::Component*> trimControls { &startTrimSlider, &endTrimSlider, &startTrimLabel, &endTrimLabel,
                                                 &startTrimValueLabel, &endTrimValueLabel, &startCutButton,
                                                 &startFadeButton, &endCutButton, &endFadeButton,
                                                 &startBatchAllButton, &endBatchAllButton, &startApplyButton,
                                                 &endApplyButton };
    // A one-shot shows its trim controls without expert mode or an open panel.
    const bool trimShown = isOneShot() || (expertMode && trimPanelVisible);
    const bool nudgeShown = trimShown && expertMode && ! noLoopControls() && ! isOneShot();
    // Flags are set before any of the early returns below, so every path leaves them matching the
    // current mode. The returns then only deal with bounds.
    for (auto* c : trimControls)
        c->setVisible (trimShown);
    for (auto& b : nudgeButtons)
        b.setVisible (nudgeShown);

    const int contentWidth = getLocalBounds().reduced (12, 4).getWidth();
    const auto hideNudges = [this]
    {
        for (auto& b : nudgeButtons)
            hideAndEmpty ({ &b });
    };

    // layoutOneShotPanel() has already set trimPanelBounds and placed both trim rows, so this path
    // must leave them alone.
    if (isOneShot())
    {
        nudgePanelBounds = {};
        hideNudges();
        return;
    }

    if (! (expertStrip() && trimPanelVisible))
    {
        trimPanelBounds = nudgePanelBounds = {};
        for (auto* c : trimControls)
            c->setBounds ({});
        // This overrides layoutActionRow(), which may have just placed the Helix amount group:
        // outside expert mode the group ends up with no size.
        if (! expertMode)
        {
            for (auto& b : curveButtons)
                b.setBounds ({});
            empty ({ &helixAmountLabel, &helixAmountSlider, &helixAmountValueLabel });
        }
        hideNudges();
        return;
    }

    rest.removeFromTop (8);
    // The 96 is made up of 16 padding, 8 for the caption, a row of 36, a gap of 4 and a second row
    // of 32. The 32 high buttons just fit the second row.
    const int height = juce::jmin (96, rest.getHeight());
    const bool withNudge = ! noLoopControls();
    // Three quarters of the width when nudge buttons share the strip. Content of 900 gives a trim
    // panel of 675, and after the gap of 8 the nudge panel gets 217.
    trimPanelBounds = Rect (12, rest.getY(), withNudge ? juce::jmin (contentWidth, (int) ((float) contentWidth * 0.75f)) : contentWidth,
                            height);
    nudgePanelBounds = {};
    if (withNudge)
    {
        const int x = trimPanelBounds.getRight() + 8;
        nudgePanelBounds = Rect (x, rest.getY(), juce::jmax (0, 12 + contentWidth - x), height);
    }
    rest.removeFromTop (height);

    auto trimInner = trimPanelBounds.reduced (8);
    // Together with the padding this starts the rows 16 below the panel's top, where the caption
    // that paint() draws from 6 to 16 ends.
    trimInner.removeFromTop (8);
    layoutTrimRow (trimInner.removeFromTop (juce::jmin (36, trimInner.getHeight())), true);
    trimInner.removeFromTop (4);
    layoutTrimRow (trimInner.removeFromTop (juce::jmin (36, trimInner.getHeight())), false);

    if (! withNudge)
    {
        hideNudges();
        return;
    }

    auto nudgeInner = nudgePanelBounds.reduced (8);
    nudgeInner.removeFromTop (8);
    // Four equal columns of at least 30 pixels. A 217 wide panel has 201 inside, which gives (201
    // - 6) / 4 = 48.
    const int L = juce::jmax ((nudgeInner.getWidth() - 6) / 4, 30);
    for (int r = 0; r < 2; ++r)
    {
        // Row r holds buttons r * 4 to r * 4 + 3, so the order in nudgeButtons decides the grid,
        // and the array must have at least eight entries.
        auto row = nudgeInner.removeFromTop (juce::jmin (32, nudgeInner.getHeight()));
        for (int i = 0; i < 4; ++i)
            place (nudgeButtons[(size_t) (r * 4 + i)], row.removeFromLeft (L));
        nudgeInner.removeFromTop (4);
    }
}

//==============================================================================
void SampleCardComponent::paint (juce::Graphics& g)
{
    const bool dark = darkThemeEnabled;
    const int w = getWidth(), h = getHeight();

    {
        // The shadow also fills its whole inside, which the card's own fill
        // covers again: leave the inside out (all but the rounded corners).
        juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (getLocalBounds().reduced (12));
        juce::DropShadow (juce::Colour (dark ? 0x66000000u : 0x14000000u), 6, { 0, 2 })
            .drawForRectangle (g, Rect (1, 1, juce::jmax (0, w - 2), juce::jmax (0, h - 2)));
    }

    g.setColour (themeEntry (1));
    fillRoundedBox (g, getLocalBounds(), 12.0f);
    g.setColour (themeEntry (8).withAlpha ((juce::uint8) (dark ? 0xd9 : 0x26)));
    drawRoundedBoxOutline (g, getLocalBounds(), 12.0f);

    const juce::Rectangle<float> inset (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f);
    // The live note highlight wins over the focus flash. The timer goes on counting the flash down
    // meanwhile, so the flash may be over when the highlight ends.
    if (liveNoteHighlight)
    {
        g.setColour (juce::Colour (0x44ff8a1au));
        g.fillRoundedRectangle (inset, 11.0f);
        g.setColour (juce::Colour (0xffff8a1au));
        g.drawRoundedRectangle (inset, 11.0f, 3.0f);
    }
    else if (focusFlashTicks > 0)
    {
        // The outline fades with the ticks: 18 give 0.40, an alpha of 102, and the last one gives
        // about 0.136, or 35. The colour below has no alpha of its own and would be invisible
        // without withAlpha().
        const float a = (float) focusFlashTicks / 18.0f * 0.28f + 0.12f;
        const auto alpha = (juce::uint8) (a <= 0.0f ? 0 : (a >= 1.0f ? 0xff : juce::roundToInt (a * 255.0f)));
        g.setColour (juce::Colour (0x3a7bd5u).withAlpha (alpha));
        g.drawRoundedRectangle (1.5f, 1.5f, (float) w - 3.0f, (float) h - 3.0f, 11.0f, 2.0f);
    }

    if (hasValidLoop() && ! isOneShot() && ! wavetableMode && ! helixApplyPending() && sample->includeInExport)
    {
        const int x = 16 + juce::jmin (w - 32, 110);
        const int width = juce::jmax (0, juce::jmax (0, (w - 32) - 110) - 56);
        int rest = h - 24, r = 0;
        // Adds up row heights as far as the card's height allows. With enough height r is 58 and y
        // is 12 + 58 + 7 = 77, inside the seamless row that resized() puts at 68 to 88. The bar
        // does not read the label's bounds, so moving that row means changing these steps.
        for (int step : { 26, 4, 22, 6 })
        {
            const int t = juce::jmax (0, juce::jmin (step, rest));
            r += t;
            rest -= t;
        }
        const float y = 12.0f + (float) r + (float) (juce::jmin (rest, 18) - 4) / 2.0f;
        g.setColour (themeEntry (6));
        g.fillRoundedRectangle ((float) x, y, (float) width, 4.0f, 2.0f);
        if (seamlessMatchScore > 0.0)
        {
            const double score = seamlessMatchScore;
            // Each limit belongs to the better colour: 0.8 is green, 0.79 blue, 0.3 amber, and
            // anything lower red. A score of 0 leaves just the empty track.
            const juce::uint32 colour = score >= 0.8 ? 0xff16a34a : (score >= 0.5 ? 0xff2563eb : (score >= 0.3 ? 0xffd97706 : 0xffdc2626));
            g.setColour (juce::Colour (colour));
            g.fillRoundedRectangle ((float) x, y, (float) std::round (width * score), 4.0f, 2.0f);
        }
    }

    for (const auto* box : { &actionPanelBounds, &trimPanelBounds, &nudgePanelBounds })
    {
        // The layout clears the box of a panel it does not show, and this test keeps such a box
        // from being drawn.
        if (box->getWidth() < 1 || box->getHeight() < 1)
            continue;
        const auto f = box->toFloat();
        g.setColour (themeEntry (2));
        fillRoundedBox (g, *box, 10.0f);
        g.setColour (themeEntry (8).withAlpha ((juce::uint8) (dark ? 0x59 : 0x45)));
        drawRoundedBoxOutline (g, *box, 10.0f);
        g.setColour (themeEntry (8));
        g.drawLine (f.getX() + 1.0f, f.getBottom() - 1.0f, f.getRight() - 1.0f, f.getBottom() - 1.0f, 1.0f);
    }

    if (! trimDividerBounds.isEmpty())
    {
        g.setColour (juce::Colour (0x26000000u));
        g.fillRect (trimDividerBounds);
    }

    if (! isOneShot())
    {
        const auto caption = [&] (Rect box, int width, const char* text)
        {
            if (box.isEmpty())
                return;
            // The patch has a fixed size while the font grows with textScale, so text that no
            // longer fits is shortened with an ellipsis.
            const Rect patch (box.getX() + 10, box.getY() + 6, width, 10);
            g.setColour (themeEntry (1));
            g.fillRect (patch);
            g.setColour (themeEntry (13));
            g.setFont (juce::Font (10.0f * textScale, juce::Font::bold));
            g.drawText (text, patch, juce::Justification::centred, true);
        };
        caption (trimPanelBounds, 40, "TRIM");
        caption (nudgePanelBounds, 46, "NUDGE");
    }

    // Both tests are needed: the one-shot panel hides the button, but the collapsed layout only
    // empties its bounds.
    if (sample->findLoopInProgress && findLoopButton.isVisible() && ! findLoopButton.getBounds().isEmpty())
    {
        const auto b = findLoopButton.getBounds();
        // The spinner sits 24 pixels right of the button's centre: 68 from the left edge of a 104
        // wide button.
        const int x = b.getX() + (b.getWidth() - 16) / 2 + 24, y = b.getY() + (b.getHeight() - 16) / 2;
        g.setColour (juce::Colour (0x2a000000u));
        g.fillEllipse ((float) x, (float) y, 16.0f, 16.0f);
        getLookAndFeel().drawSpinningWaitAnimation (g, juce::Colour (0xff2f7fffu), x, y, 16, 16);
    }
}

// Serves the flash and the playhead with one timer and stops it once neither needs it. Nothing
// here starts it again, so code that begins a flash or playback has to do that.
void SampleCardComponent::timerCallback()
{
    if (focusFlashTicks > 0)
    {
        // At 25 ms a tick, 18 ticks last 450 ms.
        --focusFlashTicks;
        repaint();
    }

    if (playing && playbackMode != 0)
    {
        const bool auditionPlaying = playbackEngine.source.playing.load();
        bool ours = false;
        if (auditionPlaying)
        {
            std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
            // The engine may be playing another sample, in which case this card hides its
            // playhead. The source's fields are read under its mutex, which is released again
            // before any repaint.
            ours = playbackEngine.source.previewSample == sample;
        }
        if (ours)
        {
            double position = 0.0;
            {
                std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
                position = playbackEngine.source.position;
            }
            // Rounded to a whole sample: 1000.6 is shown at 1001.
            waveform.playheadSample = (double) std::llround (position);
            waveform.playheadVisible = true;
        }
        else
        {
            waveform.playheadVisible = false;
        }
        waveform.repaint();
        // Leaves the timer running for as long as the card counts as playing, even while the
        // engine is silent or on another sample.
        return;
    }

    // The flash still needs ticks after playback has ended, so the timer may stop only when the
    // count reaches 0.
    if (focusFlashTicks > 0)
        return;
    stopTimer();
    waveform.playheadVisible = false;
    waveform.repaint();
}
