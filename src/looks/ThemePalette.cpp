/*
 * Builds the light and dark colour tables once each and hands out the one that darkThemeEnabled
 * selects at the moment of the call. applyThemePaletteToLookAndFeel is the other route for the
 * colours: it copies them into a look's own table, so it has to be called again after a theme
 * switch, while code that calls getThemePalette picks up the change by itself.
 */
#include "looks/ThemePalette.h"

// The program starts light. Changing the flag repaints nothing by itself.
bool darkThemeEnabled = false;

ThemePalette buildLightThemePalette()
{
    // Values are matched to fields by position: the fifteenth is accent, here and in the dark
    // table. A missing value would compile and leave the last field 0, as the size check covers
    // the struct and not these lists.
    return {
        0xfff4f4f5, 0xffe9e8e4, 0xfff2f1ed, 0xfff5f3ef, 0xfff7f6f3, 0xfffaf9f7, 0xffd6d5d1, 0xffcccbc7,
        0xffc8c7c3, 0xffb8b7b3, 0xff2a2926, 0xff5a5955, 0xff8a8985, 0xffa5a4a0, 0xff4a9aea, 0xff3580cc,
        0xff4a95e5, 0xffffffff, 0xffe2e2e5, 0xfffcfcfd, 0xff17181b, 0xff6b7078, 0xffd6d5d1, 0xff8a8985,
        0xfffaf9f7, 0xff2a2926, 0xfff5f5f6, 0xffeef2f8, 0xffcfd3da, 0xff8ca0c5, 0xfffafafa, 0xffe8e8eb,
        0xff111111, 0xff111111, 0xfff7f6f3, 0xffc8c7c3, 0xff2a2926,
    };
}

ThemePalette buildDarkThemePalette()
{
    return {
        0xff151518, 0xff1c1c20, 0xff2a2a30, 0xff313138, 0xff38383f, 0xff38383f, 0xff151518, 0xff1a1a1e,
        0xff3e3e44, 0xff4e4e55, 0xffe8e8ed, 0xffc4c4cc, 0xff9a9aa3, 0xffb4b4bc, 0xff4a9aea, 0xff3580cc,
        0xff6ab8f0, 0xff2a2a30, 0xff4e4e55, 0xff313138, 0xffe8e8ed, 0xff9a9aa3, 0xff1a1a1e, 0xffc4c4cc,
        0xff38383f, 0xffe8e8ed, 0xff1a1a1e, 0xff38383f, 0xff4e4e55, 0xff9a9aa3, 0xff1a1a1e, 0xff3e3e44,
        0xffa8b0bc, 0xff889099, 0xff38383f, 0xff4e4e55, 0xffe8e8ed,
    };
}

namespace
{
// Function-local statics: built once on first use, safe against a first use
// from two threads; the light palette is always built first.
const ThemePalette& lightPalette()
{
    static const ThemePalette palette = buildLightThemePalette();
    return palette;
}

const ThemePalette& darkPalette()
{
    lightPalette();
    static const ThemePalette palette = buildDarkThemePalette();
    return palette;
}
} // namespace

const ThemePalette& getThemePalette()
{
    // A caller that keeps this reference keeps that theme: it refers to one of two fixed tables
    // and does not follow the flag.
    const auto& light = lightPalette();
    return darkThemeEnabled ? darkPalette() : light;
}

void applyThemePaletteToLookAndFeel (juce::LookAndFeel& lf, const ThemePalette& p)
{
    // Called only to have both tables built; the colours applied are those of p, which need not be
    // the active palette.
    lightPalette();
    darkPalette();

    const auto c = [] (juce::uint32 argb) { return juce::Colour (argb); };

    lf.setColour (juce::Label::textColourId, c (p.textPrimary));
    lf.setColour (juce::TextEditor::textColourId, c (p.textPrimary));
    lf.setColour (juce::TextEditor::backgroundColourId, c (p.controlBackground));
    lf.setColour (juce::TextEditor::outlineColourId, c (p.border));
    lf.setColour (juce::TextEditor::focusedOutlineColourId, c (p.accent));
    lf.setColour (juce::TextEditor::highlightedTextColourId, c (p.textPrimary));
    lf.setColour (juce::ComboBox::textColourId, c (p.textPrimary));
    lf.setColour (juce::ComboBox::backgroundColourId, c (p.controlBackground));
    lf.setColour (juce::ComboBox::outlineColourId, c (p.border));
    lf.setColour (juce::ComboBox::arrowColourId, c (p.textMuted));
    lf.setColour (juce::PopupMenu::backgroundColourId, c (p.popupBackground));
    lf.setColour (juce::PopupMenu::textColourId, c (p.textPrimary));
    lf.setColour (juce::PopupMenu::highlightedBackgroundColourId, c (p.accent));
    // White in both themes, since it sits on the accent colour and not on a themed background.
    lf.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    lf.setColour (juce::TooltipWindow::backgroundColourId, c (p.popupBackground));
    lf.setColour (juce::TooltipWindow::textColourId, c (p.textPrimary));
    lf.setColour (juce::TooltipWindow::outlineColourId, c (p.border));
    lf.setColour (juce::TextButton::textColourOffId, c (p.textPrimary));
    lf.setColour (juce::TextButton::textColourOnId, c (p.textPrimary));
    lf.setColour (juce::ToggleButton::textColourId, c (p.textPrimary));
    lf.setColour (juce::ListBox::textColourId, c (p.textPrimary));
    // Lists take the window's background, unlike text editors and combo boxes, which take
    // controlBackground.
    lf.setColour (juce::ListBox::backgroundColourId, c (p.windowBackground));
}
