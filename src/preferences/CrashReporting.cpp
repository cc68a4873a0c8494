#include "preferences/CrashReporting.h"

#include "platform/AppVersion.h"
#include "settings/AppSettings.h"

bool crashReportingRunning = false;

juce::File crashReportDatabaseFolder()
{
    return getAppDataDirectory().getChildFile ("sentry-db");
}

void initCrashReporting()
{
    if (crashReportingRunning)
        return;

    auto* settings = getUserSettings();
    if (settings == nullptr)
        return;

    if (settings->getIntValue (SettingsKeys::sentryConsent, -1) != 1)
        return;

    const auto dsn = settings->getValue (SettingsKeys::crashReportDsn).trim();
    if (dsn.isEmpty())
        return;

    auto* options = sentry_options_new();
    sentry_options_set_dsn (options, dsn.toRawUTF8());
    sentry_options_set_release (options, (juce::String ("brindlex@") + brindlexVersion).toRawUTF8());
    sentry_options_set_environment (options, "production");
    sentry_options_set_debug (options, 0);

    const auto database = crashReportDatabaseFolder();
    if (! database.isDirectory())
        database.createDirectory();
    sentry_options_set_database_path (options, database.getFullPathName().toRawUTF8());

    const auto handler = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                             .getParentDirectory()
                             .getChildFile ("crashpad_handler");
    if (handler.exists() && ! handler.isDirectory())
        sentry_options_set_handler_path (options, handler.getFullPathName().toRawUTF8());

    sentry_options_set_before_send (options, passCrashEventThrough, nullptr);

    if (sentry_init (options) == 0)
    {
        crashReportingRunning = true;
        sentry_set_tag ("build_kind", "release");
        sentry_set_tag ("os.family", "linux");
    }
}

void setCrashReportConsent (int answer)
{
    auto* settings = getUserSettings();
    if (settings == nullptr)
        return;

    settings->setValue (SettingsKeys::sentryConsent, answer);
    settings->setValue (SettingsKeys::sentryConsentAsked, true);
    saveSettingsNow();

    if (answer == 1)
        initCrashReporting();
    else
        closeCrashReporting();
}

void closeCrashReporting()
{
    if (! crashReportingRunning)
        return;

    sentry_close();
    crashReportingRunning = false;
}

sentry_value_t passCrashEventThrough (sentry_value_t event, void*, void*)
{
    if (event.event != nullptr)
        crashreport::scrubEvent (*event.event);
    return event;
}
