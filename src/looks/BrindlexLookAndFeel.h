#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Bold font of the default typeface, 13 x uiScale x textScale high.
juce::Font makeScaledUiFont (float uiScale, float textScale);

// The application's drawing style for the standard controls: flat rounded
// controls in warm greys, a blue accent, switch-style toggles, recessed combo
// boxes and slider tracks, and capitalised bold labels that grow with the
// user's scale factors. Dark variants are chosen per call from the brightness
// of each control's own colours.
class BrindlexLookAndFeel : public juce::LookAndFeel_V4
{
public:
    BrindlexLookAndFeel();
    ~BrindlexLookAndFeel() override = default;

    // Written directly by the owner, which then repaints.
    float uiScale = 1.0f;
    float textScale = 1.0f;

    // Component ID of a label drawn in the case of its text: the editor's
    // status line, whose paths and file names must read as they are named.
    static constexpr const char* keepsCaseLabelId = "brindlexKeepsCaseLabel";

    // A recessed, rounded well with a 5-pixel inner shadow along its top edge.
    static void drawPanelShadow (juce::Graphics&, bool dark, juce::Rectangle<float> area, float cornerSize);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    juce::TextLayout layoutTooltip (const juce::String& text, juce::Colour colour) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrindlexLookAndFeel)
};

// Shared drawing helpers of the application's look-and-feels.
namespace LookAndFeelDrawing
{
// Rectangle x 0.5, y 0.5, w - 1, h - 1 (never negative).
juce::Rectangle<float> frameRect (int width, int height);

// A popup that opens as a drop-down list 2 pixels below the box, at least as
// wide as the box, with no item required to be visible.
juce::PopupMenu::Options downwardComboPopupOptions (juce::PopupMenu::Options base, const juce::ComboBox& box);

// Corner size of a solid button: 5, halved per connected side.
float solidButtonCorner (const juce::Button& button);

// The colour's red, green and blue equal those of rgb (alpha ignored).
bool sameRgb (juce::Colour colour, juce::uint32 rgb);

// The horizontal slider styles, whose thumbs the look-and-feels size alike.
bool isHorizontalSliderStyle (juce::Slider::SliderStyle style);
// The thumb radius those looks share: 19 for the horizontal styles, else the
// smaller of 12 and half the slider's width.
int sharedSliderThumbRadius (const juce::Slider& slider);

// Alpha multiplied by factor, rounded, at most 255.
juce::Colour withScaledAlpha (juce::Colour colour, float factor);
} // namespace LookAndFeelDrawing
