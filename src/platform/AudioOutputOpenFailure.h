#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// The one sentence the program shows when an audio output does not open:
// the device by name and the driver's own words in brackets.
// `The audio output "hw:0,0" could not be opened (the driver reports: Device or resource busy).`
// JUCE's ALSA driver says "no channels" when it could not even ask the device
// for its channels; that text is replaced by what it means.
juce::String describeAudioOutputOpenFailure (const juce::String& deviceName, const juce::String& driverText);

// The same for a second user of an output another part of the program holds
// open (an ALSA hw: device opens only once):
// `<what> are silent: the editor holds the audio output "hw:0,0", which opens
// only once (the driver reports: Device or resource busy).` With `heldElsewhere`
// false: `<what> are silent: the audio output "X" could not be opened (...).`
juce::String describeSecondOutputOpenFailure (const juce::String& what, const juce::String& deviceName,
                                              const juce::String& driverText, bool heldElsewhere);

// An output that was open and stopped playing (its card or sound server went
// away): `<what> are silent: the audio output "default" went away (the driver
// reports: Input/output error).`
juce::String describeLostAudioOutput (const juce::String& what, const juce::String& deviceName, const juce::String& driverText);
} // namespace platform
