#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Entry 0..36 of the active theme palette.
juce::Colour themeEntry (int entry);

// fillRoundedRectangle for a box on whole pixels, with the same pixels: the
// straight middle is filled as plain rectangles and only the four corners as
// rounded shapes, which is far cheaper for boxes as large as a card.
void fillRoundedBox (juce::Graphics& g, juce::Rectangle<int> box, float corner);

// drawRoundedRectangle (box reduced by 0.5, corner, 1) with the same pixels:
// the straight sides as one-pixel rectangles, the corners as rounded strokes.
void drawRoundedBoxOutline (juce::Graphics& g, juce::Rectangle<int> box, float corner);

// The card's fixed light-theme colours.
namespace cardLightColours
{
inline constexpr juce::uint32 track = 0xffd6d5d1;
inline constexpr juce::uint32 buttonBackground = 0xfff7f6f3;
inline constexpr juce::uint32 buttonOn = 0xfffaf9f7;
inline constexpr juce::uint32 outline = 0xffc8c7c3;
inline constexpr juce::uint32 buttonText = 0xff1a1a18;
inline constexpr juce::uint32 secondaryText = 0xff8a8985;
inline constexpr juce::uint32 disabledPlayText = 0xffa5a4a0;
inline constexpr juce::uint32 accent = 0xff2872cc;
inline constexpr juce::uint32 accentOn = 0xff1d5da6;
} // namespace cardLightColours

// Card text buttons at a fixed font height, whatever the button's height.
class CardSizedTextButtonLf : public juce::LookAndFeel_V4
{
public:
    explicit CardSizedTextButtonLf (float height) : fontHeight (height) {}

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    float fontHeight;
};

// The orange "Apply Helix" call to action.
class CardHelixOrangeCtaLf : public juce::LookAndFeel_V4
{
public:
    explicit CardHelixOrangeCtaLf (float height) : fontHeight (height) {}

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    float fontHeight;
};

// Card labels: text only, ending in an ellipsis instead of squeezing.
class ExportFilenameLabelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

// Card sliders: an 8-pixel rounded track, its filled value part and a round thumb.
class CardSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
};

// The shared instances every card uses; they live until the program ends.
struct CardLookAndFeels
{
    ExportFilenameLabelLookAndFeel label;
    CardSizedTextButtonLf sized12 { 12.0f };
    CardSizedTextButtonLf sized10 { 10.0f };
    CardSizedTextButtonLf sized11a { 11.0f };
    CardSizedTextButtonLf sized11b { 11.0f };
    CardHelixOrangeCtaLf helixCallToAction { 12.0f };
    CardSliderLookAndFeel slider;

    // Every card shares one text scale: the fonts follow the last one applied.
    void setTextScale (float scale);
};

CardLookAndFeels& cardLookAndFeels();
