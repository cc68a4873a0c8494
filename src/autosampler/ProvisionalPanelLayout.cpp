/*
 * Places rows of controls in a simple flow, each at a width estimated from its type and text. The
 * same walk serves for measuring and for placing, so both give the same height for the same
 * controls and area.
 */
#include "autosampler/ProvisionalPanelLayout.h"

namespace
{
constexpr int gap = 6;

int textWidth (const juce::String& text, float height = 14.0f)
{
    return juce::Font (height).getStringWidth (text);
}

// Captions may be drawn in capitals and bold: measured as such.
int captionWidth (const juce::String& text)
{
    return juce::Font (14.0f, juce::Font::bold).getStringWidth (text.toUpperCase());
}
} // namespace

int provisionalWidth (juce::Component& c)
{
    // Must come before the Button test, because a ToggleButton is a Button too and would get the
    // narrower frame.
    if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
        return textWidth (toggle->getButtonText()) + 34;
    if (auto* button = dynamic_cast<juce::Button*> (&c))
        return juce::jmax (36, textWidth (button->getButtonText()) + 22);
    if (auto* label = dynamic_cast<juce::Label*> (&c))
        return captionWidth (label->getText()) + 14;
    if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
    {
        // Measures the longest entry and not the current one, so the width stays put when the
        // selection changes.
        int widest = textWidth (box->getTextWhenNothingSelected());
        for (int i = 0; i < box->getNumItems(); ++i)
            widest = juce::jmax (widest, textWidth (box->getItemText (i)));
        return juce::jlimit (56, 240, widest + 36);
    }
    if (auto* slider = dynamic_cast<juce::Slider*> (&c))
        return slider->isTwoValue() ? 260 : 170;
    if (dynamic_cast<juce::TextEditor*> (&c) != nullptr)
        return 170;
    return 200;
}

int layOutProvisionalRows (juce::Rectangle<int> area, const std::vector<ProvisionalRow>& rows, bool apply)
{
    int y = area.getY();
    for (const auto& row : rows)
    {
        std::vector<juce::Component*> shown;
        for (auto* c : row.items)
            if (c != nullptr && c->isVisible())
                shown.push_back (c);
        // A row with nothing to show takes no height and no gap.
        if (shown.empty())
            continue;
        int x = area.getX();
        for (size_t i = 0; i < shown.size(); ++i)
        {
            auto* c = shown[i];
            int width = juce::jmin (provisionalWidth (*c), area.getWidth());
            // The first control of a line never wraps, so the loop cannot leave empty lines. In a
            // 300 wide area, widths of 200 and 170 put the second at 206; it would end at 376 and
            // moves down.
            if (x > area.getX() && x + width > area.getRight())
            {
                x = area.getX();
                y += row.height + gap;
            }
            // Done after the wrap, so the remaining width is that of the line the control really
            // stands on.
            if (row.lastFillsLine && i + 1 == shown.size())
                width = juce::jmax (width, area.getRight() - x);
            if (apply)
                c->setBounds (x, y, width, row.height);
            x += width + gap;
        }
        y += row.height + gap;
    }
    // Includes the gap below the last row: two unwrapped rows of 24 take 60.
    return y - area.getY();
}
