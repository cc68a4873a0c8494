#pragma once

#include "looks/BrindlexAutoLookAndFeel.h"
#include "autosampler/panel/SegmentButtonStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The autosampler panel's colours and the widgets it draws itself. Every
// light colour is a fixed constant; every dark colour is an entry of the
// active palette, read at the moment of the call (nothing is cached), so a
// theme switch is one more call of the same functions.

// The look-and-feel's colour table for each theme. The dark pass leaves the
// text editor's shadow and the label background as they are (transparent).
void applyLightAutoLookAndFeelColours (BrindlexAutoLookAndFeel& lookAndFeel);
void applyDarkAutoLookAndFeelColours (BrindlexAutoLookAndFeel& lookAndFeel);

// Per-control colour sets, for the theme that is active now.
void applyComboBoxThemeColours (juce::ComboBox& box);
void applyThemeComboColours (juce::ComboBox& box);
void applyToggleButtonThemeColours (juce::ToggleButton& toggle);
void applyThemedButtonColours (juce::TextButton& button);
void applyThemeSecondaryButtonColours (juce::TextButton& button);
void applyPrimaryButtonColours (juce::TextButton& button);
// Also recolours the text already typed and keeps a non-empty placeholder
// in the placeholder colour.
void applyThemeTextEditorColours (juce::TextEditor& editor);
// One of the two source buttons, shown on or off.
void styleSecondaryToggleButton (juce::TextButton& button, bool on);

// A cross in a 16 by 16 box, stroked in `colour`.
std::unique_ptr<juce::Drawable> makeCrossIconDrawable (juce::Colour colour);

// The cross colours (normal, over, down) and background colours (button,
// button on) of the scan panel's close button.
struct ScanCloseButtonColours
{
    juce::Colour normal, over, down, background, backgroundOn;

    bool operator== (const ScanCloseButtonColours&) const = default;
};
ScanCloseButtonColours scanCloseButtonColours (bool dark, bool easyWorkflowMode);

// The text scale the panel keeps: 1.0 .. 1.25.
float clampPanelUiScale (float scale);

// The note range slider's look: a flat track, the chosen range in blue and
// two round thumbs; other slider styles draw as JUCE's.
class RangeSelectionSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
};

// Text buttons that draw an icon in place of their text, in the button's
// own colours (background, text-off colour for the icon, the combo box
// outline colour for the border of the search and gear buttons).
class SearchIconTextButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;
};

class ClearIconTextButton : public juce::TextButton
{
public:
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;
};

class GearIconTextButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;
};

// Where the panel's logo comes from. The file is looked for near the
// executable (see findBundledAssetFrom); when there is none, the copy
// compiled into the program is used unless `compiledInCopy` is off.
struct PanelLogoLookup
{
    juce::File resources;  // searched first; empty: "resources" beside the executable
    juce::File executable; // empty: the running program
    bool compiledInCopy = true;
};

// The logo as a drawable: the file's XML when its root is <svg>, else null
// (a file that is there but no SVG never falls back to the compiled copy).
std::unique_ptr<juce::Drawable> loadPanelLogo (const PanelLogoLookup& lookup);
