#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The two colour themes. Painting code asks getThemePalette() every time it
// paints, so a theme switch shows at the next repaint.
//
// 37 ARGB colours in a fixed order and nothing else; the spare entries belong to
// the record but nothing draws with them.
struct ThemePalette
{
    juce::uint32 windowBackground;
    juce::uint32 panelBackground;
    juce::uint32 surfaceBackground;
    juce::uint32 popupBackground;
    juce::uint32 controlBackground;
    juce::uint32 controlRaised;
    juce::uint32 controlRecessed;
    juce::uint32 controlPressed;
    juce::uint32 border;
    juce::uint32 borderStrong;
    juce::uint32 textPrimary;
    juce::uint32 textSecondary;
    juce::uint32 textMuted;
    juce::uint32 textDisabled;
    juce::uint32 accent;
    juce::uint32 accentPressed;
    juce::uint32 accentBright;
    juce::uint32 landingCardFill;
    juce::uint32 landingCardBorder;
    juce::uint32 spare19;
    juce::uint32 spare20;
    juce::uint32 spare21;
    juce::uint32 secondaryButtonOff;
    juce::uint32 secondaryButtonTextOff;
    juce::uint32 spare24;
    juce::uint32 spare25;
    juce::uint32 spare26;
    juce::uint32 spare27;
    juce::uint32 spare28;
    juce::uint32 spare29;
    juce::uint32 waveformBackground;
    juce::uint32 waveformBorder;
    juce::uint32 waveformStroke;
    juce::uint32 spare33;
    juce::uint32 cardButtonBackground;
    juce::uint32 spare35;
    juce::uint32 cardButtonText;

    bool operator== (const ThemePalette&) const = default;
};

static_assert (sizeof (ThemePalette) == 37 * sizeof (juce::uint32), "the palette holds exactly 37 colours");

// Selects the dark palette. Set only by the editor (from "uiDarkThemeEnabled"
// and by its theme switch), on the message thread.
extern bool darkThemeEnabled;

ThemePalette buildLightThemePalette();
ThemePalette buildDarkThemePalette();

// The active palette; the reference stays valid for the whole run.
const ThemePalette& getThemePalette();

// Copies the palette's colours for stock widgets into the look-and-feel's
// colour table; ids it does not set keep their values.
void applyThemePaletteToLookAndFeel (juce::LookAndFeel& lookAndFeel, const ThemePalette& palette);
