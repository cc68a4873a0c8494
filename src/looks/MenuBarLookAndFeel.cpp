/*
 * Colours a window's menu bar from the theme palette and keeps that look attached while the bar
 * comes and goes. follow finds the enclosing window and listens to it; each change among the
 * window's children, and each new palette, leads to updateBar, which moves the look to the current
 * bar. Window and bar are held as SafePointers, so either may be deleted first.
 */
#include "looks/MenuBarLookAndFeel.h"

MenuBarLookAndFeel::MenuBarLookAndFeel()
{
    applyPalette (getThemePalette());
}

void MenuBarLookAndFeel::applyPalette (const ThemePalette& p)
{
    // Must come first: it sets the on-text colour to textPrimary, which the white below replaces.
    applyThemePaletteToLookAndFeel (*this, p);

    const auto c = [] (juce::uint32 argb) { return juce::Colour (argb); };
    // The bar reads the text button ids: its background, and the item under
    // the mouse or whose menu is open.
    setColour (juce::TextButton::buttonColourId, c (p.panelBackground));
    setColour (juce::TextButton::buttonOnColourId, c (p.accent));
    setColour (juce::TextButton::textColourOffId, c (p.textPrimary));
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::PopupMenu::headerTextColourId, c (p.textMuted));
}

void MenuBarLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool,
                                                juce::MenuBarComponent& menuBar)
{
    g.setColour (menuBar.findColour (juce::TextButton::buttonColourId));
    g.fillRect (0, 0, width, height);
    g.setColour (menuBar.findColour (juce::ComboBox::outlineColourId));
    g.fillRect (0, height - 1, width, 1);
}

//==============================================================================
WindowMenuBarLook::~WindowMenuBarLook()
{
    // Runs before the members are destroyed, so the bar lets go of the look while it still exists.
    detach();
}

void WindowMenuBarLook::follow (juce::Component& content)
{
    juce::Component* holder = content.findParentComponentOfClass<juce::DocumentWindow>();
    if (holder != window.getComponent())
    {
        detach();
        window = holder;
        if (holder != nullptr)
            holder->addComponentListener (this);
    }
    updateBar();
}

void WindowMenuBarLook::applyPalette (const ThemePalette& palette)
{
    look.applyPalette (palette);
    updateBar();
    // The whole window: a repaint of the bar alone was not always drawn.
    if (auto* w = window.getComponent())
        w->repaint();
}

void WindowMenuBarLook::detach()
{
    // Compared by address, so a different look set on the bar since then stays.
    if (auto* b = bar.getComponent(); b != nullptr && &b->getLookAndFeel() == &look)
        b->setLookAndFeel (nullptr);
    if (auto* w = window.getComponent())
        w->removeComponentListener (this);
    bar = nullptr;
    window = nullptr;
}

void WindowMenuBarLook::componentChildrenChanged (juce::Component&)
{
    updateBar();
}

void WindowMenuBarLook::updateBar()
{
    auto* documentWindow = dynamic_cast<juce::DocumentWindow*> (window.getComponent());
    juce::Component* current = documentWindow != nullptr ? documentWindow->getMenuBarComponent() : nullptr;
    if (current != bar.getComponent())
    {
        if (auto* old = bar.getComponent(); old != nullptr && &old->getLookAndFeel() == &look)
            old->setLookAndFeel (nullptr);
        bar = current;
    }
    // Reached for an unchanged bar too, which puts the look back if it was replaced, yet skips a
    // needless look change.
    if (current != nullptr && &current->getLookAndFeel() != &look)
        current->setLookAndFeel (&look);
}
