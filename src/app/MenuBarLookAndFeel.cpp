/*
 * Colours the menu bar through the look-and-feel's colour table: applyPalette fills it, and
 * drawMenuBarBackground reads it back through the bar's findColour, so a new palette shows at the
 * next repaint.
 */
#include "app/MenuBarLookAndFeel.h"

MenuBarLookAndFeel::MenuBarLookAndFeel()
{
    applyPalette (getThemePalette());
}

void MenuBarLookAndFeel::applyPalette (const ThemePalette& p)
{
    // Must come first: the choices below then win over whatever the shared mapping sets for the
    // same ids.
    applyThemePaletteToLookAndFeel (*this, p);

    const auto c = [] (juce::uint32 argb) { return juce::Colour (argb); };
    // The bar reads the text button ids: its background, and the item under
    // the mouse or whose menu is open.
    setColour (juce::TextButton::buttonColourId, c (p.panelBackground));
    setColour (juce::TextButton::buttonOnColourId, c (p.accent));
    setColour (juce::TextButton::textColourOffId, c (p.textPrimary));
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::PopupMenu::headerTextColourId, c (p.textMuted));
    setColour (juce::ResizableWindow::backgroundColourId, c (p.windowBackground));
}

void MenuBarLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool,
                                                juce::MenuBarComponent& menuBar)
{
    g.setColour (menuBar.findColour (juce::TextButton::buttonColourId));
    g.fillRect (0, 0, width, height);
    g.setColour (menuBar.findColour (juce::ComboBox::outlineColourId));
    // Drawn after the background, over its bottom row: at height 24 the line covers y = 23.
    g.fillRect (0, height - 1, width, 1);
}
