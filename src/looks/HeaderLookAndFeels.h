#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Small look-and-feels that each change one detail of a stock widget in the
// editor's header and the guided tours.

// Bold text sized to the compact header button: max(0.34 x height, 9).
class CompactHdrTextButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
};

// Bold Expert header tabs: 0.46 x tab height, kept within 15.5..18.5.
class ExpertHeaderTabsLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Font getTabButtonFont (juce::TabBarButton&, float height) override;
};

// Header combo boxes open as a drop-down list 2 pixels below the box, without
// shifting to show the selected item over the box. Their text is bold, 13
// pixels at most, and a long item goes onto a second line instead of being
// squeezed and cut ("Tonverk+ (1 elmulti & 1 wav file)").
class HeaderComboDownwardPopupLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
};

// Word-wrapped label text for the guided tours: no background, no outline, no
// ellipsis; lines below the label's bottom are clipped.
class OnboardingWrapLabelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

// The program-wide instance, built on first use and kept until exit.
OnboardingWrapLabelLookAndFeel& getOnboardingWrapLabelLookAndFeel();
