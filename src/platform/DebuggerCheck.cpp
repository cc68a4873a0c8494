/*
 * Detects a tracer by reading the kernel's status text for this process and parsing the number on
 * its TracerPid line.
 */
#include "platform/DebuggerCheck.h"

namespace platform
{
int tracerPidFromStatus (const juce::String& statusText)
{
    for (const auto& line : juce::StringArray::fromLines (statusText))
        if (line.startsWith ("TracerPid:"))
        {
            const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
            // Digits only: "4711" passes, while "-1" gives 0, the same as no tracer.
            if (value.isEmpty() || ! value.containsOnly ("0123456789"))
                return 0;
            return value.getIntValue();
        }
    return 0;
}

bool isRunningUnderDebugger()
{
    return tracerPidFromStatus (juce::File ("/proc/self/status").loadFileAsString()) > 0;
}
} // namespace platform
