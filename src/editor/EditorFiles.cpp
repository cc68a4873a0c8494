/*
 * Reads and updates the tour versions and flags in the settings file, rounds scale values to
 * supported steps, and creates and recognises temporary work folders. The tour functions accept
 * null settings, and each change they make is saved at once through two small helpers. Folder
 * creation and recognition share one name prefix, so both must agree on the name's form.
 */
#include "editor/EditorFiles.h"

#include "settings/AppSettings.h"

#include <cmath>
#include <sys/stat.h>

namespace EditorFiles
{
namespace
{
constexpr const char* workFolderPrefix = "Brindlex-work-";

void removeKeysAndSave (juce::PropertiesFile& settings, std::initializer_list<const char*> keys)
{
    for (auto* key : keys)
        settings.removeValue (key);
    saveSettingsFileIfNeeded (settings);
}

void setAndSave (juce::PropertiesFile& settings, const char* key, int value)
{
    settings.setValue (key, value);
    saveSettingsFileIfNeeded (settings);
}
} // namespace

void applyOnboardingResetSwitches (juce::PropertiesFile* settings, const juce::StringArray& arguments)
{
    if (settings == nullptr)
        return;

    // Both switches also remove the "never show" flag, because shouldAutoStartTours() would
    // otherwise keep the tours from starting after a reset.
    if (arguments.contains (resetEasyOnboardingSwitch))
        removeKeysAndSave (*settings, { Keys::easyOnboardingDismissedFlowVersion,
                                        Keys::easyPostHandoffEditorGuidanceDismissedVersion,
                                        Keys::firstRunGuidedToursNeverAutoShow });

    if (arguments.contains (resetLandingOnboardingSwitch))
        removeKeysAndSave (*settings, { Keys::landingOnboardingDismissedFlowVersion,
                                        Keys::firstRunGuidedToursNeverAutoShow });
}

void migrateTourVersions (juce::PropertiesFile* settings)
{
    if (settings == nullptr)
        return;

    auto& s = *settings;
    // Read from the settings at each use, so a later step sees what an earlier one stored.
    auto easy = [&] { return s.getIntValue (Keys::easyOnboardingDismissedFlowVersion, 0); };
    auto handoff = [&] { return s.getIntValue (Keys::easyPostHandoffEditorGuidanceDismissedVersion, 0); };

    if (easy() > 9 && s.getIntValue (Keys::landingOnboardingDismissedFlowVersion, 0) <= 1)
        setAndSave (s, Keys::landingOnboardingDismissedFlowVersion, 2);

    // At most one pass writes: a stored 7 becomes 10, which matches no later value. Versions below
    // 5 stay unchanged.
    for (int old : { 5, 6, 7, 8, 9 })
        if (easy() == old)
            setAndSave (s, Keys::easyOnboardingDismissedFlowVersion, 10);

    if (handoff() == 5)
        setAndSave (s, Keys::easyPostHandoffEditorGuidanceDismissedVersion, 6);

    if (handoff() == 1)
        setAndSave (s, Keys::easyPostHandoffEditorGuidanceDismissedVersion, 6);
}

bool shouldAutoStartTours (juce::PropertiesFile* settings)
{
    return settings == nullptr || ! settings->getBoolValue (Keys::firstRunGuidedToursNeverAutoShow, false);
}

double nearestUiScaleStep (double v)
{
    double best = 75.0;
    double bestDistance = std::abs (v - 75.0);
    // NaN and the infinities start from 100 and stay there, since no comparison below finds a
    // smaller distance.
    if (! std::isfinite (bestDistance) || bestDistance >= 1e9)
    {
        best = 100.0;
        bestDistance = std::abs (v - 100.0);
    }

    for (double step : { 100.0, 125.0 })
    {
        const double d = std::abs (v - step);
        // Strictly less, so a tie keeps the lower step: 87.5 is 12.5 from both 75 and 100 and
        // gives 75.
        if (d < bestDistance)
        {
            best = step;
            bestDistance = d;
        }
    }
    return best;
}

double textScaleStep (double percent)
{
    return percent >= 112.5 ? 125.0 : 100.0;
}

juce::File createTempWorkFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile (workFolderPrefix + juce::Uuid().toString());
    // Callers must check for an empty File, which reports that the folder could not be created.
    if (! folder.createDirectory())
        return {};

    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
    return folder;
}

// Checks the path alone, not whether the folder exists: it must sit directly in the temporary
// folder and be named with the prefix plus 32 lowercase hex digits, the form
// juce::Uuid::toString() produces.
bool isEditorTempWorkFolder (const juce::File& folder)
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto name = folder.getFileName();
    return folder.getParentDirectory() == temp
        && name.startsWith (workFolderPrefix)
        && name.length() == juce::String (workFolderPrefix).length() + 32
        && name.substring (juce::String (workFolderPrefix).length()).containsOnly ("0123456789abcdef");
}
} // namespace EditorFiles
