#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Per-user state the editor restores while it is built: remembered folders,
// guided-tour resets and migrations, and the tour auto-start flags.
namespace EditorFiles
{
inline constexpr const char* resetEasyOnboardingSwitch = "--reset-easy-onboarding";
inline constexpr const char* resetLandingOnboardingSwitch = "--reset-landing-onboarding";

namespace Keys
{
inline constexpr const char* easyOnboardingDismissedFlowVersion = "easyOnboardingDismissedFlowVersion";
inline constexpr const char* easyPostHandoffEditorGuidanceDismissedVersion = "easyPostHandoffEditorGuidanceDismissedVersion";
inline constexpr const char* landingOnboardingDismissedFlowVersion = "landingOnboardingDismissedFlowVersion";
inline constexpr const char* firstRunGuidedToursNeverAutoShow = "firstRunGuidedToursNeverAutoShow";
} // namespace Keys

// Removes the tour keys that the reset switches name (whole, case-sensitive
// arguments) and saves. Nothing without settings.
void applyOnboardingResetSwitches (juce::PropertiesFile* settings, const juce::StringArray& arguments);

// Moves stored tour versions of older releases forward, saving each change.
void migrateTourVersions (juce::PropertiesFile* settings);

// True unless the user asked never to show the tours (true without settings).
bool shouldAutoStartTours (juce::PropertiesFile* settings);

// The nearest of 75, 100 and 125 % (a tie goes to the lower step).
double nearestUiScaleStep (double percent);

// 125 from 112.5 % on, else 100.
double textScaleStep (double percent);

// A fresh private work folder (mode 0700) under the system temporary folder.
juce::File createTempWorkFolder();

// Only folders of that form are ever removed as a work folder.
bool isEditorTempWorkFolder (const juce::File& folder);
} // namespace EditorFiles
