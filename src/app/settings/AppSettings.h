#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The program-wide settings store: one ApplicationProperties with one XML user
// settings file. Every access calls ensureAppProperties() first; when
// getUserSettings() yields null, readers use their defaults and writers skip.

// The store itself, created on first use.
juce::ApplicationProperties& appProperties();

// Sets the storage options once; later calls return at once.
void ensureAppProperties();

// ensureAppProperties(), then the user settings (may be null).
juce::PropertiesFile* getUserSettings();

// Writes pending changes now: for values that must survive an immediate quit.
void saveSettingsNow();

// The program's data folder (settings, stores, markers): on Linux
// $XDG_CONFIG_HOME/Brindlex, by default ~/.config/Brindlex.
juce::File getAppDataDirectory();

// The storage options used by ensureAppProperties (exposed for tests).
juce::PropertiesFile::Options makeSettingsOptions();

namespace SettingsKeys
{
inline constexpr const char* sentryConsent = "sentryConsent";
inline constexpr const char* sentryConsentAsked = "sentryConsentAsked";
inline constexpr const char* mainWindowBounds = "mainWindowBounds";
inline constexpr const char* uiTextScalePct = "uiTextScalePct";
inline constexpr const char* uiScalePct = "uiScalePct";
inline constexpr const char* uiDarkThemeEnabled = "uiDarkThemeEnabled";
inline constexpr const char* abletonExportAsZip = "abletonExportAsZip";
inline constexpr const char* abletonExportSampleDir = "abletonExportSampleDir";
} // namespace SettingsKeys
