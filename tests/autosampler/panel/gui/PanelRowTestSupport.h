#pragma once

// What the tests of the panel's control rows share: a message pump, a
// button's fill, a slider's text box and a log of the hooks a row calls.
#include <juce_gui_basics/juce_gui_basics.h>

namespace panel_row_test
{
inline void pump (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

inline juce::Colour fill (const juce::TextButton& button)
{
    return button.findColour (juce::TextButton::buttonColourId);
}

// The light theme's segment colours (`styleSegmentButton`).
inline const juce::Colour segmentOn (0xff3a7bd5), segmentOff (0xffe8e8ec);

// The slider's editable text box, once the slider has a size.
inline juce::Label* textBoxOf (juce::Slider& slider)
{
    juce::Label* box = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;
    return box;
}

// The hooks a row called, by name and in order.
struct HookLog
{
    std::function<void()> hook (const char* name)
    {
        return [this, name] { entries.add (name); };
    }
    void add (const juce::String& entry) { entries.add (entry); }
    juce::String take()
    {
        const auto text = entries.joinIntoString (", ");
        entries.clear();
        return text;
    }
    // A real click (posted, then delivered) and what it called.
    juce::String click (juce::Button& button)
    {
        button.triggerClick();
        pump();
        return take();
    }

    juce::StringArray entries;
};
} // namespace panel_row_test
