#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The editor's side of the export targets: the defaults each target brings,
// its explanatory popups and the file a file export really writes. Pure
// functions, so the rules can be checked without a window. The target table
// itself, the dialogs' texts and the dispatch are in export/ExportTargets.h.

namespace ExportSettingsKeys
{
inline constexpr const char* exportDeviceLastUserPick = "exportDeviceLastUserPick";
inline constexpr const char* wavetableExportProfileId = "wavetableExportProfileId";
} // namespace ExportSettingsKeys

namespace ExportTargetIds
{
enum : int
{
    opXy = 1,
    tonverk = 2,
    bento = 3,
    sfz = 4,
    exs = 5,
    wav = 6,
    decent = 7,
    tonverkPooled = 8,
    sf2 = 9,
    ableton = 10,
    bitwig = 11,
    wavetable = 12,
};
} // namespace ExportTargetIds

// What choosing a target resets: the audio format and tail box ids and the
// Loop on Release switch (empty: left as it is).
struct ExportTargetDefaults
{
    std::optional<int> audioFormatId;
    int tailModeId = 2;
    std::optional<bool> loopOnRelease;
};

// Empty for an id outside 1..12.
std::optional<ExportTargetDefaults> exportTargetDefaults (int targetId);

struct ExportHint
{
    juce::String title, body;
};

// The popup shown when the target changes from previousId to newId, if any.
// The wavetable popup ends with the chosen wavetable profile's description.
std::optional<ExportHint> exportTargetChangeHint (int previousId, int newId, const juce::String& wavetableDescription);

// Shown when Loop only is switched on for the Tonverk target.
ExportHint tonverkLoopOnlyHint();

// Where a file export really lands: the chosen file with the extension the
// target needs (".zip", ".multisample" or ".adv"); the same file when it has it.
juce::File exportFileWithRequiredExtension (const juce::File& chosen, const juce::String& targetKey, bool isAbleton,
                                            bool abletonAsZip);
