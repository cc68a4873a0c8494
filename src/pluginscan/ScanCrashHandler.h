#pragma once

#include <juce_core/juce_core.h>

// While armed, a crash signal (SEGV, ABRT, BUS, ILL, FPE, PIPE) replaces the
// result file with "status=fail" and "reason=plugin-crash-signal-N" and ends
// the process with 128 + N. Everything the handler needs is prepared here, so
// in signal context it only formats into fixed buffers and calls
// open/write/close/rename/_exit. Arming also gives the calling thread an
// alternate signal stack, so a stack overflow in a plug-in is caught too.
void armScanCrashHandler (const juce::File& resultFile);
// After the scan: a later crash writes nothing.
void disarmScanCrashHandler();

// Replaces the armed result file with the two failure lines; no-op unarmed.
// Safe in a signal handler.
void writeScanFailure (const char* reason);
[[noreturn]] void onScanCrashSignal (int signal);
