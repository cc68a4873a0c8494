/*
 * Paints the card's buttons, labels and sliders through JUCE look-and-feel overrides, and offers
 * helpers for boxes lying on whole pixels. Button and slider colours depend on darkThemeEnabled:
 * when it is set they come from the theme palette through themeEntry, otherwise from the button's
 * own colours or fixed light values. The orange button uses fixed colours in both themes. The
 * look-and-feel objects sit together in one shared struct, so a font height written by
 * setTextScale is picked up the next time a button that uses them is painted.
 */
#include "editor/SampleCardLookAndFeels.h"

#include "looks/BrindlexLookAndFeel.h"
#include "looks/ThemePalette.h"

#include <array>

namespace
{
// The squares come in the order top left, top right, bottom left, bottom right, each c pixels
// wide. For a box of 100 by 60 at the origin with c = 7 the last one starts at 93, 53. They stay
// apart only while the box is at least 2c in both directions, which the callers ensure by
// demanding 4c.
std::array<juce::Rectangle<int>, 4> cornerSquares (juce::Rectangle<int> box, int c)
{
    return { box.withSize (c, c), box.withTrimmedLeft (box.getWidth() - c).withHeight (c),
             box.withTrimmedTop (box.getHeight() - c).withWidth (c),
             box.withTrimmedLeft (box.getWidth() - c).withTrimmedTop (box.getHeight() - c) };
}

bool disabledInTree (const juce::Component& c)
{
    return ! c.isEnabled();
}

// A button's rounded box with its one-pixel outline.
void fillButtonBox (juce::Graphics& g, float w, float h, float corner, juce::Colour fill, juce::Colour outline)
{
    g.setColour (fill);
    g.fillRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, corner);
    g.setColour (outline);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, corner, 1.0f);
}

// The match is by colour value, not by control: a button whose background happens to equal one of
// these three entries gets the accent treatment for hover and press.
bool isAccentEntry (juce::Colour c)
{
    return c == themeEntry (14) || c == themeEntry (15) || c == themeEntry (16);
}
} // namespace

// The palette is read as a run of 32-bit ARGB values, so an entry number is a position in its
// field order, and reordering its fields changes what the callers get. Numbers out of range are
// clamped: -3 gives entry 0 and 40 gives entry 36.
juce::Colour themeEntry (int entry)
{
    const auto& palette = getThemePalette();
    return juce::Colour (reinterpret_cast<const juce::uint32*> (&palette)[juce::jlimit (0, 36, entry)]);
}

void fillRoundedBox (juce::Graphics& g, juce::Rectangle<int> box, float corner)
{
    // Rounded up so that the corner squares hold the whole curve. A corner of 6.5 gives c = 7, and
    // a box under 28 pixels in either direction is drawn in one go instead.
    const int c = (int) std::ceil (corner);
    if (box.getWidth() < 4 * c || box.getHeight() < 4 * c)
    {
        g.fillRoundedRectangle (box.toFloat(), corner);
        return;
    }

    // The middle column has full height and the two side strips stop c pixels short of the top and
    // bottom. Together with the corner squares they tile the box without overlap, so a translucent
    // colour is not blended twice anywhere.
    g.fillRect (box.reduced (c, 0));
    g.fillRect (box.withWidth (c).reduced (0, c));
    g.fillRect (box.withTrimmedLeft (box.getWidth() - c).reduced (0, c));
    for (auto square : cornerSquares (box, c))
    {
        // The saved state restores the clip before the next square. Without it the clips would
        // intersect, and the later corners would have nothing left to draw in.
        juce::Graphics::ScopedSaveState state (g);
        if (g.reduceClipRegion (square))
            g.fillRoundedRectangle (box.toFloat(), corner);
    }
}


void drawRoundedBoxOutline (juce::Graphics& g, juce::Rectangle<int> box, float corner)
{
    // The stroke runs half a pixel inside the box, so its curve ends at corner + 0.5 from the
    // edge. The extra pixel keeps that end inside the corner square.
    const int c = (int) std::ceil (corner) + 1;
    const auto outline = box.toFloat().reduced (0.5f);
    if (box.getWidth() < 4 * c || box.getHeight() < 4 * c)
    {
        g.drawRoundedRectangle (outline, corner, 1.0f);
        return;
    }

    g.fillRect (box.reduced (c, 0).withHeight (1));
    g.fillRect (box.reduced (c, 0).withTrimmedTop (box.getHeight() - 1));
    g.fillRect (box.reduced (0, c).withWidth (1));
    g.fillRect (box.reduced (0, c).withTrimmedLeft (box.getWidth() - 1));
    for (auto square : cornerSquares (box, c))
    {
        juce::Graphics::ScopedSaveState state (g);
        if (g.reduceClipRegion (square))
            g.drawRoundedRectangle (outline, corner, 1.0f);
    }
}

//==============================================================================
void CardSizedTextButtonLf::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool highlighted, bool down)
{
    auto* text = dynamic_cast<juce::TextButton*> (&button);
    const juce::Colour c = text != nullptr && text->getToggleState() ? button.findColour (juce::TextButton::buttonOnColourId)
                                                                     : button.findColour (juce::TextButton::buttonColourId);
    // A transparent background colour turns off the outline as well as the fill, leaving just the
    // text.
    if (c.isTransparent())
        return;

    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    // The corner grows with the height until it reaches 7: a 15-pixel button gets 14 * 0.35 = 4.9,
    // and from 21 pixels on the cap holds.
    const float corner = juce::jmin ((h - 1.0f) * 0.35f, 7.0f);
    juce::Colour fill = c, outline;

    if (darkThemeEnabled)
    {
        if (isAccentEntry (c))
        {
            // Pressed is tested before highlighted because both flags can be set at once.
            fill = down ? themeEntry (15) : (highlighted ? themeEntry (16) : c);
            outline = themeEntry (15);
        }
        else
        {
            if (disabledInTree (button))
                fill = c.withMultipliedAlpha (0.55f);
            else if (down)
                fill = c.darker (0.12f);
            else if (highlighted)
                fill = c.brighter (0.06f);
            outline = themeEntry (35);
        }
    }
    else
    {
        fill = down ? c.darker (0.06f) : (highlighted ? c.brighter (0.04f) : c);
        outline = juce::Colour (cardLightColours::outline);
    }

    fillButtonBox (g, w, h, corner, fill, outline);
}

juce::Font CardSizedTextButtonLf::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (fontHeight);
}

void CardSizedTextButtonLf::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId);
    // Disabled text keeps 55 percent of its alpha in both themes, so an opaque 255 becomes 140.
    if (disabledInTree (button))
        colour = colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * 0.55f)));

    g.setColour (colour);
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.drawFittedText (button.getButtonText(), 4, 0, button.getWidth() - 8, button.getHeight(),
                      juce::Justification::centred, 1);
}

//==============================================================================
void CardHelixOrangeCtaLf::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                 bool highlighted, bool down)
{
    const juce::Colour base (0xffea580c), border (0xff9a3412);
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const float corner = juce::jmin ((h - 1.0f) * 0.4f, 7.0f);

    juce::Colour fill = base, outline = border;
    // Disabled is tested first, so hover and press cannot change the look of a button that takes
    // no clicks.
    if (disabledInTree (button))
    {
        fill = base.withMultipliedSaturation (0.35f).withMultipliedBrightness (1.12f);
        outline = juce::Colour (0xff9a9aa0);
    }
    else if (down)
        fill = base.darker (0.14f);
    else if (highlighted)
        fill = base.brighter (0.06f);

    fillButtonBox (g, w, h, corner, fill, outline);
}

juce::Font CardHelixOrangeCtaLf::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (fontHeight);
}

//==============================================================================
void ExportFilenameLabelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (label.getFont());
    g.drawText (label.getText(),
                juce::Rectangle<float> (1.0f, 0.0f, (float) label.getWidth() - 2.0f, (float) label.getHeight()),
                label.getJustificationType(), true);
}

//==============================================================================
void CardSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                              float minSliderPos, float maxSliderPos,
                                              juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const bool disabled = disabledInTree (slider);
    const bool dark = darkThemeEnabled;
    const float cy = (float) y + (float) height * 0.5f;
    const float fx = (float) x, fw = (float) width;

    auto track = dark ? themeEntry (7) : juce::Colour (cardLightColours::track);
    if (disabled)
        track = track.withMultipliedBrightness (0.92f);
    g.setColour (track);
    g.fillRoundedRectangle (fx, cy - 4.0f, fw, 8.0f, 4.0f);

    const auto outlineBase = dark ? themeEntry (8) : juce::Colour (cardLightColours::outline);
    g.setColour (outlineBase.withAlpha ((juce::uint8) (disabled ? 0x38 : (dark ? 0x59 : 0x8c))));
    g.drawRoundedRectangle (fx + 0.5f, cy - 3.5f, fw - 1.0f, 7.0f, 4.0f, 1.0f);

    // The end of the filled part is held inside the track and at least one pixel from its left
    // edge, so a sliver of colour remains at the lowest value.
    const float e = juce::jlimit (fx + 1.0f, fx + fw, sliderPos);
    if (e - fx > 0.5f)
    {
        g.setColour (disabled ? juce::Colour (0x8c6b7280) : (dark ? themeEntry (14) : juce::Colour (0xff2563eb)));
        g.fillRoundedRectangle (fx, cy - 4.0f, e - fx, 8.0f, 4.0f);
    }

    // The thumb is centred on the unclamped slider position and is wider than the track is high,
    // so at either end it reaches 9.6 pixels past that position.
    const juce::Rectangle<float> thumb (sliderPos - 9.6f, cy - 9.6f, 19.2f, 19.2f);
    juce::ColourGradient gradient (juce::Colour (disabled ? 0x8ce8e8eau : 0xffffffffu), thumb.getX(), thumb.getY(),
                                   juce::Colour (disabled ? 0x80d4d4d8u : 0xffeae9e5u), thumb.getRight(), thumb.getBottom(),
                                   true);
    g.setGradientFill (gradient);
    g.fillEllipse (thumb);
    g.setColour (outlineBase.withAlpha (disabled ? 0.45f : 1.0f));
    g.drawEllipse (thumb, 1.0f);
}

// JUCE's slider layout insets the track by this radius, which decides how much room the thumb has
// at both ends.
int CardSliderLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    return LookAndFeelDrawing::sharedSliderThumbRadius (slider);
}

//==============================================================================
void CardLookAndFeels::setTextScale (float s)
{
    sized12.fontHeight = 12.0f * s;
    sized10.fontHeight = 10.0f * s;
    sized11a.fontHeight = 11.0f * s;
    sized11b.fontHeight = 11.0f * s;
    helixCallToAction.fontHeight = 12.0f * s;
}

// Built on the first call, and later calls return the same object.
CardLookAndFeels& cardLookAndFeels()
{
    static CardLookAndFeels instances;
    return instances;
}
