/*
 * Builds one-sentence messages for audio outputs that fail to open or drop out. The public
 * functions share two helpers: one names the output, the other turns the driver's text into a
 * bracketed suffix that may be empty, so the full stop is added by the caller.
 */
#include "platform/AudioOutputOpenFailure.h"

namespace platform
{
namespace
{
// Drivers write several lines and end in full stops of their own.
juce::String openFailureDriverReason (const juce::String& driverText)
{
    // Each line-break character becomes a space and the loop shrinks runs of spaces, so
    // "Busy.\r\nTry again." ends up as "Busy. Try again".
    auto reason = driverText.replaceCharacters ("\r\n", "  ").trim();
    while (reason.contains ("  "))
        reason = reason.replace ("  ", " ");
    // Trimming after each dropped mark exposes the next one: "failed . !" is reduced to "failed".
    while (reason.endsWithChar ('.') || reason.endsWithChar ('!'))
        reason = reason.dropLastCharacters (1).trimEnd();
    // Compared after the clean-up, so "No channels." matches too.
    if (reason.equalsIgnoreCase ("no channels"))
        return " (the driver found no output channels: the device is missing, busy, or its sound server does not answer)";
    return reason.isEmpty() ? juce::String() : " (the driver reports: " + reason + ")";
}

juce::String openFailureNamedOutput (const juce::String& deviceName)
{
    // A blank name gives the general wording without quotes.
    return deviceName.trim().isEmpty() ? juce::String ("audio output") : "audio output \"" + deviceName.trim() + "\"";
}
} // namespace

juce::String describeAudioOutputOpenFailure (const juce::String& deviceName, const juce::String& driverText)
{
    return "The " + openFailureNamedOutput (deviceName) + " could not be opened" + openFailureDriverReason (driverText) + ".";
}

juce::String describeSecondOutputOpenFailure (const juce::String& what, const juce::String& deviceName,
                                              const juce::String& driverText, bool heldElsewhere)
{
    if (heldElsewhere)
        return what + " are silent: the editor holds the " + openFailureNamedOutput (deviceName) + ", which opens only once"
               + openFailureDriverReason (driverText) + ".";
    return what + " are silent: the " + openFailureNamedOutput (deviceName) + " could not be opened"
           + openFailureDriverReason (driverText) + ".";
}

juce::String describeLostAudioOutput (const juce::String& what, const juce::String& deviceName, const juce::String& driverText)
{
    return what + " are silent: the " + openFailureNamedOutput (deviceName) + " went away" + openFailureDriverReason (driverText) + ".";
}
} // namespace platform
