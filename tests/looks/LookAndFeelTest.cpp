/*
 * Renders a fixed grid of JUCE controls through several look-and-feels and judges them by sampled
 * pixels, next to direct checks of fonts, bounds and colours. The drawing tests pick a theme,
 * colour a look, install it on a ControlBoard, paint the board into an image and probe known
 * positions. The theme is the global darkThemeEnabled, so a test that switches it has to set it
 * back to false, or later tests would run dark. Components do not own their look, so it is
 * detached before it goes. The last test captures the boards from a real window.
 */
#include "support/ScreenCapture.h"

#include "looks/BrindlexAutoLookAndFeel.h"
#include "looks/BrindlexLookAndFeel.h"
#include "looks/HeaderLookAndFeels.h"
#include "looks/ThemePalette.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// A sample of every control the look-and-feels style, laid out in a grid.
class ControlBoard : public juce::Component
{
public:
    ControlBoard()
    {
        // The row order is part of the tests: they pick button 1 (accent), 3 (call to action) and
        // 4 (ghost) by index, and resized() turns the index into a grid position.
        const struct { const char* text; juce::uint32 colour; const char* id; } buttons[] = {
            { "Neutral", 0xfff7f6f3, "" },       { "Accent", 0xff4a9aea, "accent" },
            { "Solid", 0xff3a3a42, "" },         { "Autosample", 0xff2872cc, BrindlexAutoLookAndFeel::primaryCallToActionId },
            { "Ghost", 0xffd6d5d1, "ghost" },    { "Soft", 0xfffaf9f7, "" },
            { "Source", 0xff2a7de1, "" },        { "Dark", 0xff38383f, "" },
        };
        for (const auto& b : buttons)
        {
            auto* button = textButtons.add (new juce::TextButton (b.text));
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (b.colour));
            button->setComponentID (b.id);
            addAndMakeVisible (button);
        }

        toggleOff.setButtonText ("Switch off");
        toggleOn.setButtonText ("Switch on");
        toggleOn.setToggleState (true, juce::dontSendNotification);
        editor.setText ("Text field");
        combo.addItemList ({ "First", "Second" }, 1);
        combo.setSelectedId (1);
        // Gets an item but no selection, so the placeholder text is what is drawn.
        emptyCombo.addItemList ({ "First" }, 1);
        emptyCombo.setTextWhenNothingSelected ("Choose...");
        label.setText ("Section label", juce::dontSendNotification);
        landingLabel.setText ("Drop audio files here to start a new instrument", juce::dontSendNotification);
        landingLabel.setComponentID ("brindlexLandingWrapLabel");
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // JUCE sliders default to a range of 0 to 10, so 0.6 leaves the thumb near the left end
        // with only a short fill beside it.
        slider.setValue (0.6);
        verticalSlider.setSliderStyle (juce::Slider::LinearVertical);
        verticalSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        tabs.addTab ("Loop", juce::Colours::transparentBlack, 0);
        tabs.addTab ("Expert", juce::Colours::transparentBlack, 1);

        for (auto* c : std::initializer_list<juce::Component*> { &toggleOff, &toggleOn, &editor, &combo, &emptyCombo,
                                                                 &label, &landingLabel, &slider, &verticalSlider,
                                                                 &progress, &tabs })
            addAndMakeVisible (c);

        // Comes last: setSize runs resized() at once, and buttons added to the array after it
        // would keep empty bounds.
        setSize (640, 300);
    }

    // Reads the palette at paint time, so sampled pixels can be compared with the same palette
    // entry under either theme.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (getThemePalette().windowBackground)); }

    // Fixed positions that the pixel probes depend on. Buttons run four to a row, 155 apart across
    // and 40 down: button 3 lands at x 10 + 3 * 155 = 475, y 10, and button 4 wraps to x 10, y 50.
    // Moving a control can mean moving its probes, including the raw offsets in the screenshot
    // test.
    void resized() override
    {
        for (int i = 0; i < textButtons.size(); ++i)
            textButtons[i]->setBounds (10 + (i % 4) * 155, 10 + (i / 4) * 40, 145, 30);
        toggleOff.setBounds (10, 100, 150, 24);
        toggleOn.setBounds (170, 100, 150, 24);
        editor.setBounds (330, 100, 150, 26);
        combo.setBounds (490, 100, 140, 26);
        emptyCombo.setBounds (490, 140, 140, 26);
        label.setBounds (10, 140, 150, 20);
        landingLabel.setBounds (170, 140, 150, 44);
        slider.setBounds (330, 140, 150, 26);
        verticalSlider.setBounds (600, 180, 30, 110);
        progress.setBounds (10, 200, 300, 18);
        tabs.setBounds (330, 200, 250, 30);
    }

    juce::TextButton& button (int i) { return *textButtons[i]; }

    juce::OwnedArray<juce::TextButton> textButtons;
    juce::ToggleButton toggleOff, toggleOn;
    juce::TextEditor editor;
    juce::ComboBox combo, emptyCombo;
    juce::Label label, landingLabel;
    juce::Slider slider, verticalSlider;
    // Declared before the bar, which keeps a reference to it and so needs it constructed first and
    // destroyed last.
    double progressValue = 0.42;
    juce::ProgressBar progress { progressValue };
    juce::TabbedButtonBar tabs { juce::TabbedButtonBar::TabsAtTop };
};

// Walks the whole tree, so nested parts such as a combo box's label get the look too. The parent
// is set before its children are listed, because a control may rebuild its children when its look
// changes. Null detaches the look again.
void installEverywhere (juce::Component& root, juce::LookAndFeel* lf)
{
    root.setLookAndFeel (lf);
    for (auto* child : root.getChildren())
        installEverywhere (*child, lf);
}

// Colours each look-and-feel for the active theme, the way its owner does.
void applyTheme (juce::LookAndFeel& lf)
{
    // The autosampler's light colours go in first and the palette after, so the palette wins
    // wherever both set the same colour id. In the dark theme, and for other looks, only the
    // palette is applied.
    if (auto* autoLf = dynamic_cast<BrindlexAutoLookAndFeel*> (&lf); autoLf != nullptr && ! darkThemeEnabled)
        applyAutosamplerLightColours (*autoLf);
    applyThemePaletteToLookAndFeel (lf, getThemePalette());
}

// Paints without a window into a cleared image of the scaled size: the 640 by 300 board becomes
// 480 by 225 at 0.75 and 800 by 375 at 1.25. The transform does the scaling, so the controls keep
// drawing in logical units.
juce::Image render (juce::Component& c, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
    return image;
}

// Scales board coordinates the way render() scales the drawing, so it needs the same scale the
// image was made with. At 0.75 the point (485, 15) becomes 363.75 and 11.25 and reads pixel (364,
// 11).
juce::Colour pixelAt (const juce::Image& image, juce::Point<int> logical, float scale)
{
    return image.getPixelAt (juce::roundToInt ((float) logical.x * scale), juce::roundToInt ((float) logical.y * scale));
}

// Looks at one pixel in four, which is enough to tell a drawn board from a blank one: a plain fill
// gives 1.
size_t distinctColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return colours.size();
}

// Needs blue more than 60 above red: the accent 0xff4a9aea passes with 234 against 74, while a
// near-grey such as 0xfff7f6f3 fails.
bool isBlueish (juce::Colour c) { return c.getBlue() > c.getRed() + 60; }
// The orange expected of the primary action, 0xffea580c, is red 234, green 88 and blue 12 and
// falls inside these limits.
bool isOrange (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 60 && c.getGreen() < 130 && c.getBlue() < 60; }

// The image starts fully transparent, so a pixel with any alpha afterwards was drawn by the
// callback.
juce::Image drawIntoImage (int w, int h, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

bool isFullyTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

class LookAndFeels : public ::testing::Test
{
protected:
    // The last pass of the loop below leaves the dark theme on, so the global is restored here,
    // also when a check has failed.
    void TearDown() override { darkThemeEnabled = false; }

    // Runs six passes, two themes by three scales, with a new look and board in each so nothing
    // carries over. The flag is set before the look is coloured and the board painted, since both
    // steps depend on it. The check gets the board for positions and the image for pixels.
    template <typename LookAndFeelType, typename Check>
    void drawAtEveryScaleAndTheme (Check&& check)
    {
        for (bool dark : { false, true })
            for (float scale : { 0.75f, 1.0f, 1.25f })
            {
                darkThemeEnabled = dark;
                LookAndFeelType lf;
                applyTheme (lf);
                // The if constexpr branches drop out for the other looks, so those need no uiScale
                // member to be used here.
                if constexpr (std::is_same_v<LookAndFeelType, BrindlexLookAndFeel>)
                    lf.uiScale = scale;
                // The autosampler's scale is held at 1 or more: the 0.75 pass renders a smaller
                // image but leaves uiScale at 1.0.
                if constexpr (std::is_same_v<LookAndFeelType, BrindlexAutoLookAndFeel>)
                    lf.uiScale = std::max (1.0f, scale);

                ControlBoard board;
                installEverywhere (board, &lf);
                const auto image = render (board, scale);
                SCOPED_TRACE (juce::String (dark ? "dark" : "light") + " at " + juce::String (scale));
                // Catches a look that leaves the board blank. For the header looks that pass an
                // empty lambda this is the sole check.
                EXPECT_GT (distinctColours (image), 20u);
                check (board, image, scale, dark);
                // Detached while lf is still alive, so no component is left referring to it.
                installEverywhere (board, nullptr);
            }
    }
};
} // namespace

TEST_F (LookAndFeels, ApplicationLookDrawsEveryControl)
{
    drawAtEveryScaleAndTheme<BrindlexLookAndFeel> ([] (ControlBoard& board, const juce::Image& image, float scale, bool)
    {
        EXPECT_TRUE (isBlueish (pixelAt (image, board.button (1).getBounds().getCentre(), scale)));
        // The switch that is on shows the blue track.
        EXPECT_TRUE (isBlueish (pixelAt (image, board.toggleOn.getPosition() + juce::Point<int> (4, 12), scale)));
        // The slider's fill up to its thumb is blue.
        EXPECT_TRUE (isBlueish (pixelAt (image, board.slider.getPosition() + juce::Point<int> (20, 13), scale)));
    });
}

TEST_F (LookAndFeels, AutosamplerLookDrawsEveryControl)
{
    drawAtEveryScaleAndTheme<BrindlexAutoLookAndFeel> ([] (ControlBoard& board, const juce::Image& image, float scale, bool dark)
    {
        // The call to action is orange although its colour is the accent blue.
        EXPECT_TRUE (isOrange (pixelAt (image, board.button (3).getPosition() + juce::Point<int> (10, 5), scale)));
        // An idle ghost button is invisible: the background shows through.
        EXPECT_EQ (pixelAt (image, board.button (4).getBounds().getCentre().translated (30, 0), scale).getARGB(),
                   getThemePalette().windowBackground);
        // The progress pill is green up to 42 %.
        const auto fill = pixelAt (image, board.progress.getPosition() + juce::Point<int> (20, 9), scale);
        // The bar is 300 wide, so 42 % ends 126 from its left edge and the probe, 20 in, is well
        // inside the fill.
        EXPECT_GT (fill.getGreen(), fill.getRed() + 60);
        (void) dark;
    });
}

TEST_F (LookAndFeels, HeaderLooksDrawTheirControls)
{
    drawAtEveryScaleAndTheme<CompactHdrTextButtonLookAndFeel> ([] (ControlBoard&, const juce::Image&, float, bool) {});
    drawAtEveryScaleAndTheme<ExpertHeaderTabsLookAndFeel> ([] (ControlBoard&, const juce::Image&, float, bool) {});
    drawAtEveryScaleAndTheme<HeaderComboDownwardPopupLookAndFeel> ([] (ControlBoard&, const juce::Image&, float, bool) {});
    drawAtEveryScaleAndTheme<OnboardingWrapLabelLookAndFeel> ([] (ControlBoard& board, const juce::Image& image, float scale, bool)
    {
        // The long landing text wraps onto a second line instead of ending in an ellipsis.
        bool secondLineHasText = false;
        // The label is 44 high, so the scan takes its lower half, y 162 to 183. Steps are logical:
        // at 0.75 neighbouring points can read the same pixel and at 1.25 some pixels are passed
        // over, which does no harm because one differing pixel is enough.
        const auto area = board.landingLabel.getBounds();
        for (int x = area.getX(); x < area.getRight(); ++x)
            for (int y = area.getY() + 22; y < area.getBottom(); ++y)
                if (pixelAt (image, { x, y }, scale).getARGB() != getThemePalette().windowBackground)
                    secondLineHasText = true;
        EXPECT_TRUE (secondLineHasText);
    });
}

TEST (HeaderLookAndFeel, FontSizes)
{
    CompactHdrTextButtonLookAndFeel compact;
    juce::TextButton button;
    // The expected sizes fit 0.34 of the button height with 9 as the least: a height of 20 would
    // give 6.8 and yields 9, while 40 gives 13.6.
    EXPECT_FLOAT_EQ (compact.getTextButtonFont (button, 20).getHeight(), 9.0f);
    EXPECT_FLOAT_EQ (compact.getTextButtonFont (button, 40).getHeight(), 13.6f);
    EXPECT_TRUE (compact.getTextButtonFont (button, 40).isBold());

    ExpertHeaderTabsLookAndFeel tabsLook;
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    juce::TabBarButton tab ("Expert", bar);
    // Heights 10 and 30 share the lower limit of 15.5. At 35 the size is 0.46 of the height, 16.1,
    // and at 50 it stays at 18.5 where that share would give 23.
    const struct { float height, font; } cases[] = { { 30, 15.5f }, { 35, 16.1f }, { 50, 18.5f }, { 10, 15.5f } };
    for (const auto& c : cases)
        EXPECT_NEAR (tabsLook.getTabButtonFont (tab, c.height).getHeight(), c.font, 1e-4) << c.height;
    EXPECT_EQ (tabsLook.getTabButtonFont (tab, 30).getTypefaceStyle(), "Bold");
}

TEST (HeaderLookAndFeel, ComboPopupsOpenJustBelowTheBox)
{
    juce::Component parent;
    parent.setBounds (100, 50, 400, 300);
    juce::ComboBox box;
    parent.addAndMakeVisible (box);
    box.setBounds (30, 40, 120, 24);
    box.addItemList ({ "a", "b", "c" }, 1);
    // Selecting the last item gives the zero expected below its meaning: a popup that lined up the
    // selected row with the box would name item 3 as the one to keep visible.
    box.setSelectedId (3);
    juce::Label label;

    HeaderComboDownwardPopupLookAndFeel header;
    BrindlexLookAndFeel app;
    BrindlexAutoLookAndFeel autosampler;
    // The looks are asked directly and not installed on the box. With the parent at (100, 50) and
    // the box at (30, 40) the screen position is (130, 90), so the target is a strip 120 wide and
    // 1 high at (130, 116): 24 for the box's height plus a gap of 2.
    for (auto* lf : std::initializer_list<juce::LookAndFeel_V4*> { &header, &app, &autosampler })
    {
        const auto options = lf->getOptionsForComboBoxPopupMenu (box, label);
        const auto screen = box.getScreenPosition();
        EXPECT_EQ (options.getTargetScreenArea(), juce::Rectangle<int> (screen.x, screen.y + 24 + 2, 120, 1));
        EXPECT_EQ (options.getItemThatMustBeVisible(), 0);
        EXPECT_EQ (options.getPreferredPopupDirection(), juce::PopupMenu::Options::PopupDirection::downwards);
    }
}

TEST (HeaderLookAndFeel, WrappedLabelSkipsTinyLabels)
{
    juce::Label label;
    label.setText ("Some tour text", juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, juce::Colours::black);
    // Only 3 pixels wide, but with text and an opaque colour: had the look drawn the text, some
    // alpha would show up in the image.
    label.setSize (3, 40);
    EXPECT_TRUE (isFullyTransparent (drawIntoImage (3, 40, [&] (juce::Graphics& g)
                                                    { getOnboardingWrapLabelLookAndFeel().drawLabel (g, label); })));
    // Two calls must give the same shared object, since components refer to it without owning it.
    EXPECT_EQ (&getOnboardingWrapLabelLookAndFeel(), &getOnboardingWrapLabelLookAndFeel());
}

TEST (ApplicationLookAndFeel, SliderThumbRadius)
{
    BrindlexLookAndFeel lf;
    juce::Slider slider;
    // The horizontal and bar rows fit a base of 19 times uiScale, rounded: 23.75 gives 24 at 1.25,
    // and 14.25 gives 14 at 0.75. The vertical slider 30 wide gives 12, while the one 20 wide
    // gives half its width, 10.
    const struct { juce::Slider::SliderStyle style; int width; float uiScale; int radius; } cases[] = {
        { juce::Slider::LinearVertical, 30, 1.0f, 12 },   { juce::Slider::LinearVertical, 20, 1.0f, 10 },
        { juce::Slider::LinearHorizontal, 30, 1.0f, 19 }, { juce::Slider::LinearHorizontal, 30, 1.25f, 24 },
        { juce::Slider::LinearBar, 30, 0.75f, 14 },       { juce::Slider::Rotary, 60, 1.0f, 12 },
    };
    for (const auto& c : cases)
    {
        slider.setSliderStyle (c.style);
        slider.setSize (c.width, 100);
        lf.uiScale = c.uiScale;
        EXPECT_EQ (lf.getSliderThumbRadius (slider), c.radius) << c.style << " " << c.width << " " << c.uiScale;
    }

    BrindlexAutoLookAndFeel autoLf;
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    EXPECT_EQ (autoLf.getSliderThumbRadius (slider), 19);
}

TEST (ApplicationLookAndFeel, LabelsWithTheirOwnFontKeepIt)
{
    BrindlexLookAndFeel look;
    look.uiScale = 1.25f;
    // A label still on JUCE's default font gets 13 * 1.25 * 1.0 = 16.25 bold from the look, while
    // the title's own 34 comes back unscaled.
    look.textScale = 1.0f;

    juce::Label title, plain;
    title.setFont (juce::Font (34.0f, juce::Font::bold));
    EXPECT_EQ (look.getLabelFont (title), juce::Font (34.0f, juce::Font::bold));
    EXPECT_EQ (look.getLabelFont (plain), juce::Font (13.0f * 1.25f, juce::Font::bold));

    // A combo box sets its text label's font itself; the look's font wins there.
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.setBounds (0, 0, 200, 30);
    box.addItem ("One", 1);
    box.setSelectedId (1);
    juce::Label* boxLabel = nullptr;
    // Searched for after the look is set, because setting it rebuilds the box's label and an
    // earlier pointer would be stale.
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            boxLabel = label;
    ASSERT_NE (boxLabel, nullptr);
    EXPECT_EQ (look.getLabelFont (*boxLabel), juce::Font (13.0f * 1.25f, juce::Font::bold));
    box.setLookAndFeel (nullptr);
}

TEST (ApplicationLookAndFeel, TooltipsSitAwayFromThePointer)
{
    BrindlexLookAndFeel lf;
    const juce::Rectangle<int> parent (0, 0, 1000, 800);

    // The pointer is in the lower right quarter, so the tip goes up and to the left of it. Its
    // exact place depends on the size of the text, hence the inequalities.
    const auto lowerRight = lf.getTooltipBounds ("Loop start", { 900, 700 }, parent);
    EXPECT_LT (lowerRight.getRight(), 900);
    EXPECT_LT (lowerRight.getBottom(), 700);

    // In the upper left quarter the tip goes 24 to the right and 6 down from (100, 100). Its size
    // does not enter, so exact values can be checked.
    const auto upperLeft = lf.getTooltipBounds ("Loop start", { 100, 100 }, parent);
    EXPECT_EQ (upperLeft.getX(), 124);
    EXPECT_EQ (upperLeft.getY(), 106);
    EXPECT_TRUE (parent.contains (lf.getTooltipBounds ("A tip near the edge", { 999, 1 }, parent)));
}

TEST (ApplicationLookAndFeel, TransparentButtonsDrawNoBackground)
{
    BrindlexLookAndFeel lf;
    BrindlexAutoLookAndFeel autoLf;
    juce::TextButton button ("x");
    button.setSize (80, 24);

    for (auto* look : std::initializer_list<juce::LookAndFeel_V4*> { &lf, &autoLf })
        for (bool down : { false, true })
            EXPECT_TRUE (isFullyTransparent (drawIntoImage (80, 24, [&] (juce::Graphics& g)
                                   { look->drawButtonBackground (g, button, juce::Colour (0x004a9aea), true, down); })));

    // The autosampler's ghost button appears only while hovered or pressed, as a faint shade.
    EXPECT_TRUE (isFullyTransparent (drawIntoImage (80, 24, [&] (juce::Graphics& g)
                               { autoLf.drawButtonBackground (g, button, juce::Colour (0xffd6d5d1), false, false); })));
    // The button has no component ID, so the colour 0xffd6d5d1 alone brings out the ghost
    // treatment here.
    const auto hovered = drawIntoImage (80, 24, [&] (juce::Graphics& g)
                                        { autoLf.drawButtonBackground (g, button, juce::Colour (0xffd6d5d1), true, false); });
    // 0x10 is 16 of 255, about 6 % opacity.
    EXPECT_EQ (hovered.getPixelAt (40, 12).getAlpha(), 0x10);
}

TEST (ApplicationLookAndFeel, ConstructorColoursBeforeAnyTheme)
{
    BrindlexLookAndFeel lf;
    EXPECT_EQ (lf.findColour (juce::Label::textColourId).getARGB(), 0xff2a2926u);
    EXPECT_EQ (lf.findColour (juce::TextEditor::focusedOutlineColourId).getARGB(), 0xff4a9aeau);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xfff5f3efu);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedTextColourId).getARGB(), 0xffffffffu);
    // Both factors multiply the base of 13, giving 20.3125, which a float holds exactly, so plain
    // equality works.
    EXPECT_EQ (makeScaledUiFont (1.25f, 1.25f).getHeight(), 13.0f * 1.25f * 1.25f);
    EXPECT_TRUE (makeScaledUiFont (1.0f, 1.0f).isBold());
}

TEST (AutosamplerLookAndFeel, LightColoursForStockWidgets)
{
    BrindlexAutoLookAndFeel lf;
    // Applied alone, without the palette that applyTheme puts on top, so the values tested are the
    // ones this function sets.
    applyAutosamplerLightColours (lf);
    const struct { int id; juce::uint32 argb; } samples[] = {
        { juce::ComboBox::backgroundColourId, 0xfff7f6f3 },  { juce::ComboBox::focusedOutlineColourId, 0xff2872cc },
        { juce::TextEditor::shadowColourId, 0x00000000 },    { juce::Label::textColourId, 0xff5a5955 },
        { juce::ToggleButton::tickDisabledColourId, 0xffa5a4a0 }, { juce::TextButton::buttonOnColourId, 0xff2872cc },
        { juce::Slider::textBoxHighlightColourId, 0xffbfdbfe }, { juce::PopupMenu::headerTextColourId, 0xff8a8985 },
        { juce::ScrollBar::thumbColourId, 0xffc8c7c3 },
    };
    for (const auto& s : samples)
        EXPECT_EQ (lf.findColour (s.id).getARGB(), s.argb) << std::hex << s.id;
}

// The primary action (the Start button) is orange in both themes whatever
// button colour the panel's passes left on it, the dark accent among them,
// which the blue solid row would otherwise take first.
TEST (AutosamplerLookAndFeel, ThePrimaryActionIsOrangeWhateverItsButtonColourInBothThemes)
{
    BrindlexAutoLookAndFeel look;
    juce::TextButton start ("Start Autosampling");
    start.setComponentID (BrindlexAutoLookAndFeel::primaryCallToActionId);
    start.setLookAndFeel (&look);
    start.setSize (188, 32);
    for (const bool dark : { false, true })
    {
        darkThemeEnabled = dark;
        // Fetched again after the flag changes, because the palette depends on it.
        const auto& p = getThemePalette();
        for (const juce::uint32 colour : { 0xff2872ccu, 0xff2a7de1u, 0xff3a7bd5u, 0xffe8e8ecu, 0xffd6d5d1u, 0xfffaf9f7u,
                                           p.accent, p.secondaryButtonOff, p.controlBackground })
        {
            start.setColour (juce::TextButton::buttonColourId, juce::Colour (colour));
            const auto image = start.createComponentSnapshot (start.getLocalBounds(), true, 1.0f);
            EXPECT_EQ (image.getPixelAt (12, 16).getARGB(), 0xffea580cu)
                << (dark ? "dark, " : "light, ") << juce::String::toHexString ((juce::int64) colour);
        }
    }
    // There is no fixture here to restore the global, so the test does it itself.
    darkThemeEnabled = false;
    start.setLookAndFeel (nullptr);
}

// A disabled button, switch, combo box and text field are drawn apart from
// their enabled looks in both themes: the look dims them.
TEST (AutosamplerLookAndFeel, DisabledControlsAreDrawnDimmedInBothThemes)
{
    BrindlexAutoLookAndFeel look;
    juce::TextButton button ("Loaded");
    juce::ToggleButton toggle ("Second Layer");
    juce::ComboBox box;
    box.addItem ("Choose Plugin", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    juce::TextEditor field;
    field.setText ("Organ", false);
    // One shared size lets the pixel loops further down use fixed limits of 160 by 32.
    for (auto* c : std::initializer_list<juce::Component*> { &button, &toggle, &box, &field })
    {
        c->setLookAndFeel (&look);
        c->setSize (160, 32);
    }
    for (const bool dark : { false, true })
    {
        darkThemeEnabled = dark;
        const auto& p = getThemePalette();
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (dark ? p.controlBackground : 0xfff7f6f3u));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (dark ? p.textPrimary : 0xff1a1a18u));
        for (auto* c : std::initializer_list<juce::Component*> { &button, &toggle, &box, &field })
        {
            c->setEnabled (true);
            const auto enabled = c->createComponentSnapshot (c->getLocalBounds(), true, 1.0f);
            c->setEnabled (false);
            const auto disabled = c->createComponentSnapshot (c->getLocalBounds(), true, 1.0f);
            int changed = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 160; ++x)
                {
                    const auto a = enabled.getPixelAt (x, y), b = disabled.getPixelAt (x, y);
                    // Adds 1 when the channel differences sum to more than 60, since + binds
                    // before > and > before the conditional. A shift of 20 in red, green and blue
                    // totals 60 and is not counted; 21 in each totals 63 and is.
                    changed += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                                       + std::abs (a.getBlue() - b.getBlue()) + std::abs (a.getAlpha() - b.getAlpha())
                                   > 60
                                   ? 1
                                   : 0;
                }
            // 120 of the 5120 pixels is a little over 2 %, so a few changed edge pixels are not
            // enough.
            EXPECT_GT (changed, 120) << (dark ? "dark " : "light ") << typeid (*c).name();
            c->setEnabled (true);
        }
    }
    darkThemeEnabled = false;
    for (auto* c : std::initializer_list<juce::Component*> { &button, &toggle, &box, &field })
        c->setLookAndFeel (nullptr);
}

// A real screenshot from the test's X server of a window showing every look,
// in both themes; saved in the build tree for people to look at.
TEST (LookAndFeelScreenshot, BothThemesOnScreen)
{
    const auto artefacts = juce::File (BRINDLEX_BINARY_DIR).getChildFile ("test-artefacts");
    ASSERT_TRUE (artefacts.createDirectory());

    std::vector<std::uint32_t> backgrounds;
    for (bool dark : { false, true })
    {
        darkThemeEnabled = dark;
        BrindlexLookAndFeel appLook;
        BrindlexAutoLookAndFeel autoLook;
        OnboardingWrapLabelLookAndFeel& tourLook = getOnboardingWrapLabelLookAndFeel();
        ExpertHeaderTabsLookAndFeel tabsLook;
        applyTheme (appLook);
        applyTheme (autoLook);

        juce::Component window;
        ControlBoard appBoard, autoBoard, headerBoard;
        installEverywhere (appBoard, &appLook);
        installEverywhere (autoBoard, &autoLook);
        // Only the landing label and the tabs get header looks; the other controls on this board
        // stay with JUCE's default look.
        headerBoard.landingLabel.setLookAndFeel (&tourLook);
        headerBoard.tabs.setLookAndFeel (&tabsLook);
        window.addAndMakeVisible (appBoard);
        window.addAndMakeVisible (autoBoard);
        window.addAndMakeVisible (headerBoard);
        appBoard.setTopLeftPosition (0, 0);
        autoBoard.setTopLeftPosition (0, 300);
        headerBoard.setTopLeftPosition (0, 600);
        window.setBounds (40, 40, 640, 900);
        window.setOpaque (true);
        // getPeer and the capture need a native window. Being temporary, it bypasses the window
        // manager on X11, which could otherwise change the 640 by 900 size asserted below.
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        // Showing and painting the window happen through the message loop, so it runs for 600 ms
        // first; without it the window could be captured unpainted.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (600);

        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        int w = 0, h = 0;
        std::vector<std::uint32_t> pixels;
        ASSERT_TRUE (captureX11Window ((unsigned long) (juce::pointer_sized_int) peer->getNativeHandle(), w, h, pixels));
        ASSERT_EQ (w, 640);
        ASSERT_EQ (h, 900);

        // Left uncleared because the loops below write all its pixels. The captured values are
        // stored row by row, hence y * w + x.
        juce::Image shot (juce::Image::RGB, w, h, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                shot.setPixelAt (x, y, juce::Colour (pixels[(size_t) (y * w + x)]));

        const auto file = artefacts.getChildFile (juce::String ("look-and-feels-") + (dark ? "dark" : "light") + ".png");
        // FileOutputStream appends to an existing file, so an old screenshot has to go first or
        // the new PNG would be written behind it.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));

        // What is on screen is the theme's window colour, and the call to action is orange.
        EXPECT_EQ (pixels[(size_t) (295 * w + 5)], getThemePalette().windowBackground);
        // Row 315 is the second board's offset of 300 plus 15 into its grid, and column 485 is 10
        // into button 3, which starts at 475. The background probe at row 295, column 5, lies on
        // the first board, left of its controls.
        EXPECT_TRUE (isOrange (juce::Colour (pixels[(size_t) ((300 + 10 + 5) * w + 10 + 3 * 155 + 10)])));
        backgrounds.push_back (pixels[(size_t) (295 * w + 5)]);

        for (auto* board : { &appBoard, &autoBoard, &headerBoard })
            installEverywhere (*board, nullptr);
        window.removeFromDesktop();
    }
    darkThemeEnabled = false;

    // Two differing backgrounds show that the theme switch reached the screen and not just the
    // palette.
    ASSERT_EQ (backgrounds.size(), 2u);
    EXPECT_NE (backgrounds[0], backgrounds[1]);
}
