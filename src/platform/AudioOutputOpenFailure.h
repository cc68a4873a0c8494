#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// The one sentence the program shows when an audio output does not open:
// the device by name and the driver's own words in brackets (a driver's text
// such as "no channels" says nothing on its own).
// `The audio output "pulse" could not be opened (the driver reports: no channels).`
juce::String describeAudioOutputOpenFailure (const juce::String& deviceName, const juce::String& driverText);
} // namespace platform
