/*
 * Colours the panel's controls and paints its range slider, icon buttons and logo. The colour
 * functions take a light constant or an entry of the active palette and store the result in the
 * control through setColours or setBoth. The paint methods of the icon buttons read those stored
 * colours back with findColour, so a button has to be coloured before it paints as intended. The
 * range slider's drawing uses fixed colours and ignores the theme. The logo goes from a file or
 * the compiled-in text through a one-entry cache, and each caller gets its own copy.
 */
#include "autosampler/panel/AutosamplerTheme.h"

#include "looks/BrindlexLookAndFeel.h"
#include "looks/ComponentColours.h"
#include "looks/ThemePalette.h"
#include "platform/BundledAssets.h"

#include <algorithm>
#include <cmath>

namespace
{
using juce::Colour;

// The light constant, or the palette entry while the dark theme is on.
Colour themed (juce::uint32 light, juce::uint32 ThemePalette::*dark)
{
    // The dark colour comes in as a pointer to member, so a call names a palette field, such as
    // &ThemePalette::border, and the field is read from whichever palette is active now. In the
    // light theme the palette is not touched at all.
    return darkThemeEnabled ? Colour (getThemePalette().*dark) : Colour (light);
}

// Gives two colour ids of one control the same colour. It is used for the off and on ids of a
// button, so that the button's toggle state makes no difference to how it looks.
void setBoth (juce::Component& c, int firstId, int secondId, Colour colour)
{
    setColours (c, { { firstId, colour }, { secondId, colour } });
}

constexpr const char* logoFileName = "brindlex_logo_dark.svg";

// Building the logo's drawable lays its text out from the font files again,
// which a look-up of the generic family name does not keep; a panel opened
// again copies the drawable built before from the same text.
struct BuiltLogo : juce::DeletedAtShutdown
{
    // The SVG source that `drawable` was built from, which serves as the cache key. It is also set
    // when the build failed, so a null `drawable` beside a non-empty text means that this text
    // gave no picture.
    juce::String text;
    std::unique_ptr<juce::Drawable> drawable;

    // JUCE deletes this object at shutdown; clearing the instance pointer here keeps it from
    // pointing at the deleted object.
    ~BuiltLogo() override { clearSingletonInstance(); }
    // This singleton variant takes no lock, so every access has to come from one thread;
    // loadPanelLogo asserts the message thread before it asks for the instance.
    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (BuiltLogo)
};

JUCE_IMPLEMENT_SINGLETON (BuiltLogo)
} // namespace

void applyLightAutoLookAndFeelColours (BrindlexAutoLookAndFeel& lookAndFeel)
{
    applyAutosamplerLightColours (lookAndFeel);
}

void applyDarkAutoLookAndFeelColours (BrindlexAutoLookAndFeel& lf)
{
    const auto& p = getThemePalette();
    struct Entry
    {
        int id;
        juce::uint32 argb;
    };
    // The accent at alpha 0x59, which is 89 of 255 or about 35 %, so the control's background
    // still shows through a selection. It goes back to a raw ARGB number because the table below
    // stores numbers, not Colour objects.
    const auto highlight = Colour (p.accent).withAlpha ((juce::uint8) 0x59).getARGB();
    const Entry entries[] = {
        { juce::ComboBox::backgroundColourId, p.controlBackground },
        { juce::ComboBox::textColourId, p.textPrimary },
        { juce::ComboBox::buttonColourId, p.surfaceBackground },
        { juce::ComboBox::arrowColourId, p.textSecondary },
        { juce::ComboBox::outlineColourId, p.border },
        { juce::ComboBox::focusedOutlineColourId, p.accent },
        { juce::TextEditor::textColourId, p.textPrimary },
        { juce::TextEditor::backgroundColourId, p.controlBackground },
        { juce::TextEditor::outlineColourId, p.border },
        { juce::TextEditor::focusedOutlineColourId, p.accent },
        { juce::TextEditor::highlightColourId, highlight },
        { juce::TextEditor::highlightedTextColourId, p.textPrimary },
        { juce::Label::textColourId, p.textSecondary },
        { juce::ToggleButton::textColourId, p.textPrimary },
        { juce::ToggleButton::tickColourId, p.accent },
        { juce::ToggleButton::tickDisabledColourId, p.textDisabled },
        { juce::TextButton::buttonColourId, p.controlBackground },
        { juce::TextButton::buttonOnColourId, p.accent },
        { juce::TextButton::textColourOffId, p.textPrimary },
        { juce::TextButton::textColourOnId, 0xffffffff },
        { juce::Slider::trackColourId, p.controlRecessed },
        { juce::Slider::thumbColourId, p.controlRaised },
        { juce::Slider::textBoxTextColourId, p.textPrimary },
        { juce::Slider::textBoxBackgroundColourId, p.controlBackground },
        { juce::Slider::textBoxOutlineColourId, p.border },
        { juce::Slider::textBoxHighlightColourId, highlight },
        { juce::PopupMenu::backgroundColourId, p.controlRaised },
        { juce::PopupMenu::textColourId, p.textPrimary },
        { juce::PopupMenu::highlightedBackgroundColourId, p.accent },
        { juce::PopupMenu::highlightedTextColourId, 0xffffffff },
        { juce::PopupMenu::headerTextColourId, p.textMuted },
        { juce::ScrollBar::thumbColourId, p.border },
    };
    for (const auto& entry : entries)
        lf.setColour (entry.id, Colour (entry.argb));
}

void applyComboBoxThemeColours (juce::ComboBox& box)
{
    // In the dark theme this set and applyThemeComboColours differ only in the arrow,
    // textSecondary here and textMuted there. In the light theme all four colours differ.
    setColours (box, { { juce::ComboBox::textColourId, themed (0xff1a1a18, &ThemePalette::textPrimary) },
                       { juce::ComboBox::backgroundColourId, themed (0xfff7f6f3, &ThemePalette::controlBackground) },
                       { juce::ComboBox::outlineColourId, themed (0xffc8c7c3, &ThemePalette::border) },
                       { juce::ComboBox::arrowColourId, themed (0xff5a5955, &ThemePalette::textSecondary) } });
}

void applyThemeComboColours (juce::ComboBox& box)
{
    // The light outline 0x33000000 is black at alpha 0x33, 51 of 255 or 20 %, so it darkens
    // whatever lies behind the box instead of having a shade of its own.
    setColours (box, { { juce::ComboBox::backgroundColourId, themed (0xffffffff, &ThemePalette::controlBackground) },
                       { juce::ComboBox::outlineColourId, themed (0x33000000, &ThemePalette::border) },
                       { juce::ComboBox::textColourId, themed (0xff1a1a1a, &ThemePalette::textPrimary) },
                       { juce::ComboBox::arrowColourId, themed (0xff9e9e9a, &ThemePalette::textMuted) } });
}

void applyToggleButtonThemeColours (juce::ToggleButton& toggle)
{
    setColours (toggle, { { juce::ToggleButton::textColourId, themed (0xff1a1a18, &ThemePalette::textPrimary) },
                          { juce::ToggleButton::tickColourId, themed (0xff2872cc, &ThemePalette::accent) },
                          { juce::ToggleButton::tickDisabledColourId, themed (0xffa5a4a0, &ThemePalette::textDisabled) } });
}

void applyThemedButtonColours (juce::TextButton& button)
{
    // The off and on backgrounds are the same, and so are the text colours below: a button styled
    // here does not show its toggle state.
    setBoth (button, juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
             themed (0xfff7f6f3, &ThemePalette::controlBackground));
    setBoth (button, juce::TextButton::textColourOffId, juce::TextButton::textColourOnId,
             themed (0xff1a1a18, &ThemePalette::textPrimary));
}

void applyThemeSecondaryButtonColours (juce::TextButton& button)
{
    setBoth (button, juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
             themed (0xffffffff, &ThemePalette::controlBackground));
    setBoth (button, juce::TextButton::textColourOffId, juce::TextButton::textColourOnId,
             themed (0xff1a1a1a, &ThemePalette::textPrimary));
}

void applyPrimaryButtonColours (juce::TextButton& button)
{
    // Unlike the other text button sets, this one gives the on state its own background, the
    // darker blue or the palette's accentPressed. The text is white in both themes because both
    // backgrounds are accent colours.
    setColours (button, { { juce::TextButton::buttonColourId, themed (0xff2872cc, &ThemePalette::accent) },
                          { juce::TextButton::buttonOnColourId, themed (0xff1d5da6, &ThemePalette::accentPressed) } });
    setBoth (button, juce::TextButton::textColourOffId, juce::TextButton::textColourOnId, juce::Colours::white);
}

void applyThemeTextEditorColours (juce::TextEditor& editor)
{
    const auto text = themed (0xff1a1a18, &ThemePalette::textPrimary);
    setColours (editor, { { juce::TextEditor::textColourId, text },
                          { juce::TextEditor::backgroundColourId, themed (0xfff7f6f3, &ThemePalette::controlBackground) },
                          { juce::TextEditor::outlineColourId, themed (0xffc8c7c3, &ThemePalette::border) },
                          { juce::TextEditor::focusedOutlineColourId, themed (0xff2872cc, &ThemePalette::accent) } });
    // Text typed before keeps the colour it was typed in unless recoloured.
    editor.applyColourToAllText (text, true);
    setColourOf (editor, juce::TextEditor::textColourId, text);
    // JUCE stores the placeholder's colour together with its text and has no colour id for it, so
    // the same text is set again just to change the colour. An editor without a placeholder is
    // left alone.
    if (const auto placeholder = editor.getTextToShowWhenEmpty(); placeholder.isNotEmpty())
        editor.setTextToShowWhenEmpty (placeholder, themed (0xff9a9aa0, &ThemePalette::textMuted));
}

void styleSecondaryToggleButton (juce::TextButton& button, bool on)
{
    const auto& p = getThemePalette();
    const bool dark = darkThemeEnabled;
    // The state comes from `on`, not from the button's own toggle state. Both background ids and
    // both text ids then get one colour, so the button looks the same whichever of them JUCE picks
    // while painting.
    const Colour background = on ? (dark ? Colour (p.accent) : Colour (0xff3a7bd5))
                                 : (dark ? Colour (p.secondaryButtonOff) : Colour (0xffd8d8dd));
    const Colour text = on ? juce::Colours::white : (dark ? Colour (p.secondaryButtonTextOff) : Colour (0xff707078));
    setBoth (button, juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId, background);
    setBoth (button, juce::TextButton::textColourOffId, juce::TextButton::textColourOnId, text);
}

std::unique_ptr<juce::Drawable> makeCrossIconDrawable (juce::Colour colour)
{
    juce::Path cross;
    // The two strokes run from 3.8 to 12.2 on both axes, so they cross at 8, the middle of the 16
    // by 16 box. The rounded ends add half the stroke width, 0.825, which puts the outermost ink
    // at about 2.98 and 13.03.
    cross.startNewSubPath (3.8f, 3.8f);
    cross.lineTo (12.2f, 12.2f);
    cross.startNewSubPath (12.2f, 3.8f);
    cross.lineTo (3.8f, 12.2f);
    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (cross);
    // A cross is two open lines, so only the stroke should show; the fill is made transparent in
    // place of the default black.
    drawable->setFill (juce::FillType (juce::Colours::transparentBlack));
    drawable->setStrokeFill (juce::FillType (colour));
    drawable->setStrokeType (juce::PathStrokeType (1.65f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return drawable;
}

ScanCloseButtonColours scanCloseButtonColours (bool dark, bool easyWorkflowMode)
{
    // The theme is taken from the argument here, not from darkThemeEnabled, while the colours
    // still come from the active palette. In the dark theme easyWorkflowMode has no effect.
    if (dark)
    {
        const auto& p = getThemePalette();
        return { Colour (p.textSecondary), Colour (p.textPrimary), Colour (p.textMuted), Colour (p.controlBackground),
                 Colour (p.popupBackground) };
    }
    if (easyWorkflowMode)
        return { Colour (0xff1a1a1a), Colour (0xff373737), Colour (0xff171717), Colour (0xffffffff), Colour (0xfff7f7f7) };
    // The over and down shades are derived from the normal one, so changing this constant moves
    // all three cross colours together.
    const Colour normal (0xff5a5955);
    return { normal, normal.brighter (0.15f), normal.darker (0.12f), Colour (0xfffaf9f7), Colour (0xfff7f6f3) };
}

float clampPanelUiScale (float scale)
{
    // For example 0.8 gives 1.0, 1.1 stays 1.1 and 1.4 gives 1.25.
    return scale < 1.0f ? 1.0f : (scale > 1.25f ? 1.25f : scale);
}

// ---- range slider ----

void RangeSelectionSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                        float sliderPos, float minSliderPos, float maxSliderPos,
                                                        juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only the horizontal styles with a minimum and a maximum thumb are drawn here. For
    // ThreeValueHorizontal the middle value's position, sliderPos, is not drawn.
    if (style != juce::Slider::TwoValueHorizontal && style != juce::Slider::ThreeValueHorizontal)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }
    // The track is inset by 4 pixels at each end and centred vertically at a height of 10. With x
    // and y 0, width 200 and height 30 it starts at (4, 10) and is 192 wide. The max calls keep
    // the offset and the width from going negative in a very small slider.
    const juce::Rectangle<float> track ((float) (x + 4), (float) y + (float) std::max (0, height - 10) / 2.0f,
                                        (float) std::max (0, width - 8), 10.0f);
    g.setColour (Colour (0xffdbdbe0));
    g.fillRoundedRectangle (track, 5.0f);

    // Both positions are held inside the track, so a thumb's centre never leaves it. jlimit needs
    // its lower bound to be no greater than its upper one, which holds because the track width is
    // at least 0.
    const float lo = juce::jlimit (track.getX(), track.getRight(), minSliderPos);
    const float hi = juce::jlimit (track.getX(), track.getRight(), maxSliderPos);
    g.setColour (Colour (0xff2563eb));
    // At least 1 pixel wide, so the rectangle stays valid when both ends of the range sit at the
    // same position.
    g.fillRoundedRectangle ({ lo, track.getY(), std::max (1.0f, hi - lo), 10.0f }, 5.0f);

    // The thumbs are taller than the track and stand out 4.6 pixels above and below it. With the
    // track at y 10 the centre is 15 and a thumb spans 5.4 to 24.6.
    const float diameter = 19.2f;
    const float centreY = track.getY() + 5.0f;
    const auto thumb = [&] (float cx) { return juce::Rectangle<float> (diameter, diameter).withCentre ({ cx, centreY }); };
    g.setColour (juce::Colours::white);
    // Both fills come before both outlines, so when the thumbs overlap the upper one's fill does
    // not hide the lower one's ring.
    g.fillEllipse (thumb (lo));
    g.fillEllipse (thumb (hi));
    g.setColour (Colour (0xffc8c8ce));
    g.drawEllipse (thumb (lo), 1.0f);
    g.drawEllipse (thumb (hi), 1.0f);
}

int RangeSelectionSliderLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    // JUCE's default slider layout pulls the ends of the slider area in by this radius, so a
    // change here also moves the x and width that drawLinearSlider receives.
    return LookAndFeelDrawing::sharedSliderThumbRadius (slider);
}

// ---- icon buttons ----

namespace
{
// The rounded background of the search and gear buttons; returns its fill.
Colour paintIconButtonFrame (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    const auto bg = button.findColour (juce::TextButton::buttonColourId);
    // A pressed button is usually also highlighted, so `down` is tested first and wins. The fill
    // is returned because the gear paints its hole with it.
    const auto fill = down ? bg.brighter (0.08f) : (highlighted ? bg.brighter (0.04f) : bg);
    // The half-pixel inset puts the 1 pixel border on whole pixels: a button 28 wide has its frame
    // from 0.5 to 27.5, and the border covers 0 to 1 and 27 to 28.
    const juce::Rectangle<float> frame (0.5f, 0.5f, (float) std::max (0, button.getWidth() - 1),
                                        (float) std::max (0, button.getHeight() - 1));
    g.setColour (fill);
    g.fillRoundedRectangle (frame, 6.0f);
    // The border uses a combo box colour id. If the button has no colour of its own for that id,
    // findColour takes the look-and-feel's.
    g.setColour (button.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (frame, 6.0f, 1.0f);
    return fill;
}
} // namespace

void SearchIconTextButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintIconButtonFrame (g, *this, highlighted, down);
    const float w = (float) std::max (0, getWidth() - 12);
    const float h = (float) std::max (0, getHeight() - 12);
    // The icon lives in the largest square that fits inside a 6 pixel margin, centred. For a 28 by
    // 28 button s is 16, ox and oy are 6 and the lens is 9.92 across.
    const float s = std::min (w, h);
    const float ox = 6.0f + (w - s) / 2.0f;
    const float oy = 6.0f + (h - s) / 2.0f;
    const float d = 0.62f * s;
    // No room: a stroked lens of size zero would still leave a dot.
    if (s <= 0.0f)
        return;
    g.setColour (findColour (juce::TextButton::textColourOffId));
    g.drawEllipse (ox + 0.08f * s, oy + 0.08f * s, d, d, 2.0f);
    // The handle starts at 0.78 of the lens's diameter along the diagonal. The circle itself
    // crosses that diagonal at about 0.85, so the line begins just inside the ring and leaves no
    // gap. In the 28 pixel example it runs from about 15.0 to 21.4 on both axes.
    g.drawLine (ox + 0.08f * s + 0.78f * d, oy + 0.08f * s + 0.78f * d, ox + 0.96f * s, oy + 0.96f * s, 1.8f);
}

void ClearIconTextButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bg = findColour (juce::TextButton::buttonColourId);
    // This button darkens under the mouse and when pressed, where the search and gear buttons
    // brighten, and it draws a disc without a border instead of the shared frame.
    const auto fill = down ? bg.darker (0.1f) : (highlighted ? bg.darker (0.04f) : bg);
    const float w1 = (float) std::max (0, getWidth() - 1);
    const float h1 = (float) std::max (0, getHeight() - 1);
    // The disc stays 1 pixel inside the half-pixel frame. A 20 by 20 button gives d 17 and left
    // 1.5, so the disc spans 1.5 to 18.5 and the cross, inset by 0.3 of d or 5.1, runs from 6.6 to
    // 13.4.
    const float d = std::min (w1, h1) - 2.0f;
    const float left = 0.5f + w1 / 2.0f - d / 2.0f;
    const float top = 0.5f + h1 / 2.0f - d / 2.0f;
    g.setColour (fill);
    g.fillEllipse (left, top, d, d);
    const float o = 0.3f * d;
    g.setColour (findColour (juce::TextButton::textColourOffId));
    g.drawLine (left + o, top + o, left + d - o, top + d - o, 1.6f);
    g.drawLine (left + d - o, top + o, left + o, top + d - o, 1.6f);
}

void GearIconTextButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto fill = paintIconButtonFrame (g, *this, highlighted, down);
    const float w2 = (float) std::max (0, getWidth() - 14);
    const float h2 = (float) std::max (0, getHeight() - 14);
    const juce::Point<float> c (7.0f + w2 / 2.0f, 7.0f + h2 / 2.0f);
    // For a 28 by 28 button w2 and h2 are 14, the centre is (14, 14) and r is 6.72. That gives a
    // body radius of 5.24, tooth tips at 7.93 and a hole of 2.82, so the tips reach slightly past
    // the 7 pixel margin but stay inside the frame.
    const float r = 0.48f * std::min (w2, h2);
    const float body = 0.78f * r, tip = 1.18f * r, hole = 0.42f * r;
    const auto polar = [c] (float radius, float angle)
    { return juce::Point<float> (c.x + radius * std::cos (angle), c.y + radius * std::sin (angle)); };

    juce::Path gear;
    gear.startNewSubPath (polar (body, 0.0f));
    const float pi = juce::MathConstants<float>::pi;
    for (int i = 0; i < 8; ++i)
    {
        // Each of the eight teeth has a sector of 45 degrees. In the first one mid is 22.5 and
        // half is 9.9 degrees, so the tooth rises at 12.6 and falls at 32.4 degrees, with the
        // body's edge on either side.
        const float a0 = (float) i * pi / 4.0f, a1 = a0 + pi / 4.0f;
        const float mid = (a0 + a1) / 2.0f, half = 0.22f * (a1 - a0);
        if (i >= 1)
            gear.lineTo (polar (body, a0));
        for (auto p : { polar (body, mid - half), polar (tip, mid - half), polar (tip, mid + half), polar (body, mid + half),
                        polar (body, a1) })
            gear.lineTo (p);
    }
    gear.closeSubPath();
    const auto icon = findColour (juce::TextButton::textColourOffId);
    g.setColour (icon);
    g.fillPath (gear);
    // The hole is not cut out of the path but painted over it in the frame's current fill. It has
    // to be the value paintIconButtonFrame returned, or the hole would stand out while the button
    // is highlighted or pressed.
    g.setColour (fill);
    g.fillEllipse (c.x - hole, c.y - hole, 2.0f * hole, 2.0f * hole);
    g.setColour (icon);
    g.drawEllipse (c.x - hole, c.y - hole, 2.0f * hole, 2.0f * hole, 1.3f);
}

// ---- logo ----

std::unique_ptr<juce::Drawable> loadPanelLogo (const PanelLogoLookup& lookup)
{
    const auto executable = lookup.executable != juce::File()
                                ? lookup.executable
                                : juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    // Derived from the executable chosen above, so a lookup that names only an executable also
    // searches the "resources" folder beside that one.
    const auto resources = lookup.resources != juce::File() ? lookup.resources
                                                            : executable.getSiblingFile ("resources");
    juce::String text;
    // The compiled-in copy is considered only when no file was found. A file that is found but
    // reads as empty leaves the text empty, and the result is null.
    if (const auto file = findBundledAssetFrom (resources, executable, logoFileName); file != juce::File())
        text = file.loadFileAsString();
    else if (lookup.compiledInCopy)
        text = findBundledAssetText (logoFileName);
    if (text.isEmpty())
        return {};
    JUCE_ASSERT_MESSAGE_THREAD
    auto& built = *BuiltLogo::getInstance();
    // The comparison is by content, not by path: two files with the same text share one build, and
    // a different text replaces the single entry. A text that failed to build is not parsed again,
    // since it was stored before parsing.
    if (built.text != text)
    {
        built.text = text;
        const auto xml = juce::parseXML (text);
        built.drawable = xml != nullptr && xml->hasTagName ("svg") ? juce::Drawable::createFromSVG (*xml) : nullptr;
    }
    // The caller owns what it gets and may change or delete it, so it receives a copy and the
    // cached drawable stays as it was built.
    return built.drawable != nullptr ? built.drawable->createCopy() : nullptr;
}
