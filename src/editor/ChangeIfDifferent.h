#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Refreshes that run on every edit change a control only where the value
// differs: every change repaints, and a tooltip change resets its timer.
inline void setTextIfDifferent (juce::Button& b, const juce::String& text)
{
    if (b.getButtonText() != text)
        b.setButtonText (text);
}

inline void setTooltipIfDifferent (juce::SettableTooltipClient& c, const juce::String& tip)
{
    if (c.getTooltip() != tip)
        c.setTooltip (tip);
}
