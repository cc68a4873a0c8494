#include "platform/AudioOutputOpenFailure.h"

namespace platform
{
juce::String describeAudioOutputOpenFailure (const juce::String& deviceName, const juce::String& driverText)
{
    // Drivers write several lines and end in full stops of their own.
    auto reason = driverText.replaceCharacters ("\r\n", "  ").trim();
    while (reason.contains ("  "))
        reason = reason.replace ("  ", " ");
    while (reason.endsWithChar ('.') || reason.endsWithChar ('!'))
        reason = reason.dropLastCharacters (1).trimEnd();

    juce::String text = deviceName.trim().isEmpty() ? juce::String ("The audio output")
                                                    : "The audio output \"" + deviceName.trim() + "\"";
    text << " could not be opened";
    if (reason.isNotEmpty())
        text << " (the driver reports: " << reason << ")";
    return text + ".";
}
} // namespace platform
