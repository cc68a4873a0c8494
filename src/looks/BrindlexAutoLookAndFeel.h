#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <utility>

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
    // Component ID of a label whose text of changing length wraps at its
    // words over as many lines as its height holds, in a font down to 0.85
    // of the look's where it must, rather than ending in dots on one line
    // (the status line, the FX chain popup's hint).
    static constexpr const char* wrappingLabelId = "BrindlexWrappingLabel";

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

    // The width `control` needs to show its own text whole as this look
    // draws it (a label's, button's or switch's text; a combo box's widest
    // item), at `height` for a button; 0 for controls without text.
    int widthForText (const juce::Component& control, int height = 32) const;

private:
    juce::Font boldFont (float height) const;
    // Measured text widths by font height and text: every layout pass asks
    // for the same few dozen.
    mutable std::map<std::pair<float, juce::String>, int> measuredTextWidths;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrindlexAutoLookAndFeel)
};

// The panel's light colours for stock widgets, set on its look-and-feel.
void applyAutosamplerLightColours (BrindlexAutoLookAndFeel& lookAndFeel);
