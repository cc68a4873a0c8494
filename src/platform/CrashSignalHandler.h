#pragma once

#include <string>

// The fatal-signal side of crash reporting. Everything the handler touches is
// prepared beforehand, so the handler itself only makes async-signal-safe calls.
namespace crashreport::signals
{
// Installs handlers for the fatal signals; reports are written into folder,
// which must exist. headerLines are report lines (release, environment, tags),
// each ending with "\n".
bool install (const std::string& folder, const std::string& headerLines);

// Replaces the header lines of later reports.
void updateHeader (const std::string& headerLines);

// Restores the handlers that were there before install.
void uninstall();

bool isInstalled();

// Work the handler does once the report is written: saving what another part
// of the program still holds in memory (queued log lines, say). A hook runs
// inside the signal handler, so it may only make async-signal-safe calls.
// Hooks outlive install and uninstall; there are a few slots, and add returns
// -1 when all are taken.
using CrashFlushHook = void (*) (void* context) noexcept;
int addCrashFlushHook (CrashFlushHook hook, void* context);
void removeCrashFlushHook (int slot);
} // namespace crashreport::signals
