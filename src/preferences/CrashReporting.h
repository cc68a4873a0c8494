#pragma once

#include "platform/CrashReport.h"

// Crash reporting runs only after the user agreed ("sentryConsent" = 1) and
// only when a report address is configured ("crashReportDsn", empty by
// default: a build without one never sends anything).

// True from a successful start of crash reporting until it is closed.
extern bool crashReportingRunning;

namespace SettingsKeys
{
// Where reports go (a DSN); empty disables crash reporting.
inline constexpr const char* crashReportDsn = "crashReportDsn";
} // namespace SettingsKeys

// Starts crash reporting when the user consented; otherwise nothing.
void initCrashReporting();

// Stores the answer (1 yes, anything else no) and starts or stops reporting.
void setCrashReportConsent (int answer);

// Closes crash reporting when it runs (shutdown).
void closeCrashReporting();

// The before-send hook: removes paths and user names from the event, so a
// report holds no personal information or file names.
sentry_value_t passCrashEventThrough (sentry_value_t event, void* hint, void* closure);

// The folder crash reports are kept in: "sentry-db" in the program's data folder.
juce::File crashReportDatabaseFolder();
