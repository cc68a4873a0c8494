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
// False when the write failed (logged; the earlier file stays as it was).
bool saveSettingsNow();

// Writes pending changes, then closes the settings file (at quit).
void closeSettings();

// The settings file's writer: JUCE's XML properties format written through a
// checked safe replace (platform/SafeFileReplace.h), so a full disk leaves the
// earlier file whole. Another instance may share the folder: under the
// folder's lock the file is read again, and only the keys this instance set
// or removed since it last read or wrote the file go over what it holds now
// (platform/StoreSync.h); a file that cannot be read then is kept beside. A
// failure is logged, the settings stay marked as unsaved and false comes
// back. The store itself leaves JUCE's writer off and saves through this
// 3000 ms after the last change, and at quit.
bool saveSettingsFile (juce::PropertiesFile& settings);
bool saveSettingsFileIfNeeded (juce::PropertiesFile& settings);
juce::String formatSettingsXml (juce::PropertiesFile& settings);

// Screens the settings file before JUCE parses it (platform/XmlScreen.h): a
// file that cannot be read is kept beside as "Brindlex.settings.bak" and
// logged, and the settings start at their defaults. True when the file was
// left in place (missing, empty or readable).
bool screenSettingsFile (const juce::File& file);

// The sentence the store's screen logged at this start when it set the file
// aside, once (empty afterwards, and when the file was read): the window shows
// it and writes it to the diagnostics log.
juce::String takeSettingsStartNotice();

// The program's data folder (settings, stores, markers): on Linux
// $XDG_CONFIG_HOME/Brindlex, by default ~/.config/Brindlex.
juce::File getAppDataDirectory();

// The storage options (exposed for tests); ensureAppProperties sets them with
// JUCE's own writer switched off (see saveSettingsFile).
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
