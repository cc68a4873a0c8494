// The panel's own widgets drawn into images: the range slider look, the
// clear and search icon buttons, and the thumb sizes the looks share.
#include "autosampler/panel/AutosamplerTheme.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
juce::Image blank (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    return image;
}

// The button painted into an image of its size.
juce::Image painted (juce::TextButton& button)
{
    auto image = blank (button.getWidth(), button.getHeight());
    juce::Graphics g (image);
    button.paintButton (g, false, false);
    return image;
}

int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& matches)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += matches (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

// 19 for every horizontal style, else the smaller of 12 and half the width.
TEST (PanelWidgets, RangeSliderThumbRadius)
{
    RangeSelectionSliderLookAndFeel look;
    const struct
    {
        juce::Slider::SliderStyle style;
        int width, radius;
    } cases[] = { { juce::Slider::LinearVertical, 30, 12 },        { juce::Slider::LinearVertical, 10, 5 },
                  { juce::Slider::TwoValueHorizontal, 10, 19 },    { juce::Slider::LinearHorizontal, 300, 19 },
                  { juce::Slider::ThreeValueHorizontal, 4, 19 },   { juce::Slider::LinearBar, 8, 19 },
                  { juce::Slider::TwoValueVertical, 40, 12 } };
    for (const auto& c : cases)
    {
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        slider.setSize (c.width, 100);
        EXPECT_EQ (look.getSliderThumbRadius (slider), c.radius) << c.style << " " << c.width;
    }
}

// Both values at the track's left end (one of them left of it): a range one
// pixel wide there under the thumbs, the rest of the track unfilled.
TEST (PanelWidgets, RangeSliderWithBothValuesAtTheStartDrawsTheThumbsThere)
{
    RangeSelectionSliderLookAndFeel look;
    juce::Slider slider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    slider.setSize (200, 30);
    auto image = blank (200, 30);
    {
        juce::Graphics g (image);
        look.drawLinearSlider (g, 0, 0, 200, 30, 50.0f, -40.0f, 4.0f, juce::Slider::TwoValueHorizontal, slider);
    }
    // The track is 10 high from y 10; the thumbs are centred on (4, 15).
    EXPECT_TRUE (near (image.getPixelAt (4, 15), juce::Colours::white)) << image.getPixelAt (4, 15).toDisplayString (true);
    EXPECT_TRUE (near (image.getPixelAt (30, 15), juce::Colour (0xffdbdbe0))) << image.getPixelAt (30, 15).toDisplayString (true);
    EXPECT_TRUE (near (image.getPixelAt (150, 15), juce::Colour (0xffdbdbe0)));
    // A range between 60 and 120 is filled blue between the thumbs.
    auto ranged = blank (200, 30);
    {
        juce::Graphics g (ranged);
        look.drawLinearSlider (g, 0, 0, 200, 30, 90.0f, 60.0f, 120.0f, juce::Slider::TwoValueHorizontal, slider);
    }
    EXPECT_TRUE (near (ranged.getPixelAt (90, 15), juce::Colour (0xff2563eb)));
    EXPECT_TRUE (near (ranged.getPixelAt (150, 15), juce::Colour (0xffdbdbe0)));
}

// The clear button pressed while highlighted takes the darker-by-0.1 fill.
TEST (PanelWidgets, ClearButtonPressedUsesTheDarkerFill)
{
    ClearIconTextButton button;
    button.setSize (21, 21);
    const juce::Colour background (0xff8090a0);
    button.setColour (juce::TextButton::buttonColourId, background);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    const auto fillAt = [&] (bool highlighted, bool down)
    {
        auto image = blank (21, 21);
        juce::Graphics g (image);
        button.paintButton (g, highlighted, down);
        // Inside the circle, away from the cross.
        return image.getPixelAt (10, 3);
    };
    EXPECT_TRUE (near (fillAt (true, true), background.darker (0.1f)));
    EXPECT_TRUE (near (fillAt (true, false), background.darker (0.04f)));
    EXPECT_TRUE (near (fillAt (false, false), background));
}

// A search button 20 by 12 has no room for its icon: nothing in the icon colour.
TEST (PanelWidgets, SearchButtonTooSmallForItsIconDrawsNone)
{
    SearchIconTextButton button ("Search");
    button.setSize (20, 12);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::white);
    button.setColour (juce::ComboBox::outlineColourId, juce::Colours::white);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::red);
    EXPECT_EQ (countPixels (painted (button), [] (juce::Colour p) { return p.getAlpha() > 0 && p.getRed() > p.getGreen() + 40; }),
               0);

    // With room, the lens shows in the icon colour.
    button.setSize (40, 40);
    EXPECT_GT (countPixels (painted (button), [] (juce::Colour p) { return p.getRed() > 200 && p.getGreen() < 80; }), 20);
}

// The cross is two strokes in the given colour and nothing filled.
TEST (PanelWidgets, CrossIconIsTwoStrokesInItsColour)
{
    const auto cross = makeCrossIconDrawable (juce::Colours::red);
    auto* path = dynamic_cast<juce::DrawablePath*> (cross.get());
    ASSERT_NE (path, nullptr);
    EXPECT_EQ (path->getStrokeFill().colour, juce::Colours::red);
    EXPECT_FLOAT_EQ (path->getStrokeType().getStrokeThickness(), 1.65f);
    EXPECT_EQ (path->getFill().colour.getAlpha(), 0);
    const auto bounds = path->getPath().getBounds();
    EXPECT_FLOAT_EQ (bounds.getX(), 3.8f);
    EXPECT_FLOAT_EQ (bounds.getRight(), 12.2f);
}
