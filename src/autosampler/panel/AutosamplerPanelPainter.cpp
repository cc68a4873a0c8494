/*
 * Paints the panel's background, cards, dividers, titles and busy spinners from the bounds the
 * layout has already given the controls, so a layout pass must come first. The paint function
 * picks one of two branches by workflow: Easy derives its cards from the union of control bounds,
 * while Expert mostly uses the rectangles stored by the layout. Both draw through a small helper
 * struct that carries the Graphics, palette, theme flag and UI scale. Later drawing covers earlier
 * drawing, so shadows come before cards, cards before titles, and spinners last.
 */
#include "autosampler/panel/AutosamplerPanelPainter.h"

#include "looks/ThemePalette.h"
#include "autosampler/panel/AutosamplerComponent.h"

#include <cmath>

namespace
{
// The index counts colours in declaration order from windowBackground, so moving or inserting
// palette members changes which colour each call here gets.
juce::Colour entry (const ThemePalette& palette, int index)
{
    return juce::Colour ((&palette.windowBackground)[index]);
}

// The title box grows with the UI scale but never shrinks below its size at scale 1. At 1.25 the
// height is 18 * 1.25 = 22.5, which nearbyint takes to 22 under the default ties-to-even rounding.
int titleWidth (float s) { return std::max (200, (int) std::nearbyint (200.0 * s)); }
int titleHeight (float s) { return std::max (18, (int) std::nearbyint (18.0 * s)); }

// Controls with empty bounds are skipped, so those without a place in the current layout don't
// stretch the card. Visibility isn't checked, only bounds. With nothing placed the result is
// empty, which the drawing helpers treat as nothing to draw.
juce::Rectangle<int> unionOf (std::initializer_list<const juce::Component*> controls)
{
    juce::Rectangle<int> area;
    for (auto* c : controls)
        if (c != nullptr && ! c->getBounds().isEmpty())
            area = area.isEmpty() ? c->getBounds() : area.getUnion (c->getBounds());
    return area;
}

// An empty rectangle must stay empty: growing it by 8 would give a 16 by 16 box, and a card would
// appear for a group that isn't there.
juce::Rectangle<int> grown (juce::Rectangle<int> r, int n)
{
    if (r.isEmpty())
        return r;
    return { r.getX() - n, r.getY() - n, r.getWidth() + 2 * n, r.getHeight() + 2 * n };
}

// Holds references to the Graphics and palette, so it must not outlive the paint call. Each method
// sets its own colour before drawing and relies on none left by an earlier call.
struct Painter
{
    juce::Graphics& g;
    const ThemePalette& palette;
    bool dark;
    // Scales only the title font and title boxes; corners, shadows and margins are fixed pixels.
    float scale;

    void softShadow (juce::Rectangle<int> r, float corner) const
    {
        if (r.isEmpty())
            return;
        const auto f = r.toFloat();
        // These stay uint8 so that withAlpha takes them on the 0 to 255 scale; its float overload
        // expects 0 to 1.
        const juce::uint8 alphas[] = { 8, 5, 3, 2 };
        for (int i = 0; i < 4; ++i)
        {
            g.setColour (juce::Colours::black.withAlpha (alphas[i]));
            // The first two layers reach 4 px below the card and the last two 2 px. Just under the
            // card all four overlap (8, 5, 3, 2), and further down only 8 and 5 remain, so the
            // shadow fades out.
            g.fillRoundedRectangle (f.withHeight (f.getHeight() + (i < 2 ? 4.0f : 2.0f)), corner + 1.0f);
        }
    }

    void deepShadow (juce::Rectangle<int> r) const
    {
        if (r.isEmpty())
            return;
        struct Layer { juce::uint8 alpha; float dx, dy, dw, dh, corner; };
        // Each layer is fainter, larger and further down and left than the one before. The
        // overhang below the card is dy + dh: 1.4, 3.5, 5.6, then 7.7 px. On the left it grows
        // from 0.7 to 3.1 px.
        const Layer layers[] = { { 10, -0.7f, 1.0f, 1.0f, 0.4f, 12.0f }, { 7, -1.5f, 1.4f, 1.9f, 2.1f, 12.25f },
                                 { 5, -2.3f, 1.8f, 2.8f, 3.8f, 12.5f }, { 3, -3.1f, 2.2f, 3.7f, 5.5f, 12.75f } };
        const auto f = r.toFloat();
        for (const auto& l : layers)
        {
            g.setColour (juce::Colours::black.withAlpha (l.alpha));
            g.fillRoundedRectangle (f.getX() + l.dx, f.getY() + l.dy, std::max (0.0f, f.getWidth() + l.dw),
                                    std::max (0.0f, f.getHeight() + l.dh), l.corner);
        }
    }

    void card (juce::Rectangle<int> r, float corner, bool raised = false) const
    {
        if (r.isEmpty())
            return;
        const auto f = r.toFloat();
        // Both gradient points share the same x, so the colour changes only from top to bottom.
        g.setGradientFill (juce::ColourGradient (entry (palette, 2), f.getX(), f.getY(), entry (palette, 3), f.getX(),
                                                 f.getBottom(), false));
        g.fillRoundedRectangle (f, corner);
        g.setColour (juce::Colour (dark ? 0x40000000u : (raised ? 0x12000000u : 0x14000000u)));
        g.drawRoundedRectangle (f.withY (f.getY() + 0.5f), corner, 0.5f);
        g.setColour (entry (palette, 8).withAlpha ((juce::uint8) (dark ? 0x73 : (raised ? 0x4C : 0x61))));
        // The half-pixel inset puts the centre of a 1 px stroke in the middle of a pixel, keeping
        // the border sharp and inside the card. The max keeps a very small card from getting a
        // negative size.
        g.drawRoundedRectangle (f.getX() + 0.5f, f.getY() + 0.5f, std::max (f.getWidth() - 1.0f, 0.0f),
                                std::max (f.getHeight() - 1.0f, 0.0f), corner, raised ? 0.9f : 1.0f);
    }

    void raisedCard (juce::Rectangle<int> r) const { card (r, 13.0f, true); }

    void titleText (juce::Rectangle<int> box, const juce::String& text) const
    {
        g.setColour (entry (palette, 12));
        // panelSectionTitleWidth measures with this same font, so change both together.
        g.setFont (juce::Font (13.0f * scale, juce::Font::bold));
        g.drawText (text, box, juce::Justification::centredLeft, true);
    }

    void sectionTitle (juce::Rectangle<int> r, const juce::String& text) const
    {
        if (r.isEmpty())
            return;
        // The box keeps within its rectangle: the Calibration title's would
        // otherwise lie over the path pill beside it.
        const int tw = std::min (titleWidth (scale), std::max (0, r.getWidth() - 11)), th = titleHeight (scale);
        // The patch uses the card gradient's top colour, so it blends in near the top edge. Call
        // this after the card is filled, or the card would cover the title.
        g.setColour (entry (palette, 2));
        g.fillRect (r.getX() + 11, r.getY() + 3, tw, th);
        titleText ({ r.getX() + 14, r.getY() + 4, tw, th }, text);
    }

    void plainFill (juce::Rectangle<int> r, juce::Colour colour) const
    {
        if (r.isEmpty())
            return;
        g.setColour (colour);
        g.fillRect (r);
    }

    void pathPill (const juce::Label& label) const
    {
        const auto b = label.getBounds();
        if (! label.isVisible() || b.isEmpty())
            return;
        const auto f = b.toFloat();
        g.setColour (juce::Colour (0x10000000u));
        g.fillRoundedRectangle (f.translated (0.0f, 1.0f), 8.0f);
        g.setColour (label.findColour (juce::Label::backgroundColourId));
        g.fillRoundedRectangle (f, 8.0f);
        g.setColour (label.findColour (juce::Label::outlineColourId));
        g.drawRoundedRectangle (f.getX() + 0.5f, f.getY() + 0.5f, std::max (f.getWidth() - 1.0f, 0.0f),
                                std::max (f.getHeight() - 1.0f, 0.0f), 8.0f, 1.0f);
        g.setColour (label.findColour (juce::Label::textColourId).withAlpha ((juce::uint8) 0xE6));
        // The dot is 6 px wide and centred vertically: in a 32 px high label it starts at 16 - 3 =
        // 13 px from the top.
        g.fillEllipse (f.getX() + 6.0f, (float) (b.getY() + b.getHeight() / 2 - 3), 6.0f, 6.0f);
    }
};
} // namespace

int panelSectionTitleWidth (const juce::String& title, float uiScale)
{
    // The 14 is the text inset used by sectionTitle, and 2 px are spare. A title measuring 45.3 px
    // needs 14 + 46 + 2 = 62.
    return 14 + (int) std::ceil (juce::Font (13.0f * uiScale, juce::Font::bold).getStringWidthFloat (title)) + 2;
}

juce::Rectangle<int> spinnerBoundsBeside (juce::Rectangle<int> k, int panelWidth)
{
    int left = k.getRight() + 8;
    if (panelWidth > 0)
    {
        // The 24 is the 8 px gap plus the 16 px spinner, and 4 px stay free at the panel's edge.
        // In a 400 px panel, a control ending at 380 would need 404, so the spinner moves back to
        // 380 and overlaps nothing past 396. A width of zero or less skips this fitting.
        if (panelWidth - 4 < k.getRight() + 24)
            left = panelWidth - 20;
        left = std::max (4, left);
    }
    return { left, k.getY() + k.getHeight() / 2 - 8, 16, 16 };
}

void paintAutosamplerPanel (juce::Graphics& g, const AutosamplerComponent& p)
{
    const auto& palette = getThemePalette();
    const bool dark = darkThemeEnabled;
    const Painter paint { g, palette, dark, p.autoLookAndFeel.uiScale };
    const auto& r = p.panelLayout.rects;
    // Read once, so the whole pass draws for one source even if the mode changes meanwhile.
    const bool hw = p.runtime.sourceIsHardwareMode.load();
    const auto& o = p.options;
    const auto& pl = p.plan;

    g.fillAll (entry (palette, 1));

    if (p.runtime.easyWorkflowMode.load())
    {
        const auto& h = p.hardware;
        auto source = unionOf ({ &p.header.hardwareSourceButton, &p.header.pluginSourceButton, &o.pluginPathStatusLabel });
        const auto specific = hw ? unionOf ({ &h.midiOutputBox, &h.audioInputBox, &h.midiChannelBox, &h.monitorToggle,
                                              &h.monoInputToggle, &h.refreshDevicesButton, &h.testMidiAudioButton,
                                              &h.monitorVolumeCaption, &h.monitorVolumeSlider })
                                 : unionOf ({ &p.pluginControls.scanAreaButton, &p.pluginControls.layer1Chooser,
                                              &p.pluginLayers.layer1SearchButton, &p.pluginControls.loadButton,
                                              &p.pluginLayers.layer1ShowUiButton });
        // The header rectangle is joined in so that the card also covers the area where the
        // "Source" title is drawn.
        for (auto part : { specific, r.headerCard })
            if (! part.isEmpty())
                source = source.isEmpty() ? part : source.getUnion (part);
        source = grown (source, 8);
        if (hw)
        {
            paint.softShadow (source, 10.0f);
            paint.card (source, 10.0f);
        }
        else
        {
            paint.deepShadow (source);
            paint.raisedCard (source);
        }
        if (p.pluginControls.pluginScanSectionVisible && ! hw)
        {
            const auto scan = grown (p.scanTabs.getBounds(), 8);
            paint.deepShadow (scan);
            paint.raisedCard (scan);
        }
        // The card's top margin holds its title above the row.
        auto sampling = grown (unionOf ({ &pl.baseNameField, &pl.noteStepBox, &pl.semitonesCaption, &pl.c3Button,
                                          &pl.c4Button, &o.sustainSlider, &o.releaseFadeSlider }),
                               8);
        // setTop keeps the bottom edge, so the card gets taller rather than moving. With controls
        // starting at y 100 and scale 1, the top goes from 92 to 74, and the title fills 76 to 94.
        if (! sampling.isEmpty())
            sampling.setTop (sampling.getY() - titleHeight (paint.scale));
        const auto range = grown (unionOf ({ &pl.rangeLabel, &pl.rangeSlider, &p.keyboard, &o.captureProgressBar }), 8);
        const auto action = grown (unionOf ({ &o.loopButton, &o.oneShotButton, &o.startAutosamplingButton, &o.statusLabel }), 8);
        // All shadows are drawn before any card; in a single loop, one group's shadow could darken
        // a neighbour's finished card.
        for (auto group : { sampling, range, action })
            paint.deepShadow (group);
        for (auto group : { sampling, range, action })
            paint.raisedCard (group);
        paint.sectionTitle (r.headerCard, "Source");
        if (! sampling.isEmpty())
            paint.titleText ({ sampling.getX() + 4, sampling.getY() + 2, titleWidth (paint.scale), titleHeight (paint.scale) },
                             "Sampling");
        paint.pathPill (o.pluginPathStatusLabel);
    }
    else
    {
        paint.softShadow (r.sourceCard, 10.0f);
        if (p.pluginControls.pluginScanSectionVisible)
            paint.softShadow (r.scanCard, 10.0f);
        for (auto card : { r.settingsRowCard, r.settingsColumn1, r.settingsColumn2, r.settingsColumn3 })
            paint.softShadow (card, 8.0f);
        paint.card (r.sourceCard, 10.0f);
        if (p.pluginControls.pluginScanSectionVisible)
            paint.card (r.scanCard, 10.0f);
        for (auto group : { r.layer1Group, r.layer2Group, r.splitRowsGroup })
            if (! group.isEmpty())
            {
                // Groups are tinted over the source card: a faint white lightens them in the dark
                // theme, a fainter black darkens them in the light one.
                g.setColour (juce::Colour (dark ? 0x10FFFFFFu : 0x06000000u));
                g.fillRoundedRectangle (group.toFloat().expanded (4.0f, 3.0f), 6.0f);
            }
        const auto line = entry (palette, 8).withAlpha ((juce::uint8) 0x8C);
        for (auto d : { r.dividerUnderSource, r.dividerUnderLayer2, r.dividerUnderRouting, r.dividerAboveSplitRows,
                        r.dividerBetweenSplitRows, r.dividerAboveStatus })
            paint.plainFill (d, line);
        if (! r.keyboardCard.isEmpty())
        {
            const auto k = r.keyboardCard.toFloat();
            g.setGradientFill (juce::ColourGradient (entry (palette, 2), k.getX(), k.getY(), entry (palette, 3), k.getX(),
                                                     k.getBottom(), false));
            g.fillRect (k);
            g.setColour (entry (palette, 8));
            g.drawLine (k.getX(), k.getY(), k.getRight(), k.getY());
            if (! dark)
            {
                g.setColour (juce::Colour (0x40FFFFFFu));
                g.drawLine (k.getX(), k.getY() + 1.0f, k.getRight(), k.getY() + 1.0f);
            }
        }
        for (auto card : { r.settingsRowCard, r.settingsColumn1, r.settingsColumn2, r.settingsColumn3 })
            paint.card (card, 8.0f);
        // Drawn after the column cards, whose fill would hide it wherever they overlap.
        paint.plainFill (r.roundRobinDivider, line);
        paint.pathPill (o.pluginPathStatusLabel);
        if (! r.settingsRowCard.isEmpty())
        {
            const auto& row = r.settingsRowCard;
            // The separator belongs after the caption when that is shown, otherwise after the note
            // step box itself.
            const juce::Component* middle = pl.semitonesCaption.isVisible() ? (const juce::Component*) &pl.semitonesCaption
                                                                             : (const juce::Component*) &pl.noteStepBox;
            for (const juce::Component* c : { (const juce::Component*) &pl.baseNameField, middle, (const juce::Component*) &pl.c4Button })
            {
                const int x = c->getRight() + 4;
                // A dark line with a light one beside it looks like a groove. The 11 px inset at
                // both ends makes it 32 px high in a 54 px row; a row of 22 px or less leaves no
                // height, and plainFill draws nothing.
                paint.plainFill ({ x, row.getY() + 11, 1, row.getHeight() - 22 }, juce::Colour (0x14000000u));
                paint.plainFill ({ x + 1, row.getY() + 11, 1, row.getHeight() - 22 }, juce::Colour (0x30FFFFFFu));
            }
        }
        paint.sectionTitle (r.sourceCard, "Source");
        if (p.panelLayout.expertLayoutActive)
            paint.sectionTitle (r.statusCaption, "Calibration");
        paint.sectionTitle (r.settingsRowCard, "Sampling");
        paint.sectionTitle (r.settingsColumn1, "Mode");
        paint.sectionTitle (r.settingsColumn2, "Variations");
        paint.sectionTitle (r.settingsColumn3, "Release tail");
    }

    // Spinners beside the controls whose work runs.
    const auto spinner = [&] (const juce::Component& control, bool running)
    {
        // A control without a place has empty bounds, and its spinner would otherwise land near
        // the panel's corner.
        if (! running || control.getBounds().isEmpty())
            return;
        const auto box = spinnerBoundsBeside (control.getBounds(), p.getWidth());
        g.setColour (juce::Colour (0x20000000u));
        g.fillEllipse (box.toFloat());
        // This paints a single frame, so the movement depends on the panel being repainted while
        // the work runs.
        p.getLookAndFeel().drawSpinningWaitAnimation (g, juce::Colour (0xFF4D88FFu), box.getX(), box.getY(), 16, 16);
    };
    spinner (p.pluginControls.scanAreaButton, p.scanner.isScanning());
    spinner (p.pluginControls.loadButton, p.runtime.editorOpening.load());
    spinner (o.startAutosamplingButton, p.captureControl.isRunning());
    spinner (p.hardware.calibrationButton, p.runtime.velocityCalibrationRunning.load());
    spinner (p.hardware.noiseFloorButton, p.runtime.noiseFloorRunning.load());
}
