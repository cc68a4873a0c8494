#pragma once

#include <juce_core/juce_core.h>

// Older versions left an offline-render log and EXS slice reports on the desktop
// and a log in the temporary folder. They are removed once per user; a marker
// file in the data folder records that it was done (written before deleting, so
// a failed deletion is not retried).
struct LegacyCleanupPlaces
{
    juce::File dataFolder;
    juce::File desktop;
    juce::File temporaryFolder;
};

LegacyCleanupPlaces defaultLegacyCleanupPlaces();

inline constexpr const char* legacyCleanupMarkerName = ".legacy-desktop-cleanup-done";

// Returns true when the clean-up ran (the marker was not there).
bool runLegacyDesktopCleanupOnce (const LegacyCleanupPlaces& places);
bool runLegacyDesktopCleanupOnce();
