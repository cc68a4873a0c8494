/*
 * Draws the controls of one JUCE look (buttons, switches, editors, combo boxes, labels, sliders,
 * menu rows, progress bars) in a light or a dark version chosen by darkThemeEnabled, with text
 * sized by uiScale. JUCE calls the draw methods while painting; a button's colour serves them
 * mainly as a key that selects a style. widthForText adds up the same margins and fonts that the
 * drawing and layout methods use, so a change to either side has to be made in both. Disabled
 * controls are mostly dimmed through one shared opacity, either as a layer or on a single colour.
 */
#include "looks/BrindlexAutoLookAndFeel.h"

#include "looks/BrindlexLookAndFeel.h"
#include "looks/ThemePalette.h"

#include <algorithm>
#include <cmath>

using juce::Colour;
using juce::ColourGradient;
using juce::Rectangle;
using namespace LookAndFeelDrawing;

namespace
{
// Inner border rectangle: x 1, y 1, w - 2, h - 2 (never negative).
Rectangle<float> innerRect (int width, int height)
{
    return { 1.0f, 1.0f, (float) std::max (0, width - 2), (float) std::max (0, height - 2) };
}

// Both values are full ARGB; the light one is written at the call, the dark one comes from the
// theme palette.
Colour pick (bool dark, juce::uint32 paletteValue, juce::uint32 lightValue)
{
    return Colour (dark ? paletteValue : lightValue);
}

void drawTopLine (juce::Graphics& g, float inset, int width, juce::uint32 colour)
{
    // Drawn at y 1, just inside the top edge, and shortened at both ends to keep clear of the
    // rounded corners: inset 5.5 at width 100 runs from 5.5 to 94.5.
    g.setColour (Colour (colour));
    g.drawLine (inset, 1.0f, (float) width - inset, 1.0f, 1.0f);
}

// A disabled control (itself or through a parent) is drawn at 0.55 of its
// opacity, the dimming the switch text uses: the rows of the look have no
// disabled colours of their own.
constexpr float autoLookDisabledAlpha = 0.55f;

// Opens a transparency layer for as long as the object lives, so overlapping fills and outlines
// fade as one picture instead of showing through each other. The destructor closes it on every
// return path; an unnamed temporary would close it before anything is drawn.
class DisabledLayer
{
public:
    DisabledLayer (juce::Graphics& graphics, const juce::Component& c) : g (graphics), dimmed (! c.isEnabled())
    {
        if (dimmed)
            g.beginTransparencyLayer (autoLookDisabledAlpha);
    }
    ~DisabledLayer()
    {
        if (dimmed)
            g.endTransparencyLayer();
    }

private:
    juce::Graphics& g;
    // Kept from construction so that the layer is ended exactly when it was begun, without asking
    // the component a second time.
    const bool dimmed;
    JUCE_DECLARE_NON_COPYABLE (DisabledLayer)
};

// For drawing made of one colour, where no layer is needed. Using it inside a DisabledLayer would
// dim twice.
Colour dimmedWhenDisabled (Colour c, const juce::Component& component)
{
    return component.isEnabled() ? c : withScaledAlpha (c, autoLookDisabledAlpha);
}

// Word-wrapped into the area in the look's font, or smaller down to the
// theme's small text (0.85 of it, the progress bar's) when the lines need
// that to fit; never squeezed or shortened.
void drawWrappedLabelText (juce::Graphics& g, const juce::String& text, Rectangle<int> area, juce::Justification justification,
                           const juce::Font& font, Colour colour)
{
    const float full = font.getHeight();
    juce::TextLayout layout;
    // Shrinks in quarter steps until the lines fit or the next step would fall below 0.85 of the
    // full height. From 12 the limit is 10.2, so 10.25 is the last size tried; that layout is then
    // drawn even if it is still too tall.
    for (float height = full;; height -= 0.25f)
    {
        juce::AttributedString lines;
        lines.append (text, font.withHeight (height), colour);
        lines.setJustification (justification);
        lines.setWordWrap (juce::AttributedString::byWord);
        layout.createLayout (lines, (float) area.getWidth());
        if (layout.getHeight() <= (float) area.getHeight() || height - 0.25f < 0.85f * full)
            break;
    }
    // The vertical place is worked out here, and the rectangle given to draw() is exactly as tall
    // as the layout, so the justification has no room left to move it. Text taller than the area
    // sticks out evenly above and below when centred.
    auto top = (float) area.getY();
    if (justification.testFlags (juce::Justification::verticallyCentred))
        top += ((float) area.getHeight() - layout.getHeight()) * 0.5f;
    else if (justification.testFlags (juce::Justification::bottom))
        top += (float) area.getHeight() - layout.getHeight();
    layout.draw (g, { (float) area.getX(), top, (float) area.getWidth(), layout.getHeight() });
}
} // namespace

// The one source of bold text for both measuring and drawing, so the two agree as long as they ask
// for the same height.
juce::Font BrindlexAutoLookAndFeel::boldFont (float height) const
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", height);
}

// Gives the width at which a control shows its text uncut, or 0 when it has no text or is of a
// type not handled here. The height matters only for text buttons, whose font shrinks with it.
int BrindlexAutoLookAndFeel::widthForText (const juce::Component& c, int height) const
{
    // The text's width in the font the drawing below uses, and a pixel that
    // rounding inside the text layout may take.
    const auto textWidth = [this] (const juce::Font& font, const juce::String& text)
    {
        if (text.isEmpty())
            return 0;
        // Height and text are enough as a key because each font measured here comes from boldFont.
        // A second typeface or style would need its own place in the key, or it would be given
        // widths measured for the bold one.
        const auto key = std::make_pair (font.getHeight(), text);
        if (const auto known = measuredTextWidths.find (key); known != measuredTextWidths.end())
            return known->second;
        // Rounded up plus the spare pixel: a measured 40.2 gives 42.
        const int width = (int) std::ceil (font.getStringWidthFloat (text)) + 1;
        measuredTextWidths.emplace (key, width);
        return width;
    };
    const auto font = boldFont (12.0f * uiScale);
    const juce::BorderSize<int> defaultLabelBorder (1, 5, 1, 5);
    // 44 is what drawToggleButton keeps from the text: 42 on the left for the switch and its gap,
    // 2 on the right.
    if (auto* toggle = dynamic_cast<const juce::ToggleButton*> (&c))
        return toggle->getButtonText().isEmpty() ? 0 : 44 + textWidth (font, toggle->getButtonText());
    // drawButtonText leaves 4 pixels on each side, hence 8, and uses this same font: at height 20
    // and scale 1 that is 9.2, while from about 26 up the limit of 12 holds.
    if (auto* button = dynamic_cast<const juce::TextButton*> (&c))
        return button->getButtonText().isEmpty()
                   ? 0
                   : 8 + textWidth (boldFont (std::min (0.46f * (float) height, 12.0f * uiScale)), button->getButtonText());
    // drawLabel insets the text by one pixel on each side within the label's border, hence the 2.
    if (auto* label = dynamic_cast<const juce::Label*> (&c))
        return label->getText().isEmpty() ? 0 : 2 + label->getBorderSize().getLeftAndRight() + textWidth (font, label->getText());
    if (auto* box = dynamic_cast<const juce::ComboBox*> (&c))
    {
        // Measures each item, not just the selected one, so the box need not grow when the choice
        // changes.
        int widest = 0;
        for (int i = 0; i < box->getNumItems(); ++i)
            widest = std::max (widest, textWidth (font, box->getItemText (i)));
        // 34 is what positionComboBoxText takes from the box for the label, 2 and the border are
        // what drawLabel takes from the label. With a widest item of 60 the result is 34 + 2 + 10
        // + 60 = 106.
        return widest == 0 ? 0 : 34 + 2 + defaultLabelBorder.getLeftAndRight() + widest;
    }
    return 0;
}

// Picks a style by comparing the button's exact ARGB value with known ones, and the first match
// wins. A colour that matches none is not painted: such a button gets the standard face of the
// theme. A new button colour therefore needs its own branch here, and usually one in
// drawButtonText for readable text.
void BrindlexAutoLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const Colour& c,
                                                    bool highlighted, bool down)
{
    // A fully transparent colour means no background at all; the button's text is still drawn by
    // drawButtonText.
    if (c.getAlpha() == 0)
        return;

    const bool dark = darkThemeEnabled;
    const auto& p = getThemePalette();
    const int w = button.getWidth();
    const int h = button.getHeight();
    const auto frame = frameRect (w, h);
    const auto inner = innerRect (w, h);
    const auto argb = c.getARGB();
    const DisabledLayer disabledLook (g, button);

    // The primary action is orange whatever colour the panel's passes left
    // on it: the dark accent would otherwise make it the blue solid button.
    if (button.getComponentID() == primaryCallToActionId)
    {
        const Colour base (0xffea580c);
        g.setColour (down ? base.darker (0.14f) : highlighted ? base.brighter (0.06f) : base);
        g.fillRoundedRectangle (frame, 5.0f);
        g.setColour (Colour (0xff9a3412));
        g.drawRoundedRectangle (inner, 5.0f, 1.0f);
        return;
    }

    // The light value is recognised in both themes and turned into the palette's accent in the
    // dark one. The palette value is a key only when dark, so a light panel that happens to use it
    // is not caught.
    if (argb == 0xff3a7bd5 || (dark && argb == p.accent))
    {
        const Colour base (dark ? p.accent : 0xff3a7bd5);
        g.setColour (down ? base.darker (0.15f) : highlighted ? base.brighter (0.1f) : base);
        g.fillRoundedRectangle (frame, solidButtonCorner (button));
        return;
    }

    if (argb == 0xffe8e8ec || (dark && argb == p.secondaryButtonOff))
    {
        const Colour base (dark ? p.secondaryButtonOff : 0xffe8e8ec);
        // Hover and press both darken this one, press by twice as much.
        g.setColour (down ? base.darker (0.08f) : highlighted ? base.darker (0.04f) : base);
        g.fillRoundedRectangle (frame, solidButtonCorner (button));
        return;
    }

    if (argb == 0xffd6d5d1)
    {
        // Flat until touched: the colour is only a key here, and at rest nothing is painted, so
        // whatever lies behind the button shows.
        if (highlighted || down)
        {
            g.setColour (Colour (0x10000000));
            g.fillRoundedRectangle (frame, 5.0f);
        }
        return;
    }

    if (argb == 0xfffaf9f7)
    {
        g.setColour (down ? Colour (0xffeae9e5) : c);
        g.fillRoundedRectangle (frame, 5.0f);
        g.setColour (Colour (0x0a000000));
        g.drawRoundedRectangle (inner, 5.0f, 0.5f);
        if (! down)
            drawTopLine (g, 6.5f, w, 0x50ffffff);
        return;
    }

    // The gradients below run from 0.5 to this value, the middle of the first and last pixel rows:
    // 0.5 to 23.5 at height 24.
    const float fullHeightBottom = (float) std::max (0, h - 1) + 0.5f;

    if (argb == 0xff2872cc || argb == 0xff2a7de1)
    {
        // Two blues share this branch: one has fixed shades for its gradient, outline and pressed
        // face, the other derives them from its own colour. Both look the same in the light and
        // dark theme, as this comes before the theme is tested.
        const bool standard = argb != 0xff2a7de1;
        const Colour source (0xff2a7de1);
        if (! down)
        {
            g.setGradientFill (ColourGradient::vertical (standard ? Colour (0xff4a95e5) : source.brighter (0.12f), 0.5f,
                                                         standard ? Colour (0xff2872cc) : source, fullHeightBottom));
            g.fillRoundedRectangle (frame, 5.0f);
            drawTopLine (g, 5.5f, w, 0x28ffffff);
        }
        else
        {
            g.setColour (standard ? Colour (0xff1d5da6) : source.darker (0.18f));
            g.fillRoundedRectangle (frame, 5.0f);
        }
        g.setColour (standard ? Colour (0xff1d5da6) : source.darker (0.12f));
        g.drawRoundedRectangle (inner, 5.0f, 1.0f);
        return;
    }

    // Every colour not matched above ends here in the dark theme, so a panel that sets light
    // button colours still gets dark buttons.
    if (dark)
    {
        const Colour base (p.controlBackground);
        g.setColour (down ? base.darker (0.12f) : highlighted ? base.brighter (0.05f) : base);
        g.fillRoundedRectangle (frame, 5.0f);
        g.setColour (Colour (p.borderStrong));
        g.drawRoundedRectangle (inner, 5.0f, 1.0f);
        return;
    }

    // The light standard face. The plain button colour set by applyAutosamplerLightColours,
    // 0xfff7f6f3, matches no key above and so arrives here.
    if (! down)
    {
        g.setGradientFill (ColourGradient::vertical (Colour (highlighted ? 0xffffffff : 0xfffaf9f7), 0.5f,
                                                     Colour (highlighted ? 0xfff7f6f3 : 0xfff2f1ed), fullHeightBottom));
        g.fillRoundedRectangle (frame, 5.0f);
        drawTopLine (g, 5.5f, w, 0x55ffffff);
    }
    else
    {
        g.setColour (Colour (0xffeae9e5));
        g.fillRoundedRectangle (frame, 5.0f);
    }
    g.setColour (Colour (0xffc8c7c3));
    g.drawRoundedRectangle (inner, 5.0f, 1.0f);
}

juce::Font BrindlexAutoLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Grows with the button up to 12 at scale 1, reached at height 25; a height of 20 gives 9.6.
    // drawButtonText sets its own font, so this one does not change the text painted there.
    return boldFont (std::min (0.48f * (float) buttonHeight, 12.0f * uiScale));
}

void BrindlexAutoLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const bool dark = darkThemeEnabled;
    const auto& p = getThemePalette();
    const auto b = button.findColour (juce::TextButton::buttonColourId).getARGB();

    // Follows the face chosen in drawButtonBackground: white on the orange and blue fills whatever
    // text colour the button carries, and the button's own text colour where no rule applies.
    Colour text;
    if (button.getComponentID() == primaryCallToActionId || b == 0xff3a7bd5 || b == 0xff2a7de1 || b == 0xff2872cc
        || (dark && b == p.accent))
        text = juce::Colours::white;
    else if (b == 0xfffaf9f7)
        text = pick (dark, p.textPrimary, 0xff1a1a18);
    else
        text = button.findColour (juce::TextButton::textColourOffId);

    const int w = button.getWidth();
    const int h = button.getHeight();
    // The background's layer has already closed when the text is drawn, so the text is dimmed on
    // its own.
    g.setColour (dimmedWhenDisabled (text, button));
    g.setFont (boldFont (std::min (0.46f * (float) h, 12.0f * uiScale)));
    g.drawText (button.getButtonText(), Rectangle<int> (4, 2, std::max (0, w - 8), std::max (0, h - 4)),
                juce::Justification::centred, true);
}

void BrindlexAutoLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const bool dark = darkThemeEnabled;
    const auto& p = getThemePalette();
    const bool on = button.getToggleState();
    const int w = button.getWidth();
    const int h = button.getHeight();
    // Centres the 18 pixel high switch: at height 24 it starts at y 3.
    const float y0 = (float) h * 0.5f - 9.0f;
    auto text = button.findColour (juce::ToggleButton::textColourId);
    if (! button.isEnabled())
        text = withScaledAlpha (text, 0.55f);

    {
    // The switch itself dims as its text does.
    const DisabledLayer disabledLook (g, button);
    if (on)
        g.setColour (pick (dark, p.accent, 0xff2872cc));
    else
        g.setColour (pick (dark, p.controlPressed, 0xffcccbc7));
    g.fillRoundedRectangle ({ 4.0f, y0, 34.0f, 18.0f }, 9.0f);

    if (on)
        g.setColour (pick (dark, p.accentPressed, 0xff1d5da6));
    else
        g.setColour (pick (dark, p.border, 0xffc8c7c3));
    g.drawRoundedRectangle ({ 4.5f, y0 + 0.5f, 33.0f, 17.0f }, 9.0f, 1.0f);

    // The track runs from x 4 to 38 and the knob is 14 wide, so 22 and 6 both leave 2 pixels to
    // the nearer end.
    const Rectangle<float> knob (on ? 22.0f : 6.0f, y0 + 2.0f, 14.0f, 14.0f);
    g.setGradientFill (ColourGradient (juce::Colours::white, knob.getX(), knob.getY(), Colour (0xffeae9e5),
                                       knob.getRight(), knob.getBottom(), true));
    g.fillEllipse (knob);
    g.setColour (Colour (0x15000000));
    g.drawEllipse (knob, 0.5f);
    }

    // Painted after the inner block has ended its layer; inside it, the text of a disabled switch
    // would be dimmed a second time on top of its own alpha.
    g.setColour (text);
    g.setFont (boldFont (12.0f * uiScale));
    // Starts 4 pixels after the track. Text that is too long is cut without an ellipsis, so the
    // control should be at least as wide as widthForText says.
    g.drawText (button.getButtonText(), Rectangle<int> (42, 0, std::max (0, w - 44), h),
                juce::Justification::centredLeft, false);
}

void BrindlexAutoLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar&, int width, int height,
                                               double progress, const juce::String&)
{
    const float w = (float) width;
    const float h = (float) height;
    const float corner = h / 2.0f;

    g.setColour (Colour (0xffd6d5d1));
    g.fillRoundedRectangle ({ 0.0f, 0.0f, w, h }, corner);
    g.setColour (Colour (0x14000000));
    g.drawRoundedRectangle (frameRect (width, height), corner, 0.75f);

    // JUCE uses values outside 0..1 for a bar of unknown progress; here they are drawn as an empty
    // or a full bar. The text handed in is not used, as the percentage is always shown.
    const double p = juce::jlimit (0.0, 1.0, progress);
    if (p > 0.0)
    {
        // Any progress above zero shows as a visible stub: at 1% of a bar 200 wide and 20 high the
        // share is 2 pixels, but 0.55 of the height gives 11. The limit to the bar's width below
        // keeps the stub inside a very narrow bar.
        float fillWidth = std::max ({ (float) p * w, 0.55f * h, 3.0f });
        if (fillWidth > 0.5f)
        {
            fillWidth = std::min (fillWidth, w);
            g.setGradientFill (ColourGradient::horizontal (Colour (0xff4ade80), 0.0f, Colour (0xff22c55e), fillWidth));
            g.fillRoundedRectangle ({ 0.0f, 0.0f, fillWidth, h }, corner);
        }
    }

    g.setColour (p > 0.14 ? juce::Colours::white.withAlpha ((juce::uint8) 0xf2) : Colour (0xff5a5955));
    // Follows the bar's height but never drops below 10.2 at scale 1: a bar 20 high gets 12.4, one
    // 12 high gets 10.2 instead of 7.44.
    g.setFont (boldFont (std::max (0.62f * h, 12.0f * uiScale * 0.85f)));
    // Rounded to the nearest whole number, so 0.996 already reads 100%.
    g.drawText (juce::String (juce::roundToInt (100.0 * p)) + "%", Rectangle<int> (0, 0, width, height),
                juce::Justification::centred, false);
}

void BrindlexAutoLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                        juce::TextEditor& editor)
{
    auto c = editor.findColour (juce::TextEditor::backgroundColourId);
    // Transparent counts as "not set" and gives the theme's colour, so an editor cannot be made
    // see-through by giving it a transparent background.
    if (c.isTransparent())
        c = pick (darkThemeEnabled, getThemePalette().controlBackground, 0xfff7f6f3);
    g.setColour (dimmedWhenDisabled (c, editor));
    g.fillRoundedRectangle ({ 0.0f, 0.0f, (float) width, (float) height }, 6.0f);
}

void BrindlexAutoLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height,
                                                     juce::TextEditor& editor)
{
    const bool dark = darkThemeEnabled;
    const auto& p = getThemePalette();
    auto c = editor.findColour (juce::TextEditor::outlineColourId);
    if (c.isTransparent())
        c = pick (dark, p.border, 0xffc8c7c3);
    // Focus is tested last because its accent replaces any outline colour, the editor's own
    // included. The width stays the same, so nothing moves when focus changes.
    if (editor.hasKeyboardFocus (true))
        c = pick (dark, p.accent, 0xff2872cc);
    g.setColour (dimmedWhenDisabled (c, editor));
    g.drawRoundedRectangle (frameRect (width, height), 6.0f, 1.0f);
}

// Paints one menu row from its state, text and tick alone. The parameters without a name (submenu,
// shortcut, icon, own text colour) have no effect on the row.
void BrindlexAutoLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const Rectangle<int>& area, bool isSeparator,
                                                 bool isActive, bool isHighlighted, bool isTicked, bool,
                                                 const juce::String& text, const juce::String&, const juce::Drawable*,
                                                 const Colour*)
{
    const bool dark = darkThemeEnabled;
    const auto& p = getThemePalette();
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (isSeparator)
    {
        g.setColour (pick (dark, p.border, 0xffc8c7c3));
        g.fillRect (x + 8, y + h / 2, std::max (0, w - 16), 1);
        return;
    }

    Colour textColour;
    // An inactive row gets no bar under the mouse and keeps its muted text, so it does not look as
    // if it could be chosen.
    if (isHighlighted && isActive)
    {
        g.setColour (pick (dark, p.accent, 0xff2872cc));
        g.fillRoundedRectangle (Rectangle<int> (x + 3, y + 1, std::max (0, w - 6), std::max (0, h - 2)).toFloat(),
                                4.0f);
        textColour = juce::Colours::white;
    }
    else
    {
        textColour = isActive ? pick (dark, p.textPrimary, 0xff1a1a18) : pick (dark, p.textMuted, 0xffa5a4a0);
    }

    g.setColour (textColour);
    g.setFont (juce::Font (12.0f * uiScale, juce::Font::plain));

    Rectangle<int> textArea (x + 10, y, std::max (0, w - 20), std::max (0, h));
    if (isTicked)
    {
        // The tick takes its 16 pixels from the text area, so the text of a ticked row starts at x
        // + 26 and that of others at x + 10.
        const auto tickArea = textArea.removeFromLeft (std::min (16, textArea.getWidth()));
        g.drawText (juce::String::charToString ((juce::juce_wchar) 0x2713), tickArea, juce::Justification::centred,
                    true);
    }
    g.drawText (text, textArea, juce::Justification::centredLeft, true);
}

void BrindlexAutoLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int,
                                            int, int, juce::ComboBox& box)
{
    const bool dark = darkThemeEnabled;
    const auto& p = getThemePalette();
    const Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);
    // Covers the face, outline and arrow. The text belongs to the box's label, a child that is
    // painted separately and dimmed in drawLabel.
    const DisabledLayer disabledLook (g, box);

    if (dark)
        g.setColour (Colour (isButtonDown ? p.popupBackground : p.controlBackground));
    else if (isButtonDown)
        g.setColour (Colour (0xffeae9e5));
    else
        g.setGradientFill (ColourGradient::vertical (Colour (0xfffaf9f7), 0.0f, Colour (0xfff2f1ed), (float) height));
    g.fillRoundedRectangle (area, 6.0f);

    if (box.hasKeyboardFocus (true))
        g.setColour (pick (dark, p.accent, 0xff2872cc));
    else
        g.setColour (pick (dark, p.border, 0xffc8c7c3));
    g.drawRoundedRectangle (frameRect (width, height), 6.0f, 1.0f);

    // The arrow is 8 wide and ends 6 pixels from the right edge. positionComboBoxText ends the
    // label at width - 26, which leaves 12 pixels between text and arrow.
    const float ax = (float) width - 14.0f;
    const float ay = (float) height * 0.5f - 2.0f;
    juce::Path arrow;
    arrow.addTriangle (ax, ay, ax + 8.0f, ay, ax + 4.0f, ay + 5.0f);
    g.setColour (pick (dark, p.textSecondary, 0xff5a5955));
    g.fillPath (arrow);
}

juce::Font BrindlexAutoLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return boldFont (12.0f * uiScale);
}

void BrindlexAutoLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The width stops at 0 for a box narrower than 34. widthForText counts on these 34 pixels.
    label.setBounds (8, 1, std::max (34, box.getWidth()) - 34, box.getHeight() - 2);
    // drawLabel takes its font from getLabelFont instead; the font set here is the one that
    // drawComboBoxTextWhenNothingSelected reads back.
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, box.findColour (juce::ComboBox::textColourId));
    // Transparent, so that the face painted by drawComboBox shows behind the text.
    label.setColour (juce::Label::backgroundColourId, Colour (0x00000000));
}

juce::PopupMenu::Options BrindlexAutoLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box,
                                                                                 juce::Label& label)
{
    return downwardComboPopupOptions (LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label), box);
}

void BrindlexAutoLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box,
                                                                   juce::Label& label)
{
    const auto secondary = pick (darkThemeEnabled, getThemePalette().textSecondary, 0xff5a5955);

    auto c = box.findColour (juce::ComboBox::textColourId, true);
    if (c.isTransparent())
        c = secondary;

    const auto background = box.findColour (juce::ComboBox::backgroundColourId, true);
    // Catches light text on a light box, which would be unreadable once faded: white on 0xfff7f6f3
    // has brightness 1.0 on about 0.97, so the secondary colour is used.
    if (! background.isTransparent() && c.getBrightness() > 0.72f && background.getBrightness() > 0.78f)
        c = secondary;

    // Fainter than a real selection, so the hint is not taken for one. The disabled state has its
    // own factor here and needs no further dimming.
    c = withScaledAlpha (c, box.isEnabled() ? 0.58f : 0.38f);

    auto font = label.getFont();
    if (font.getHeight() <= 0.0f)
        font = getComboBoxFont (box);

    // The label's bounds are relative to the box, and so is this drawing.
    const auto area = label.getBorderSize().subtractedFrom (label.getBounds());
    g.setColour (c);
    g.setFont (font);
    // Allows as many lines as fit whole, and at least one: an area 30 high with a font of 12 gives
    // 2.
    g.drawFittedText (box.getTextWhenNothingSelected(), area, label.getJustificationType(),
                      std::max (1, (int) ((float) area.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

void BrindlexAutoLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const int w = label.getWidth();
    const int h = label.getHeight();
    const auto border = label.getBorderSize();

    // One pixel is kept free on each side, inside the border if there is one: at width 100 with
    // borders of 5 the text starts at x 6 and is 88 wide. widthForText relies on the same sum.
    Rectangle<int> area (1, 0, std::max (0, w - 2), std::max (0, h));
    if (border.getLeft() > 0 || border.getTop() > 0 || border.getRight() > 0 || border.getBottom() > 0)
        area = { border.getLeft() + 1, border.getTop(),
                 std::max (0, area.getWidth() - border.getLeftAndRight()),
                 std::max (0, area.getHeight() - border.getTopAndBottom()) };

    const auto colour = dimmedWhenDisabled (label.findColour (juce::Label::textColourId), label);
    // Only labels carrying this component ID wrap and shrink; the others stay on one line and end
    // in an ellipsis when too long.
    if (label.getComponentID() == wrappingLabelId)
    {
        drawWrappedLabelText (g, label.getText(), area, label.getJustificationType(), getLabelFont (label), colour);
        return;
    }
    g.setColour (colour);
    g.setFont (getLabelFont (label));
    g.drawText (label.getText(), area, label.getJustificationType(), true);
}

juce::Font BrindlexAutoLookAndFeel::getLabelFont (juce::Label&)
{
    // A font set on the label itself is ignored, which keeps drawLabel in step with the font that
    // widthForText measures.
    return boldFont (12.0f * uiScale);
}

void BrindlexAutoLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                float sliderPos, float minSliderPos, float maxSliderPos,
                                                juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The drawing below knows a single position and one thumb, so the styles with several values
    // go to the JUCE version.
    if (style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                          slider);
        return;
    }

    const bool enabled = slider.isEnabled();
    const float fx = (float) x;
    const float fw = (float) width;
    const float cy = (float) y + (float) height * 0.5f;

    const Colour track (0xff2f3036);
    // No layer is used here: each part has its own disabled colour. The track and fill colours are
    // fixed, so colours set on the slider do not reach them.
    g.setColour (enabled ? track : track.withMultipliedBrightness (0.92f));
    g.fillRoundedRectangle ({ fx, cy - 4.0f, fw, 8.0f }, 4.0f);
    g.setColour (Colour (enabled ? 0x590f172a : 0x380f172a));
    g.drawRoundedRectangle ({ fx + 0.5f, cy - 3.5f, std::max (0.0f, fw - 1.0f), 7.0f }, 4.0f, 1.0f);

    // Keeps the filled part between one pixel and the whole track. With x 10 and width 100,
    // positions 10, 60 and 115 end the fill at 11, 60 and 110.
    const float end = sliderPos < fx + 1.0f ? fx + 1.0f : std::min (fx + fw, sliderPos);
    g.setColour (Colour (enabled ? 0xff2563eb : 0x8c6b7280));
    g.fillRoundedRectangle ({ std::min (end, fx), cy - 4.0f, std::max (0.0f, end - fx), 8.0f }, 4.0f);

    // Centred on the position as given, without the limits of the fill. It reaches 9.6 pixels to
    // either side, so at the start of the track half of it lies outside.
    const auto thumb = Rectangle<float> (19.2f, 19.2f).withCentre ({ sliderPos, cy });
    g.setGradientFill (ColourGradient (Colour (enabled ? 0xffffffff : 0x8ce8e8ea), thumb.getX(), thumb.getY(),
                                       Colour (enabled ? 0xffeae9e5 : 0x80d4d4d8), thumb.getRight(),
                                       thumb.getBottom(), true));
    g.fillEllipse (thumb);

    const auto outline = pick (darkThemeEnabled, getThemePalette().border, 0xffc8c7c3);
    g.setColour (enabled ? outline : outline.withAlpha ((juce::uint8) 0x73));
    g.drawEllipse (thumb, 1.0f);
}

int BrindlexAutoLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    // JUCE asks for this when it lays a slider out. The thumb painted above has a fixed size of
    // 19.2 and does not follow this value.
    return sharedSliderThumbRadius (slider);
}

// Stores the light colours in the look itself, where they serve components that set no colour of
// their own. It does not look at darkThemeEnabled, so the caller decides when they apply. The
// editor colours here are opaque, so the fallbacks for a transparent background or outline are
// then not reached.
void applyAutosamplerLightColours (BrindlexAutoLookAndFeel& lf)
{
    struct Entry
    {
        int id;
        juce::uint32 argb;
    };

    static constexpr Entry entries[] = {
        { juce::ComboBox::backgroundColourId, 0xfff7f6f3 },
        { juce::ComboBox::textColourId, 0xff1a1a18 },
        { juce::ComboBox::buttonColourId, 0xfff2f1ed },
        { juce::ComboBox::arrowColourId, 0xff5a5955 },
        { juce::ComboBox::outlineColourId, 0xffc8c7c3 },
        { juce::ComboBox::focusedOutlineColourId, 0xff2872cc },
        { juce::TextEditor::textColourId, 0xff1a1a18 },
        { juce::TextEditor::backgroundColourId, 0xfff7f6f3 },
        { juce::TextEditor::outlineColourId, 0xffc8c7c3 },
        { juce::TextEditor::focusedOutlineColourId, 0xff2872cc },
        { juce::TextEditor::highlightColourId, 0xffbfdbfe },
        { juce::TextEditor::highlightedTextColourId, 0xff1a1a18 },
        { juce::TextEditor::shadowColourId, 0x00000000 },
        { juce::Label::textColourId, 0xff5a5955 },
        { juce::Label::backgroundColourId, 0x00000000 },
        { juce::ToggleButton::textColourId, 0xff1a1a18 },
        { juce::ToggleButton::tickColourId, 0xff2872cc },
        { juce::ToggleButton::tickDisabledColourId, 0xffa5a4a0 },
        { juce::TextButton::buttonColourId, 0xfff7f6f3 },
        { juce::TextButton::buttonOnColourId, 0xff2872cc },
        { juce::TextButton::textColourOffId, 0xff1a1a18 },
        { juce::TextButton::textColourOnId, 0xffffffff },
        { juce::Slider::trackColourId, 0xffd6d5d1 },
        { juce::Slider::thumbColourId, 0xfffaf9f7 },
        { juce::Slider::textBoxTextColourId, 0xff1a1a18 },
        { juce::Slider::textBoxBackgroundColourId, 0xfff7f6f3 },
        { juce::Slider::textBoxOutlineColourId, 0xffc8c7c3 },
        { juce::Slider::textBoxHighlightColourId, 0xffbfdbfe },
        { juce::PopupMenu::backgroundColourId, 0xfffaf9f7 },
        { juce::PopupMenu::textColourId, 0xff1a1a18 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff2872cc },
        { juce::PopupMenu::highlightedTextColourId, 0xffffffff },
        { juce::PopupMenu::headerTextColourId, 0xff8a8985 },
        { juce::ScrollBar::thumbColourId, 0xffc8c7c3 },
    };

    for (const auto& entry : entries)
        lf.setColour (entry.id, Colour (entry.argb));
}
