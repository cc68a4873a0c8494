#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Whether a capture, calibration or noise-floor run holds the instruments
// and the FX chain, and where a change refused meanwhile says why. Controls
// that would re-prepare or swap a plug-in under a run ask it first.
struct RunLockSeam
{
    std::function<bool()> runActive;
    std::function<void (const juce::String&)> showStatus;

    bool active() const { return runActive && runActive(); }

    // True, after showing `why`, while a run is active.
    bool refuses (const juce::String& why) const
    {
        if (! active())
            return false;
        if (showStatus)
            showStatus (why);
        return true;
    }
};
