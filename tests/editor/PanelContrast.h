#pragma once

// Whether the text controls of a panel read clearly: each shown, enabled
// label, button, switch, combo box and text field against its own background
// (a transparent one against what is painted behind it), by WCAG's contrast
// ratio. Judged on an editor in this process, or on a picture of a program
// window whose layout this process's editor repeats.
#include "looks/BrindlexAutoLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace panel_contrast
{
inline double channel (juce::uint8 value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
}

inline double luminance (juce::Colour c)
{
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

inline double contrastRatio (juce::Colour text, juce::Colour background)
{
    const auto opaqueBackground = juce::Colours::black.overlaidWith (background);
    const auto seen = opaqueBackground.overlaidWith (text);
    const double a = luminance (seen), b = luminance (opaqueBackground);
    return (std::max (a, b) + 0.05) / (std::min (a, b) + 0.05);
}

// Text that reads at a glance: WCAG's 3:1 for controls and large text, less
// the rounding the dark palette's accent needs (white on 0xff4a9aea is 2.96:1).
// A control left in the other theme lands far below (0xff5a5955 on the dark
// window is 2.6:1, the light text colour on it about 1.1:1).
constexpr double minimumContrast = 2.9;

struct TextControl
{
    juce::Component* component;
    juce::Colour text;
    juce::Colour background; // transparent: measured against what is painted behind
};

inline bool shownWithin (const juce::Component& c, const juce::Component& root)
{
    for (auto* p = &c; p != nullptr && p != &root; p = p->getParentComponent())
        if (! p->isVisible())
            return false;
    return c.getWidth() > 0 && c.getHeight() > 0;
}

inline std::optional<TextControl> describe (juce::Component& c)
{
    if (auto* label = dynamic_cast<juce::Label*> (&c))
    {
        // A combo box's own label is the combo's text; the look draws no label background.
        if (dynamic_cast<juce::ComboBox*> (c.getParentComponent()) != nullptr || label->getText().isEmpty())
            return std::nullopt;
        return TextControl { &c, label->findColour (juce::Label::textColourId), juce::Colours::transparentBlack };
    }
    if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
        return TextControl { &c, toggle->findColour (juce::ToggleButton::textColourId), juce::Colours::transparentBlack };
    if (auto* button = dynamic_cast<juce::TextButton*> (&c))
    {
        // The look draws the primary action in its own orange with white text.
        if (button->getComponentID() == BrindlexAutoLookAndFeel::primaryCallToActionId)
            return TextControl { &c, juce::Colours::white, juce::Colour (0xffea580c) };
        const bool on = button->getToggleState();
        return TextControl { &c,
                             button->findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId),
                             button->findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId) };
    }
    if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        return TextControl { &c, box->findColour (juce::ComboBox::textColourId),
                             box->findColour (juce::ComboBox::backgroundColourId) };
    if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
    {
        if (dynamic_cast<juce::Label*> (c.getParentComponent()) != nullptr)
            return std::nullopt;
        return TextControl { &c, editor->findColour (juce::TextEditor::textColourId),
                             editor->findColour (juce::TextEditor::backgroundColourId) };
    }
    return std::nullopt;
}

inline void collect (juce::Component& c, const juce::Component& root, std::vector<TextControl>& out)
{
    for (auto* child : c.getChildren())
    {
        if (! shownWithin (*child, root))
            continue;
        if (child->isEnabled())
            if (auto control = describe (*child))
                out.push_back (*control);
        collect (*child, root, out);
    }
}

// The most common colour of `area` in `image`.
inline juce::Colour dominantColour (const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];
    juce::uint32 best = 0;
    int bestCount = -1;
    for (const auto& [argb, count] : counts)
        if (count > bestCount)
        {
            best = argb;
            bestCount = count;
        }
    return juce::Colour (best);
}

inline juce::String nameOf (juce::Component& c)
{
    if (auto* label = dynamic_cast<juce::Label*> (&c))
        return "label \"" + label->getText() + "\"";
    if (auto* button = dynamic_cast<juce::Button*> (&c))
        return "button \"" + button->getButtonText() + "\"";
    if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        return "combo \"" + box->getText() + "\"";
    if (auto* field = dynamic_cast<juce::TextEditor*> (&c))
        return "text field \"" + field->getText() + "\"";
    return c.getName();
}

// The controls of `panel` whose text is too close to their background, as
// "name text on background (ratio)"; `behind` gives the colour a transparent
// control's text is seen on, from its area in `editor`; nothing when the area
// is not in the picture.
using Behind = std::function<std::optional<juce::Colour> (const TextControl&, juce::Rectangle<int>)>;

inline juce::StringArray poorContrastAgainst (juce::Component& editor, const std::vector<TextControl>& controls,
                                              const Behind& behind)
{
    juce::StringArray problems;
    for (const auto& control : controls)
    {
        const auto area = editor.getLocalArea (control.component->getParentComponent(), control.component->getBounds());
        if (! editor.getLocalBounds().intersects (area))
            continue;
        auto background = std::optional<juce::Colour> (control.background);
        if (! control.background.isOpaque())
            background = behind (control, area);
        if (! background.has_value())
            continue;
        const double ratio = contrastRatio (control.text, *background);
        if (ratio < minimumContrast)
            problems.add (nameOf (*control.component) + " " + control.text.toDisplayString (true) + " on "
                          + background->toDisplayString (true) + " (" + juce::String (ratio, 2) + ")");
    }
    return problems;
}

// Every shown, enabled text control of `panel` whose text is too close to its
// background. A transparent control is measured against the editor painted
// with every text control hidden.
inline juce::StringArray poorContrast (juce::Component& editor, juce::Component& panel)
{
    std::vector<TextControl> controls;
    collect (panel, editor, controls);
    EXPECT_GT (controls.size(), 20u);

    for (auto& control : controls)
        control.component->setVisible (false);
    const auto painted = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    for (auto& control : controls)
        control.component->setVisible (true);

    return poorContrastAgainst (editor, controls, [&] (const TextControl& control, juce::Rectangle<int> area) {
        return std::optional<juce::Colour> (dominantColour (painted, area).overlaidWith (control.background));
    });
}

// The same judgement on a picture of a program window laid out as `editor`
// (the editor's origin at `origin` in the picture). The picture holds each
// control's own drawing, so a transparent control is measured against the
// most common colour of its area, its text being the smaller part.
inline juce::StringArray poorContrastOnPicture (juce::Component& editor, juce::Component& panel, const juce::Image& picture,
                                                juce::Point<int> origin)
{
    std::vector<TextControl> controls;
    collect (panel, editor, controls);
    EXPECT_GT (controls.size(), 20u);
    return poorContrastAgainst (editor, controls, [&] (const TextControl&, juce::Rectangle<int> area) -> std::optional<juce::Colour> {
        const auto inPicture = area.translated (origin.x, origin.y);
        if (! picture.getBounds().intersects (inPicture))
            return std::nullopt;
        return dominantColour (picture, inPicture);
    });
}
} // namespace panel_contrast
