#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

// A refresh that runs often changes a component only where the value differs:
// every change repaints.
inline void setAlphaIfChanged (juce::Component& c, float alpha)
{
    if (std::abs (c.getAlpha() - alpha) > 0.5f / 255.0f)
        c.setAlpha (alpha);
}
