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
} // namespace crashreport::signals
