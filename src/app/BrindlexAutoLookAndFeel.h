#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The autosampler panel's drawing style. Unlike BrindlexLookAndFeel it follows
// the theme itself: dark colours come from the active palette, light ones from
// a fixed set of panel colours. The panel fills the colour table.
class BrindlexAutoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    BrindlexAutoLookAndFeel() = default;
    ~BrindlexAutoLookAndFeel() override = default;

    // The panel's scale (1.0..1.25); multiplies the 12-pixel text height.
    float uiScale = 1.0f;

    // Component ID of the panel's start-autosampling button, drawn orange.
    static constexpr const char* primaryCallToActionId = "BrindlexPrimaryAutosampleCTA";

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;

private:
    juce::Font boldFont (float height) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrindlexAutoLookAndFeel)
};

// The panel's light colours for stock widgets, set on its look-and-feel.
void applyAutosamplerLightColours (BrindlexAutoLookAndFeel& lookAndFeel);
