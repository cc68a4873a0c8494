#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// True while a debugger (any tracer) is attached to this process.
bool isRunningUnderDebugger();

// The tracer's process id from the text of /proc/<pid>/status: 0 when
// nothing traces the process or the line is missing or unreadable.
int tracerPidFromStatus (const juce::String& statusText);
} // namespace platform
