/*
 * Paints buttons, switches, text editors, combo boxes, labels, horizontal sliders and tooltips in
 * a light or a dark variant. There is no theme flag in these methods: each control's own colours,
 * looked up or passed in by JUCE, are tested for brightness or matched against known values, and
 * the result picks from fixed shades. A colour therefore often works as a selector and is not
 * itself painted. Button, label and tooltip fonts are built from uiScale and textScale on each
 * call, so a new scale takes effect at the next layout or repaint. The helpers in
 * LookAndFeelDrawing hold geometry and colour rules that do not depend on a look's state.
 */
#include "looks/BrindlexLookAndFeel.h"

#include <algorithm>
#include <cmath>

using juce::Colour;
using juce::ColourGradient;
using juce::Rectangle;

namespace LookAndFeelDrawing
{
// The half-pixel inset puts a one-pixel stroke exactly on the outermost pixel row and column
// instead of blurring it over two. A width of 100 gives 0.5 to 99.5; a width of 0 gives an empty
// frame, not a negative one.
Rectangle<float> frameRect (int width, int height)
{
    return { 0.5f, 0.5f, (float) std::max (0, width - 1), (float) std::max (0, height - 1) };
}

// Replaces the target area with a strip one pixel high, two pixels under the box: a box at y 200
// with height 24 gives a strip at y 226, as wide as the box. Item 0 means no item, which clears a
// request in the base options to keep the selected item in view; that would let the menu shift up
// over the box.
juce::PopupMenu::Options downwardComboPopupOptions (juce::PopupMenu::Options base, const juce::ComboBox& box)
{
    const auto screen = box.getScreenPosition();
    return base.withTargetScreenArea ({ screen.x, screen.y + box.getHeight() + 2, box.getWidth(), 1 })
        .withItemThatMustBeVisible (0)
        .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards);
}

// One radius serves all four corners, so a button joined on one side gets the average: 5 when
// free, 2.5 when joined on one side, 0 when joined on both.
float solidButtonCorner (const juce::Button& button)
{
    const float left = button.isConnectedOnLeft() ? 0.0f : 5.0f;
    const float right = button.isConnectedOnRight() ? 0.0f : 5.0f;
    return (left + right) * 0.5f;
}

// Masks out the alpha byte on both sides, so a translucent shade still matches, unlike isOneOf,
// which compares the alpha too.
bool sameRgb (Colour colour, juce::uint32 rgb)
{
    return (colour.getARGB() & 0x00ffffffu) == (rgb & 0x00ffffffu);
}

bool isHorizontalSliderStyle (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
           || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}

// The horizontal radius is a fixed 19 that ignores any interface scale. For the other styles half
// the width is used up to 12: a width of 16 gives 8, a width of 30 gives 12.
int sharedSliderThumbRadius (const juce::Slider& slider)
{
    return isHorizontalSliderStyle (slider.getSliderStyle()) ? 19 : std::min (12, slider.getWidth() / 2);
}

// Multiplies the existing alpha, so a colour that is already translucent stays in proportion: 128
// at 0.5 gives 64, and 200 at 1.5 is capped at 255. Only the upper end is limited, so the factor
// must not be negative. The cast to uint8 selects the overload of withAlpha that takes 0 to 255;
// the float one takes 0 to 1.
Colour withScaledAlpha (Colour colour, float factor)
{
    const int alpha = std::min (255, juce::roundToInt ((float) colour.getAlpha() * factor));
    return colour.withAlpha ((juce::uint8) alpha);
}
} // namespace LookAndFeelDrawing

using namespace LookAndFeelDrawing;

namespace
{
// Brightness here is the largest of the three channels, not how light the colour looks, so a
// channel of 77 or more makes it light. 0xff3a3a42 is dark (66 / 255 = 0.26), but 0xff4e4e5a is
// not (90 / 255 = 0.35), and neither is a pure blue. Alpha is ignored.
bool isDark (Colour c)
{
    return c.getBrightness() < 0.3f;
}

bool isOneOf (Colour c, std::initializer_list<juce::uint32> values)
{
    return std::find (values.begin(), values.end(), c.getARGB()) != values.end();
}

// The first blue matches at any alpha; the other three must be fully opaque to count.
bool isAccentColour (Colour c)
{
    return sameRgb (c, 0xff4a9aea) || isOneOf (c, { 0xff2872cc, 0xff2a7de1, 0xff2f7adf });
}

// Fills the whole frame so that the shadow follows the rounded corners. Past 4.5 pixels the
// gradient is fully transparent, so only the top strip changes.
void fillInnerTopShadow (juce::Graphics& g, Rectangle<float> frame, juce::uint32 topColour)
{
    g.setGradientFill (ColourGradient::vertical (Colour (topColour), 0.5f, Colour (0x00000000), 4.5f));
    g.fillRoundedRectangle (frame, 5.0f);
}

// Starts and ends 5.5 pixels in, clear of the rounded corners: a width of 100 gives a line from
// 5.5 to 94.5. At a width of 11 or less nothing is left between the corners and no line is drawn.
void fillHighlightLine (juce::Graphics& g, int width, juce::uint32 colour)
{
    const float w = (float) width;
    if (w - 5.5f > 5.5f)
    {
        g.setColour (Colour (colour));
        g.fillRect (5.5f, 1.0f, (w - 5.5f) - 5.5f, 1.0f);
    }
}
} // namespace

// The limits keep the height positive and finite for extreme scales; in normal use they change
// nothing, for example 13 * 1.25 * 1.0 = 16.25.
juce::Font makeScaledUiFont (float uiScale, float textScale)
{
    return juce::Font (juce::jlimit (0.1f, 10000.0f, 13.0f * uiScale * textScale), juce::Font::bold);
}

// These are light defaults, found when a component has no colour of its own for the id. A control
// turns dark when a dark background colour is set on it or on the look, since the drawing methods
// test that colour.
BrindlexLookAndFeel::BrindlexLookAndFeel()
{
    setColour (juce::Label::textColourId, Colour (0xff2a2926));
    setColour (juce::TextEditor::textColourId, Colour (0xff2a2926));
    setColour (juce::TextEditor::backgroundColourId, Colour (0xfff7f6f3));
    setColour (juce::TextEditor::outlineColourId, Colour (0xffc8c7c3));
    setColour (juce::TextEditor::focusedOutlineColourId, Colour (0xff4a9aea));
    setColour (juce::ComboBox::textColourId, Colour (0xff2a2926));
    setColour (juce::ComboBox::backgroundColourId, Colour (0xfff7f6f3));
    setColour (juce::ComboBox::outlineColourId, Colour (0xffc8c7c3));
    setColour (juce::PopupMenu::backgroundColourId, Colour (0xfff5f3ef));
    setColour (juce::PopupMenu::textColourId, Colour (0xff2a2926));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Colour (0xff4a9aea));
    setColour (juce::PopupMenu::highlightedTextColourId, Colour (0xffffffff));
}

// Makes a surface look sunken in three layers that must stay in this order: an opaque base, a
// shadow fading out over the top 5 pixels, and a faint line one pixel below the top edge. The base
// hides whatever was painted there before, so callers draw outlines and fills afterwards.
void BrindlexLookAndFeel::drawPanelShadow (juce::Graphics& g, bool dark, Rectangle<float> area, float cornerSize)
{
    g.setColour (Colour (dark ? 0xff151518 : 0xffd6d5d1));
    g.fillRoundedRectangle (area, cornerSize);

    g.setGradientFill (ColourGradient::vertical (Colour (dark ? 0x66000000 : 0x1e000000), area.getY(),
                                                 Colour (0x00000000), area.getY() + 5.0f));
    g.fillRoundedRectangle (area, cornerSize);

    const int lineY = (int) (area.getY() + 1.0f);
    const float left = area.getX() + 2.0f;
    const float right = area.getRight() - 2.0f;
    if (right - left > 0.0f)
    {
        g.setColour (Colour (dark ? 0x33000000 : 0x14000000));
        g.drawHorizontalLine (lineY, left, right);
    }
}

// The colour passed in chooses one of four styles: transparent draws nothing, a short list is
// painted flat, the accent blues get a glossy blue, and any other colour gets a neutral grey
// button. A new button colour therefore shows as grey until it is added to a list here, and
// drawButtonText keeps matching lists that need the same change.
void BrindlexLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const Colour& c,
                                                bool highlighted, bool down)
{
    if (c.getAlpha() == 0)
        return;

    const int w = button.getWidth();
    const int h = button.getHeight();
    const auto frame = frameRect (w, h);

    // Has to come before the dark test, because 0xff3a3a42 would otherwise count as a dark neutral
    // and lose its own shade. Pressed is tested before highlighted, since a button held down is
    // usually under the mouse as well.
    if (isOneOf (c, { 0xff3a3a42, 0xff3a7bd5, 0xff4e4e5a, 0xffea580c, 0xffc2410c }))
    {
        g.setColour (down ? c.darker (0.15f) : highlighted ? c.brighter (0.1f) : c);
        g.fillRoundedRectangle (frame, solidButtonCorner (button));
        return;
    }

    const float fullHeightBottom = (float) std::max (0, h - 1) + 0.5f;

    if (isAccentColour (c))
    {
        if (down)
        {
            g.setColour (Colour (0xff2a6ab0));
            g.fillRoundedRectangle (frame, 5.0f);
            fillInnerTopShadow (g, frame, 0x4d000000);
        }
        else
        {
            g.setGradientFill (ColourGradient::vertical (Colour (highlighted ? 0xff6ab8f0 : 0xff5aade8), 0.5f,
                                                         Colour (highlighted ? 0xff4090d8 : 0xff4a9aea),
                                                         fullHeightBottom));
            g.fillRoundedRectangle (frame, 5.0f);
            fillHighlightLine (g, w, 0x1affffff);
        }

        g.setColour (Colour (0xff2a6ab0));
        g.drawRoundedRectangle (frame, 5.0f, 1.0f);

        // This ring is centred half a pixel outside the button, so with its 2-pixel stroke it
        // reaches half a pixel inwards and 1.5 outwards. It is left out while pressed, so that the
        // button looks pushed in.
        if (! down)
        {
            g.setColour (Colour (0x334a9aea));
            g.drawRoundedRectangle ({ -0.5f, -0.5f, (float) std::max (0, w + 1), (float) std::max (0, h + 1) },
                                    6.0f, 2.0f);
        }
        return;
    }

    // From here on the colour's exact value no longer matters; it only decides between the dark
    // and the light set of shades.
    const bool dark = isDark (c);

    if (down)
    {
        g.setColour (Colour (dark ? 0xff2a2a30 : 0xfff0eeea));
        g.fillRoundedRectangle (frame, 5.0f);
        fillInnerTopShadow (g, frame, dark ? 0x59000000 : 0x1e000000);
    }
    else
    {
        juce::uint32 top, bottom;
        if (highlighted)
        {
            top = dark ? 0xff38383f : 0xffffffff;
            bottom = dark ? 0xff313138 : 0xfff7f6f3;
        }
        else
        {
            top = dark ? 0xff313138 : 0xfff5f3ef;
            bottom = dark ? 0xff2a2a30 : 0xfff0eeea;
        }
        g.setGradientFill (ColourGradient::vertical (Colour (top), 0.5f, Colour (bottom), fullHeightBottom));
        g.fillRoundedRectangle (frame, 5.0f);
        fillHighlightLine (g, w, dark ? 0x0dffffff : 0x59ffffff);
    }

    juce::uint32 outline;
    if (dark)
        outline = highlighted ? 0xff4e4e55 : 0xff3e3e44;
    else
        outline = highlighted ? 0xffb8b7b3 : 0xffc8c7c3;
    g.setColour (Colour (outline));
    g.drawRoundedRectangle (frame, 5.0f, 1.0f);
}

// Uses the owner's text colour but replaces it where it would be hard to read on the surface that
// drawButtonBackground paints. The colours are looked up again here because JUCE does not pass the
// background colour to this method.
void BrindlexLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const bool on = button.getToggleState();
    auto text = button.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    if (! button.isEnabled())
        text = text.withAlpha ((juce::uint8) 0x8c);

    const auto b = button.findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    // A fully transparent button has no surface of its own: its text stands
    // on whatever is behind it, for which the owner chose the colour.
    const bool keepsText = b.getAlpha() == 0 || sameRgb (b, 0xff4a9aea)
                           || isOneOf (b, { 0xff2872cc, 0xff2a7de1, 0xff2f7adf, 0xff3a7bd5, 0xff4a9aea, 0xffc2410c,
                                            0xffea580c });
    if (! keepsText)
    {
        Colour surface;
        // These two greys are painted as they are, so they are compared as they are. Without this
        // case 0xff4e4e5a, which isDark calls light, would be measured against the pale surface.
        // For the rest, the lower shade of the neutral gradient stands for the surface.
        if (isOneOf (b, { 0xff3a3a42, 0xff4e4e5a }))
            surface = b;
        else
            surface = Colour (isDark (b) ? 0xff2a2a30 : 0xfff0eeea);

        // Perceived brightness weighs green most, closer to what the eye sees. Text 0xff2a2926
        // (about 0.16) on the dark surface 0xff2a2a30 (about 0.17) differs by far less than 0.42,
        // so it becomes the near-white 0xfff0f0f2.
        if (std::abs (text.getPerceivedBrightness() - surface.getPerceivedBrightness()) < 0.42f)
            text = Colour (surface.getPerceivedBrightness() > 0.5f ? 0xff1b1b1d : 0xfff0f0f2);
    }

    g.setFont (juce::Font (10.0f * uiScale * textScale, juce::Font::bold));
    g.setColour (text);
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

// The tick colour is not drawn; its brightness selects the dark or light shades. Track, knob and
// text have fixed sizes that do not follow uiScale. The integer division puts the centre line on a
// whole pixel: a height of 25 gives 12.
void BrindlexLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const int w = button.getWidth();
    const int h = button.getHeight();
    const float cy = (float) (h / 2);
    const bool dark = button.findColour (juce::ToggleButton::tickColourId).getPerceivedBrightness() < 0.35f;
    const bool on = button.getToggleState();

    const Rectangle<float> track (0.0f, cy - 8.0f, 30.0f, 16.0f);
    float knobX;

    if (on)
    {
        g.setColour (Colour (0xff4a9aea));
        g.fillRoundedRectangle (track, 8.0f);
        g.setGradientFill (ColourGradient::vertical (Colour (0x40000000), 0.0f, Colour (0x00000000), 3.0f));
        g.fillRoundedRectangle (track, 8.0f);
        g.setColour (Colour (0x1e4a9aea));
        g.drawRoundedRectangle ({ -1.2f, cy - 9.2f, 32.4f, 18.4f }, 9.2f, 1.4f);
        g.setColour (Colour (0xff3580cc));
        g.drawRoundedRectangle (track, 8.0f, 1.0f);
        knobX = 22.0f;
    }
    else
    {
        drawPanelShadow (g, dark, track, 8.0f);
        g.setColour (Colour (dark ? 0xff2a2a30 : 0xffc8c7c3));
        g.drawRoundedRectangle (track, 8.0f, 1.0f);
        knobX = 8.0f;
    }

    // The knob has a radius of 6, so centres at 8 and 22 leave a gap of 2 pixels at either end of
    // the 30-pixel track.
    const auto knob = Rectangle<float> (12.0f, 12.0f).withCentre ({ knobX, cy });
    g.setColour (Colour (dark ? 0x72000000 : 0x30000000));
    g.fillEllipse (knob.translated (0.0f, 1.0f));
    // A radial gradient whose centre lies up and to the left of the knob's, which makes it look
    // lit from above.
    g.setGradientFill (ColourGradient (Colour (dark ? 0xffdddddd : 0xffffffff), knobX - 1.44f, cy - 2.16f,
                                       Colour (dark ? 0xff777777 : 0xffeae9e5), knobX, cy + 6.0f, true));
    g.fillEllipse (knob);
    g.setColour (Colour (dark ? 0x4d000000 : 0xffc8c7c3));
    g.drawEllipse (knob, 0.5f);

    auto text = button.findColour (juce::ToggleButton::textColourId, true);
    if (! button.isEnabled())
        text = text.withAlpha ((juce::uint8) 0x8c);
    g.setColour (text);
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    // The text starts 6 pixels after the 30-pixel track. The last argument of 0 asks JUCE for its
    // default limit on squeezing glyphs sideways, so a long text is first narrowed on its single
    // line and then shortened.
    g.drawFittedText (button.getButtonText(), 36, 0, std::max (0, w - 36), h, juce::Justification::centredLeft, 1,
                      0.0f);
}

// Paints the editor's own colour, where drawPanelShadow would put one of its two fixed bases, and
// adds the same kind of fading top shadow.
void BrindlexLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                    juce::TextEditor& editor)
{
    const auto c = editor.findColour (juce::TextEditor::backgroundColourId);
    const Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);
    g.setColour (c);
    g.fillRoundedRectangle (area, 5.0f);
    g.setGradientFill (ColourGradient::vertical (Colour (isDark (c) ? 0x66000000 : 0x1e000000), 0.0f,
                                                 Colour (0x00000000), 5.0f));
    g.fillRoundedRectangle (area, 5.0f);
}

// Passing true also counts focus held by a child component of the editor.
void BrindlexLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const bool focused = editor.hasKeyboardFocus (true);
    juce::uint32 outline = 0xff4a9aea;
    if (! focused)
        outline = isDark (editor.findColour (juce::TextEditor::backgroundColourId)) ? 0xff2a2a30 : 0xffc8c7c3;

    g.setColour (Colour (outline));
    g.drawRoundedRectangle (frameRect (width, height), 5.0f, 1.0f);

    if (focused)
    {
        g.setColour (Colour (0x1e4a9aea));
        g.drawRoundedRectangle ({ -1.5f, -1.5f, (float) std::max (0, width + 3), (float) std::max (0, height + 3) },
                                6.5f, 3.0f);
    }
}

// The box's background colour only selects the dark or light shades and is not painted itself. The
// arrow is 7 pixels wide, centred 12 from the right edge: in a box 100 wide it spans 84.5 to 91.5.
void BrindlexLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                        juce::ComboBox& box)
{
    const bool dark = isDark (box.findColour (juce::ComboBox::backgroundColourId));
    drawPanelShadow (g, dark, { 0.0f, 0.0f, (float) width, (float) height }, 5.0f);

    g.setColour (Colour (box.hasKeyboardFocus (false) ? 0xff4a9aea : dark ? 0xff2a2a30 : 0xffc8c7c3));
    g.drawRoundedRectangle (frameRect (width, height), 5.0f, 1.0f);

    const float ax = (float) width - 12.0f;
    const float ay = (float) height * 0.5f;
    juce::Path arrow;
    arrow.addTriangle (ax - 3.5f, ay - 2.0f, ax + 3.5f, ay - 2.0f, ax, ay + 2.0f);
    g.setColour (Colour (dark ? 0xff9a9aa3 : 0xff8a8985));
    g.fillPath (arrow);
}

// Starts from the stock options, so whatever else they set is kept, and then overrides only the
// placement.
juce::PopupMenu::Options BrindlexLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return downwardComboPopupOptions (LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label), box);
}

// Upper-cases the text only for drawing; the label's stored text stays as it was. Code that
// measures a label must measure the upper-case form, unless the label carries the ID that keeps
// its case.
void BrindlexLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const int w = label.getWidth();
    const int h = label.getHeight();
    const auto text = label.getComponentID() == keepsCaseLabelId ? label.getText() : label.getText().toUpperCase();
    const auto colour = label.findColour (juce::Label::textColourId);

    // This label wraps at words and uses the scaled look font even if it was given a font of its
    // own. The layout is not limited in height, so lines that do not fit are cut off rather than
    // ending in dots.
    if (label.getComponentID() == "brindlexLandingWrapLabel")
    {
        if (w < 1 || h < 1)
            return;

        juce::AttributedString attributed;
        attributed.append (text, makeScaledUiFont (uiScale, textScale), colour);
        attributed.setJustification (label.getJustificationType());
        attributed.setWordWrap (juce::AttributedString::byWord);

        juce::TextLayout layout;
        layout.createLayout (attributed, (float) w);
        layout.draw (g, { 0.0f, 0.0f, (float) w, (float) h });
        return;
    }

    g.setColour (colour);
    g.setFont (getLabelFont (label));
    g.drawText (text, Rectangle<int> (1, 0, std::max (0, w - 2), std::max (0, h)), label.getJustificationType(), true);
}

juce::Font BrindlexLookAndFeel::getLabelFont (juce::Label& label)
{
    // A label given a font of its own (the landing title, the status line)
    // keeps it; the others, and the text of a combo box, take the look's font.
    static const juce::Font labelDefaultFont (15.0f);
    // A label counts as having its own font when it differs from JUCE's default of 15, so one
    // deliberately set to exactly that font cannot be told apart and gets the look's font. The
    // parent is checked because a combo box sets a font on its inner label itself, which would
    // otherwise pass for the owner's choice.
    const bool ownFont = label.getFont() != labelDefaultFont
                      && dynamic_cast<juce::ComboBox*> (label.getParentComponent()) == nullptr;
    if (ownFont)
        return label.getFont();
    return juce::Font (13.0f * uiScale * textScale, juce::Font::bold);
}

// Only the plain horizontal style is drawn here; bars, vertical and multi-value sliders go to the
// base class. The filled part starts once the position is more than 2 pixels in, as a narrower
// sliver could not show its rounded ends.
void BrindlexLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float minSliderPos, float maxSliderPos,
                                            juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                          slider);
        return;
    }

    const bool dark = isDark (slider.findColour (juce::Slider::backgroundColourId));
    const float cy = (float) y + (float) height * 0.5f;
    drawPanelShadow (g, dark, { (float) x, cy - 4.0f, (float) width, 8.0f }, 4.0f);

    if (sliderPos - (float) x > 2.0f)
    {
        g.setColour (Colour (0xff4a9aea));
        g.fillRoundedRectangle ({ (float) x, cy - 4.0f, sliderPos - (float) x, 8.0f }, 4.0f);
    }

    const auto thumb = Rectangle<float> (19.2f, 19.2f).withCentre ({ sliderPos, cy });
    g.setColour (slider.findColour (juce::Slider::thumbColourId, true));
    g.fillEllipse (thumb);
    g.setColour (Colour (dark ? 0x4d000000 : 0xffc8c7c3));
    g.drawEllipse (thumb, 1.0f);
}

// JUCE shortens a horizontal slider's travel by this radius at both ends, which leaves room for
// the thumb drawn around sliderPos. A scale of 1.0 gives 19 and 1.25 gives 24.
int BrindlexLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    if (isHorizontalSliderStyle (slider.getSliderStyle()))
        return juce::roundToInt (19.2f * uiScale);
    return std::min (12, slider.getWidth() / 2);
}

// The scale is read when the box is created, so a later change reaches it only when the slider
// builds a new box. drawLabel then uses this font, because getLabelFont keeps a font that is not
// the default.
juce::Label* BrindlexLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* box = LookAndFeel_V4::createSliderTextBox (slider);
    if (slider.getComponentID() == "EditorPreviewGain")
        box->setFont (juce::Font (10.5f * uiScale * textScale, juce::Font::plain));
    return box;
}

// Both getTooltipBounds and drawTooltip go through here, so the measured size and the drawn line
// breaks agree; a font or width changed in only one of them would clip the text. Lines are at most
// 400 wide and balanced in length.
juce::TextLayout BrindlexLookAndFeel::layoutTooltip (const juce::String& text, Colour colour) const
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.setWordWrap (juce::AttributedString::byChar);
    attributed.append (text, juce::Font (13.0f * uiScale * textScale, juce::Font::bold), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (attributed, 400.0f);
    return layout;
}

Rectangle<int> BrindlexLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                      Rectangle<int> parentArea)
{
    // Only the size is used, so the colour does not matter.
    const auto layout = layoutTooltip (tipText, juce::Colours::black);
    const int w = (int) (layout.getWidth() + 14.0f);
    const int h = (int) (layout.getHeight() + 6.0f);

    // Places the tip on the side of the pointer that faces the middle of the area. With the centre
    // at 500 and a tip 134 wide, a pointer at 900 gives 900 - 146 = 754, while one at 100 gives
    // 124. The final constraint handles tips that would still cross an edge.
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;
    return Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void BrindlexLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle ({ 0.0f, 0.0f, (float) width, (float) height }, 5.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (frameRect (width, height), 5.0f, 1.0f);

    // The centred layout is drawn into the full size, which spreads the 14 and 6 pixels of padding
    // evenly around the text.
    layoutTooltip (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, { 0.0f, 0.0f, (float) width, (float) height });
}
