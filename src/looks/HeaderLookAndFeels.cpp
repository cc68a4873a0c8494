/*
 * Overrides single font, popup and label hooks of the stock JUCE look and leaves the rest in
 * force. Text sizes are worked out from the height passed in or read on each call, so the looks
 * hold no state of their own and one instance can serve several widgets.
 */
#include "looks/HeaderLookAndFeels.h"

#include "looks/BrindlexLookAndFeel.h"

#include <algorithm>

juce::Font CompactHdrTextButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The floor of 9 decides up to about 26 pixels: a 20-pixel button would otherwise get 6.8.
    return juce::Font (std::max (0.34f * (float) buttonHeight, 9.0f), juce::Font::bold);
}

juce::Font ExpertHeaderTabsLookAndFeel::getTabButtonFont (juce::TabBarButton&, float height)
{
    // The 14 is a mere starting value that withHeight replaces: a 36-pixel tab gets 16.56, a
    // 30-pixel one 13.8 raised to 15.5.
    return juce::Font (14.0f)
        .withHeight (std::min (std::max (0.46f * height, 15.5f), 18.5f))
        .withTypefaceStyle ("Bold");
}

juce::PopupMenu::Options HeaderComboDownwardPopupLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box,
                                                                                             juce::Label& label)
{
    return LookAndFeelDrawing::downwardComboPopupOptions (LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label),
                                                          box);
}

juce::Font HeaderComboDownwardPopupLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The cap takes over from a height of 16 pixels; a 12-pixel box gets 10.2.
    return juce::Font (std::min (13.0f, 0.85f * (float) box.getHeight()), juce::Font::bold);
}

juce::Label* HeaderComboDownwardPopupLookAndFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    auto* label = LookAndFeel_V4::createComboBoxTextBox (box);
    label->setMinimumHorizontalScale (1.0f);
    return label;
}

void OnboardingWrapLabelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const int w = label.getWidth();
    const int h = label.getHeight();
    if (w < 4 || h < 2)
        return;

    juce::AttributedString text;
    text.append (label.getText(), label.getFont(), label.findColour (juce::Label::textColourId));
    text.setJustification (label.getJustificationType());
    text.setWordWrap (juce::AttributedString::byWord);

    juce::TextLayout layout;
    layout.createLayout (text, (float) w);

    juce::Graphics::ScopedSaveState clip (g);
    // Undone by the saved state on return.
    g.reduceClipRegion (0, 0, w, h);
    layout.draw (g, { 0.0f, 0.0f, (float) w, (float) h });
}

OnboardingWrapLabelLookAndFeel& getOnboardingWrapLabelLookAndFeel()
{
    static OnboardingWrapLabelLookAndFeel instance;
    return instance;
}
