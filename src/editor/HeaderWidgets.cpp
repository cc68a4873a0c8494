/*
 * Paints the header's icon buttons, theme switch, toggle and label styles, toasts, hint overlay,
 * keyboard button and split divider with JUCE graphics calls. The icon buttons share one frame
 * function, and the larger panels share another. Most geometry is worked out from the component's
 * current size on each paint, with lower limits so that a tiny or empty component gives no
 * negative sizes. What is drawn depends on members such as isDark, collapsed, isUndo and the text
 * fields, which are read at paint time, so a change to them shows only after a repaint. User
 * actions leave through callbacks such as onToggle and onDismiss.
 */
#include "editor/HeaderWidgets.h"

#include "looks/ThemePalette.h"

#include <cmath>

namespace
{
const juce::Colour iconInk (0xffd0d0d8);

// Replaces the alpha outright, unlike withMultipliedAlpha, which scales the alpha the colour
// already has.
juce::Colour withAlphaByte (juce::Colour c, juce::uint8 alpha)
{
    return juce::Colour (c.getRed(), c.getGreen(), c.getBlue(), alpha);
}

bool enabledWithParents (const juce::Component& c)
{
    return c.isEnabled(); // isEnabled() is false when any parent is disabled
}
} // namespace

void drawHeaderIconButtonFrame (juce::Graphics& g, int width, int height, bool highlighted, bool down,
                                bool plainOutline)
{
    // The half-pixel offsets make fill and outline share their outer edge. At 32 by 32 the fill
    // runs from 0.5 to 31.5, and the one-pixel stroke centred on 1 to 31 covers the same span.
    const float w1 = (float) juce::jmax (width - 1, 0);
    const float h1 = (float) juce::jmax (height - 1, 0);

    // Pressed wins over highlighted for the fill, but the outline below looks at highlighted
    // alone. That is why the buttons pass "highlighted || down": a press then keeps the blue
    // outline too, unless plainOutline asks for the grey one.
    g.setColour (juce::Colour (down ? 0xff3f3f42 : highlighted ? 0xff353538 : 0xff2a2a2e));
    g.fillRoundedRectangle (0.5f, 0.5f, w1, h1, 7.0f);

    g.setColour (juce::Colour (highlighted && ! plainOutline ? 0xd95a7ab0 : 0xe64a4a55));
    g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (w1 - 1.0f, 0.0f), juce::jmax (h1 - 1.0f, 0.0f), 7.0f, 1.0f);
}

//==============================================================================
void BrindlexHeaderChevronButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const int w = getWidth(), h = getHeight();
    drawHeaderIconButtonFrame (g, w, h, highlighted || down, down, true);

    const float cx = (float) (w - 1) / 2.0f + 0.5f;
    const float cy = (float) (h - 1) / 2.0f + 0.5f;
    const float s = 0.3f * (float) juce::jmin (w - 1, h - 1);
    // Y grows downwards, so dir 1 puts the middle point below the two ends and the chevron points
    // down when collapsed; -1 turns it up. In a 29 by 29 button s is 8.4, with the ends 2.94 above
    // the centre and the tip 4.62 below it.
    const float dir = collapsed ? 1.0f : -1.0f;

    juce::Path p;
    p.startNewSubPath (cx - s, cy - dir * 0.35f * s);
    p.lineTo (cx, cy + dir * 0.55f * s);
    p.lineTo (cx + s, cy - dir * 0.35f * s);

    g.setColour (iconInk);
    g.strokePath (p, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
void BrindlexHeaderThemeToggleButton::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // Hover and press are passed as false, so the frame keeps its resting fill. The moon below
    // relies on that colour.
    drawHeaderIconButtonFrame (g, w, h, false, false);

    const auto bounds = getLocalBounds().toFloat();
    const auto left = bounds.withWidth (bounds.getWidth() / 2.0f);
    const auto right = left.withX (bounds.getCentreX());
    const juce::Colour selectedFill (0xff3a7bd5);
    const juce::Colour frameFill (0xff2a2a2e);

    g.setColour (selectedFill);
    // The left half stands for light and the right half for dark, the same split that mouseDown
    // uses.
    g.fillRoundedRectangle ((isDark ? right : left).reduced (1.5f), 5.0f);

    const auto opaque = juce::Colours::white;
    const auto faint = withAlphaByte (juce::Colours::white, 0xb8);

    // Sun: a disc with eight rays.
    {
        const auto c = left.getCentre();
        const float r = juce::jmin (left.getWidth(), left.getHeight()) * 0.16f;
        g.setColour (isDark ? faint : opaque);
        g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
        for (int i = 0; i < 8; ++i)
        {
            const float a = (float) i * juce::MathConstants<float>::pi / 4.0f;
            // Angle 0 points straight up and each step turns 45 degrees clockwise, so i = 2 gives
            // (1, 0), to the right. The rays run from 1.45 to 2.1 radii, which leaves a gap around
            // the disc.
            const juce::Point<float> dir (std::sin (a), -std::cos (a));
            g.drawLine ({ c + dir * (r * 1.45f), c + dir * (r * 2.1f) }, 1.4f);
        }
    }

    // Moon: a disc with a second disc in its half's colour cut out of it.
    {
        const auto c = right.getCentre();
        const float r = juce::jmin (right.getWidth(), right.getHeight()) * 0.25f;
        const auto ink = isDark ? opaque : faint;
        g.setColour (ink);
        g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
        g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 1.15f);
        // Nothing is really cut away: the second disc is painted over the first, so its colour
        // must equal what lies behind the moon. That is the selected fill in dark mode and the
        // frame's resting fill in light mode. A change to either background has to be made here as
        // well.
        g.setColour (isDark ? selectedFill : frameFill);
        // The covering disc has the same radius, with its centre 0.65 r to the right and 0.25 r
        // up, which leaves a crescent on the lower left.
        g.fillEllipse (c.x - r * 0.35f, c.y - r * 1.25f, 2.0f * r, 2.0f * r);
    }
}

void BrindlexHeaderThemeToggleButton::mouseDown (const juce::MouseEvent& e)
{
    // The half that was pressed picks the theme, so this is not a flip. At width 60, x = 29 means
    // light and x = 30 means dark, and pressing the half already selected does nothing.
    const bool dark = e.x >= getWidth() / 2;
    if (dark == isDark)
        return;

    // The new state is stored before the callback runs, so code called from onToggle already reads
    // the new isDark.
    isDark = dark;
    repaint();
    if (onToggle)
        onToggle (dark);
}

//==============================================================================
void BrindlexHeaderHomeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const int w = getWidth(), h = getHeight();
    drawHeaderIconButtonFrame (g, w, h, highlighted || down, down);

    // The house is drawn in units of d, half the shorter side. At 40 by 40 d is 20, and the roof
    // runs from (9, 19) over (20, 9) to (31, 19). Body and door both end 0.5 d below the centre,
    // so they share a floor line; keep top plus height equal when changing either.
    const float d = (float) juce::jmin (w, h) * 0.5f;
    const float cx = (float) w / 2.0f, cy = (float) h / 2.0f;
    juce::Path p;
    p.startNewSubPath (cx - 0.55f * d, cy - 0.05f * d); // roof
    p.lineTo (cx, cy - 0.55f * d);
    p.lineTo (cx + 0.55f * d, cy - 0.05f * d);
    p.addRectangle (cx - 0.38f * d, cy - 0.12f * d, 0.76f * d, 0.62f * d); // body
    p.addRectangle (cx - 0.1f * d, cy + 0.18f * d, 0.2f * d, 0.32f * d);   // door

    g.setColour (iconInk);
    g.strokePath (p, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
void BrindlexHeaderUndoRedoButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const int w = getWidth(), h = getHeight();
    const bool enabled = enabledWithParents (*this);
    const float w1 = (float) juce::jmax (w - 1, 0);
    const float h1 = (float) juce::jmax (h - 1, 0);

    if (enabled)
        drawHeaderIconButtonFrame (g, w, h, highlighted || down, down);
    else
    {
        // The disabled frame ignores hover and press, so the button gives no sign that it could be
        // clicked.
        g.setColour (juce::Colour (0xff2a2a2e).withMultipliedBrightness (0.92f));
        g.fillRoundedRectangle (0.5f, 0.5f, w1, h1, 7.0f);
        g.setColour (juce::Colour (0xff3a3a40));
        g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (w1 - 1.0f, 0.0f), juce::jmax (h1 - 1.0f, 0.0f), 7.0f, 1.0f);
    }

    // The margin is 18 percent of the side but at least 5 pixels. A 32 by 32 button gets 5.58,
    // which leaves a square of 19.84 for the icon.
    const float mx = juce::jmax (0.18f * w1, 5.0f);
    const float my = juce::jmax (0.18f * h1, 5.0f);
    const float iw = juce::jmax (w1 - 2.0f * mx, 0.0f);
    const float ih = juce::jmax (h1 - 2.0f * my, 0.0f);
    const juce::Point<float> centre (mx + 0.5f + iw / 2.0f, my + 0.5f + ih / 2.0f);
    const float d = juce::jmin (iw, ih);

    const juce::Point<float> arcCentre = centre + juce::Point<float> (0.03f * d, 0.04f * d);
    const float r = 0.36f * d;
    const float pi = juce::MathConstants<float>::pi;

    juce::Path arc;
    // JUCE measures these angles clockwise from the top, so the arc starts just right of the top,
    // passes the right side and the bottom, and ends on the upper left.
    arc.addCentredArc (arcCentre.x, arcCentre.y, r, r, 0.0f, 0.14f * pi, 1.6f * pi, true);

    // The constants are the sine and negated cosine of the arc's end angle, 1.6 pi, so e is
    // exactly where the arc stops. If that angle changes, these numbers and the two direction
    // vectors below must change with it.
    const juce::Point<float> e = arcCentre + juce::Point<float> (-0.95106f, -0.30902f) * r;
    // Steps back from the tip against the drawing direction to find the middle of the arrowhead's
    // base; side then spreads the base along the radius, 0.11 d each way.
    const juce::Point<float> a = e + juce::Point<float> (-0.30902f, 0.95106f) * (0.16f * d);
    const juce::Point<float> side = juce::Point<float> (0.95106f, 0.30902f) * (0.11f * d);
    juce::Path head;
    head.addTriangle (e, a + side, a - side);

    if (! isUndo)
    {
        // Redo is the undo icon flipped left to right. The pivot is the icon's centre, not
        // arcCentre, so the small sideways offset of the arc is mirrored too.
        const auto mirror = juce::AffineTransform::scale (-1.0f, 1.0f, centre.x, centre.y);
        arc.applyTransform (mirror);
        head.applyTransform (mirror);
    }

    g.setColour (juce::Colour (enabled ? 0xffd0d0d8 : 0xff6a6a72));
    g.strokePath (arc, juce::PathStrokeType (juce::jmax (0.11f * d, 1.55f), juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded));
    g.fillPath (head);
}

//==============================================================================
void BrindlexHeaderTourHelpButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawHeaderIconButtonFrame (g, getWidth(), getHeight(), highlighted || down, down);
    g.setColour (juce::Colour (0xff8eb4f8));
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText ("?", getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
void HeaderSwitchLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const int w = button.getWidth(), h = button.getHeight();
    // The track is a fixed 30 by 16 pixels at the left edge, and only its vertical position
    // follows the button's height. At height 24 it starts at y = 4.
    const float y = (float) h / 2.0f - 8.0f;
    const bool on = button.getToggleState();

    g.setColour (juce::Colour (on ? 0xff4a9aea : 0xff151518));
    g.fillRoundedRectangle (0.0f, y, 30.0f, 16.0f, 8.0f);
    g.setColour (juce::Colour (on ? 0xff2a6ab0 : 0xff3a3a42));
    g.drawRoundedRectangle (0.5f, y + 0.5f, 29.0f, 15.0f, 8.0f, 1.0f);

    // The 12-pixel knob keeps 2 pixels to the track's end in both states: off it covers 2 to 14,
    // on it covers 16 to 28.
    const float knobX = on ? 16.0f : 2.0f;
    const float knobY = (float) h / 2.0f - 6.0f;
    g.setColour (juce::Colour (0xffececf0));
    g.fillEllipse (knobX, knobY, 12.0f, 12.0f);
    g.setColour (juce::Colour (0xff6a6a70));
    g.drawEllipse (knobX, knobY, 12.0f, 12.0f, 1.0f);

    if (button.getButtonText().isNotEmpty())
    {
        g.setColour (button.findColour (juce::ToggleButton::textColourId));
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        // Text starts 6 pixels after the track. A button narrower than 36 pixels gets a zero text
        // width, not a negative one.
        g.drawFittedText (button.getButtonText(), 36, 0, juce::jmax (0, w - 36), h,
                          juce::Justification::centredLeft, 1);
    }
}

void BrindlexHeaderBatchStatsLabelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    // While the label is being edited its text editor shows the text, so drawing it here as well
    // would put it on screen twice.
    if (label.isBeingEdited())
        return;

    auto colour = label.findColour (juce::Label::textColourId);
    if (! label.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    g.setColour (colour);
    g.setFont (getLabelFont (label));
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    g.drawText (label.getText(), area, label.getJustificationType(), false);
}

void ExpertStripSectionLabelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (getLabelFont (label));
    auto area = label.getLocalBounds();
    area.removeFromRight (2);
    // Unlike the label style above, this one draws no background and shortens long text with an
    // ellipsis.
    g.drawText (label.getText(), area, label.getJustificationType(), true);
}

ExpertStripSectionLabelLookAndFeel& getExpertStripSectionLabelLookAndFeel()
{
    // Built on the first call and shared by all callers. A component does not own the LookAndFeel
    // set on it, so the object has to outlive the labels that use it, which a function-level
    // static provides until program exit.
    static ExpertStripSectionLabelLookAndFeel instance;
    return instance;
}

void PreviewVolumeSpeakerGlyph::paint (juce::Graphics& g)
{
    // Empty bounds give drawWithin nothing to scale from, so they are treated like a missing
    // drawable.
    if (drawable == nullptr || drawable->getDrawableBounds().isEmpty())
        return;

    const float m = compact ? 1.0f : 3.25f;
    const juce::Rectangle<float> area (m, m, juce::jmax (0.0f, (float) getWidth() - 2.0f * m),
                                       juce::jmax (0.0f, (float) getHeight() - 2.0f * m));
    drawable->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}

std::unique_ptr<juce::Drawable> makeSpeakerDrawable (bool loud)
{
    juce::Path body;
    body.startNewSubPath (2.0f, 8.0f);
    body.lineTo (6.0f, 8.0f);
    body.lineTo (11.0f, 3.0f);
    body.lineTo (11.0f, 21.0f);
    body.lineTo (6.0f, 16.0f);
    body.lineTo (2.0f, 16.0f);
    body.closeSubPath();

    juce::Path waves;
    // Centred on the right-hand edge of the speaker body, this arc covers a quarter circle facing
    // right. The final true starts a new sub-path, so the second wave is not joined to the first
    // by a line.
    waves.addCentredArc (11.0f, 12.0f, 5.0f, 5.0f, 0.0f, 0.25f * juce::MathConstants<float>::pi,
                         0.75f * juce::MathConstants<float>::pi, true);
    if (loud)
        waves.addCentredArc (11.0f, 12.0f, 9.0f, 9.0f, 0.0f, 0.22f * juce::MathConstants<float>::pi,
                             0.78f * juce::MathConstants<float>::pi, true);

    auto group = std::make_unique<juce::DrawableComposite>();
    auto speaker = std::make_unique<juce::DrawablePath>();
    speaker->setPath (body);
    speaker->setFill (iconInk);
    auto arcs = std::make_unique<juce::DrawablePath>();
    arcs->setPath (waves);
    // The waves are open arcs meant only as strokes; a visible fill would colour the area between
    // each arc and its chord.
    arcs->setFill (juce::Colours::transparentBlack);
    arcs->setStrokeFill (iconInk);
    arcs->setStrokeType (juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // Ownership passes to the composite, which deletes its child components when it is destroyed,
    // hence the release().
    group->addAndMakeVisible (speaker.release());
    group->addAndMakeVisible (arcs.release());
    // The content area first: a bounding box set over an empty content area
    // gives a degenerate transform, which shrinks the icon to a speck.
    const juce::Rectangle<float> frame (0.0f, 0.0f, 22.0f, 24.0f);
    group->setContentArea (frame);
    group->setBoundingBox (frame);
    return group;
}

//==============================================================================
namespace
{
void paintPanelFrame (juce::Graphics& g, int w, int h)
{
    g.setColour (juce::Colour (0xee101118));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 12.0f);
    g.setColour (juce::Colour (0xff3d3d48));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0), 12.0f, 1.0f);
}

// Used both for measuring in fitToBody and for drawing in paint, so text wraps the same way in
// both as long as the width agrees.
juce::TextLayout layoutHintBody (const juce::String& body, float width)
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    text.append (body, juce::Font (13.5f), juce::Colour (0xffe4e4ea));
    juce::TextLayout layout;
    layout.createLayout (text, width);
    return layout;
}
} // namespace

void BrindlexScrollIndexToast::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (0xe8101118));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 10.0f);
    g.setColour (juce::Colour (0xfff5f5f7));
    g.setFont (juce::Font (13.5f));
    g.drawFittedText (indexText, 14, 0, juce::jmax (w - 28, 0), juce::jmax (h, 0), juce::Justification::centred, 1);
}

void BrindlexExportResultToast::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int tw = juce::jmax (w - 36, 0);
    // r is the height still free between the 14-pixel top and bottom margins. Each row and gap
    // takes at most r and subtracts what it took, so in a short toast the later rows shrink to
    // zero and do not run over the bottom margin.
    int r = juce::jmax (h - 28, 0);

    paintPanelFrame (g, w, h);

    const int th = juce::jmin (r, 24);
    g.setColour (juce::Colour (0xfff0f0f5));
    g.setFont (juce::Font (16.5f, juce::Font::bold));
    g.drawText ("Export successful.", 18, 14, tw, th, juce::Justification::topLeft, true);
    r -= th;

    int gap = juce::jmin (r, 4);
    int y = 14 + th + gap;
    r -= gap;

    g.setFont (juce::Font (14.0f));
    g.setColour (juce::Colour (0xffe4e4ea));
    // The four lines share one font and colour and sit 20 pixels apart: 18 for the row and 2 for
    // the gap. In a tall enough toast the first starts at y = 42.
    for (const auto* line : { &presetLine, &targetLine, &outputLine, &countLine })
    {
        const int lh = juce::jmin (r, 18);
        g.drawFittedText (*line, 18, y, tw, lh, juce::Justification::topLeft, 3);
        y += lh;
        r -= lh;
        gap = juce::jmin (r, 2);
        y += gap;
        r -= gap;
    }

    // The warning needs both a text and a height set beforehand. For all of it to fit, the toast
    // must be at least 142 pixels high plus warningHeight; at height 150 only 8 pixels remain for
    // it.
    if (warningText.isNotEmpty() && warningHeight > 0)
    {
        gap = juce::jmin (r, 6);
        y += gap;
        r -= gap;
        const int lh = juce::jmin (r, warningHeight);
        g.setColour (juce::Colour (0xffffc27a));
        g.setFont (juce::Font (13.0f));
        g.drawFittedText (warningText, 18, y, tw, lh, juce::Justification::topLeft, 5);
    }
}

BrindlexExportHintOverlay::BrindlexExportHintOverlay()
{
    closeButton.setButtonText ("X");
    closeButton.setTooltip ("Close");
    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    closeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
    closeButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffc8c8d8));
    closeButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xfff0f0f5));
    // The button does not hide the overlay itself. It only reports the click through onDismiss,
    // and without a callback nothing happens.
    closeButton.onClick = [this]
    {
        if (onDismiss)
            onDismiss();
    };
    addAndMakeVisible (closeButton);
}

void BrindlexExportHintOverlay::fitToBody()
{
    // bodyText has to be set before this call. The width 336 is what paint leaves for text at the
    // overlay width of 400: 28 for the side margins and 36 for the close button. Change these
    // numbers together, or the measured height no longer matches the drawn text.
    const int th = juce::roundToInt (layoutHintBody (bodyText, 336.0f).getHeight());
    // The three cases join without a jump: a text height of 60 gives 130, 309 gives 379, and from
    // 310 on the height stays at 380.
    const int height = th < 60 ? 130 : th < 310 ? th + 70 : 380;
    setSize (400, height);
}

void BrindlexExportHintOverlay::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    int r = juce::jmax (h - 24, 0);
    // The extra 36 keeps the title clear of the close button: at width 400 the title ends at x =
    // 350 and the button starts at 358. A very narrow overlay can make tw negative, so the body
    // uses it through jmax.
    const int tw = juce::jmax (w - 28, 0) - 36;

    paintPanelFrame (g, w, h);

    const int th = juce::jmin (r, 22);
    g.setColour (juce::Colour (0xfff0f0f5));
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (titleText, 14, 12, tw, th, juce::Justification::topLeft, true);
    r -= th;

    const int gap = juce::jmin (r, 8);
    r -= gap;

    layoutHintBody (bodyText, (float) juce::jmax (tw, 0))
        .draw (g, juce::Rectangle<float> (14.0f, (float) (12 + th + gap), (float) juce::jmax (tw, 0), (float) r));
}

void BrindlexExportHintOverlay::resized()
{
    closeButton.setBounds (getWidth() - 42, 10, 28, 28);
}

EditorKeyboardFabButton::EditorKeyboardFabButton() : juce::Button ({})
{
    setTooltip ("Open the on-screen keyboard for live play and latch on the focused sample.");
    // The click fires on press, without waiting for the mouse button to be released.
    setTriggeredOnMouseDown (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void EditorKeyboardFabButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float corner = juce::jmin (0.42f * h, 8.0f);

    juce::Path shape;
    // Only the two top corners are rounded; the bottom edge stays square.
    shape.addRoundedRectangle (0.0f, 0.0f, w, h, corner, corner, true, true, false, false);
    g.setColour (juce::Colour (down ? 0xff303034 : highlighted ? 0xff37373b : 0xff1c1c20));
    g.fillPath (shape);
    g.setColour (juce::Colour (0xff3e3e44));
    g.strokePath (shape, juce::PathStrokeType (1.0f));

    const float inset = juce::jmax (0.12f * juce::jmin (w, h), 3.0f);
    const float areaW = juce::jmax (w - 2.0f * inset, 0.0f);
    // 1.4 insets are 0.7 above the keys and 0.7 below, less than the full inset at each side.
    const float areaH = juce::jmax (h - 1.4f * inset, 0.0f);
    if (areaW < 10.0f || areaH < 8.0f)
        return;

    const float top = 0.7f * inset;
    // Seven equal white keys. In a 76 by 24 button the inset is 3, leaving 70, so t is 10 and each
    // key is drawn 9 wide with a half-pixel gap on either side.
    const float t = areaW / 7.0f;
    const float c = juce::jmin (0.18f * t, 2.0f);
    for (int k = 0; k < 7; ++k)
    {
        const juce::Rectangle<float> key (inset + (float) k * t + 0.5f, top, t - 1.0f, areaH);
        g.setColour (juce::Colour (0xffe8e8ec));
        g.fillRoundedRectangle (key, c);
        g.setColour (juce::Colour (0x30000000));
        g.drawRoundedRectangle (key, c, 0.6f);
    }

    const float b = 0.58f * t;
    g.setColour (juce::Colour (0xff202026));
    // k counts boundaries between white keys, and a black key is centred on each one listed.
    // Boundary 3 is left out because there is no black key between E and F in an octave starting
    // at C. With t = 10 the first black key covers x 10.1 to 15.9. They are drawn after the white
    // keys so that they lie on top.
    for (int k : { 1, 2, 4, 5, 6 })
        g.fillRoundedRectangle (inset + (float) k * t - b / 2.0f, top, b, 0.55f * areaH, 0.8f * c);
}

//==============================================================================
void EditorSplitPointDivider::paint (juce::Graphics& g)
{
    const auto& palette = getThemePalette();
    // Only the dark theme reads the shared palette; the light colours are fixed here, so a palette
    // change does not reach them.
    const juce::Colour accent (darkThemeEnabled ? palette.accent : 0xff3a7bd5);
    const juce::Colour fill (darkThemeEnabled ? palette.windowBackground : 0xfff4f4f6);
    const juce::Colour text (darkThemeEnabled ? palette.textSecondary : 0xff4a4a56);

    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Font font (11.0f, juce::Font::bold);
    // The box gets 9 pixels of space on each side of the text, and the cap of w - 24 leaves room
    // for the lines. At width 300 with text 82 wide, the box covers 100 to 200 and the lines run 2
    // to 96 and 204 to 298.
    const float lw = juce::jmin (font.getStringWidthFloat (labelText) + 18.0f, w - 24.0f);
    const float x0 = w / 2.0f - lw / 2.0f;
    const float ym = h / 2.0f;
    const juce::Rectangle<float> box (x0, ym - 9.0f, lw, 18.0f);

    g.setColour (accent);
    g.drawLine (2.0f, ym, x0 - 4.0f, ym, 1.0f);
    g.drawLine (x0 + lw + 4.0f, ym, w - 2.0f, ym, 1.0f);
    g.fillRect (0.0f, ym - 0.5f, 3.0f, 1.0f);

    g.setColour (fill);
    g.fillRoundedRectangle (box, 4.0f);
    // The tint is mostly transparent, so it blends with the fill laid just before it. The dark
    // theme uses about 28 percent, the light theme about 14.
    g.setColour (withAlphaByte (accent, darkThemeEnabled ? 0x47 : 0x24));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (withAlphaByte (accent, 0x8c));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    g.setColour (text);
    g.setFont (font);
    g.drawText (labelText, box, juce::Justification::centred, false);
}

void styleToggleButton (juce::TextButton& button, bool on)
{
    const juce::Colour fill (on ? 0xff3a7bd5 : 0xff4e4e5a);
    const juce::Colour text (on ? 0xffffffff : 0xffd8d8e6);
    // Both the normal and the "on" colour get the same value, so the look follows the on argument
    // and not the button's own toggle state. Call this again whenever the state it shows changes.
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::buttonOnColourId, fill);
    button.setColour (juce::TextButton::textColourOffId, text);
    button.setColour (juce::TextButton::textColourOnId, text);
}

void styleExportPackagingButton (juce::TextButton& button, bool usable)
{
    const juce::Colour fill (usable ? 0xffea580c : 0xff3a3a42);
    // A usable button turns darker in its on state, while an unusable one looks the same in both.
    // Only colours are set here; whether the button reacts to clicks is left to the caller.
    const juce::Colour fillOn (usable ? 0xffc2410c : 0xff3a3a42);
    const juce::Colour text (usable ? 0xffffffff : 0xffb4b4be);
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::buttonOnColourId, fillOn);
    button.setColour (juce::TextButton::textColourOffId, text);
    button.setColour (juce::TextButton::textColourOnId, text);
}
