// The editor window's own drawing: background, dark header, landing cards and
// drop zone, and the progress overlay of running jobs over all children.
#include "editor/MainComponent.h"

#include "looks/ThemePalette.h"
#include "editor/ExportProgressOverlay.h"
#include "export/ExportTargets.h"

#include <cmath>

namespace
{

// Halves go away from zero, so 12.5 becomes 13 and 0.5 becomes 1. The bar width and the percent
// text both round here, which keeps the two in step.
int roundToPixel (double v)
{
    return (int) std::round (v);
}

// The outline is inset by half a pixel because a 1 px stroke is centred on its path: for a 100 px
// wide panel it runs from 0.5 to 99.5, fills whole pixels and stays inside r. The jmax calls keep
// an empty r from giving a negative outline size.
void fillRoundedPanel (juce::Graphics& g, juce::Rectangle<int> r, float corner, juce::Colour fill, juce::Colour outline)
{
    g.setColour (fill);
    g.fillRoundedRectangle (r.toFloat(), corner);
    g.setColour (outline);
    g.drawRoundedRectangle ((float) r.getX() + 0.5f, (float) r.getY() + 0.5f,
                            (float) juce::jmax (0, r.getWidth() - 1), (float) juce::jmax (0, r.getHeight() - 1),
                            corner, 1.0f);
}

// Uses whatever colour and font the caller has just set on g. A minimum scale of 0 selects JUCE's
// default squeeze limit for text too long for its single line, and an empty rectangle draws
// nothing, so callers may pass a width that has shrunk to 0.
void drawOverlayText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> r, juce::Justification j)
{
    g.drawFittedText (text, r, j, 1, 0.0f);
}

const juce::Colour overlayTitle (0xffececf0), overlaySpinner (0xff4d88ff);

// The fill's alpha of 0xf6 lets a trace of the covered controls show through. Import and find-loop
// panels share it and so look alike.
void fillProgressPanel (juce::Graphics& g, juce::Rectangle<int> r)
{
    fillRoundedPanel (g, r, 10.0f, juce::Colour (0xf61b1b1d), juce::Colour (0xff34343a));
}

// f must already lie within 0..1, since nothing here stops the filled part from running past its
// track; both callers limit it first. A 588 px track at 0.25 is filled for 147 px.
void drawProgressBar (juce::Graphics& g, juce::Rectangle<int> r, double f)
{
    g.setColour (juce::Colour (0xff2d2d33));
    g.fillRoundedRectangle (r.toFloat(), 5.0f);
    g.setColour (juce::Colour (0xff2563eb));
    g.fillRoundedRectangle (r.withWidth (roundToPixel (r.getWidth() * f)).toFloat(), 5.0f);
}

// Replaces the colour and font on g, so a caller has to draw its own text first. The value is
// rounded, not cut: 0.996 already reads 100%.
void drawProgressPercent (juce::Graphics& g, juce::Rectangle<int> r, double f)
{
    g.setColour (juce::Colour (0xffb5b5bc));
    g.setFont (juce::Font (12.0f));
    drawOverlayText (g, juce::String (roundToPixel (f * 100.0)) + "%", r, juce::Justification::centredRight);
}
} // namespace

// Centres a panel of at most 620 x 120 with at least 80 px free on each side. A 1000 x 700 window
// gives x = 420 - 310 + 80 = 190 and y = 230 + 60 = 290. At a width of 160 or less the panel is 0
// wide, and below a height of 240 its top stays at 60.
juce::Rectangle<int> jobProgressPanelBounds (int width, int height)
{
    const int bw = juce::jmin (juce::jmax (0, width - 160), 620);
    const int x = juce::jmax (0, width - 160) / 2 - bw / 2 + 80;
    const int y = juce::jmax (0, height - 240) / 2 + 60;
    return { x, y, bw, 120 };
}

// Stacks three rows at fixed offsets from the panel's top: spinner and text at 6..28, the bar at
// 40..52 and the percent at 58..80. Nothing here starts a timer, so the spinner turns only as
// often as the caller's component is repainted.
void paintJobProgressPanel (juce::Graphics& g, juce::LookAndFeel& look, juce::Rectangle<int> panel,
                            const juce::String& text, double progress)
{
    const int bw = panel.getWidth(), x = panel.getX(), y = panel.getY();
    fillProgressPanel (g, panel);

    // The inner width leaves 16 px on each side, so 620 gives 588. Spinner and gap then take only
    // what is left, which keeps the text width at 0 or more: a panel 52 wide has iw 20, sp 16, gap
    // 4 and no room for text.
    const int iw = juce::jmax (32, bw) - 32;
    const int sp = juce::jmin (iw, 16);
    const int gap = juce::jmin (iw - sp, 8);
    g.setColour (juce::Colour (0x20000000));
    g.fillEllipse ((float) (x + 16), (float) (y + 6), (float) sp, 22.0f);
    look.drawSpinningWaitAnimation (g, overlaySpinner, x + 16, y + 6, sp, 22);

    g.setColour (overlayTitle);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    drawOverlayText (g, text, { x + 16 + sp + gap, y + 6, iw - sp - gap, 22 }, juce::Justification::centredLeft);

    // A negative progress is shown as 0%, while the spinner still tells that work goes on. Values
    // above 1 stop at a full bar.
    const double f = progress < 0.0 ? 0.0 : juce::jmin (1.0, progress);
    drawProgressBar (g, { x + 16, y + 40, iw, 12 }, f);
    drawProgressPercent (g, { x + 16, y + 58, iw, 22 }, f);
}

// The shared box behind groups of header controls. Boxes without width or height are dropped here,
// so callers can pass sizes worked out by subtraction.
void MainComponent::paintHeaderBackground (juce::Graphics& g, juce::Rectangle<int> box) const
{
    if (box.getWidth() < 1 || box.getHeight() < 1)
        return;

    const auto r = box.toFloat();
    // Both gradient points have the same x, so the colour changes only from top to bottom.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff313138), r.getX(), r.getY(), juce::Colour (0xff3a3a42),
                                             r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (juce::Colour (0xff17171a));
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                            juce::jmax (r.getHeight() - 1.0f, 0.0f), 8.0f, 1.0f);
}

// Paints one whole landing card from the back forwards: shadow, card, icon tile, icon, title,
// subtitle. All offsets count from the card's top left corner, and a card that has not been given
// a size is skipped.
void MainComponent::paintHeaderDecorations (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<int> card,
                                            const juce::String& title, const juce::String& subtitle,
                                            juce::Colour accent, bool autosampleIcon) const
{
    if (card.getWidth() < 1 || card.getHeight() < 1)
        return;

    const float x = (float) card.getX(), y = (float) card.getY();
    const float w = (float) card.getWidth(), h = (float) card.getHeight();

    // The shadow has to come before the card's fill. It reaches 2 px out at the sides, 1 px above
    // and 5 px below (h + 6 from y - 1), which makes the card look raised.
    g.setColour (juce::Colour (0x12000000));
    g.fillRoundedRectangle (x - 2.0f, y - 1.0f, w + 4.0f, h + 6.0f, 14.0f);
    g.setColour (juce::Colour (palette.spare19));
    g.fillRoundedRectangle (x, y, w, h, 14.0f);

    const float cx = x + w / 2.0f;
    // The cast picks the 8-bit overload of withAlpha; a plain int would be ambiguous between that
    // and the float one. 0x33 is 51 of 255, a 20% tint of the accent behind the nearly solid icon.
    g.setColour (accent.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle (cx - 24.0f, y + 18.0f, 48.0f, 48.0f, 12.0f);

    g.setColour (accent.withAlpha ((juce::uint8) 0xf2));
    if (autosampleIcon)
    {
        // The centre of the 48 px tile, which starts at y + 18: 18 + 24 = 42. The star's outer
        // points lie 10 px from it and its inner corners 2.8 px off on both axes; the two small
        // dots are filled apart from the path.
        const float ix = cx, iy = y + 42.0f;
        juce::Path star;
        star.startNewSubPath (ix, iy - 10.0f);
        star.lineTo (ix + 2.8f, iy - 2.8f);
        star.lineTo (ix + 10.0f, iy);
        star.lineTo (ix + 2.8f, iy + 2.8f);
        star.lineTo (ix, iy + 10.0f);
        star.lineTo (ix - 2.8f, iy + 2.8f);
        star.lineTo (ix - 10.0f, iy);
        star.lineTo (ix - 2.8f, iy - 2.8f);
        star.closeSubPath();
        g.fillPath (star);
        g.fillEllipse (ix + 9.0f, iy - 12.0f, 4.0f, 4.0f);
        g.fillEllipse (ix - 12.0f, iy + 8.0f, 3.0f, 3.0f);
    }
    else
    {
        // Shaft, head and tray are sub-paths of one path, so a single stroke gives them the same
        // width and round ends. The tray starts at y + 50 and the shaft ends at y + 52, so they
        // join.
        juce::Path arrow;
        arrow.startNewSubPath (cx, y + 29.0f);
        arrow.lineTo (cx, y + 52.0f);
        arrow.startNewSubPath (cx - 7.0f, y + 36.0f);
        arrow.lineTo (cx, y + 29.0f);
        arrow.lineTo (cx + 7.0f, y + 36.0f);
        arrow.addRoundedRectangle (x + w / 2.0f - 11.0f, y + 50.0f, 22.0f, 8.0f, 3.0f);
        g.strokePath (arrow, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (juce::Colour (palette.spare20));
    g.setFont (juce::Font (27.0f, juce::Font::bold));
    g.drawFittedText (title, card.getX() + 14, card.getY() + 84, card.getWidth() - 28, 24, juce::Justification::centred, 1);
    g.setColour (juce::Colour (palette.spare21));
    g.setFont (juce::Font (15.0f));
    // Up to three whole lines rather than two squeezed ones: the cards are
    // narrow in the smaller windows.
    g.drawFittedText (subtitle, card.getX() + 20, card.getY() + 112, card.getWidth() - 40,
                      juce::jmax (0, card.getHeight() - 112 - 4), juce::Justification::centredTop, 3, 1.0f);
}

// Works from back to front: window background, first header row, header band with its boxes,
// separator lines, then the landing area if that screen is up. Each later part covers earlier
// ones, so the order matters.
void MainComponent::paint (juce::Graphics& g)
{
    const auto& palette = getThemePalette();
    const int W = getWidth(), H = getHeight();
    // The content is at most 1900 px wide and centred: a 2100 px window gets ox = 100, with plain
    // background at both sides. The scale s is 1 from 1400 px upwards and 0.5 at 700 px.
    const int cw = juce::jmin (W, 1900);
    const int ox = (W - cw) / 2;
    const float s = juce::jmin (1.0f, (float) juce::jmax (1, cw) / 1400.0f);
    const int HH = headerHeight();
    // Splits the header without leaving the window: first row t44, a 1 px line, then the rest. A
    // header of 300 in a window of 800 gives band 256, y0 45 and b1 255; a window only 30 high
    // gives t44 30 and both band and b1 0.
    const int Hc = juce::jmin (HH, H);
    const int t44 = juce::jmin (Hc, 44);
    const int band = Hc - t44;
    const int y0 = t44 + juce::jmin (1, band);
    const int b1 = band - juce::jmin (1, band);

    g.fillAll (juce::Colour (palette.windowBackground));

    // Header row 1.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff222226), 0.0f, 0.0f, juce::Colour (0xff1c1c20), 0.0f,
                                             (float) t44, false));
    g.fillRect (ox, 0, cw, t44);
    g.setColour (juce::Colour (0x103a3a40));
    g.fillRect (ox, 0, cw, juce::jmin (1, Hc));
    g.setColour (juce::Colour (0xff34343a));
    g.fillRect (ox, t44, cw, juce::jmin (1, band));

    // Header band.
    bool separators = false;
    if (headerCollapsed)
    {
        g.setColour (juce::Colour (0xff1c1c20));
        g.fillRect (ox, y0, cw, b1);
    }
    else
    {
        // The darker strip along the band's foot. Limiting it to b1 keeps the fill above it, b1 -
        // h, from going negative.
        const int h = juce::jmin (expertMode ? 28 : 24, b1);
        g.setColour (juce::Colour (0xff151518));
        g.fillRect (ox, y0 + b1 - h, cw, h);
        g.setColour (juce::Colour (0xff1c1c20));
        g.fillRect (ox, y0, cw, b1 - h);

        if (! expertMode)
        {
            if (cw - 24 >= 1 && b1 - h - 24 >= 1)
                paintHeaderBackground (g, { ox + 12, y0 + 12, cw - 24, b1 - h - 24 });
            separators = true;
        }
        else if (expertHeaderLayoutVersion == 2)
        {
            // Leaves 54 px free above the box and 12 px between it and the strip, which together
            // are the 66 taken off the height.
            const juce::Rectangle<int> panel (ox + 12, y0 + 54, juce::jmax (0, cw - 24), juce::jmax (0, b1 - h - 66));
            if (panel.getWidth() >= 1 && panel.getHeight() >= 1)
                paintHeaderBackground (g, panel);
            separators = true;
        }
        else
        {
            // Three columns: two of width C and a third of w3. If the third would get less than
            // 222 px, C gives way: at cw 600 it starts at 220, 662 is too much, so C becomes (600
            // - 222) / 2 = 189 and w3 is 222. C stops at 160 and w3 at 182, so below 502 px the
            // columns are wider than the content.
            int C = juce::jmax (220, juce::roundToInt (380.0f * s));
            if (cw < 2 * C + 222)
                C = juce::jmax (160, (cw - 222) / 2);
            const int w3 = juce::jmax (182, cw - 2 * C);
            const int p = juce::jmax (6, juce::roundToInt (10.0f * s));
            g.setColour (juce::Colour (0xff3e3e44));
            // Only layout 0 has two separate left columns and needs a line between them. Otherwise
            // they form one wide column, and just the line before the third column is drawn.
            if (expertHeaderLayoutVersion == 0)
                g.fillRect (ox + C, y0 + p, 1, b1 - h - 2 * p);
            g.fillRect (ox + 2 * C + 1, y0 + p, 1, b1 - h - 2 * p);

            if (expertHeaderLayoutVersion == 0)
            {
                // Three boxes of 58 with 12 px between them end at 152 + 58 = 210. The tall box
                // beside them ends there too (82 + 128), so a changed height has to be matched in
                // the other column.
                for (int py : { 12, 82, 152 })
                    paintHeaderBackground (g, { ox + 12, y0 + py, C - 24, 58 });
                paintHeaderBackground (g, { ox + C + 13, y0 + 12, C - 24, 58 });
                paintHeaderBackground (g, { ox + C + 13, y0 + 82, C - 24, 128 });
            }
            else if (livePlayTabSelected)
            {
                // These boxes start at 46, below a free strip at the top of the column. Both tab
                // variants end at 210: 162 + 48 here, 116 + 94 in the other. The width 2 * C - 23
                // ends 12 px before the dividing line at 2 * C + 1.
                for (int py : { 46, 104, 162 })
                    paintHeaderBackground (g, { ox + 12, y0 + py, 2 * C - 23, 48 });
            }
            else
            {
                paintHeaderBackground (g, { ox + 12, y0 + 46, 2 * C - 23, 58 });
                paintHeaderBackground (g, { ox + 12, y0 + 116, 2 * C - 23, 94 });
            }
            paintHeaderBackground (g, { ox + 2 * C + 14, y0 + 12, w3 - 26, 148 });
            paintHeaderBackground (g, { ox + 2 * C + 14, y0 + 172, w3 - 26, 78 });
        }
    }

    if (separators)
    {
        g.setColour (juce::Colour (0xff4a4a58));
        // The positions are used as they stand, without adding ox, so whoever fills the list has
        // to store component coordinates. A line whose bottom is not below its top is skipped.
        for (const auto& line : headerSeparatorLines)
            if (line.bottom > line.top)
                g.fillRect (line.x, line.top, 1, line.bottom - line.top);
    }

    if (! isLandingScreen())
        return;

    // Hc is never more than H, so the margin is 0 to 8. With H 800 and Hc 300 the panel starts at
    // 332 and is 444 high, ending 24 px above the window's bottom edge.
    const int m = juce::jmin (8, H - Hc);
    fillRoundedPanel (g, { ox + 120, Hc + m + 24, juce::jmax (0, cw - 240), juce::jmax (0, H - Hc - m - 48) }, 14.0f,
                      juce::Colour (palette.landingCardFill), juce::Colour (palette.landingCardBorder));

    paintHeaderDecorations (g, palette, landingUploadCardBounds, "New upload",
                            "Import WAV, AIFF, FLAC, SFZ, SF2, or multisample folders and find loop points",
                            juce::Colour (0xff4b8ee6), false);
    paintHeaderDecorations (g, palette, landingAutosampleCardBounds, "New autosample",
                            "Record, find loops and export samples from VST/AU/CLAP plugins or hardware",
                            juce::Colour (0xff5eb8a4), true);

    // An empty zone is left out altogether. During a file drag the fill and line colours change
    // and the line thickens from 1.4 to 1.8, which shows only after a repaint.
    if (landingDropZoneBounds.getWidth() > 0 && landingDropZoneBounds.getHeight() > 0)
    {
        const auto zone = landingDropZoneBounds.toFloat();
        g.setColour (juce::Colour (fileDragActive ? palette.spare27 : palette.spare26));
        g.fillRoundedRectangle (zone, 12.0f);

        // The path is inset by 0.8, about half the line's width, so the stroke stays on the zone's
        // edge instead of spilling over it.
        juce::Path outline;
        outline.addRoundedRectangle (zone.getX() + 0.8f, zone.getY() + 0.8f, juce::jmax (0.0f, zone.getWidth() - 1.6f),
                                     juce::jmax (0.0f, zone.getHeight() - 1.6f), 12.0f);
        juce::Path dashed;
        // 8 px drawn, 6 px left out. createDashedStroke turns the dashes into closed shapes, which
        // is why the result is filled below and not stroked.
        const float dashes[] = { 8.0f, 6.0f };
        juce::PathStrokeType (fileDragActive ? 1.8f : 1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (juce::Colour (fileDragActive ? palette.spare29 : palette.spare28));
        g.fillPath (dashed);
    }
}

// JUCE calls this after the child components have painted, so the overlay lies above cards and
// header controls. It is paint only and holds back no mouse or key input.
void MainComponent::paintOverChildren (juce::Graphics& g)
{
    paintProgressOverlay (g);
}

// Shows one job at a time: a running or preparing import comes first and returns, and find loop is
// drawn only without one.
void MainComponent::paintProgressOverlay (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const int HH = headerHeight();
    // An export has an overlay of its own (ExportProgressOverlay) for its Cancel button.
    if (importRunning.load() || importPreparing.load())
    {
        g.setColour (juce::Colour (0x5a222226));
        // Normally just the area below the header is dimmed, from 300 to 500 for a header of 300
        // in a window of 500. If the header leaves 2 px or less, the whole window is dimmed
        // instead.
        if (HH + 2 >= H)
            g.fillRect (getLocalBounds());
        else
            g.fillRect (0, juce::jmin (H, HH), W, H - juce::jmin (H, HH));

        auto text = getImportProgressText();
        if (text.isEmpty())
            text = "Import in progress...";
        paintJobProgressPanel (g, getLookAndFeel(), jobProgressPanelBounds (W, H), text, getImportProgress());
        return;
    }

    if (! findLoopRunning.load())
        return;

    juce::Rectangle<int> area;
    // The roomy area has 120 px side margins and is taken only if at least 220 x 120 remains;
    // smaller windows use 24 px margins. With W 1000, H 700 and HH 200 it is 760 x 394 at (120,
    // 258).
    if (W - 240 >= 220 && H - HH - 106 >= 120)
        area = { 120, HH + 58, W - 240, H - HH - 106 };
    else
        area = { 24, HH + 30, juce::jmax (0, W - 48), juce::jmax (0, H - HH - 54) };

    const int bw = juce::jmin (area.getWidth(), 460);
    const int x = area.getX() + area.getWidth() / 2 - bw / 2;
    // 53 is half the panel's height of 106. The lower limit of HH + 6 keeps the panel off the
    // header even when the area has no height left.
    const int y = juce::jmax (area.getY() + area.getHeight() / 2 - 53, HH + 6);
    fillProgressPanel (g, { x, y, bw, 106 });

    const int iw = juce::jmax (0, bw - 28);
    const double progress = getFindLoopProgress();
    auto text = getFindLoopProgressText();
    g.setFont (juce::Font (14.0f, juce::Font::bold));

    // A negative progress means the amount of work is not known: an arc turns beside the text, and
    // neither bar nor percent is drawn.
    if (progress < 0.0)
    {
        const int sp = juce::jmin (iw, 20);
        const int gap = juce::jmin (iw - sp, 10);
        const double twoPi = juce::MathConstants<double>::twoPi;
        // One turn takes 2 pi / 0.0025 ms, about 2.5 seconds. The remainder is taken in double
        // before the cast, because a large millisecond count in a float would make the arc jerk.
        const float a = (float) std::fmod (juce::Time::getMillisecondCounterHiRes() * 0.0025, twoPi);
        juce::Path arc;
        // The sweep of 4.398 radians is 0.7 of a circle, so the gap makes the turning visible. The
        // centre at y + 53 is also the middle of the text row, 14 + 78 / 2.
        arc.addCentredArc ((float) (x + 14) + (float) sp / 2.0f, (float) (y + 53), 8.0f, 8.0f, 0.0f, a,
                           a + 4.3982296f, true);
        g.setColour (overlaySpinner);
        g.strokePath (arc, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        g.setColour (overlayTitle);
        drawOverlayText (g, text.isEmpty() ? juce::String ("Find loop...") : text,
                         { x + 14 + sp + gap, y + 14, iw - sp - gap, 78 }, juce::Justification::centredLeft);
        return;
    }

    // Progress is 0 or more here, so only the upper end needs a limit. The title uses the bold
    // font set above, and the percent comes last because it changes the font.
    const double f = juce::jmin (1.0, progress);
    g.setColour (overlayTitle);
    drawOverlayText (g, text.isEmpty() ? juce::String ("Helix apply...") : text, { x + 14, y + 14, iw, 30 },
                     juce::Justification::centredLeft);
    drawProgressBar (g, { x + 16, y + 48, juce::jmax (0, bw - 32), 16 }, f);
    drawProgressPercent (g, { x + 14, y + 70, iw, 20 }, f);
}

// JUCE calls this when the look changes, as after the text size is chosen in Preferences. Colours
// set on a component itself win over those of its look, so this list decides how the header
// controls appear.
void MainComponent::lookAndFeelChanged()
{
    const juce::Colour text (0xfff0f0f2);

    namePrefixEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2a2a2e));
    namePrefixEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff444448));
    namePrefixEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff4a9aea));
    namePrefixEditor.setColour (juce::TextEditor::textColourId, text);
    namePrefixEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    namePrefixEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff4a9aea));
    // The text colour id alone does not recolour text already in the editor. The second argument
    // makes text typed later use the colour too.
    namePrefixEditor.applyColourToAllText (text, true);

    for (auto* box : { &exportTargetBox, &exportFormatBox, &tailModeBox, &midiInputBox, &livePlayModeBox, &reverbCombo })
        styleHeaderComboBox (*box);

    // The loop variable's type comes from the list, so every entry has to be a pointer to the same
    // class; a control of another type needs a list or line of its own.
    for (auto* t : { &loopOnReleaseToggle, &exportLoopOnlyToggle, &exportMonoToggle, &roundRobinToggle,
                     &showSampledKeysToggle, &liveMonoMonitorToggle, &livePlayToggle, &liveFadeInToggle,
                     &liveFadeOutToggle, &releaseTailToggle })
        t->setColour (juce::ToggleButton::textColourId, text);

    for (auto* l : { &patchNameLabel, &exportTargetLabel, &exportPeakLabel, &midiInLabel, &livePlayModeLabel,
                     &attackLabel, &releaseLabel, &reverbLabel, &exportTailLabel, &exportLoopOnlyLabel,
                     &loopOnReleaseLabel, &exportMonoLabel, &exportSectionLabel })
        l->setColour (juce::Label::textColourId, text);
    exportPeakSlider.setColour (juce::Slider::textBoxTextColourId, text);

    applyToAllHeaderButton.setColour (juce::TextButton::textColourOffId, text);
    applyToAllHeaderButton.setColour (juce::TextButton::textColourOnId, text);

    // The wavetable target writes one file: its Zip button is grey and off.
    const bool wavetable = exportTargetBox.getSelectedId() == wavetableTargetId;
    styleExportPackagingButton (zipButton, ! wavetable);
    zipButton.setEnabled (! wavetable);
    styleExportPackagingButton (folderButton, true);
}
